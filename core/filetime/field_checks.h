// Checks for dates and times typed into separate text fields, one number per
// field. Each answers true when the field's value is invalid and changes
// nothing; the year check and the day-in-month check also tell the user why.
// Reacting to a failed check (beep, emptying the field, focus) is the caller's
// business. The checks keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parlune {

// How the two talking checks show their message: a modal box titled "Error"
// with one dismissing button, returning once the user has dismissed it.
// Texts break lines with CR LF.
class FieldMessages {
 public:
  virtual ~FieldMessages() = default;
  virtual void showFieldError(const std::string& text) = 0;
};

// The field texts are read with NumericValue; lengths count the raw text's
// characters, blanks included. A value is whole when it equals its floor.

// Invalid below 1, above 31, longer than 2 characters or not whole.
bool DayFieldInvalid(std::string_view text);
// Invalid below 1, above 12, longer than 2 characters or not whole.
bool MonthFieldInvalid(std::string_view text);
// Invalid below 1980, above 2099, longer than 4 characters or not whole;
// then shows "Invalid Year." before returning true.
bool YearFieldInvalid(std::string_view text, FieldMessages& messages);
// Invalid below 0, above 23, longer than 2 characters or not whole.
bool HourFieldInvalid(std::string_view text);
// Invalid below 0, above 59, longer than 2 characters or not whole.
bool MinuteFieldInvalid(std::string_view text);
// Invalid below 0, above 59, longer than 2 characters or not whole.
bool SecondFieldInvalid(std::string_view text);
// Invalid below 0, above 999, longer than 3 characters or not whole.
bool MillisecondFieldInvalid(std::string_view text);

// True when `day` lies beyond the end of `month` (every fourth year a leap
// year, no century rule); then shows "Invalid day for the month you have
// selected." before returning. A day below 1 or a month outside 1..12 passes.
bool DayNotInMonth(std::int16_t year, std::int16_t month, std::int16_t day,
                   FieldMessages& messages);

// The message texts, for callers and tests that need to recognise them.
extern const char* const kInvalidYearMessage;
extern const char* const kInvalidDayForMonthMessage;

}  // namespace parlune
