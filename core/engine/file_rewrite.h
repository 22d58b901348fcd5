// Changing a file that was already written, so that whatever ends the
// program, the file at its path is either the old one or the new one, never
// a half of either: the new content goes to a file that replaces the old one
// only when it is closed. The old file's times and read-only attribute
// carry over, unless the caller names others.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/platform/platform.h"

namespace parlune {

// How the rewritten file ends: `readOnly`, the attribute it ends with
// (nullopt keeps the one it had); `time`, both its times (nullopt carries
// the old last-access and last-written times over, when they could be read).
struct RewrittenFileEnd {
  std::optional<bool> readOnly;
  std::optional<FileTime> time;
};

// Reads the whole file at `path`, lets `edit` change the text, and puts the
// result in its place, ending as `end` says. Returns 0, or the errno of the
// first step that failed, in which case the old file stands as it was.
// `newSize`, when given, receives the size of the new content.
int RewriteFile(Platform& platform, const std::string& path,
                const std::function<void(std::string& content)>& edit,
                const RewrittenFileEnd& end = {}, std::int64_t* newSize = nullptr);

}  // namespace parlune
