#include "core/engine/html_escape.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/base/utf8.h"

namespace parlune {
namespace {

// The reference of a character that markup gives a meaning to, empty for
// any other; the apostrophe only when `apostrophe` (quoted attribute
// values in message files use the double quote alone).
std::string_view MarkupReference(char c, bool apostrophe) {
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return apostrophe ? "&#39;" : "";
    default:
      return "";
  }
}

// One byte of page text; `latin1` bytes above 127 become their UTF-8 form.
void AppendPageByte(std::string& out, unsigned char byte, bool latin1) {
  const std::string_view reference = MarkupReference(static_cast<char>(byte), true);
  if (!reference.empty()) {
    out += reference;
  } else if (byte < 0x20 || byte == 0x7F) {
    out += "\xEF\xBF\xBD";  // U+FFFD: a control character is no text to show
  } else if (latin1 && byte >= 0x80) {
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace

// The text between brackets goes over in one piece. Each bracket is looked
// for on its own: one fast search each over a text that most often holds
// neither.
void AppendEscapedAngleBrackets(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t i = std::min(text.find('<', from), text.find('>', from));
    if (i == std::string_view::npos) break;
    out.append(text.data() + from, i - from);
    out += MarkupReference(text[i], false);
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

// Most texts have no bracket and are only copied.
std::string EscapeAngleBrackets(std::string_view text) {
  if (!Contains(text, "<") && !Contains(text, ">")) return std::string(text);
  std::string escaped;
  escaped.reserve(text.size() + 16);
  AppendEscapedAngleBrackets(escaped, text);
  return escaped;
}

std::string EscapeHtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const std::string_view reference = MarkupReference(c, false);
    if (reference.empty())
      out += c;
    else
      out += reference;
  }
  return out;
}

void AppendEscapedForPage(std::string& out, std::string_view text) {
  const bool latin1 = !IsValidUtf8(text);
  for (char c : text) AppendPageByte(out, static_cast<unsigned char>(c), latin1);
}

std::string EscapedForPage(std::string_view text) {
  std::string out;
  AppendEscapedForPage(out, text);
  return out;
}

}  // namespace parlune
