// Saving the parts of a decoded message beside its file (decodemime).
#pragma once

#include <string>
#include <vector>

#include "core/engine/run_context.h"

namespace parlune {

// Chooses, once the message file's name is known, the folder for the
// message's parts (the file's name without its extension, then ".files",
// numbered when an entry of that name exists) and a unique safe name for
// each part. Does nothing for a message without parts.
void PlanMessageParts(RunContext& ctx, const std::string& fileName);

// " (image/png, 1234 bytes)": what the list of saved parts tells of a part;
// of a part the run ended without, also why (" not saved: 61: Disk full.").
std::string ContentSummary(const MessagePart& part);

// Creates the parts folder and writes every part into it, through the run's
// handling of write failures; counts the parts, and in "Everything" mode
// logs each part and any malformed MIME of the message. Returns false when
// the user ended the run after a failure (a part written in part is removed);
// once all are written, the decoded parts are let go.
bool SaveMessageParts(RunContext& ctx, const std::string& messagePath);

}  // namespace parlune
