// Links to files written by a run.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// Appends `path` with every byte but A-Z a-z 0-9 "-" "." "_" "~" and "/"
// written as "%" and two upper-case hex digits: a link target that opens
// whatever bytes the path holds.
void AppendPercentEncoded(std::string& out, std::string_view path);
std::string PercentEncoded(std::string_view path);

// "file://" and the path with every byte but A-Z a-z 0-9 "-" "." "_" "~" and
// "/" written as "%" and two upper-case hex digits, so that the link opens
// whatever bytes the path holds ("#", "%", "?", blanks, non-ASCII bytes).
std::string FileUri(std::string_view path);

}  // namespace parlune
