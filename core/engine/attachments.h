// Attachment references: examined while a message is scanned, copied next to
// the message file once it is written.
#pragma once

#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

// An "X-Attachments: " header line: queues its references (";"-separated).
void ExamineTransmittedLine(RunContext& ctx, std::string_view line);

// An "Attachment Converted:" line (header or body): queues its reference.
void ExamineReceivedLine(RunContext& ctx, std::string_view line);

// Copies the queued attachments of ctx.message, transmitted first, with the
// run's handling of write failures. Returns false when the user ended the run.
bool CopyQueuedAttachments(RunContext& ctx);

}  // namespace parlune
