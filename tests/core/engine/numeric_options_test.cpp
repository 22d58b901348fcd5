// Tests of the numeric options read once when a run starts.
#include "core/engine/numeric_options.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

// A run context that never read the options must behave as the program's
// defaults do.
TEST(NumericOptionsTest, StructDefaultsAreTheOptionTablesDefaults) {
  EXPECT_EQ(ReadNumericOptions(OptionSet()), NumericOptions{});
}

TEST(NumericOptionsTest, EachOptionLandsInItsOwnField) {
  OptionSet options;
  options.set(Option::subjectLength, "7");
  options.set(Option::sizeWarningK, "12.5");
  options.set(Option::startYear, "1996");
  options.set(Option::startMonth, "2");
  options.set(Option::startDay, "3");
  options.set(Option::endYear, "1997");
  options.set(Option::endMonth, "4");
  options.set(Option::endDay, "5");
  const NumericOptions numbers = ReadNumericOptions(options);
  EXPECT_EQ(numbers.subjectLength, 7);
  EXPECT_DOUBLE_EQ(numbers.sizeWarningK, 12.5);
  EXPECT_EQ(numbers.rangeStart, (RangeDate{1996, 2, 3}));
  EXPECT_EQ(numbers.rangeEnd, (RangeDate{1997, 4, 5}));
}

struct SubjectLengthCase {
  const char* name;
  std::string text;
  int expected;
};

class SubjectLengthTest : public testing::TestWithParam<SubjectLengthCase> {};

// The subject length is a whole number (a half to the even neighbour) read
// from the text's leading number; the size limit is not rounded.
TEST_P(SubjectLengthTest, IsTheTextsWholeNumber) {
  OptionSet options;
  options.set(Option::subjectLength, GetParam().text);
  EXPECT_EQ(ReadNumericOptions(options).subjectLength, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SubjectLengthTest,
                         testing::Values(SubjectLengthCase{"HalfDown", "2.5", 2},
                                         SubjectLengthCase{"HalfUp", "3.5", 4},
                                         SubjectLengthCase{"TextAfterNumber", " 30x", 30},
                                         SubjectLengthCase{"Largest", "255", 255}),
                         CaseName<SubjectLengthCase>);

TEST(NumericOptionsTest, RangeDatesAreKeptAsTypedWithinSixteenBits) {
  OptionSet options;
  options.set(Option::startMonth, "13");
  options.set(Option::endYear, "40000");
  const NumericOptions numbers = ReadNumericOptions(options);
  EXPECT_EQ(numbers.rangeStart.month, 13);
  EXPECT_EQ(numbers.rangeEnd.year, 32767);
}

}  // namespace
}  // namespace parlune
