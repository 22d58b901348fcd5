/*
 * Rebuilds a message's bytes from mailbox lines, undoing one level of From-line quoting, and cuts
 * the blank line the mailbox put before its next separator.
 */
#include "core/engine/eml_file.h"

namespace parlune {

void AppendOwnLine(std::string& bytes, std::string_view line, std::string_view lineEnd,
                   bool unquote) {
  if (unquote && !line.empty() && line.front() == '>') {
    const std::size_t quotes = line.find_first_not_of('>');
    // For example ">>From a" becomes ">From a", while ">>Fromage" and ">x" stay whole.
    if (quotes != std::string_view::npos && line.substr(quotes).starts_with("From "))
      line.remove_prefix(1);
  }
  bytes += line;
  bytes += lineEnd;
}

void CutSeparatorBlankLine(std::string& bytes, std::size_t lastLineAt) {
  if (lastLineAt >= bytes.size()) return;
  const std::string_view last = std::string_view(bytes).substr(lastLineAt);
  if (last == "\r\n" || last == "\n" || last == "\r") bytes.resize(lastLineAt);
}

}  // namespace parlune
