#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::exlib {

// Decimal text as the interface files write it: blanks around, optional sign, digits with an
// optional '.' fraction and exponent; '.' whatever the locale. std::nullopt for anything else.
std::optional<double> parseFloat(std::string_view text);
// Decimal or "$"/"0x" hexadecimal int32 with optional sign and leading blanks.
std::optional<std::int32_t> parseInt(std::string_view text);
inline std::int32_t parseIntOr(std::string_view text, std::int32_t fallback) {
  return parseInt(text).value_or(fallback);
}
// Shortest text with at most 15 significant digits, exponent form ("1E15", "1E-6") outside
// 0.00001 <= |v| < 1E15.
std::string formatGeneral(double value);
// As formatGeneral, with up to 17 digits where 15 would not read back as the same number.
std::string formatExact(double value);

}  // namespace varnok::exlib
