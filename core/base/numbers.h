// Numbers read from text and written as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parlune {

// The lenient reading of a number: blanks, tabs and line feeds are removed,
// then the longest beginning that forms a number is read (optional sign,
// digits with at most one decimal point, an optional exponent with E or D);
// "&H" and "&O" begin hexadecimal and octal integers. No number reads as 0.
double NumericValue(std::string_view text);

// Whether the whole text (blanks, tabs and line feeds aside) is one number in
// the forms that NumericValue reads; an empty text is not.
bool IsNumberText(std::string_view text);

// The nearest integer, an exact half going to the even neighbour, clamped to
// -32768..32767. Not-a-number gives 0.
std::int16_t ToInt16(double value);

// Sign-column form: a blank before zero or a positive number, "-" before a
// negative one, no leading zeros (" 5", "-3").
std::string SignColumn(std::int64_t number);

// Plain form: the digits alone, "-" for a negative number ("5", "-3").
std::string Plain(std::int64_t number);

// The picture "######.##": integer digits without leading zeros (none below
// 1), always a point, then at most two decimals without trailing zeros.
// 2 -> "2.", 0.5 -> ".5", 1.25 -> "1.25". The value is rounded to two decimals.
std::string SizePictureText(double value);

// The picture "###": the whole number without leading zeros, nothing for 0.
std::string CountPictureText(std::int64_t value);

}  // namespace parlune
