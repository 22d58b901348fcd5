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
// A charset that iconv does not know, or bytes that are not in it, fall back
// to the bytes themselves when they are valid UTF-8 and to Windows-1252
// otherwise: nothing is dropped. The problem names the charset then.
CharsetResult ConvertToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace parlune
