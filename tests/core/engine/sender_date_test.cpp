// Tests of the sender name, date reading, day numbers and the defaults that
// SettleMessage puts in place. The date filter's skips are exercised through
// whole mailboxes in scanner_test.cpp.
#include "core/engine/sender_date.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/engine/scanner.h"
#include "support/case_names.h"
#include "support/memory_file.h"
#include "support/recording_observer.h"

namespace parlune {
namespace {

using ::parlune::test::PrintTo;

// ---------------------------------------------------------------- ParseDateText

struct DateCase {
  // Each case's name becomes the suffix of its test, so names must be unique and use only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  DateParts expected;  // year -1: no usable date, other fields not compared
};

// Every case that must fail expects this value; the test then checks only usable() and ignores the
// other fields.
constexpr DateParts kNoDate{};

// Fields go in the order year, month, day, weekday, hour, minute, second. Each int is cast to
// std::int16_t because the braced return would reject a narrowing conversion. Weekdays count from
// Sunday as 1, so Wed is 4 and Thu is 5.
DateParts Date(int y, int mo, int d, int wd, int h, int mi, int s) {
  auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
  return {i16(y), i16(mo), i16(d), i16(wd), i16(h), i16(mi), i16(s)};
}

class ParseDateTextTest : public ::testing::TestWithParam<DateCase> {};

// Failing cases return early, so a wrong hour or weekday is reported only for texts that should
// parse.
TEST_P(ParseDateTextTest, ReadsTheDate) {
  const DateCase& c = GetParam();
  DateParts got = ParseDateText(c.text);
  if (!c.expected.usable()) {
    EXPECT_FALSE(got.usable()) << "year " << got.year;
    return;
  }
  // The streamed fields print the whole parsed date when the comparison fails.
  EXPECT_EQ(got, c.expected) << got.year << "-" << got.month << "-" << got.day << " wd "
                             << got.weekday << " " << got.hour << ":" << got.minute << ":"
                             << got.second;
}

// Two-digit years from 51 to 99 land in the 1900s and 00 to 50 in the 2000s. A four-digit year is
// read from its last two digits, so 1950 becomes 2050. A year after the time that falls outside
// the window is dropped in favour of the digits before the time; in the 2070 case the day 4
// becomes 2004. Month names match only with a capital letter and only from the fourth character
// on; a match at an earlier position spoils the whole text. The Decker case expects December with
// day 0 from the text inside the parentheses. A day outside 0 to 31 before the month gives way to
// the number after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDateTextTest,
    ::testing::Values(
        DateCase{"HeaderFourDigitYearBeforeTime", "Wed, 04 Sep 1996 10:20:30 -0400",
                 Date(1996, 9, 4, 4, 10, 20, 30)},
        DateCase{"SeparatorFormDayAfterMonthYearAfterTime", "Wed Sep  4 10:20:30 1996",
                 Date(1996, 9, 4, 4, 10, 20, 30)},
        DateCase{"WholeSeparatorAfterFrom", "joe@example.com Thu Oct 31 23:59:01 1996",
                 Date(1996, 10, 31, 5, 23, 59, 1)},
        DateCase{"TwoDigitYear96", "Wed, 4 Sep 96 10:20:30 -0400", Date(1996, 9, 4, 4, 10, 20, 30)},
        DateCase{"TwoDigitYear51", "Wed, 04 Sep 51 10:20:30", Date(1951, 9, 4, 4, 10, 20, 30)},
        DateCase{"TwoDigitYear99", "Wed, 04 Sep 99 10:20:30", Date(1999, 9, 4, 4, 10, 20, 30)},
        DateCase{"TwoDigitYear00", "Wed, 04 Sep 00 10:20:30", Date(2000, 9, 4, 4, 10, 20, 30)},
        DateCase{"TwoDigitYear50", "Wed, 04 Sep 50 10:20:30", Date(2050, 9, 4, 4, 10, 20, 30)},
        DateCase{"Year1969ReadFromLastTwoDigits", "Wed, 04 Sep 1969 10:20:30",
                 Date(1969, 9, 4, 4, 10, 20, 30)},
        DateCase{"Year1950BecomesTwentyFifty", "Wed, 04 Sep 1950 10:20:30",
                 Date(2050, 9, 4, 4, 10, 20, 30)},
        DateCase{"LateYearAfterTimeFallsToTwoDigitsBefore", "Wed Sep  4 10:20:30 2070",
                 Date(2004, 9, 4, 4, 10, 20, 30)},
        DateCase{"MissingYearGives2000", "Wed, 04 Sep 10:20:30", Date(2000, 9, 4, 4, 10, 20, 30)},
        DateCase{"DeckerNamesDecemberDayZero", "Mon, 4 Mar 1996 10:20:30 -0500 (Decker)",
                 Date(1996, 12, 0, 2, 10, 20, 30)},
        DateCase{"DayOf31ReadBeforeMonth", "Wed, 31 Sep 07 1996 10:20:30",
                 Date(1996, 9, 31, 4, 10, 20, 30)},
        DateCase{"DayOf32ReadAfterMonth", "Wed, 32 Sep 07 1996 10:20:30",
                 Date(1996, 9, 7, 4, 10, 20, 30)},
        DateCase{"NegativeDayReadAfterMonth", "Wed, -5 Sep 07 1996 10:20:30",
                 Date(1996, 9, 7, 4, 10, 20, 30)},
        DateCase{"NoWeekdayGivesZero", "04 Sep 1996 10:20:30", Date(1996, 9, 4, 0, 10, 20, 30)},
        DateCase{"FirstWeekdayInTableOrder", "Sat Sun, 04 Sep 1996 10:20:30",
                 Date(1996, 9, 4, 1, 10, 20, 30)},
        DateCase{"NoSecondsReadAsZero", "Wed, 04 Sep 1996 10:20", Date(1996, 9, 4, 4, 10, 20, 0)},
        DateCase{"NoColon", "Wed, 04 Sep 1996 10.20.30", kNoDate},
        DateCase{"ColonAtOne", ": 04 Sep 1996 10", kNoDate},
        DateCase{"ColonAtTwo", "x: 04 Sep 1996 10", kNoDate},
        DateCase{"ColonAtSeven", "at  10:20, 04 Sep 1996", kNoDate},
        DateCase{"NoMonth", "Wed, 04 Spt 1996 10:20:30", kNoDate},
        DateCase{"LowerCaseMonth", "Wed, 04 sep 1996 10:20:30", kNoDate},
        DateCase{"MonthAtStart", "Sep 04 1996 10:20:30", kNoDate},
        DateCase{"MonthAtThirdCharacter", "x Sep 04 1996 10:20:30", kNoDate},
        DateCase{"MonthAtFourthCharacterIsUsable", "04 Sep 1996 10:20:30",
                 Date(1996, 9, 4, 0, 10, 20, 30)},
        DateCase{"AnyEarlyMonthSpoilsTheText", "Jan, 04 Sep 1996 10:20:30", kNoDate},
        DateCase{"TwoDigitYearOutOfRange", "Wed, 04 Sep -1 10:20:30", kNoDate},
        DateCase{"EmptyText", "", kNoDate}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------- DayNumber

struct DayCase {
  // One calendar date in year, month and day order, with its expected Julian day number.
  const char* name;
  int year, month, day;
  std::int32_t expected;
};

class DayNumberTest : public ::testing::TestWithParam<DayCase> {};

// Known anchors: 1970-01-01 is 2440588 and 2000-01-01 is 2451545.
TEST_P(DayNumberTest, GivesTheJulianDay) {
  const DayCase& c = GetParam();
  EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.expected);
}

INSTANTIATE_TEST_SUITE_P(KnownDays, DayNumberTest,
                         ::testing::Values(DayCase{"Jan1st1980", 1980, 1, 1, 2444240},
                                           DayCase{"Jan5th1996", 1996, 1, 5, 2450088},
                                           DayCase{"Jan1st2000", 2000, 1, 1, 2451545},
                                           DayCase{"Jan1st2001", 2001, 1, 1, 2451911},
                                           DayCase{"Jan1st1970", 1970, 1, 1, 2440588}),
                         test::CaseName<DayCase>);

// Consecutive days must differ by exactly one. The pairs cross a month end, a leap day in 1996, a
// year end, the leap day of 2000, and the 2100 change from February 28 to March 1, because 2100 is
// not a leap year.
TEST(DayNumber, CountsOneADayAcrossMonthsYearsAndLeapDays) {
  struct Step {
    int y1, m1, d1, y2, m2, d2;
  };
  for (Step s : {Step{1996, 1, 31, 1996, 2, 1}, Step{1996, 2, 28, 1996, 2, 29},
                 Step{1996, 2, 29, 1996, 3, 1}, Step{1999, 12, 31, 2000, 1, 1},
                 Step{2000, 2, 29, 2000, 3, 1}, Step{2100, 2, 28, 2100, 3, 1}}) {
    EXPECT_EQ(DayNumber(s.y2, s.m2, s.d2) - DayNumber(s.y1, s.m1, s.d1), 1)
        << s.y1 << "-" << s.m1 << "-" << s.d1;
  }
}

// No range check is made: day 0 of September equals August 31, and April 31 equals May 1.
TEST(DayNumber, ImpossibleDaysFollowTheFormula) {
  EXPECT_EQ(DayNumber(1996, 9, 0), DayNumber(1996, 8, 31));
  EXPECT_EQ(DayNumber(1996, 4, 31), DayNumber(1996, 5, 1));
}

// For the extreme inputs the result stays at the int32 bounds instead of wrapping: the largest
// inputs give the maximum and the smallest give the minimum.
TEST(DayNumber, ExtremeInputsStayInRange) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(DayNumber(kMax, 12, kMax), kMax);
  EXPECT_EQ(DayNumber(kMin, 1, kMin), kMin);
}

// ---------------------------------------------------------------- Context

class ContextTest : public ::testing::Test {
 protected:
  // These members are declared before ctx and so are built first; ctx is constructed from them, so
  // moving ctx above them would hand it objects not yet built.
  RunInputs inputs;
  OptionSet options;
  // Records each observer call by name, so tests can check which progress notes a step sends.
  test::RecordingObserver observer;
  RunContext ctx{inputs, options, observer, SystemPlatform()};
};

// ---------------------------------------------------------------- TakeSender

struct SenderCase {
  // The two flags switch useFriendlyName and deleteDomain for one case.
  const char* name;
  bool usefriend;
  bool deledoma;
  const char* line;
  const char* expected;
  // Defaults to false, so only the "by way of" cases need to state it.
  bool viaRelay = false;
};

// Joins the shared context fixture with a parameter, so each sender case gets a fresh RunContext.
class TakeSenderTest : public ContextTest, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(TakeSenderTest, FindsTheName) {
  const SenderCase& c = GetParam();
  // The options are set before TakeSender because it reads them when it chooses the form of the
  // name.
  options.setOn(Option::useFriendlyName, c.usefriend);
  options.setOn(Option::deleteDomain, c.deledoma);
  TakeSender(ctx, c.line);
  EXPECT_EQ(ctx.message.senderName, c.expected);
  EXPECT_EQ(ctx.message.viaRelay, c.viaRelay);
}

// In the friendly form, a name before the angle bracket loses one character, space or not: "John
// Smith<" gives "John Smit" and two spaces leave one. A bracket at the start keeps the whole
// value. The address form keeps the space before a parenthesis. The domain is cut at the '@', so a
// friendly name without one is left as it is, and "<js@..." becomes "<js". Any "by way of" sets
// viaRelay.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeSenderTest,
    ::testing::Values(
        // Friendly form.
        SenderCase{"QuotedName", true, false, "From: \"John Smith\" <js@example.com>",
                   "John Smith"},
        SenderCase{"QuotedNickname", true, false, "From: Joe \"JJ\" Smith <jj@example.com>", "JJ"},
        SenderCase{"EmptyQuotesFallToAngleForm", true, false, "From: \"\" <js@example.com>",
                   "\"\""},
        SenderCase{"ParenthesisedName", true, false, "From: js@example.com (John Smith)",
                   "John Smith"},
        SenderCase{"ByWayOfFallsToAddressForm", true, false,
                   "From: js@example.com (by way of list@example.org)", "js@example.com ", true},
        SenderCase{"ByWayOfTriesAngleForm", true, false,
                   "From: John Smith <js@example.com> (by way of list@example.org)", "John Smith",
                   true},
        SenderCase{"AngleForm", true, false, "From: John Smith <js@example.com>", "John Smith"},
        SenderCase{"AngleFormTwoSpaces", true, false, "From: John Smith  <js@example.com>",
                   "John Smith "},
        SenderCase{"AngleFormNoSpace", true, false, "From: John Smith<js@example.com>",
                   "John Smit"},
        SenderCase{"AngleFirstKeepsValue", true, false, "From: <js@example.com>",
                   "<js@example.com>"},
        SenderCase{"AngleSecondGivesEmpty", true, false, "From: J<js@example.com>", ""},
        SenderCase{"BareAddress", true, false, "From: js@example.com", "js@example.com"},
        SenderCase{"LeadingBlanksRemoved", true, false, "From:    js@example.com",
                   "js@example.com"},
        SenderCase{"EmptyValue", true, false, "From: ", ""},
        // Address form.
        SenderCase{"AddressFromAngles", false, false, "From: John Smith <js@example.com>",
                   "js@example.com"},
        SenderCase{"AddressBeforeParenthesis", false, false, "From: js@example.com (John Smith)",
                   "js@example.com "},
        SenderCase{"AddressBare", false, false, "From: js@example.com", "js@example.com"},
        SenderCase{"AddressAnglesOnly", false, false, "From: <js@example.com>", "js@example.com"},
        SenderCase{"ClosingAngleFirstUsesParenthesis", false, false, "From: > js (x) <", "> js "},
        SenderCase{"ByWayOfAnywhereSetsRelay", false, false, "From: js@example.com by way of list",
                   "js@example.com by way of list", true},
        // Domain removed.
        SenderCase{"DomainOffAngles", false, true, "From: John Smith <js@example.com>", "js"},
        SenderCase{"DomainOffParenthesis", false, true, "From: js@example.com (John Smith)", "js"},
        SenderCase{"DomainOffBare", false, true, "From: js@example.com", "js"},
        SenderCase{"DomainOffFriendlyNameWithoutAt", true, true,
                   "From: John Smith <js@example.com>", "John Smith"},
        SenderCase{"DomainOffAngleFirst", true, true, "From: <js@example.com>", "<js"},
        SenderCase{"DomainOffByWayOf", true, true,
                   "From: js@example.com (by way of list@example.org)", "js", true}),
    [](const auto& test) { return std::string(test.param.name); });

// Blanks after the field name are removed, but trailing blanks stay in fromValue.
TEST_F(ContextTest, TakeSenderKeepsTheValueAfterTheFieldName) {
  TakeSender(ctx, "From:   John Smith <js@example.com>  ");
  EXPECT_EQ(ctx.message.fromValue, "John Smith <js@example.com>  ");
}

// ---------------------------------------------------------------- SettleMessage

TEST_F(ContextTest, SettlePutsTheDefaultsInPlace) {
  // With no header lines taken, each text field gets its placeholder and no date is usable.
  EXPECT_EQ(SettleMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(ctx.message.subjectText, "No Subject");
  EXPECT_EQ(ctx.message.subjectLine, "No Subject");
  EXPECT_EQ(ctx.message.senderName, "Unidentified Sender");
  EXPECT_EQ(ctx.message.dateText, "No Date");
  EXPECT_FALSE(ctx.message.messageDate.usable());
  EXPECT_FALSE(ctx.message.dateFromSeparator);
}

// The placeholder name is given only when no From line was taken. Here a From line gave an empty
// name, and it stays empty; subjects already set are also left alone.
TEST_F(ContextTest, SettleLeavesAnEmptyNameFromAFromLineEmpty) {
  TakeSender(ctx, "From: J<js@example.com>");
  ctx.message.subjectText = "Hi";
  ctx.message.subjectLine = "Subject: Hi";
  SettleMessage(ctx);
  EXPECT_EQ(ctx.message.senderName, "");
  EXPECT_EQ(ctx.message.subjectText, "Hi");
  EXPECT_EQ(ctx.message.subjectLine, "Subject: Hi");
}

// With no header date, the separator date and its text are copied in and dateFromSeparator is set.
TEST_F(ContextTest, SettleTakesTheSeparatorDateWhenTheHeaderHasNone) {
  ctx.message.separatorDate = Date(1996, 9, 4, 4, 10, 20, 30);
  ctx.message.separatorDateText = "96- 9- 4";
  EXPECT_EQ(SettleMessage(ctx), ScanOutcome::Complete);
  EXPECT_EQ(ctx.message.dateText, "96- 9- 4");
  EXPECT_EQ(ctx.message.messageDate, ctx.message.separatorDate);
  EXPECT_TRUE(ctx.message.dateFromSeparator);
  // With every date converted, the note is cleared.
  EXPECT_EQ(observer.argsOf("setProgressNote"), std::vector<std::string>{""});
}

// TakeHeaderDate returns false here even though it reads the date. With allDates on, the header
// date wins over the separator date. The text is formatted as two-digit year, month and day, each
// padded to width two, giving "96- 3- 4". The observer is expected to get no calls at all.
TEST_F(ContextTest, SettleKeepsTheHeaderDateUnlessRelayed) {
  options.setOn(Option::allDates, true);
  ctx.message.separatorDate = Date(1996, 9, 4, 4, 10, 20, 30);
  ctx.message.separatorDateText = "96- 9- 4";
  EXPECT_FALSE(TakeHeaderDate(ctx, "Date: Mon, 4 Mar 1996 10:20:30 -0500"));
  SettleMessage(ctx);
  EXPECT_EQ(ctx.message.dateText, "96- 3- 4");
  EXPECT_FALSE(ctx.message.dateFromSeparator);
  EXPECT_TRUE(observer.calls.empty());
}

// Because TakeSender marked the message as relayed, the separator date replaces a usable header
// date.
TEST_F(ContextTest, SettleTakesTheSeparatorDateForARelayedMessage) {
  ctx.message.separatorDate = Date(1996, 9, 4, 4, 10, 20, 30);
  ctx.message.separatorDateText = "96- 9- 4";
  TakeSender(ctx, "From: js@example.com (by way of list@example.org)");
  EXPECT_FALSE(TakeHeaderDate(ctx, "Date: Mon, 4 Mar 1996 10:20:30 -0500"));
  SettleMessage(ctx);
  EXPECT_EQ(ctx.message.dateText, "96- 9- 4");
  EXPECT_EQ(ctx.message.messageDate, ctx.message.separatorDate);
  EXPECT_TRUE(ctx.message.dateFromSeparator);
}

// Unlike the "No Date" placeholder that SettleMessage puts in, an unreadable Date line leaves
// dateText empty and messageDate unusable.
TEST_F(ContextTest, UnusableHeaderDateIsKeptButLeavesTheTextEmpty) {
  EXPECT_FALSE(TakeHeaderDate(ctx, "Date: sometime in the first week of 1996"));
  EXPECT_FALSE(ctx.message.messageDate.usable());
  EXPECT_EQ(ctx.message.dateText, "");
}

}  // namespace
}  // namespace parlune
