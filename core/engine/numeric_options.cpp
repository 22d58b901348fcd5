// Reading the numeric options once per run.
#include "core/engine/numeric_options.h"

#include <algorithm>

#include "core/base/numbers.h"

namespace parlune {
namespace {

std::int16_t WholeNumber(const OptionSet& options, Option option) {
  return ToInt16(NumericValue(options.text(option)));
}

RangeDate ReadRangeEnd(const OptionSet& options, Option year, Option month, Option day) {
  return {WholeNumber(options, year), WholeNumber(options, month), WholeNumber(options, day)};
}

}  // namespace

NumericOptions ReadNumericOptions(const OptionSet& options) {
  NumericOptions numbers;
  numbers.subjectLength = std::max(0, static_cast<int>(WholeNumber(options, Option::trun)));
  numbers.sizeWarningK = NumericValue(options.text(Option::warnconv));
  numbers.rangeStart = ReadRangeEnd(options, Option::syear, Option::smonth, Option::sday);
  numbers.rangeEnd = ReadRangeEnd(options, Option::eyear, Option::emonth, Option::eday);
  return numbers;
}

}  // namespace parlune
