// Conversions between cell text and numbers, rounding and display formats.
// Values are held as text; numbers exist only inside computations.
#pragma once

#include <string>
#include <string_view>

namespace tavix {

// Optional sign, then at least one character, all digits or ".", at most one ".".
bool IsNumeric(std::string_view text);
// 0 unless the text is a well-formed decimal of digits, "." and a leading "-".
double ToNumber(std::string_view text);
// ToNumber without its quick path for short decimals; the reference it must equal.
double ToNumberGeneral(std::string_view text);
// Shortest form with 15 significant digits; scientific below 1E-5 or past 15 digits.
std::string NumberToText(double x);
// The same into out, reusing its buffer.
void NumberToText(double x, std::string& out);
// mode "1" round half to even, "2" toward zero, "3" away from zero.
std::string RoundText(const std::string& value, const std::string& digits, const std::string& mode);
// RoundText without its quick path for rounding short decimals to units.
std::string RoundTextGeneral(const std::string& value, const std::string& digits, const std::string& mode);
// Display text of value under a format ("", "#,##0." or a picture such as "#,##0.00").
std::string FormatValue(const std::string& format, const std::string& value);

// Integer fields of files and definitions: 0 when the text is not numeric;
// a fractional number is truncated toward zero; out of range gives 0.
int TextToInt(std::string_view text);

}  // namespace tavix
