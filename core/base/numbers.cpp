// Lenient number reading, 16-bit rounding and the number text forms.
#include "core/base/numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace parlune {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

double ReadRadix(std::string_view digits, int radix) {
  double value = 0;
  for (char c : digits) value = value * radix + DigitValue(c);
  return value;
}

bool IsIgnoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string WithoutIgnored(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (!IsIgnoredInNumber(c)) s += c;
  return s;
}

// The number grammar, shared by the lenient reading and the whole-text check.
// The longest beginning of `s` (blanks already removed) that forms a number:
// "&H" or "&O" and at least one digit of that radix, or an optional sign,
// digits with at most one decimal point (at least one digit), and an optional
// exponent (E or D, an optional sign, at least one digit). Empty when no
// beginning forms a number.
struct NumberPrefix {
  int radix = 10;            // 16 and 8 for "&H" and "&O"
  std::size_t length = 0;    // of the whole prefix, 0 for none
  std::size_t mantissa = 0;  // where the exponent letter is (decimal only)
};

NumberPrefix ScanNumber(std::string_view s) {
  NumberPrefix p;
  if (s.starts_with("&H") || s.starts_with("&O")) {
    p.radix = s[1] == 'H' ? 16 : 8;
    std::size_t i = 2;
    while (i < s.size() && DigitValue(s[i]) < p.radix) ++i;
    p.length = i > 2 ? i : 0;
    return p;
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool point = false;
  bool digits = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return p;
  p.length = p.mantissa = i;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t firstDigit = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j > firstDigit) p.length = j;
  }
  return p;
}

// The common cases without building a string for strtod: a text that holds
// no number at all, and an optional sign with at most 15 digits (exact in a
// double), ended by the end of the text or by a character that cannot
// continue a number. Anything else (a point, an exponent, "&H") is left to
// the full reading: nothing.
std::optional<double> ShortInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsIgnoredInNumber(text[i])) ++i;
  if (i == text.size()) return 0.0;
  // What cannot begin a number (a letter, most punctuation) reads as 0.
  const char first = text[i];
  if (!IsDigit(first) && first != '+' && first != '-' && first != '.' && first != '&') return 0.0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  int digits = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (IsIgnoredInNumber(c)) continue;
    if (!IsDigit(c)) {
      if (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd') return std::nullopt;
      break;
    }
    if (++digits > 15) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (digits == 0) return std::nullopt;
  double magnitude = static_cast<double>(value);
  return negative ? -magnitude : magnitude;  // "-0" gives -0, as strtod does
}

}  // namespace

double NumericValue(std::string_view text) {
  if (std::optional<double> quick = ShortInteger(text)) return *quick;
  const std::string s = WithoutIgnored(text);
  const NumberPrefix p = ScanNumber(s);
  if (p.length == 0) return 0;
  if (p.radix != 10) return ReadRadix(std::string_view(s).substr(2, p.length - 2), p.radix);
  std::string decimal = s.substr(0, p.length);
  if (p.length > p.mantissa) decimal[p.mantissa] = 'e';  // strtod knows no "D"
  return std::strtod(decimal.c_str(), nullptr);
}

bool IsNumberText(std::string_view text) {
  const std::string s = WithoutIgnored(text);
  const NumberPrefix p = ScanNumber(s);
  return p.length != 0 && p.length == s.size();
}

std::int16_t ToInt16(double value) {
  if (std::isnan(value)) return 0;
  if (value <= std::numeric_limits<std::int16_t>::min())
    return std::numeric_limits<std::int16_t>::min();
  if (value >= std::numeric_limits<std::int16_t>::max())
    return std::numeric_limits<std::int16_t>::max();
  const auto whole = static_cast<std::int16_t>(value);  // most values read are whole already
  if (static_cast<double>(whole) == value) return whole;
  return static_cast<std::int16_t>(
      std::nearbyint(value));  // the default mode rounds halves to even
}

std::string SignColumn(std::int64_t number) {
  return number < 0 ? Plain(number) : " " + Plain(number);
}

std::string Plain(std::int64_t number) { return std::to_string(number); }

std::string SizePictureText(double value) {
  std::int64_t cents = std::llround(value * 100);
  std::string text = cents < 0 ? "-" : "";
  if (cents < 0) cents = -cents;  // the digits below work on the magnitude
  std::int64_t whole = cents / 100;
  std::int64_t fraction = cents % 100;
  if (whole > 0) text += std::to_string(whole);
  text += '.';
  if (fraction != 0) {
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

std::string CountPictureText(std::int64_t value) {
  return value == 0 ? std::string() : std::to_string(value);
}

}  // namespace parlune
