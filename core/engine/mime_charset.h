// Text of a MIME part in its declared charset, converted to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace parlune {

struct CharsetResult {
  std::string text;     // UTF-8
  std::string problem;  // empty, or why the declared charset was not used
};

// `bytes` read in `charset` (an iconv name; empty means US-ASCII) as UTF-8.
// Nothing is dropped: a few bytes that are not in the charset (fewer than
// one in twenty), or not UTF-8 in a text that claims UTF-8 or ASCII, are
// read as Windows-1252 each, the rest as the charset says; a charset that
// iconv does not know, or that most bytes do not fit, falls back to the
// bytes themselves when they are valid UTF-8 and to Windows-1252 otherwise.
// The problem names the charset then.
CharsetResult ConvertToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace parlune
