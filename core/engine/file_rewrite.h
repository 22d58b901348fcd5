// Changing a file that was already written, so that whatever ends the
// program, the file at its path is either the old one or the new one, never
// a half of either: the new content goes to a file that replaces the old one
// only when it is closed. The old file's times carry over; its read-only
// attribute too, unless the caller names another.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/platform/platform.h"

namespace parlune {

// Reads the whole file at `path`, lets `edit` change the text, and puts the
// result in its place with the old last-access and last-written times (when
// they could be read). `readOnly`: the attribute the file ends with; nullopt
// keeps the one it had. Returns 0, or the errno of the first step that
// failed, in which case the old file stands as it was. `newSize`, when
// given, receives the size of the new content.
int RewriteFile(Platform& platform, const std::string& path,
                const std::function<void(std::string& content)>& edit,
                std::optional<bool> readOnly = std::nullopt, std::int64_t* newSize = nullptr);

}  // namespace parlune
