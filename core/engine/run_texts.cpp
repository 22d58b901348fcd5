// Texts of the extraction run, built from numbers in their text forms.
#include "core/engine/run_texts.h"

#include <cmath>

#include "core/base/numbers.h"
#include "core/base/text.h"

namespace parlune {
namespace {

std::int16_t OptionNumber(const OptionSet& options, Option option) {
  return ToInt16(NumericValue(options.text(option)));
}

std::optional<std::string> RangeEnd(const OptionSet& options, Option year, Option month,
                                    Option day) {
  int m = OptionNumber(options, month);
  if (m < 1 || m > 12) return std::nullopt;
  return std::string(kMonthNames[static_cast<std::size_t>(m - 1)]) + " " +
         SignColumn(OptionNumber(options, day)) + "," + SignColumn(OptionNumber(options, year));
}

}  // namespace

std::string SizeQuestionText(std::int64_t totalK) {
  return "Your are about to convert " + SignColumn(totalK) +
         "K bytes worth of mailbox files.\r\n\r\nOK to continue?";
}

std::optional<std::string> DateRangeLine(const OptionSet& options) {
  auto start = RangeEnd(options, Option::syear, Option::smonth, Option::sday);
  auto end = RangeEnd(options, Option::eyear, Option::emonth, Option::eday);
  if (!start || !end) return std::nullopt;
  return "that fall on or between " + *start + " and " + *end;
}

std::string ProgressCaption(const std::string& name, std::int64_t mailboxSize, std::size_t index,
                            std::size_t count) {
  double hundredthsOfK = std::trunc(static_cast<double>(mailboxSize) / 1024.0 * 100.0);
  return "Converting: " + name + " [" + SizePictureText(hundredthsOfK / 100.0) + " K]" +
         " - Mailbox " + Plain(static_cast<std::int64_t>(index) + 1) + " of " +
         Plain(static_cast<std::int64_t>(count));
}

std::string PercentText(double fraction) {
  double percent = std::trunc(100.0 * fraction);
  if (!std::isfinite(percent)) percent = 0;
  return CountPictureText(static_cast<std::int64_t>(percent)) + "%";
}

std::string ReadFailureText(int code) { return SignColumn(code) + ": Error reading mailbox file."; }

std::string UnixSeparatorHintText(const std::string& name, std::int64_t unixLines,
                                  std::int64_t separatorLines) {
  return "Mailbox " + name + " has " + Plain(unixLines) + " Unix separator lines but " +
         Plain(separatorLines) +
         " separator lines: the option \"Unix mailbox separators\" may split it as intended.";
}

}  // namespace parlune
