// Local dates moved to UTC by whole hours, the calendar that turns UTC dates
// into file times, and the two operations that write those times to real
// files: what lands on the file, what is left alone, and what the user is told.
#include "core/filetime/file_times.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace parlune {

// Found by argument lookup, so that failures show dates readably.
static void PrintTo(const CalendarTime& t, std::ostream* out) {
  *out << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
       << t.second << "." << t.milliseconds << " (weekday " << t.dayOfWeek << ")";
}

}  // namespace parlune

namespace parlune::test {
namespace {

// Builds a CalendarTime field by field. The argument order puts dayOfWeek last, unlike the struct,
// and every value is narrowed to 16 bits, so the extreme cases land exactly on -32768 and 32767.
CalendarTime At(int year, int month, int day, int hour, int minute = 0, int second = 0,
                int milliseconds = 0, int dayOfWeek = 0) {
  CalendarTime t;
  t.year = static_cast<std::int16_t>(year);
  t.month = static_cast<std::int16_t>(month);
  t.dayOfWeek = static_cast<std::int16_t>(dayOfWeek);
  t.day = static_cast<std::int16_t>(day);
  t.hour = static_cast<std::int16_t>(hour);
  t.minute = static_cast<std::int16_t>(minute);
  t.second = static_cast<std::int16_t>(second);
  t.milliseconds = static_cast<std::int16_t>(milliseconds);
  return t;
}

// A capture as the operations see it: the bias in minutes, where a positive bias adds hours on the
// way to UTC, and a daylight flag of 0 or 1.
TimeZoneCapture Zone(int bias, int daylight) {
  return {static_cast<std::int16_t>(bias), static_cast<std::int16_t>(daylight)};
}

// gtest calls this to name each instantiated case, so every row's name must be unique within its
// suite and made only of letters, digits and underscores.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---- ShiftToUtc ----

struct ShiftCase {
  // One shift row: the captured zone, the local time given, and the UTC time ShiftToUtc must
  // return. The two times are compared field by field, weekday included.
  const char* name;
  TimeZoneCapture zone;
  CalendarTime local;
  CalendarTime utc;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const ShiftCase& c, std::ostream* out) { *out << c.name; }

class ShiftToUtcTest : public testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftToUtcTest, MovesByWholeHours) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(ShiftToUtc(c.local, c.zone), c.utc);
}

// The cases follow one rule: UTC is the local time plus the bias in whole hours, truncated toward
// zero, minus one hour when the daylight flag is set. For Zone(300, 1), 10:45 becomes 10 + 5 - 1 =
// 14:45. Crossing midnight carries into the day, month and year, using real month lengths and an
// every-fourth-year February.
INSTANTIATE_TEST_SUITE_P(
    Zones, ShiftToUtcTest,
    testing::Values(
        ShiftCase{"Identity", Zone(0, 0), At(1997, 6, 15, 0, 1, 2, 3, 4),
                  At(1997, 6, 15, 0, 1, 2, 3, 4)},
        // Minutes, seconds, milliseconds and the weekday ride along untouched.
        ShiftCase{"WestOfGreenwich", Zone(300, 0), At(1997, 6, 15, 10, 45, 5, 250, 6),
                  At(1997, 6, 15, 15, 45, 5, 250, 6)},
        ShiftCase{"WestIntoNewYear", Zone(300, 0), At(1996, 12, 31, 21, 30, 15, 0, 2),
                  At(1997, 1, 1, 2, 30, 15, 0, 2)},
        // The daylight flag of the capture applies to a winter date as well.
        ShiftCase{"WestDaylightOnWinterDate", Zone(300, 1), At(1997, 1, 15, 10, 45, 5, 250, 3),
                  At(1997, 1, 15, 14, 45, 5, 250, 3)},
        ShiftCase{"DaylightAloneGoesBack", Zone(0, 1), At(1997, 1, 1, 0, 0, 0),
                  At(1996, 12, 31, 23, 0, 0)},
        ShiftCase{"EastDaylight", Zone(-60, 1), At(1997, 7, 1, 1, 5), At(1997, 6, 30, 23, 5)},
        ShiftCase{"EastIntoLeapFebruary", Zone(-60, 0), At(1996, 3, 1, 0, 10),
                  At(1996, 2, 29, 23, 10)},
        ShiftCase{"EastIntoFebruary", Zone(-60, 0), At(1997, 3, 1, 0, 10), At(1997, 2, 28, 23, 10)},
        ShiftCase{"EastIntoOldYear", Zone(-60, 0), At(1997, 1, 1, 0, 30), At(1996, 12, 31, 23, 30)},
        ShiftCase{"EastInto30DayMonth", Zone(-60, 0), At(1997, 5, 1, 0, 30),
                  At(1997, 4, 30, 23, 30)},
        ShiftCase{"EastInto31DayMonth", Zone(-60, 0), At(1997, 8, 1, 0, 30),
                  At(1997, 7, 31, 23, 30)},
        // Every fourth year is a leap year, centuries included.
        ShiftCase{"EastIntoFebruary29Of2100", Zone(-60, 0), At(2100, 3, 1, 0, 30),
                  At(2100, 2, 29, 23, 30)},
        ShiftCase{"EastToMidnightStaysOnTheDay", Zone(-60, 0), At(1997, 6, 15, 1),
                  At(1997, 6, 15, 0)},
        // -330 minutes: -5 hours, the half hour dropped; 210 minutes: +3 hours.
        ShiftCase{"HalfHourEast", Zone(-330, 0), At(1997, 6, 15, 12, 40), At(1997, 6, 15, 7, 40)},
        ShiftCase{"HalfHourEastIntoYesterday", Zone(-330, 0), At(1997, 6, 15, 3, 40),
                  At(1997, 6, 14, 22, 40)},
        ShiftCase{"HalfHourWest", Zone(210, 0), At(1997, 6, 15, 12, 40), At(1997, 6, 15, 15, 40)},
        ShiftCase{"February28IntoMarch", Zone(120, 0), At(1997, 2, 28, 23), At(1997, 3, 1, 1)},
        ShiftCase{"February28IntoLeapDay1996", Zone(120, 0), At(1996, 2, 28, 23),
                  At(1996, 2, 29, 1)},
        ShiftCase{"February28IntoLeapDay2000", Zone(120, 0), At(2000, 2, 28, 23),
                  At(2000, 2, 29, 1)},
        ShiftCase{"February28IntoLeapDay2100", Zone(120, 0), At(2100, 2, 28, 23),
                  At(2100, 2, 29, 1)},
        ShiftCase{"LeapDayIntoMarch", Zone(120, 0), At(2100, 2, 29, 23), At(2100, 3, 1, 1)},
        ShiftCase{"April30IntoMay", Zone(300, 0), At(1997, 4, 30, 22), At(1997, 5, 1, 3)},
        ShiftCase{"June30IntoJuly", Zone(300, 0), At(1997, 6, 30, 22), At(1997, 7, 1, 3)},
        ShiftCase{"September30IntoOctober", Zone(300, 0), At(1997, 9, 30, 22), At(1997, 10, 1, 3)},
        ShiftCase{"November30IntoDecember", Zone(300, 0), At(1997, 11, 30, 22), At(1997, 12, 1, 3)},
        ShiftCase{"January31IntoFebruary", Zone(300, 0), At(1997, 1, 31, 22), At(1997, 2, 1, 3)},
        ShiftCase{"April29StaysInApril", Zone(300, 0), At(1997, 4, 29, 22), At(1997, 4, 30, 3)},
        ShiftCase{"March30StaysInMarch", Zone(300, 0), At(1997, 3, 30, 22), At(1997, 3, 31, 3)},
        ShiftCase{"LastHourOfTheYear", Zone(60, 0), At(1996, 12, 31, 23), At(1997, 1, 1, 0)},
        ShiftCase{"To23StaysOnTheDay", Zone(60, 0), At(1996, 12, 31, 22), At(1996, 12, 31, 23)}),
    CaseName<ShiftCase>);

// Fields far outside their ranges must neither overflow nor come out as a
// date the calendar accepts.
class ExtremeShiftTest : public testing::TestWithParam<ShiftCase> {};

// The expected results show clamping. An hour of 32767 plus a bias of 32767 minutes stays 32767
// while the day moves on by one, and year 32767 pushed past December comes back as 1 January of
// the same year.
TEST_P(ExtremeShiftTest, ClampsAndStaysOutsideTheCalendar) {
  const ShiftCase& c = GetParam();
  CalendarTime utc = ShiftToUtc(c.local, c.zone);
  EXPECT_EQ(utc, c.utc);
  // Whatever the clamped fields are, the calendar must refuse them, so such a shift can never
  // reach a file.
  EXPECT_FALSE(ToFileTime(utc));
}

INSTANTIATE_TEST_SUITE_P(Fields, ExtremeShiftTest,
                         testing::Values(ShiftCase{"LargestHourAndBias", Zone(32767, 0),
                                                   At(1997, 6, 15, 32767), At(1997, 6, 16, 32767)},
                                         ShiftCase{"SmallestHourAndBias", Zone(-32768, 1),
                                                   At(1997, 6, 15, -32768),
                                                   At(1997, 6, 14, -32768)},
                                         ShiftCase{"LargestYear", Zone(60, 0),
                                                   At(32767, 12, 31, 23), At(32767, 1, 1, 0)},
                                         ShiftCase{"SmallestYear", Zone(-60, 0),
                                                   At(-32768, 1, 1, 0), At(-32768, 12, 31, 23)}),
                         CaseName<ShiftCase>);

// ---- ToFileTime ----

struct CalendarCase {
  // expected holds the seconds and nanoseconds since 1970, or nothing when the calendar rejects
  // the date.
  const char* name;
  CalendarTime utc;
  std::optional<FileTime> expected;
};

void PrintTo(const CalendarCase& c, std::ostream* out) { *out << c.name; }

class ToFileTimeTest : public testing::TestWithParam<CalendarCase> {};

TEST_P(ToFileTimeTest, GivesSecondsSince1970) {
  const CalendarCase& c = GetParam();
  std::optional<FileTime> got = ToFileTime(c.utc);
  // Acceptance must match before any field is compared; the early return then avoids dereferencing
  // an empty optional.
  ASSERT_EQ(got.has_value(), c.expected.has_value());
  if (!got) return;
  EXPECT_EQ(got->seconds, c.expected->seconds);
  EXPECT_EQ(got->nanoseconds, c.expected->nanoseconds);
}

// Lets rejected rows read as a named outcome instead of a bare nullopt.
constexpr std::nullopt_t kRejected = std::nullopt;

// Accepted dates run from 1 January 1601 to the last millisecond of 30827, on both sides of the
// epoch. Milliseconds scale by a million into nanoseconds, so 1.999 s gives {1, 999000000}, and
// the weekday field never changes the result. LeapDay2000 at noon sits 43200 seconds before 1
// March.
INSTANTIATE_TEST_SUITE_P(
    Dates, ToFileTimeTest,
    testing::Values(
        CalendarCase{"Epoch", At(1970, 1, 1, 0), FileTime{0, 0}},
        CalendarCase{"LastSecondBeforeEpoch", At(1969, 12, 31, 23, 59, 59), FileTime{-1, 0}},
        CalendarCase{"MillisecondsBecomeNanoseconds", At(1970, 1, 1, 0, 0, 1, 999),
                     FileTime{1, 999000000}},
        CalendarCase{"EndOf1996", At(1996, 12, 31, 23, 59, 59), FileTime{852076799, 0}},
        CalendarCase{"LeapDay2000", At(2000, 2, 29, 12), FileTime{951825600, 0}},
        CalendarCase{"March1Of2000", At(2000, 3, 1, 0), FileTime{951868800, 0}},
        CalendarCase{"FirstDayOf1601", At(1601, 1, 1, 0), FileTime{-11644473600, 0}},
        CalendarCase{"LastMomentOf30827", At(30827, 12, 31, 23, 59, 59, 999),
                     FileTime{910670515199, 999000000}},
        CalendarCase{"WeekdayIsIgnored", At(2000, 2, 29, 12, 0, 0, 0, -1), FileTime{951825600, 0}},
        CalendarCase{"WeekdayOutOfRangeIsIgnored", At(2000, 2, 29, 12, 0, 0, 0, 32767),
                     FileTime{951825600, 0}}),
    CaseName<CalendarCase>);

// The calendar is the real Gregorian one: 1900 and 2100 have no 29 February.
INSTANTIATE_TEST_SUITE_P(
    Rejected, ToFileTimeTest,
    testing::Values(CalendarCase{"NoDate", At(-1, 1, 1, 0), kRejected},
                    CalendarCase{"Year1600", At(1600, 12, 31, 23, 59, 59), kRejected},
                    CalendarCase{"Year30828", At(30828, 1, 1, 0), kRejected},
                    CalendarCase{"LeapDay1900", At(1900, 2, 29, 0), kRejected},
                    CalendarCase{"LeapDay2100", At(2100, 2, 29, 0), kRejected},
                    CalendarCase{"February29Of1997", At(1997, 2, 29, 0), kRejected},
                    CalendarCase{"February30OfLeapYear", At(1996, 2, 30, 0), kRejected},
                    CalendarCase{"April31", At(1997, 4, 31, 0), kRejected},
                    CalendarCase{"December32", At(1997, 12, 32, 0), kRejected},
                    CalendarCase{"Month0", At(1997, 0, 1, 0), kRejected},
                    CalendarCase{"Month13", At(1997, 13, 1, 0), kRejected},
                    CalendarCase{"Day0", At(1997, 1, 0, 0), kRejected},
                    CalendarCase{"Hour24", At(1997, 1, 1, 24), kRejected},
                    CalendarCase{"Minute60", At(1997, 1, 1, 0, 60), kRejected},
                    CalendarCase{"Second60", At(1997, 1, 1, 0, 0, 60), kRejected},
                    CalendarCase{"Milliseconds1000", At(1997, 1, 1, 0, 0, 0, 1000), kRejected},
                    CalendarCase{"NegativeHour", At(1997, 1, 1, -1), kRejected},
                    CalendarCase{"NegativeMinute", At(1997, 1, 1, 0, -1), kRejected},
                    CalendarCase{"NegativeSecond", At(1997, 1, 1, 0, 0, -1), kRejected},
                    CalendarCase{"NegativeMilliseconds", At(1997, 1, 1, 0, 0, 0, -1), kRejected}),
    CaseName<CalendarCase>);

// ---- The time-zone capture ----

// A platform whose time zone the test chooses; everything else is real.
class ZonePlatform : public FaultPlatform {
 public:
  // Reports whatever zone the test stored and leaves every other operation to FaultPlatform.
  TimeZoneInfo timeZone() override { return zone; }
  TimeZoneInfo zone;
};

struct CaptureCase {
  const char* name;
  TimeZoneInfo reported;
  TimeZoneCapture captured;
};

void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

class CaptureTimeZoneTest : public testing::TestWithParam<CaptureCase> {};

// CaptureTimeZone keeps its result where CapturedTimeZone() reads it back, separate from the
// platform object; the Capture helper below depends on this.
TEST_P(CaptureTimeZoneTest, KeepsBiasAndDaylightFlag) {
  const CaptureCase& c = GetParam();
  ZonePlatform platform;
  platform.zone = c.reported;
  CaptureTimeZone(platform);
  EXPECT_EQ(CapturedTimeZone().biasMinutes, c.captured.biasMinutes);
  EXPECT_EQ(CapturedTimeZone().daylightFlag, c.captured.daylightFlag);
}

// The platform's bias is wider than the 16-bit capture. Values beyond that range are clamped to
// 32767 or -32768, not wrapped, and true becomes a flag of 1.
INSTANTIATE_TEST_SUITE_P(
    Zones, CaptureTimeZoneTest,
    testing::Values(CaptureCase{"WestWithDaylight", {300, true}, Zone(300, 1)},
                    CaptureCase{"EastHalfHour", {-330, false}, Zone(-330, 0)},
                    CaptureCase{"HugeBiasClamped", {100000, true}, Zone(32767, 1)},
                    CaptureCase{"HugeNegativeBiasClamped", {-100000, false}, Zone(-32768, 0)}),
    CaseName<CaptureCase>);

// ---- Writing times to files ----

class RecordingWarnings : public FileTimeWarnings {
 public:
  // Keeps each warning text so a test can check that exactly one warning, or none, was shown.
  void showWarning(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// What a file's times were set to before the operation under test.
const FileTime kOldAccess{1000000000, 123};
// Both old times carry nonzero nanoseconds, so a time rewritten in whole seconds can be told apart
// from one left alone.
const FileTime kOldWritten{1100000000, 456};

// The last-access and last-modified times as stat reports them, in the same FileTime form the
// operations write.
struct StatTimes {
  FileTime access, written;
};

// Reads the times through stat directly, bypassing every platform. If stat fails, the EXPECT
// records it and the zeroed struct's times are returned.
StatTimes TimesOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {{st.st_atim.tv_sec, st.st_atim.tv_nsec}, {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}};
}

// Tags each mismatch with the time it concerns, since both times are compared in the same test.
void ExpectTime(const FileTime& got, const FileTime& expected, const char* which) {
  EXPECT_EQ(got.seconds, expected.seconds) << which;
  EXPECT_EQ(got.nanoseconds, expected.nanoseconds) << which;
}

// Each test gets a fresh temporary directory, platform and warning recorder. The captured zone is
// not among them, so every test makes its own capture.
class FileTimesTest : public testing::Test {
 public:
  // A file with known old times.
  std::string MakeFile(const char* name = "message.txt") {
    // dir.write creates the file inside the temporary directory and returns its full path.
    std::string path = dir.write(name, "text\r\n");
    // Setting the old times through a separate SystemPlatform keeps this call out of
    // platform.calls. The call-count checks below rely on that count starting at zero.
    EXPECT_EQ(SystemPlatform().setFileTimes(path, kOldAccess, kOldWritten), 0);
    return path;
  }

  // Captures `zone`, then lets the platform report another one: the
  // operations must work from the capture alone.
  void Capture(TimeZoneCapture zone) {
    // Turns the 16-bit capture back into the platform's form; any nonzero flag means daylight.
    platform.zone = {zone.biasMinutes, zone.daylightFlag != 0};
    CaptureTimeZone(platform);
    // -720 with daylight matches no zone used here, so a result that followed the platform instead
    // of the capture would land hours away from the expected time.
    platform.zone = {-720, true};
  }

  TempDir dir;
  ZonePlatform platform;
  RecordingWarnings warnings;
};

// The fields follow StampFileWithDate's argument order, with dayOfWeek before day, unlike At.
struct StampCase {
  const char* name;
  TimeZoneCapture zone;
  int year, month, dayOfWeek, day, hour, minute, second;
  std::optional<std::int64_t> utcSeconds;  // nothing: the file keeps its times
};

void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }

class StampFileWithDateTest : public FileTimesTest,
                              public testing::WithParamInterface<StampCase> {};

// A date the calendar rejects leaves both times as they were, without a word.
TEST_P(StampFileWithDateTest, SetsBothTimesToTheUtcDate) {
  // The file is made before the capture, so its known old times are in place whatever the zone.
  const StampCase& c = GetParam();
  std::string path = MakeFile();
  Capture(c.zone);
  StampFileWithDate(platform, warnings, path, c.year, c.month, c.dayOfWeek, c.day, c.hour, c.minute,
                    c.second);
  // Neither a stamped date nor a rejected one produces a warning.
  EXPECT_TRUE(warnings.texts.empty());
  StatTimes got = TimesOf(path);
  // Whole seconds: the message date has no milliseconds.
  ExpectTime(got.access, c.utcSeconds ? FileTime{*c.utcSeconds, 0} : kOldAccess, "last access");
  ExpectTime(got.written, c.utcSeconds ? FileTime{*c.utcSeconds, 0} : kOldWritten, "last written");
}

// Worked row: 21:30:15 on 31 December 1996 at bias 300 is 02:30:15 UTC on 1 January 1997, and
// 852076800 (the first second of 1997) plus 9015 gives 852085815. In the east-daylight row, 01:00
// on 1 March 2000 minus two hours is 23:00 on 29 February, so 951868800 - 3600 = 951865200.
INSTANTIATE_TEST_SUITE_P(
    Dates, StampFileWithDateTest,
    testing::Values(
        StampCase{"WestIntoNewYear", Zone(300, 0), 1996, 12, 2, 31, 21, 30, 15, 852085815},
        StampCase{"WeekdayHasNoEffect", Zone(300, 0), 1996, 12, 6, 31, 21, 30, 15, 852085815},
        StampCase{"EastDaylightIntoLeapDay", Zone(-60, 1), 2000, 3, 3, 1, 1, 0, 0, 951865200},
        StampCase{"February28IntoMarch", Zone(120, 0), 1997, 2, 5, 28, 23, 0, 0, 857178000},
        // A message without a date passes year -1.
        StampCase{"NoDate", Zone(300, 0), -1, 0, 0, 0, 0, 0, 0, std::nullopt},
        StampCase{"February29Of1997", Zone(0, 0), 1997, 2, 0, 29, 12, 0, 0, std::nullopt},
        StampCase{"Year1600", Zone(0, 0), 1600, 6, 0, 1, 12, 0, 0, std::nullopt},
        // The shift's every-fourth-year rule makes 29 February 2100, which
        // the calendar does not have.
        StampCase{"ShiftedIntoFebruary29Of2100", Zone(-60, 0), 2100, 3, 1, 1, 0, 30, 0,
                  std::nullopt},
        StampCase{"OutOfRangeArguments", Zone(0, 0), 100000, 1, 0, 1, 0, 0, 0, std::nullopt}),
    CaseName<StampCase>);

TEST_F(FileTimesTest, WriteFileTimesSetsEachTimeWithItsMilliseconds) {
  std::string path = MakeFile();
  Capture(Zone(-60, 1));  // two hours back
  // The creation time is the 1990 date. The last-written time is the second time argument and the
  // last-access time the third, as the checks below show.
  bool failed = WriteFileTimes(platform, warnings, path, At(1990, 1, 1, 0),
                               At(1997, 6, 15, 10, 20, 30, 456), At(1998, 1, 2, 3, 4, 5, 7));
  EXPECT_FALSE(failed);
  EXPECT_TRUE(warnings.texts.empty());
  StatTimes got = TimesOf(path);
  ExpectTime(got.written, {866362830, 456000000}, "last written");  // 1997-06-15 08:20:30
  ExpectTime(got.access, {883703045, 7000000}, "last access");      // 1998-01-02 01:04:05
}

TEST_F(FileTimesTest, WriteFileTimesLeavesARejectedTimeAsItWas) {
  Capture(Zone(0, 0));
  // Here the capture comes before the files are made, which works because the operations read only
  // the capture.
  std::string first = MakeFile("first");
  // The written time, 30 February, is rejected, yet the call reports no failure and the access
  // time of 1.5 s is still set.
  EXPECT_FALSE(WriteFileTimes(platform, warnings, first, At(1990, 1, 1, 0), At(1997, 2, 30, 0),
                              At(1970, 1, 1, 0, 0, 1, 500)));
  ExpectTime(TimesOf(first).written, kOldWritten, "last written");
  ExpectTime(TimesOf(first).access, {1, 500000000}, "last access");

  std::string second = MakeFile("second");
  // Here the access time, in 1600, is the rejected one, so only the written time changes.
  EXPECT_FALSE(WriteFileTimes(platform, warnings, second, At(1990, 1, 1, 0),
                              At(1970, 1, 1, 0, 0, 2), At(1600, 1, 1, 0)));
  ExpectTime(TimesOf(second).written, {2, 0}, "last written");
  ExpectTime(TimesOf(second).access, kOldAccess, "last access");
  EXPECT_TRUE(warnings.texts.empty());
}

// The creation time cannot be set here: neither a valid nor a rejected one
// touches the other two.
TEST_F(FileTimesTest, WriteFileTimesIgnoresTheCreationTime) {
  Capture(Zone(0, 0));
  // A valid creation date and the no-date form with year -1 both leave the written and access
  // times exactly as given.
  for (CalendarTime creation : {At(1980, 5, 5, 5), At(-1, 0, 0, 0)}) {
    std::string path = MakeFile();
    EXPECT_FALSE(WriteFileTimes(platform, warnings, path, creation, At(1970, 1, 1, 0, 0, 3),
                                At(1970, 1, 1, 0, 0, 4)));
    ExpectTime(TimesOf(path).written, {3, 0}, "last written");
    ExpectTime(TimesOf(path).access, {4, 0}, "last access");
  }
}

TEST_F(FileTimesTest, AFailedTimeSettingCallIsNotReported) {
  Capture(Zone(0, 0));
  std::string path = MakeFile();
  // Makes the platform's time-setting operation fail with EPERM, so the file keeps the times
  // MakeFile gave it.
  platform.failOn(FaultPlatform::Op::SetTimes, EPERM, 1, -1);
  // WriteFileTimes still returns false, and neither operation warns about the failed call.
  EXPECT_FALSE(WriteFileTimes(platform, warnings, path, At(1990, 1, 1, 0), At(1991, 1, 1, 0),
                              At(1992, 1, 1, 0)));
  StampFileWithDate(platform, warnings, path, 1993, 1, 0, 1, 0, 0, 0);
  // Each operation makes one time-setting call, two in all, which shows that both reached the
  // platform despite the failure.
  EXPECT_EQ(platform.calls(FaultPlatform::Op::SetTimes), 2);
  EXPECT_TRUE(warnings.texts.empty());
  ExpectTime(TimesOf(path).written, kOldWritten, "last written");
}

// ---- Files that cannot be opened for writing ----

struct UnopenableCase {
  const char* name;
  // make builds the file, or leaves it missing, and may arm faults on the platform before the
  // operation runs. It returns the path to pass on.
  std::function<std::string(FileTimesTest&, ZonePlatform&)> make;  // returns the path
};

void PrintTo(const UnopenableCase& c, std::ostream* out) { *out << c.name; }

class UnopenableFileTest : public FileTimesTest,
                           public testing::WithParamInterface<UnopenableCase> {
 protected:
  // Captures the zone, builds the case's path, and records whether it exists along with its times,
  // for ExpectUntouched to compare against afterwards.
  void SetUp() override {
    Capture(Zone(300, 0));
    path = GetParam().make(*this, platform);
    struct stat st {};
    existed = ::stat(path.c_str(), &st) == 0;
    if (existed) before = TimesOf(path);
  }

  void ExpectUntouched() {
    // No time-setting call may reach the platform once the file cannot be opened.
    EXPECT_EQ(platform.calls(FaultPlatform::Op::SetTimes), 0);
    struct stat st {};
    // The ASSERT stops the test if the operation created or removed the path; only an existing
    // file has times to compare.
    ASSERT_EQ(::stat(path.c_str(), &st) == 0, existed);  // a missing file is not created
    if (!existed) return;
    StatTimes after = TimesOf(path);
    ExpectTime(after.access, before.access, "last access");
    ExpectTime(after.written, before.written, "last written");
  }

  std::string path;
  bool existed = false;
  StatTimes before{};
};

TEST_P(UnopenableFileTest, StampWarnsAndChangesNothing) {
  // The stamp operation returns nothing, so its only sign of failure is the one warning.
  StampFileWithDate(platform, warnings, path, 1997, 6, 0, 15, 12, 0, 0);
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_EQ(warnings.texts[0],
            "Could not open file " + path + " to change date...something is wrong.");
  ExpectUntouched();
}

TEST_P(UnopenableFileTest, WriteFileTimesWarnsAndFails) {
  // Unlike the stamp, WriteFileTimes reports this failure by returning true, and its warning adds
  // a hint about read-only files.
  EXPECT_TRUE(WriteFileTimes(platform, warnings, path, At(1997, 6, 15, 12), At(1997, 6, 15, 12),
                             At(1997, 6, 15, 12)));
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_EQ(warnings.texts[0],
            "Could not open file " + path +
                " to change filetimes.\r\n\r\nMake sure the file is not marked as read only.");
  ExpectUntouched();
}

// The tests run as root, who could write the read-only file all the same.
INSTANTIATE_TEST_SUITE_P(Files, UnopenableFileTest,
                         testing::Values(UnopenableCase{"ReadOnly",
                                                        [](FileTimesTest& fixture, ZonePlatform&) {
                                                          std::string p = fixture.MakeFile();
                                                          // Mode 0444 leaves the file readable by everyone and
                                                          // writable by no one.
                                                          EXPECT_EQ(::chmod(p.c_str(), 0444), 0);
                                                          return p;
                                                        }},
                                         UnopenableCase{"Missing",
                                                        [](FileTimesTest& fixture, ZonePlatform&) {
                                                          // dir.file only builds the path and creates nothing,
                                                          // so the file stays missing.
                                                          return fixture.dir.file("missing.txt");
                                                        }},
                                         UnopenableCase{"Directory",
                                                        [](FileTimesTest& fixture, ZonePlatform&) {
                                                          std::string p = fixture.dir.file("sub");
                                                          // The path exists, but as a directory, which cannot
                                                          // be opened as a file for writing.
                                                          EXPECT_EQ(::mkdir(p.c_str(), 0777), 0);
                                                          return p;
                                                        }},
                                         UnopenableCase{
                                             "Locked",
                                             [](FileTimesTest& fixture, ZonePlatform& platform) {
                                               // The file itself is ordinary. The platform's write
                                               // check is made to fail with EBUSY, so the refusal
                                               // comes from the platform alone.
                                               platform.failOn(FaultPlatform::Op::CheckWrite,
                                                               EBUSY);
                                               return fixture.MakeFile();
                                             }}),
                         CaseName<UnopenableCase>);

}  // namespace
}  // namespace parlune::test
