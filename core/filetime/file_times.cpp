// Setting a file's times from calendar dates in local time.
//
// Local dates move to UTC by whole hours, from the time zone captured once at
// start, with a hand-rolled one-day carry whose leap rule has no century
// exception. The UTC date then goes through a strict Gregorian calendar that
// turns it into seconds since 1970; a date that calendar does not have leaves
// that time of the file unchanged. Only the last-access and last-written
// times can be set here: the file system keeps a file's birth time.
#include "core/filetime/file_times.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/base/civil_days.h"

namespace parlune {
namespace {

TimeZoneCapture capturedZone;

std::int16_t ClampToInt16(long value) {
  return static_cast<std::int16_t>(std::clamp<long>(value, std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
}

// The carry's leap rule: every fourth year, centuries included.
bool IsCarryLeapYear(int year) { return year % 4 == 0; }

bool IsGregorianLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int CarryLastDay(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsCarryLeapYear(year) ? 29 : 28;
    default:
      return 31;
  }
}

// The local date in plain ints, so that no step can overflow a 16-bit field.
struct Fields {
  int year, month, day, hour;
};

// One day forward; at most one month rule applies.
void CarryForward(Fields& t) {
  t.hour -= 24;
  t.day += 1;
  bool shortMonth = t.month == 4 || t.month == 6 || t.month == 9 || t.month == 11;
  bool longMonth = t.month == 1 || t.month == 3 || t.month == 5 || t.month == 7 || t.month == 8 ||
                   t.month == 10 || t.month == 12;
  if (t.day > 30 && shortMonth) {
    t.day -= 30;
    t.month += 1;
  } else if (t.day > 31 && longMonth) {
    t.day -= 31;
    t.month += 1;
    if (t.month > 12) {
      t.month -= 12;
      t.year += 1;
    }
  } else if (t.month == 2 && t.day > 28 && !IsCarryLeapYear(t.year)) {
    t.day -= 28;
    t.month += 1;
  } else if (t.month == 2 && t.day > 29 && IsCarryLeapYear(t.year)) {
    t.day -= 29;
    t.month += 1;
  }
}

void CarryBackward(Fields& t) {
  t.hour += 24;
  t.day -= 1;
  if (t.day >= 1) return;
  t.month -= 1;
  if (t.month == 0) {
    t.month = 12;
    t.year -= 1;
  }
  t.day = CarryLastDay(t.month, t.year);
}

int GregorianMonthLength(int month, int year) {
  if (month == 2) return IsGregorianLeapYear(year) ? 29 : 28;
  return CarryLastDay(month, year);
}

// dayOfWeek is not looked at: the calendar ignores it.
bool IsCalendarDate(const CalendarTime& t) {
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= GregorianMonthLength(t.month, t.year) && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 &&
         t.milliseconds >= 0 && t.milliseconds <= 999;
}

std::string DateWarning(const std::string& path) {
  return "Could not open file " + path + " to change date...something is wrong.";
}

std::string FileTimesWarning(const std::string& path) {
  return "Could not open file " + path +
         " to change filetimes.\r\n\r\nMake sure the file is not marked as read only.";
}

}  // namespace

const TimeZoneCapture& CapturedTimeZone() { return capturedZone; }

void CaptureTimeZone(Platform& platform) {
  TimeZoneInfo zone = platform.timeZone();
  capturedZone.biasMinutes = ClampToInt16(zone.biasMinutes);
  capturedZone.daylightFlag = zone.daylightInEffect ? 1 : 0;
}

CalendarTime ShiftToUtc(CalendarTime local, const TimeZoneCapture& zone) {
  // Whole hours only: the minutes of a half-hour zone are dropped.
  int shift = zone.biasMinutes / 60 - zone.daylightFlag;
  Fields t{local.year, local.month, local.day, local.hour + shift};
  if (t.hour > 23)
    CarryForward(t);
  else if (t.hour < 0)
    CarryBackward(t);
  // Clamping only touches fields already out of range, which the calendar rejects.
  local.year = ClampToInt16(t.year);
  local.month = ClampToInt16(t.month);
  local.day = ClampToInt16(t.day);
  local.hour = ClampToInt16(t.hour);
  return local;
}

std::optional<FileTime> ToFileTime(const CalendarTime& utc) {
  if (!IsCalendarDate(utc)) return std::nullopt;
  std::int64_t seconds = DaysFromCivil(utc.year, utc.month, utc.day) * 86400 +
                         std::int64_t{utc.hour} * 3600 + std::int64_t{utc.minute} * 60 + utc.second;
  return FileTime{seconds, std::int64_t{utc.milliseconds} * 1000000};
}

std::optional<FileTime> MessageFileTime(int year, int month, int dayOfWeek, int day, int hour,
                                        int minute, int second) {
  CalendarTime local{
      ClampToInt16(year), ClampToInt16(month),  ClampToInt16(dayOfWeek), ClampToInt16(day),
      ClampToInt16(hour), ClampToInt16(minute), ClampToInt16(second),    0};
  return ToFileTime(ShiftToUtc(local, CapturedTimeZone()));
}

void StampFileWithDate(Platform& platform, FileTimeWarnings& warnings, const std::string& path,
                       int year, int month, int dayOfWeek, int day, int hour, int minute,
                       int second) {
  if (platform.checkOpenForWriting(path) != 0) {
    warnings.showWarning(DateWarning(path));
    return;
  }
  // A date the calendar lacks gives no time: the file keeps the times it has.
  std::optional<FileTime> time = MessageFileTime(year, month, dayOfWeek, day, hour, minute, second);
  platform.setFileTimes(path, time, time);
}

// The creation time cannot be set on this platform, so `creation` goes unused.
bool WriteFileTimes(Platform& platform, FileTimeWarnings& warnings, const std::string& path,
                    const CalendarTime& /*creation*/, const CalendarTime& lastWritten,
                    const CalendarTime& lastAccess) {
  if (platform.checkOpenForWriting(path) != 0) {
    warnings.showWarning(FileTimesWarning(path));
    return true;
  }
  const TimeZoneCapture& zone = CapturedTimeZone();
  std::optional<FileTime> written = ToFileTime(ShiftToUtc(lastWritten, zone));
  std::optional<FileTime> accessed = ToFileTime(ShiftToUtc(lastAccess, zone));
  // A failure to set the times is not reported: the file could be opened.
  platform.setFileTimes(path, accessed, written);
  return false;
}

}  // namespace parlune
