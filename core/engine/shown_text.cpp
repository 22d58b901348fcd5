// UTF-8 and ISO date texts for what the run lists about its files.
#include "core/engine/shown_text.h"

#include <cstddef>

namespace parlune {
namespace {

// The length of the UTF-8 sequence that begins at text[i], or 0 when the
// bytes there are no well-formed sequence (overlong forms, surrogates and
// code points above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

std::string AsUtf8(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

bool HasIsoForm(const DateParts& d) {
  return d.usable() && InRange(d.year, 0, 9999) && InRange(d.month, 1, 12) &&
         InRange(d.day, 1, 31) && InRange(d.hour, 0, 23) && InRange(d.minute, 0, 59) &&
         InRange(d.second, 0, 60);
}

std::string IsoDateText(const DateParts& d, char separator) {
  if (!HasIsoForm(d)) return {};
  // Made once or twice per listed file: digits by hand, no formatting call.
  std::string text = "0000-00-00 00:00:00";
  auto put = [&text](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
      text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(0, d.year, 4);
  put(5, d.month, 2);
  put(8, d.day, 2);
  text[10] = separator;
  put(11, d.hour, 2);
  put(14, d.minute, 2);
  put(17, d.second, 2);
  return text;
}

}  // namespace parlune
