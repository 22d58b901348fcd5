// A date as read from a message, as the run and its observer pass it on.
#pragma once

#include <cstdint>

namespace parlune {

// A date as read from a message. year == -1 means no usable date (the other
// fields are then meaningless). weekday is 1 = Sunday .. 7 = Saturday, 0 when
// the text names none. Fields hold what was read, unchecked.
struct DateParts {
  std::int16_t year = -1;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t weekday = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;

  bool usable() const { return year != -1; }
  bool operator==(const DateParts&) const = default;
};

}  // namespace parlune
