// Byte-level text helpers for single-byte mail text.
//
// Mail text is bytes: no locale, no <cctype>. Positions in the helpers named
// after 1-based positions (Find, Mid) count from 1, as the rules that use
// them are written; 0 means "not found".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace parlune {

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool Contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

// 1-based position of the first occurrence of `piece`, 0 when absent.
inline std::size_t Find(std::string_view text, std::string_view piece) {
  auto p = text.find(piece);
  return p == std::string_view::npos ? 0 : p + 1;
}

// Up to `length` characters from the 1-based position `start`; empty when
// `start` lies past the end. `start` must be at least 1.
inline std::string_view Mid(std::string_view text, std::size_t start, std::size_t length) {
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1, length);
}

// Everything from the 1-based position `start` on.
inline std::string_view MidToEnd(std::string_view text, std::size_t start) {
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1);
}

// Removes blanks (the space character only) from both ends.
inline std::string_view TrimBlanks(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

inline std::string_view TrimLeadingBlanks(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace parlune
