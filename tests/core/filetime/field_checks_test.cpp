// The typed date and time field checks: which texts each one refuses, which
// of them tell the user, and the day-in-month check's calendar.
#include "core/filetime/field_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"

namespace parlune::test {
namespace {

using test::CaseName;
using test::PrintTo;

// Stands in for the user-facing message sink and keeps every text it is asked to show, in order,
// so a test can count them and compare them.
class RecordingMessages : public FieldMessages {
 public:
  std::vector<std::string> shown;
  void showFieldError(const std::string& text) override { shown.push_back(text); }
};

using Check = bool (*)(std::string_view, FieldMessages&);

// These adapters give every field check the one Check signature. Only Year forwards the messages,
// because the other checks take just the text, so only a year row can ever record anything.
bool Day(std::string_view t, FieldMessages&) { return DayFieldInvalid(t); }
bool Month(std::string_view t, FieldMessages&) { return MonthFieldInvalid(t); }
bool Year(std::string_view t, FieldMessages& m) { return YearFieldInvalid(t, m); }
bool Hour(std::string_view t, FieldMessages&) { return HourFieldInvalid(t); }
bool Minute(std::string_view t, FieldMessages&) { return MinuteFieldInvalid(t); }
bool Second(std::string_view t, FieldMessages&) { return SecondFieldInvalid(t); }
bool Millisecond(std::string_view t, FieldMessages&) { return MillisecondFieldInvalid(t); }

// One table row: name labels the generated test, check is one of the adapters above, and invalid
// is the expected answer for text.
struct FieldCase {
  const char* name;
  Check check;
  const char* text;
  bool invalid;
};

class FieldCheckTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldCheckTest, JudgesTheText) {
  const FieldCase& c = GetParam();
  RecordingMessages messages;
  // The Check pointer receives a const char*, which becomes a string_view running up to the
  // terminating null.
  EXPECT_EQ(c.check(c.text, messages), c.invalid);
  // Only the year check talks, and only when it refuses.
  const bool talks = c.check == &Year && c.invalid;
  // Comparing the pointer with &Year picks out the year rows. A refused year must show exactly one
  // message, while every accepted text and every other field must show none.
  if (talks) {
    ASSERT_EQ(messages.shown.size(), 1u);
    // The two parts of the message are separated by a blank line made of CRLF pairs, and the
    // comparison is exact.
    EXPECT_EQ(messages.shown[0], "Invalid Year.\r\n\r\nYear must be between 1980 and 2099.");
  } else {
    EXPECT_TRUE(messages.shown.empty());
  }
}

// The table pins the edges. Empty text is refused for day, month and year but accepted for hour,
// minute, second and millisecond. A leading blank (" 5"), a trailing letter ("7a") or a trailing
// point ("2.") still passes for a day, while three characters ("005") fail a day yet pass a
// millisecond. Each range is probed on both sides of its limits; for example hour 23 passes and 24
// fails.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldCheckTest,
    testing::Values(
        FieldCase{"DayEmpty", &Day, "", true}, FieldCase{"DayOne", &Day, "1", false},
        FieldCase{"Day31", &Day, "31", false}, FieldCase{"Day32", &Day, "32", true},
        FieldCase{"DayZero", &Day, "0", true}, FieldCase{"DayBlankFive", &Day, " 5", false},
        FieldCase{"DayThreeCharacters", &Day, "005", true},
        FieldCase{"DayTrailingLetter", &Day, "7a", false},
        FieldCase{"DayTrailingPoint", &Day, "2.", false},
        FieldCase{"DayFraction", &Day, "1.5", true}, FieldCase{"DayNegative", &Day, "-1", true},
        FieldCase{"DayWords", &Day, "xy", true}, FieldCase{"Month12", &Month, "12", false},
        FieldCase{"Month13", &Month, "13", true}, FieldCase{"MonthEmpty", &Month, "", true},
        FieldCase{"MonthOne", &Month, "1", false}, FieldCase{"MonthZero", &Month, "0", true},
        FieldCase{"Year1980", &Year, "1980", false}, FieldCase{"Year2099", &Year, "2099", false},
        FieldCase{"Year1979", &Year, "1979", true}, FieldCase{"Year2100", &Year, "2100", true},
        FieldCase{"YearTwoDigits", &Year, "96", true}, FieldCase{"YearEmpty", &Year, "", true},
        FieldCase{"YearFiveDigits", &Year, "01999", true},
        FieldCase{"YearFraction", &Year, "1999.5", true},
        FieldCase{"YearHexTooLong", &Year, "&H7CF", true},  // reads 1999, but five characters
        FieldCase{"HourEmpty", &Hour, "", false}, FieldCase{"HourZero", &Hour, "0", false},
        FieldCase{"Hour23", &Hour, "23", false}, FieldCase{"Hour24", &Hour, "24", true},
        FieldCase{"HourNegative", &Hour, "-1", true}, FieldCase{"Minute59", &Minute, "59", false},
        FieldCase{"Minute60", &Minute, "60", true}, FieldCase{"MinuteEmpty", &Minute, "", false},
        FieldCase{"Second59", &Second, "59", false}, FieldCase{"Second60", &Second, "60", true},
        FieldCase{"SecondFraction", &Second, "1.5", true},
        FieldCase{"Millisecond999", &Millisecond, "999", false},
        FieldCase{"Millisecond1000", &Millisecond, "1000", true},
        FieldCase{"MillisecondPadded", &Millisecond, "005", false},
        FieldCase{"MillisecondZeros", &Millisecond, "000", false},
        FieldCase{"MillisecondEmpty", &Millisecond, "", false}),
    CaseName<FieldCase>);

// One calendar row: a date as plain ints, plus whether DayNotInMonth should call the day past the
// month's end and so report it.
struct MonthDayCase {
  const char* name;
  int year, month, day;
  bool beyondEnd;
};

class DayNotInMonthTest : public testing::TestWithParam<MonthDayCase> {};

TEST_P(DayNotInMonthTest, KnowsTheMonthsEnd) {
  const MonthDayCase& c = GetParam();
  RecordingMessages messages;
  // The check takes 16-bit fields, so the ints are narrowed; every value in the table fits.
  EXPECT_EQ(DayNotInMonth(static_cast<std::int16_t>(c.year), static_cast<std::int16_t>(c.month),
                          static_cast<std::int16_t>(c.day), messages),
            c.beyondEnd);
  // A day past the end yields true and exactly one message; any other outcome must stay silent.
  if (c.beyondEnd) {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0],
              "Invalid day for the month you have selected.\r\n\r\nEnter a valid day.");
  } else {
    EXPECT_TRUE(messages.shown.empty());
  }
}

// The expected leap rule is every fourth year with no century exception, so 29 February 2100
// passes. A month outside 1 to 12 and a day of 0 are not reported by this check.
INSTANTIATE_TEST_SUITE_P(Calendar, DayNotInMonthTest,
                         testing::Values(MonthDayCase{"Feb29LeapYear", 1996, 2, 29, false},
                                         MonthDayCase{"Feb29Year2000", 2000, 2, 29, false},
                                         MonthDayCase{"Feb29Year2100NoCenturyRule", 2100, 2, 29,
                                                      false},
                                         MonthDayCase{"Feb29CommonYear", 1997, 2, 29, true},
                                         MonthDayCase{"Feb28CommonYear", 1997, 2, 28, false},
                                         MonthDayCase{"Feb30LeapYear", 1996, 2, 30, true},
                                         MonthDayCase{"April31", 1997, 4, 31, true},
                                         MonthDayCase{"April30", 1997, 4, 30, false},
                                         MonthDayCase{"November31", 1997, 11, 31, true},
                                         MonthDayCase{"December31", 1997, 12, 31, false},
                                         MonthDayCase{"January32", 1997, 1, 32, true},
                                         MonthDayCase{"Day40OfMonth13", 1997, 13, 40, false},
                                         MonthDayCase{"Day0OfJanuary", 1997, 1, 0, false}),
                         CaseName<MonthDayCase>);

}  // namespace
}  // namespace parlune::test
