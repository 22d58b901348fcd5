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

// Text whose stray bytes are fewer than one in this many keeps its
// charset; more of them say the charset is wrong.
constexpr std::size_t kStrayByteShare = 20;

// The length of the UTF-8 sequence `lead` begins; 1 for a byte that
// begins none.
std::size_t SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

Utf8Converter::Utf8Converter(std::string_view charset) : charset_(charset) {
  if (IsAsciiName(charset)) return;
  cd_ = iconv_open("UTF-8", charset_.c_str());
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    cd_ = nullptr;
    unknown_ = true;
  }
}

Utf8Converter::~Utf8Converter() {
  if (cd_ != nullptr) iconv_close(cd_);
}

void Utf8Converter::reserve(std::size_t size) {
  if (!unknown_) text_.reserve(size);
}

void Utf8Converter::add(std::string_view piece) {
  size_ += piece.size();
  if (unknown_) return;
  if (carry_.empty()) {
    convert(piece, false);
    return;
  }
  carry_ += piece;
  std::string bytes = std::move(carry_);
  carry_.clear();
  convert(bytes, false);
}

bool Utf8Converter::finish(CharsetResult& result) {
  if (unknown_) {
    result.problem = "unknown charset " + charset_;
    return false;
  }
  std::string rest = std::move(carry_);
  carry_.clear();
  convert(rest, true);
  if (cd_ != nullptr) {
    // Flush the shift state (ISO-2022-JP ends in ASCII mode).
    std::vector<char> buffer(kConversionPiece);
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
      text_.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
  }
  if (stray_ > 0 && !charset_.empty()) result.problem = "text not in its charset " + charset_;
  // A few bytes astray: the rest of the text is in its charset. Text that
  // claims UTF-8 or ASCII keeps its valid characters whatever their share.
  if (cd_ != nullptr && stray_ * kStrayByteShare > size_) return false;
  result.text = std::move(text_);
  return true;
}

void Utf8Converter::convert(std::string_view bytes, bool last) {
  if (cd_ != nullptr) {
    convertWithIconv(bytes, last);
    return;
  }
  // Valid sequences are kept, every other byte is read as Windows-1252; a
  // sequence the piece cuts waits for the next one. Runs of valid bytes go
  // out whole.
  std::size_t run = 0;  // where the valid bytes not yet added begin
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    if (!last && pos + SequenceLength(lead) > bytes.size()) {
      text_.append(bytes.substr(run, pos - run));
      carry_.assign(bytes.substr(pos));
      return;
    }
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(bytes, pos, c);
    if (length > 0) {
      pos += length;
      continue;
    }
    text_.append(bytes.substr(run, pos - run));
    text_ += Windows1252ToUtf8(bytes.substr(pos, 1));
    ++stray_;
    run = ++pos;
  }
  text_.append(bytes.substr(run));
}

// Each byte that is not in the charset (or a sequence cut short at the
// end) is read as Windows-1252 in its place; a sequence the piece cuts
// waits for the next one.
void Utf8Converter::convertWithIconv(std::string_view bytes, bool last) {
  std::vector<char> buffer(std::min(bytes.size() * 4 + 16, kConversionPiece));
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outStart = buffer.data();
    char* outPtr = outStart;
    std::size_t outLeft = buffer.size();
    const std::size_t done = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    text_.append(outStart, static_cast<std::size_t>(outPtr - outStart));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG || inLeft == 0) continue;
    if (errno == EINVAL && !last) {
      carry_.assign(in, inLeft);
      return;
    }
    text_ += Windows1252ToUtf8(std::string_view(in, 1));
    ++in;
    --inLeft;
    ++stray_;
  }
}

CharsetResult ConvertToUtf8(std::string&& bytes, std::string_view charset) {
  // UTF-8 and ASCII need no conversion when they hold what they claim.
  if (IsAsciiName(charset) && IsValidUtf8(bytes)) {
    CharsetResult result;
    result.text = std::move(bytes);
    return result;
  }
  return ConvertToUtf8(std::string_view(bytes), charset);
}

CharsetResult ConvertToUtf8(std::string_view bytes, std::string_view charset) {
  CharsetResult result;
  // UTF-8 and ASCII need no conversion when they hold what they claim.
  if (IsAsciiName(charset) && IsValidUtf8(bytes)) {
    result.text = bytes;
    return result;
  }
  Utf8Converter converter(charset);
  converter.add(bytes);
  // A charset iconv does not know, or that most bytes do not fit: the
  // bytes themselves when they are valid UTF-8, else Windows-1252.
  if (!converter.finish(result)) result.text = AsUtf8(bytes);
  return result;
}

}  // namespace parlune
