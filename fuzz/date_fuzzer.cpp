// ParseDateText over arbitrary text, with the day number and the short date
// text made from what it reads.
//
// Properties: no fault and no undefined behaviour; the year is -1 (no usable
// date) or one the rules can give (1951 to 2069); a usable date has a month
// of 1 to 12; the weekday is 0 to 7; and the date text of a usable date is a
// short text of digits, blanks and dashes. The day number is also computed
// for arbitrary fields, since a date can hold whatever its text said.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/engine/naming.h"
#include "core/engine/sender_date.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune;
  using fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size >= 12) {
    std::int32_t fields[3];
    std::memcpy(fields, data, sizeof fields);
    DayNumber(fields[0], fields[1], fields[2]);
  }
  const DateParts date = ParseDateText(text);
  Require(date.weekday >= 0 && date.weekday <= 7, "weekday 0 to 7");
  if (!date.usable()) return 0;
  Require(date.year >= 1951 && date.year <= 2069, "year -1 or 1951 to 2069",
          std::to_string(date.year));
  Require(date.month >= 1 && date.month <= 12, "a usable date names its month");
  DayNumber(date.year, date.month, date.day);
  for (bool usemmddyy : {false, true}) {
    const std::string dateText = FormatDateText(date, usemmddyy);
    Require(!dateText.empty() && dateText.size() <= 20, "a short date text", dateText);
    for (char c : dateText)
      Require((c >= '0' && c <= '9') || c == ' ' || c == '-', "digits, blanks and dashes",
              dateText);
  }
  return 0;
}
