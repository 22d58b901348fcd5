// Splits a mailbox into messages and gathers each message's header values.
#pragma once

#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

// True for a separator line: it holds "From ", "@" and ":", one of the month
// names and one of the weekday names, anywhere, case-sensitive.
bool IsSeparatorLine(std::string_view line);

// Makes the scanner state ready for a newly opened mailbox.
void StartMailbox(ScannerState& scanner, LineReader& mailbox);

// Reads from where the previous message ended until the current message ends,
// filling ctx.message. The mailbox must not be empty.
ScanOutcome ScanMessage(RunContext& ctx);

// Passes over the rest of a rejected message. `currentLine` is the line the
// pass tests first (the "Date: " line being examined, or the pending
// separator); pass nothing when there is none. Returns Skipped, MailboxEnded
// or ReadFailed.
ScanOutcome SkipRestOfMessage(RunContext& ctx, std::optional<std::string_view> currentLine);

}  // namespace parlune
