#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

// The value that marks an unset integer, and converted to double an unset number.
constexpr std::int32_t kNotSet = -2147483648;
constexpr double kNotSetDouble = -2147483648.0;

// General decimal form: shortest text with at most 15 significant digits, '.' as separator,
// exponent form ("1E15", "1.5E15", "1E-6") when the integer part has more than 15 digits
// or the magnitude is below 0.00001. Never depends on the locale.
std::string formatGeneral(double value);
// As formatGeneral, but small magnitudes stay in plain decimals ("0.000000000000113686837721616"),
// so that a reader that knows no exponent still gets the value's size right.
std::string formatDecimal(double value);

// Fixed form with exactly `decimals` digits after the point, halves rounded away from zero
// (as the report format "0.00" does).
std::string formatFixed(double value, int decimals);

// Decimal parsing independent of the locale: blanks around, optional sign, digits with an
// optional '.' fraction and optional exponent. Raises ConvertError ("'x' is not a valid
// floating point value" in the program's words) for anything else, including inf and nan.
double parseDecimal(std::string_view text);
std::optional<double> tryParseDecimal(std::string_view text);

// Integer parsing as the INI and report layers need it: blanks around, optional sign,
// decimal digits or "0x"/"$" hexadecimal. std::nullopt when not an int32.
std::optional<std::int32_t> tryParseInt(std::string_view text);

// Rounds to the nearest integer, halves to even.
double roundHalfEven(double value);

}  // namespace varnok
