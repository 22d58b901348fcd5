// The options that hold numbers, read from their texts once when a run
// starts; the stages use these values instead of reading the texts again.
#pragma once

#include <cstdint>

#include "core/options/option_set.h"

namespace parlune {

// One end of the date range, as typed (unchecked).
struct RangeDate {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  bool operator==(const RangeDate&) const = default;
};

// The defaults are the option table's, so that a run context built without
// reading the options (in tests) sees the program's defaults.
struct NumericOptions {
  int subjectLength = 50;            // trun: characters of a subject kept, never below 0
  double sizeWarningK = 2000;        // warnconv: a larger selection is asked about first
  RangeDate rangeStart{1980, 1, 1};  // syear, smonth, sday
  RangeDate rangeEnd{2001, 1, 1};    // eyear, emonth, eday
  bool operator==(const NumericOptions&) const = default;
};

// Each option's text read by NumericValue; the whole-number ones then cut
// to 16 bits by ToInt16, and the subject length kept at 0 or more.
NumericOptions ReadNumericOptions(const OptionSet& options);

}  // namespace parlune
