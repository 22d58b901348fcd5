// A message's .eml file (writeeml): the message's own bytes as a mail
// program imports them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parlune {

// Appends one line of the message and its line end, as the mailbox had them,
// except that a quoted "From " line (">From ", ">>From ", ...) loses one ">":
// the mailbox quoted it when the message was stored. A message kept in a file
// of its own was never quoted (`unquote` false).
void AppendOwnLine(std::string& bytes, std::string_view line, std::string_view lineEnd,
                   bool unquote = true);

// The blank line before a separator belongs to the mailbox, not to the
// message: when the line that begins at `lastLineAt` is empty, it is cut off.
void CutSeparatorBlankLine(std::string& bytes, std::size_t lastLineAt);

}  // namespace parlune
