// Unix separator lines are read word by word (words stand between blanks).
// The date is the last month name that a time follows, with the words around
// it: a month name in the sender text ("From Jan at example.org ...") comes
// earlier and is passed over, and a numeric zone between the time and the
// year ("+0000") is not taken for the year.
#include "core/engine/unix_separator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/base/text.h"

namespace parlune {
namespace {

constexpr std::string_view kFrom = "From ";

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t begin = text.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    std::size_t end = std::min(text.find(' ', begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

// 1-based number of `word` in `names`, 0 when it is none of them.
template <std::size_t N>
int NameNumber(const std::array<std::string_view, N>& names, std::string_view word) {
  auto found = std::find(names.begin(), names.end(), word);
  return found == names.end() ? 0 : static_cast<int>(found - names.begin()) + 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), IsDigit);
}

// The digits' value, held at the largest 16-bit number.
std::int16_t DigitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = std::min(value * 10 + (c - '0'), 32767);
  return static_cast<std::int16_t>(value);
}

// Digits, ":", two digits; seconds or anything else may follow.
bool IsTime(std::string_view word) {
  std::size_t colon = word.find(':');
  return colon != std::string_view::npos && colon > 0 && AllDigits(word.substr(0, colon)) &&
         word.size() >= colon + 3 && IsDigit(word[colon + 1]) && IsDigit(word[colon + 2]);
}

std::string_view WithoutComma(std::string_view word) {
  return !word.empty() && word.back() == ',' ? word.substr(0, word.size() - 1) : word;
}

// A day of the month: one or two digits (a trailing comma allowed).
std::optional<std::int16_t> DayWord(std::string_view word) {
  word = WithoutComma(word);
  if (!AllDigits(word) || word.size() > 2) return std::nullopt;
  return DigitsValue(word);
}

std::optional<std::int16_t> YearWord(std::string_view word) {
  if (!AllDigits(word)) return std::nullopt;
  if (word.size() == 4) return DigitsValue(word);
  if (word.size() != 2) return std::nullopt;
  std::int16_t y = DigitsValue(word);
  return static_cast<std::int16_t>(y >= 51 ? 1900 + y : 2000 + y);
}

// Positions of the month word and of the time word after it.
struct DateWords {
  std::size_t month, time;
};

std::optional<DateWords> FindDate(const std::vector<std::string_view>& words) {
  std::optional<std::size_t> time;  // the first time word after the position looked at
  for (std::size_t i = words.size(); i-- > 0;) {
    if (IsTime(words[i])) time = i;
    if (time && NameNumber(kMonthNames, words[i]) != 0) return DateWords{i, *time};
  }
  return std::nullopt;
}

// The words after "From ", or nothing when the line does not begin with it.
std::optional<std::vector<std::string_view>> SeparatorWords(std::string_view line) {
  if (!StartsWith(line, kFrom)) return std::nullopt;
  return Words(line.substr(kFrom.size()));
}

void ReadTime(std::string_view word, DateParts& date) {
  std::size_t colon = word.find(':');
  date.hour = DigitsValue(word.substr(0, colon));
  date.minute = DigitsValue(word.substr(colon + 1, 2));
  std::string_view rest = word.substr(colon + 3);
  if (rest.size() >= 3 && rest[0] == ':' && AllDigits(rest.substr(1, 2)))
    date.second = DigitsValue(rest.substr(1, 2));
}

}  // namespace

bool IsUnixSeparatorLine(std::string_view line) {
  auto words = SeparatorWords(line);
  return words && FindDate(*words).has_value();
}

DateParts UnixSeparatorDate(std::string_view line) {
  DateParts date;  // year -1, weekday 0
  auto words = SeparatorWords(line);
  if (!words) return date;
  auto at = FindDate(*words);
  if (!at) return date;
  const auto& w = *words;
  const std::size_t m = at->month;
  const std::size_t t = at->time;

  // The day follows the month ("Jan 03") or stands before it ("03 Jan").
  std::optional<std::int16_t> day;
  if (m + 1 < t) day = DayWord(w[m + 1]);
  if (!day && m > 0) day = DayWord(w[m - 1]);
  // The year follows the time, perhaps after a zone, or stands between the
  // month and the time ("03 Jan 2004 16:46:09").
  std::optional<std::int16_t> year;
  for (std::size_t i = t + 1; i < w.size() && !year; ++i) year = YearWord(w[i]);
  for (std::size_t i = m + 1; i < t && !year; ++i)
    if (w[i].size() == 4) year = YearWord(w[i]);
  if (!day || !year) return date;

  // The weekday stands right before the month, or before the day that does.
  for (std::size_t back = 1; back <= 2 && back <= m && date.weekday == 0; ++back)
    date.weekday = static_cast<std::int16_t>(NameNumber(kWeekdayNames, WithoutComma(w[m - back])));
  date.month = static_cast<std::int16_t>(NameNumber(kMonthNames, w[m]));
  date.day = *day;
  ReadTime(w[t], date);
  date.year = *year;
  return date;
}

}  // namespace parlune
