// UTF-8 validity and cutting, and the Windows-1252 reading of stray bytes.
#include "core/base/utf8.h"

#include <array>

namespace parlune {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the undefined ones keep their C1 value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Continuation bytes have the bit form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// The lead byte's high bits choose the length, and its low bits start the value. `smallest`
// rejects overlong forms, for example C0 80 decodes to 0, which is below 0x80, so 0 is returned.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, char32_t& codePoint) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text gives 0 and is never read past the end.
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(c)) return 0;
    value = (value << 6) | (c & 0x3Fu);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

// Stops at the first byte that does not begin a well-formed sequence; an empty text counts as
// valid.
bool IsValidUtf8(std::string_view text) {
  char32_t ignored = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = Utf8SequenceAt(text, pos, ignored);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// Looks back at most three bytes for a non-continuation byte. That start is used only when its
// sequence reaches past `pos` (length > back); otherwise `pos` stays. For C3 A9 at pos 1, back 1
// finds C3 of length 2, so the result is 0.
std::size_t Utf8CharStart(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  // A sequence is at most four bytes long: look back no further.
  for (std::size_t back = 0; back < 4 && back <= pos; ++back) {
    char32_t ignored = 0;
    std::size_t start = pos - back;
    if (!IsContinuation(static_cast<unsigned char>(text[start]))) {
      std::size_t length = Utf8SequenceAt(text, start, ignored);
      return length > back ? start : pos;
    }
  }
  return pos;
}

std::string_view Utf8CutBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The byte at maxBytes is the first one dropped, so a sequence split there is dropped whole:
  // "aé" (61 C3 A9) with maxBytes 2 gives "a".
  return text.substr(0, Utf8CharStart(text, maxBytes));
}

std::string_view Utf8FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  char32_t ignored = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    std::size_t length = Utf8SequenceAt(text, pos, ignored);
    // A bad byte moves on by one, so the loop always advances; a text with fewer than `count`
    // characters is returned whole.
    pos += length == 0 ? 1 : length;
  }
  return text.substr(0, pos);
}

// Picks 1 to 4 bytes by the value's size and spreads its bits six at a time over the continuation
// bytes.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    // Bytes 0x80 to 0x9F go through the table, and bytes 0xA0 to 0xFF equal their Unicode code
    // points, so the byte itself is passed on.
    if (c < 0x80)
      out += byte;
    else if (c < 0xA0)
      AppendUtf8(out, kHighControls[c - 0x80u]);
    else
      AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8KeepingStrayBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(bytes, pos, c);
    // Well-formed sequences are copied as they are; a stray byte is converted alone, so a lone E9
    // becomes C3 A9.
    if (length > 0) {
      out.append(bytes.substr(pos, length));
      pos += length;
    } else {
      out += Windows1252ToUtf8(bytes.substr(pos, 1));
      ++pos;
    }
  }
  return out;
}

std::string AsUtf8(std::string_view bytes) {
  // All or nothing: one invalid byte makes the whole text be read as Windows-1252, valid multibyte
  // sequences included, unlike Utf8KeepingStrayBytes.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

}  // namespace parlune
