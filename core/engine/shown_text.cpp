// UTF-8 and ISO date texts for what the run lists about its files.
#include "core/engine/shown_text.h"

#include <cstddef>

namespace parlune {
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

std::string ShownAsUtf8(std::string_view text) {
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
