// Setting the times of existing files from local calendar dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/platform.h"

namespace parlune {

// A calendar time as the user or a message gives it.
struct CalendarTime {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t dayOfWeek = 0;  // carried along, never read
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t milliseconds = 0;
  bool operator==(const CalendarTime&) const = default;
};

// The time zone captured once at start: UTC = local time + biasMinutes.
struct TimeZoneCapture {
  std::int16_t biasMinutes = 0;
  std::int16_t daylightFlag = 0;  // 1 when daylight-saving time was in effect at capture
};

// The process-wide capture. Written by CaptureTimeZone, read everywhere else.
const TimeZoneCapture& CapturedTimeZone();
void CaptureTimeZone(Platform& platform);

// Moves a local calendar time to UTC by whole hours.
CalendarTime ShiftToUtc(CalendarTime local, const TimeZoneCapture& zone);

// The point in time of a UTC calendar time; nothing for a date the calendar
// does not have (year before 1601, month or day out of range, ...).
std::optional<FileTime> ToFileTime(const CalendarTime& utc);

// How the file time operations tell the user that a file could not be opened:
// a box titled "Warning" with the critical-error icon and an OK button.
class FileTimeWarnings {
 public:
  virtual ~FileTimeWarnings() = default;
  virtual void showWarning(const std::string& text) = 0;
};

// The file time of a message date (local time), as StampFileWithDate sets
// it; nothing for a date the calendar lacks (the file keeps its times).
std::optional<FileTime> MessageFileTime(int year, int month, int dayOfWeek, int day, int hour,
                                        int minute, int second);

// Gives a just-written file the message date (local time) as its times.
void StampFileWithDate(Platform& platform, FileTimeWarnings& warnings, const std::string& path,
                       int year, int month, int dayOfWeek, int day, int hour, int minute,
                       int second);

// Writes three local times to a file. Returns true ("failed") only when the
// file could not be opened for writing.
bool WriteFileTimes(Platform& platform, FileTimeWarnings& warnings, const std::string& path,
                    const CalendarTime& creation, const CalendarTime& lastWritten,
                    const CalendarTime& lastAccess);

}  // namespace parlune
