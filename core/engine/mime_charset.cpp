// Charset conversion through the C library's iconv, with a fallback that
// keeps every byte.
#include "core/engine/mime_charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/base/utf8.h"

namespace parlune {
namespace {

bool IsAsciiName(std::string_view charset) {
  std::string lower;
  for (char c : charset) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower.empty() || lower == "us-ascii" || lower == "ascii" || lower == "utf-8" ||
         lower == "utf8";
}

// What iconv converts into at a time: the text goes out in pieces of this
// size, so that converting a large part needs no buffer of its own beside
// the text it makes.
constexpr std::size_t kConversionPiece = std::size_t{64} * 1024;

// Converts the whole text or nothing: false when iconv meets a byte that
// is not in the charset or a sequence cut short at the end.
bool IconvWhole(iconv_t cd, std::string_view bytes, std::string& out) {
  std::vector<char> buffer(std::min(bytes.size() * 4 + 16, kConversionPiece));
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (true) {
    char* outStart = buffer.data();
    char* outPtr = outStart;
    std::size_t outLeft = buffer.size();
    std::size_t done = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &outPtr, &outLeft);
    out.append(outStart, static_cast<std::size_t>(outPtr - outStart));
    if (done != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno != E2BIG) return false;
  }
  // Flush the shift state (ISO-2022-JP ends in ASCII mode).
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
  out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
  return true;
}

}  // namespace

CharsetResult ConvertToUtf8(std::string_view bytes, std::string_view charset) {
  CharsetResult result;
  // UTF-8 and ASCII need no conversion when they hold what they claim.
  if (IsAsciiName(charset) && IsValidUtf8(bytes)) {
    result.text = bytes;
    return result;
  }
  if (!IsAsciiName(charset)) {
    iconv_t cd = iconv_open("UTF-8", std::string(charset).c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      std::string text;
      bool whole = IconvWhole(cd, bytes, text);
      iconv_close(cd);
      if (whole) {
        result.text = std::move(text);
        return result;
      }
      result.problem = "text not in its charset " + std::string(charset);
    } else {
      result.problem = "unknown charset " + std::string(charset);
    }
  } else if (!charset.empty()) {
    result.problem = "text not in its charset " + std::string(charset);
  }
  result.text = AsUtf8(bytes);
  return result;
}

}  // namespace parlune
