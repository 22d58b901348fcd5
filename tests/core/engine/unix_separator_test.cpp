// Separator lines under the two rules (the Unix rule of the unixfrom option
// and the strict rule), and the dates read from Unix separator lines.
#include "core/engine/unix_separator.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/scanner.h"
#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

struct RuleCase {
  const char* name;
  const char* line;
  bool unixRule;    // unixfrom on
  bool strictRule;  // unixfrom off
};

class SeparatorRuleTest : public ::testing::TestWithParam<RuleCase> {};

// Each rule is checked on its own, so a case can pass one and fail the other; the streamed line
// shows which input failed.
TEST_P(SeparatorRuleTest, DecidesUnderEachRule) {
  const RuleCase& c = GetParam();
  // IsUnixSeparatorLine is the rule used when unixfrom is on; it is expected to match the unixRule
  // column.
  EXPECT_EQ(IsUnixSeparatorLine(c.line), c.unixRule) << c.line;
  EXPECT_EQ(IsSeparatorLine(c.line), c.strictRule) << c.line;
}

// The cases mark where the two rules differ. The Unix rule takes sender tokens such as "-" or
// "MAILER-DAEMON", a sender with " at " and a double blank, and a time without seconds. The strict
// rule rejects all of those, but it takes a ">From" line. Under both rules, "From" must start the
// line with no blank before it and must be followed by a blank, not a colon. A capitalised month
// name must stand as a whole word before an hh:mm time with two digits after the colon.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeparatorRuleTest,
    ::testing::Values(
        RuleCase{"Address", "From joe@example.com Wed Sep  4 10:20:30 1996", true, true},
        RuleCase{"Thunderbird", "From - Sat Jan 03 16:46:09 2004", true, false},
        RuleCase{"MailerDaemon", "From MAILER-DAEMON Fri Jul  8 12:08:34 2011", true, false},
        RuleCase{"Mailman", "From jane at example.org  Mon Nov  2 10:00:00 2015", true, false},
        RuleCase{"GitFormatPatch", "From nobody Mon Sep 17 00:00:00 2001", true, false},
        RuleCase{"TakeoutZoneBeforeYear", "From 1711@xxx Fri Feb 04 17:10:22 +0000 2022", true,
                 true},
        RuleCase{"TimeWithoutSeconds", "From - Sat Jan 03 16:46 2004", true, false},
        RuleCase{"MboxrdQuoted", ">From joe@example.com Wed Sep  4 10:20:30 1996", false, true},
        RuleCase{"FromInsideALine", "Quoted From - Sat Jan 03 16:46:09 2004", false, false},
        RuleCase{"BodyLineWithoutTimeOrMonth", "From here on, we meet at noon.", false, false},
        RuleCase{"MonthButNoTime", "From March on: see you in Sep", false, false},
        RuleCase{"TimeButNoMonth", "From 10:30 on, Wed at the office", false, false},
        RuleCase{"TimeBeforeTheMonth", "From 10:30 to noon in Sep", false, false},
        RuleCase{"MonthInsideAWord", "From Janet 10:30", false, false},
        RuleCase{"LowerCaseMonth", "From - Sat jan 03 16:46:09 2004", false, false},
        RuleCase{"OneDigitAfterColon", "From - Sat Jan 03 16:4 2004", false, false},
        RuleCase{"FromWithColon", "From: joe@example.com Wed Sep  4 10:20:30 1996", false, false},
        RuleCase{"LeadingBlank", " From - Sat Jan 03 16:46:09 2004", false, false},
        RuleCase{"Empty", "", false, false}),
    CaseName<RuleCase>);

// Each int is narrowed to the int16_t fields of DateParts. The weekday runs from Sunday as 1 to
// Saturday as 7, as the cases show: Sat gives 7 and Mon gives 2.
DateParts Date(int y, int mo, int d, int wd, int h, int mi, int s) {
  auto n = [](int v) { return static_cast<std::int16_t>(v); };
  DateParts date;
  date.year = n(y);
  date.month = n(mo);
  date.day = n(d);
  date.weekday = n(wd);
  date.hour = n(h);
  date.minute = n(mi);
  date.second = n(s);
  return date;
}

struct DateCase {
  const char* name;
  const char* line;
  DateParts date;
};

class UnixSeparatorDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(UnixSeparatorDateTest, Reads) {
  // The whole DateParts is compared in one step, so every field must match, including those left
  // zero.
  EXPECT_EQ(UnixSeparatorDate(GetParam().line), GetParam().date) << GetParam().line;
}

// A sender that looks like a month or weekday name ("Jan", "Sunny") does not shift the reading.
// Zone text is skipped whether it comes before or after the year, and a day written before the
// month is also read. A missing weekday or missing seconds reads as 0. A line with no year, no
// day, or no separator at all gives a default DateParts.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnixSeparatorDateTest,
    ::testing::Values(
        DateCase{"Thunderbird", "From - Sat Jan 03 16:46:09 2004", Date(2004, 1, 3, 7, 16, 46, 9)},
        DateCase{"TakeoutZoneBeforeYear", "From 1711@xxx Fri Feb 04 17:10:22 +0000 2022",
                 Date(2022, 2, 4, 6, 17, 10, 22)},
        DateCase{"BlankPaddedDay", "From jane at example.org  Mon Nov  2 10:00:00 2015",
                 Date(2015, 11, 2, 2, 10, 0, 0)},
        DateCase{"MonthNameInTheSender", "From Jan at example.org Tue Dec 29 23:59:58 1998",
                 Date(1998, 12, 29, 3, 23, 59, 58)},
        DateCase{"WeekdayNameInTheSender", "From Sunny@x.org Wed Sep  4 10:20:30 1996",
                 Date(1996, 9, 4, 4, 10, 20, 30)},
        DateCase{"ZoneNameAfterTheYear", "From x@y Thu Mar  7 08:05:01 1985 PST",
                 Date(1985, 3, 7, 5, 8, 5, 1)},
        DateCase{"ZoneNameBeforeTheYear", "From x@y Thu Mar  7 08:05:01 PST 1985",
                 Date(1985, 3, 7, 5, 8, 5, 1)},
        DateCase{"YearOutsideTheStrictWindow", "From x@y Thu Sep  4 10:20:30 1969",
                 Date(1969, 9, 4, 5, 10, 20, 30)},
        DateCase{"NoSeconds", "From - Sat Jan 03 16:46 2004", Date(2004, 1, 3, 7, 16, 46, 0)},
        DateCase{"DayBeforeMonth", "From x@y Sat, 03 Jan 2004 16:46:09 +0100",
                 Date(2004, 1, 3, 7, 16, 46, 9)},
        DateCase{"NoWeekday", "From x@y Jan 03 16:46:09 2004", Date(2004, 1, 3, 0, 16, 46, 9)},
        DateCase{"NoYear", "From - Sat Jan 03 16:46:09", DateParts{}},
        DateCase{"NoDay", "From - Sat Jan 16:46:09 2004", DateParts{}},
        DateCase{"NotASeparator", "From here on", DateParts{}}),
    CaseName<DateCase>);

}  // namespace
}  // namespace parlune
