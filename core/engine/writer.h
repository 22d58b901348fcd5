// Message files: the text or HTML content of a message and its writing.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

// The whole content of ctx.message's file, as the options ask (text or HTML,
// the header layout, the body), every line ended by CR LF.
std::string RenderMessageFile(const RunContext& ctx);

// Creates `path` (replacing a file there, never following a symbolic link),
// writes `content` in one write and closes it. Returns 0 or the errno of the
// step that failed; `created` becomes true once the file has been created.
int StoreFile(Platform& platform, const std::string& path, std::string_view content, bool& created);

// Writes ctx.message to destinationDir + fileName, with the run's handling of
// write failures, then counts it and records it in writtenFiles. Returns
// false when the user ended the run after a failure; the incomplete file is
// then removed.
bool WriteMessageFile(RunContext& ctx, const std::string& fileName);

}  // namespace parlune
