// Tests of the lenient number reading, the 16-bit rounding and the number text forms.
#include "core/base/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/case_names.h"

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;

// `name` becomes the test name through CaseName; `expected` is compared as a double.
struct NumericCase {
  const char* name;
  std::string text;
  double expected;
};

class NumericValueTest : public testing::TestWithParam<NumericCase> {};

// NumericValue reads as far as the text forms a number and returns what it has read, or 0 when no
// digit was read.
TEST_P(NumericValueTest, ReadsTheLongestNumberAtTheStart) {
  EXPECT_DOUBLE_EQ(NumericValue(GetParam().text), GetParam().expected) << GetParam().text;
}

// Blanks, tabs and line feeds are skipped anywhere, even between a sign and its digits, but a CR
// ends the number. D works as E, and &H and &O start hex and octal. An exponent with no digits is
// dropped, so both 7E and 7E-x give 7.
INSTANTIATE_TEST_SUITE_P(
    Table, NumericValueTest,
    testing::Values(
        NumericCase{"Integer", "42", 42}, NumericCase{"Empty", "", 0},
        NumericCase{"NoNumber", "abc", 0}, NumericCase{"SignAlone", "-", 0},
        NumericCase{"PointAlone", ".", 0}, NumericCase{"BlanksInside", " 1 2 3 ", 123},
        NumericCase{"TabsAndLineFeeds", "\t1\n2\t", 12},
        NumericCase{"CarriageReturnStops", "1\r2", 1}, NumericCase{"Minus", "-17", -17},
        NumericCase{"Plus", "+8", 8}, NumericCase{"BlankAfterSign", "- 5", -5},
        NumericCase{"Decimal", "3.25", 3.25}, NumericCase{"LeadingPoint", ".5", 0.5},
        NumericCase{"SecondPointStops", "1.2.3", 1.2}, NumericCase{"TrailingText", "12abc", 12},
        NumericCase{"ExponentE", "1.5E3", 1500}, NumericCase{"ExponentD", "2D2", 200},
        NumericCase{"NegativeExponent", "25E-1", 2.5}, NumericCase{"ExponentPlus", "3E+2", 300},
        NumericCase{"ExponentWithoutDigits", "7E", 7},
        NumericCase{"ExponentSignWithoutDigits", "7E-x", 7}, NumericCase{"Hex", "&H1F", 31},
        NumericCase{"HexStopsAtNonDigit", "&HFFz1", 255}, NumericCase{"Octal", "&O17", 15},
        NumericCase{"OctalStopsAtEight", "&O78", 7}, NumericCase{"HexWithoutDigits", "&H", 0},
        NumericCase{"HexWithBlanks", "& H 10", 16}),
    CaseName<NumericCase>);

// The whole-text check follows the same grammar as the reading: a text is a
// number when the reading consumes all of it (blanks, tabs and line feeds aside).
struct NumberTextCase {
  const char* name;
  std::string text;
  bool number;
};

class IsNumberTextTest : public testing::TestWithParam<NumberTextCase> {};

TEST_P(IsNumberTextTest, WholeTextIsOneNumber) {
  EXPECT_EQ(IsNumberText(GetParam().text), GetParam().number) << GetParam().text;
}

// Unlike the reading, a number that stops early is false here, so 7E and 1.2.3 fail. A trailing
// point is allowed. Hex digits may be lower case but the mark must be &H or &O, and blanks may sit
// between & and the mark.
INSTANTIATE_TEST_SUITE_P(
    Table, IsNumberTextTest,
    testing::Values(
        NumberTextCase{"Integer", "42", true}, NumberTextCase{"Empty", "", false},
        NumberTextCase{"BlanksOnly", " \t\n", false}, NumberTextCase{"SignAlone", "-", false},
        NumberTextCase{"PointAlone", ".", false}, NumberTextCase{"BlanksInside", " 1 2 3 ", true},
        NumberTextCase{"CarriageReturn", "1\r", false}, NumberTextCase{"Signed", "-1.5", true},
        NumberTextCase{"TrailingPoint", "5.", true}, NumberTextCase{"LeadingPoint", "+.5", true},
        NumberTextCase{"SecondPoint", "1.2.3", false},
        NumberTextCase{"TrailingText", "12abc", false}, NumberTextCase{"ExponentD", "2D-2", true},
        NumberTextCase{"ExponentWithoutDigits", "7E", false},
        NumberTextCase{"ExponentSignWithoutDigits", "7E+", false},
        NumberTextCase{"Hex", "&H1f", true}, NumberTextCase{"HexWithoutDigits", "&H", false},
        NumberTextCase{"HexTrailingText", "&H1G", false}, NumberTextCase{"Octal", "& O 17", true},
        NumberTextCase{"OctalEight", "&O8", false},
        NumberTextCase{"LowerCaseHexMark", "&h1", false}),
    CaseName<NumberTextCase>);

// An exponent past the double range gives a value beyond 1e300 with its sign kept, not 0.
TEST(NumericValueTest, HugeExponentIsInfiniteNotAFailure) {
  EXPECT_GT(NumericValue("1E999"), 1e300);
  EXPECT_LT(NumericValue("-1D999"), -1e300);
}

struct Int16Case {
  const char* name;
  double value;
  std::int16_t expected;
};

class ToInt16Test : public testing::TestWithParam<Int16Case> {};

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Out-of-range values
// clamp, so 32767.5 would round to the even 32768 and is clamped to 32767, while -32768.5 rounds
// to the even -32768 itself.
TEST_P(ToInt16Test, RoundsHalfToEvenAndClamps) {
  EXPECT_EQ(ToInt16(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToInt16Test,
    testing::Values(Int16Case{"TwoPointFive", 2.5, 2}, Int16Case{"ThreePointFive", 3.5, 4},
                    Int16Case{"MinusTwoPointFive", -2.5, -2}, Int16Case{"HalfGoesToZero", 0.5, 0},
                    Int16Case{"AboveHalf", 2.51, 3}, Int16Case{"BelowHalf", -1.49, -1},
                    Int16Case{"TopEdge", 32767, 32767}, Int16Case{"BottomEdge", -32768, -32768},
                    Int16Case{"RoundsToTopEdge", 32766.6, 32767},
                    Int16Case{"ClampHigh", 40000, 32767}, Int16Case{"ClampLow", -1e9, -32768},
                    Int16Case{"JustAboveTop", 32767.5, 32767},
                    Int16Case{"JustBelowBottom", -32768.5, -32768}),
    CaseName<Int16Case>);

// Values read from huge exponents clamp to the ends of the 16-bit range, like any other large
// value.
TEST(ToInt16Test, HugeExponentClampsInsteadOfOverflowing) {
  EXPECT_EQ(ToInt16(NumericValue("9E999")), 32767);
  EXPECT_EQ(ToInt16(NumericValue("-9E999")), -32768);
  EXPECT_EQ(ToInt16(NumericValue("1E30")), 32767);
}

// The blank stands where a minus would go, so positive and negative numbers line up.
TEST(NumberTextTest, SignColumnPutsABlankBeforeZeroAndPositives) {
  EXPECT_EQ(SignColumn(5), " 5");
  EXPECT_EQ(SignColumn(1996), " 1996");
  EXPECT_EQ(SignColumn(0), " 0");
  EXPECT_EQ(SignColumn(-3), "-3");
}

TEST(NumberTextTest, PlainIsTheDigitsAlone) {
  EXPECT_EQ(Plain(5), "5");
  EXPECT_EQ(Plain(14), "14");
  EXPECT_EQ(Plain(0), "0");
  EXPECT_EQ(Plain(-3), "-3");
}

struct SizeCase {
  const char* name;
  double value;
  const char* expected;
};

class SizePictureTest : public testing::TestWithParam<SizeCase> {};

// The point is always present, with no zero before it and no trailing zeros after it.
TEST_P(SizePictureTest, IntegerPartPointAndUpToTwoDecimals) {
  EXPECT_EQ(SizePictureText(GetParam().value), GetParam().expected) << GetParam().value;
}

// 0.999 rounds to 1.00 and shows as "1.". Zero is the point alone. A negative below one keeps its
// minus but loses the leading zero.
INSTANTIATE_TEST_SUITE_P(
    Table, SizePictureTest,
    testing::Values(SizeCase{"Whole", 2048.0 / 1024.0, "2."}, SizeCase{"BelowOne", 0.5, ".5"},
                    SizeCase{"TwoDecimals", 1.25, "1.25"}, SizeCase{"Inexact", 1.46, "1.46"},
                    SizeCase{"Zero", 0, "."}, SizeCase{"RoundsToTwoDecimals", 3.14159, "3.14"},
                    SizeCase{"RoundsUpToWhole", 0.999, "1."},
                    SizeCase{"Large", 123456.7, "123456.7"}, SizeCase{"Negative", -1.25, "-1.25"},
                    SizeCase{"NegativeBelowOne", -0.5, "-.5"}),
    CaseName<SizeCase>);

// Zero prints as empty text; other counts print as plain digits.
TEST(NumberTextTest, CountPictureIsEmptyForZero) {
  EXPECT_EQ(CountPictureText(0), "");
  EXPECT_EQ(CountPictureText(57), "57");
  EXPECT_EQ(CountPictureText(1000), "1000");
}

}  // namespace
}  // namespace parlune
