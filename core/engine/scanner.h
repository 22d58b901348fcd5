// Reads each message a source gives and gathers its header values.
#pragma once

#include <string_view>

#include "core/engine/mailbox_source.h"  // IsSeparatorLine
#include "core/engine/run_context.h"

namespace parlune {

// Makes a newly opened mailbox the scanner's message source (ctx.scanner.source).
void StartMailbox(RunContext& ctx, LineReader& mailbox);

// Reads the source's next message into ctx.message: from where the previous
// message ended until this one ends. The input must not be empty. What the
// reading counts stays in ctx.message.counts.
ScanOutcome ReadMessage(RunContext& ctx);

// Why reading the last message failed (ReadFailed): the source's errno, or
// that of the scratch file its text was going to.
int ScanError(const RunContext& ctx);

// Adds what reading a message counted to the mailbox's figures.
void AddScanCounts(MailboxValues& box, const ScanCounts& counts);

// ReadMessage, its counts added to ctx.box at once (also when it throws).
ScanOutcome ScanMessage(RunContext& ctx);

}  // namespace parlune
