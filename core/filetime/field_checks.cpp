// The checks for typed date and time fields: a range, a length and a
// whole-number test per field, plus the day-in-month check.
#include "core/filetime/field_checks.h"

#include <cmath>

#include "core/base/numbers.h"

namespace parlune {

const char* const kInvalidYearMessage = "Invalid Year.\r\n\r\nYear must be between 1980 and 2099.";
const char* const kInvalidDayForMonthMessage =
    "Invalid day for the month you have selected.\r\n\r\nEnter a valid day.";

namespace {

// One numeric field: its value must lie in [low, high], be whole, and its raw
// text be no longer than maxLength characters.
bool NumberFieldInvalid(std::string_view text, double low, double high, std::size_t maxLength) {
  const double value = NumericValue(text);
  return value < low || text.size() > maxLength || value > high || value != std::floor(value);
}

bool IsThirtyDayMonth(int month) { return month == 4 || month == 6 || month == 9 || month == 11; }

bool IsThirtyOneDayMonth(int month) {
  return month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 ||
         month == 12;
}

}  // namespace

bool DayFieldInvalid(std::string_view text) { return NumberFieldInvalid(text, 1, 31, 2); }

bool MonthFieldInvalid(std::string_view text) { return NumberFieldInvalid(text, 1, 12, 2); }

bool YearFieldInvalid(std::string_view text, FieldMessages& messages) {
  if (!NumberFieldInvalid(text, 1980, 2099, 4)) return false;
  messages.showFieldError(kInvalidYearMessage);
  return true;
}

bool HourFieldInvalid(std::string_view text) { return NumberFieldInvalid(text, 0, 23, 2); }

bool MinuteFieldInvalid(std::string_view text) { return NumberFieldInvalid(text, 0, 59, 2); }

bool SecondFieldInvalid(std::string_view text) { return NumberFieldInvalid(text, 0, 59, 2); }

bool MillisecondFieldInvalid(std::string_view text) { return NumberFieldInvalid(text, 0, 999, 3); }

bool DayNotInMonth(std::int16_t year, std::int16_t month, std::int16_t day,
                   FieldMessages& messages) {
  const bool leap = year % 4 == 0;
  const bool beyondEnd = (day > 30 && IsThirtyDayMonth(month)) ||
                         (day > 31 && IsThirtyOneDayMonth(month)) ||
                         (month == 2 && day > 28 && !leap) || (month == 2 && day > 29 && leap);
  if (!beyondEnd) return false;
  messages.showFieldError(kInvalidDayForMonthMessage);
  return true;
}

}  // namespace parlune
