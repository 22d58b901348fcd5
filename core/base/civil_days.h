// Dates of the proleptic Gregorian calendar as day numbers counted from
// 1970-01-01 (negative before it), and back: the era arithmetic that needs
// no tables and holds for any year.
#pragma once

#include <cstdint>

namespace parlune {

struct CivilDate {
  std::int64_t year;
  std::int64_t month;
  std::int64_t day;
};

// The year is shifted to begin in March so the leap day comes last, and the era is the 400-year
// cycle of 146097 days, with floor division for years before 0. Subtracting 719468 makes
// 1970-01-01 day 0. For 2000-03-01: era 5, yearOfEra 0, dayOfEra 0, so 5*146097-719468 = 11017.
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  // Floor division again: for -1, z=719467, era 4, dayOfEra 135079, yearOfEra 369, dayOfYear 305,
  // monthFromMarch 9, which gives 1969-12-31.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  // January and February end the March-based year, so they belong to the next calendar year.
  return {yearOfEra + era * 400 + (month <= 2), month, day};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0 && DaysFromCivil(2000, 3, 1) == 11017);
static_assert(CivilFromDays(11017).year == 2000 && CivilFromDays(11017).month == 3 &&
              CivilFromDays(-1).day == 31);

}  // namespace parlune
