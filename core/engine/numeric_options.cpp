// Reading the numeric options once per run.
#include "core/engine/numeric_options.h"

#include <algorithm>

#include "core/base/numbers.h"

namespace parlune {
namespace {

// Shared by the subject length and all six date parts, so each whole-number option is read the
// same way.
std::int16_t WholeNumber(const OptionSet& options, Option option) {
  return ToInt16(NumericValue(options.text(option)));
}

// Fills RangeDate in its member order (year, month, day) and checks nothing, so a typed month of
// 13 passes through unchanged.
RangeDate ReadRangeEnd(const OptionSet& options, Option year, Option month, Option day) {
  return {WholeNumber(options, year), WholeNumber(options, month), WholeNumber(options, day)};
}

}  // namespace

NumericOptions ReadNumericOptions(const OptionSet& options) {
  NumericOptions numbers;
  // The cast to int lets std::max take one type for both arguments; a typed length of -5 ends as
  // 0.
  numbers.subjectLength =
      std::max(0, static_cast<int>(WholeNumber(options, Option::subjectLength)));
  // Unlike the others, this value skips ToInt16 and keeps NumericValue's result as it is.
  numbers.sizeWarningK = NumericValue(options.text(Option::sizeWarningK));
  numbers.rangeStart =
      ReadRangeEnd(options, Option::startYear, Option::startMonth, Option::startDay);
  numbers.rangeEnd = ReadRangeEnd(options, Option::endYear, Option::endMonth, Option::endDay);
  return numbers;
}

}  // namespace parlune
