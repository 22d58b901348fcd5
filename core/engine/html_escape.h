// Text made safe to stand in HTML. Each kind of text has its rule, and all
// the rules are here: mail text in a message file keeps its "&" (a mail may
// already hold character references), names and summaries placed in
// markup escape the double quote as well, and the index page, which shows
// texts from mail and the file system in a page of its own, escapes both
// quotes and shows every text as UTF-8 without control characters.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

// "<" becomes "&lt;", ">" becomes "&gt;"; nothing else changes.
std::string EscapeAngleBrackets(std::string_view text);
// EscapeAngleBrackets(text) appended to `out`.
void AppendEscapedAngleBrackets(std::string& out, std::string_view text);

// "<", ">", "&" and the double quote as character references.
std::string EscapeHtmlText(std::string_view text);

// The "<" ">" "&" and quotes of `text` as character references, control
// characters as U+FFFD, the rest as UTF-8 (see ShownAsUtf8).
std::string EscapedForPage(std::string_view text);
// EscapedForPage(text) appended to `out`.
void AppendEscapedForPage(std::string& out, std::string_view text);

}  // namespace parlune
