#include "shell/numbers.h"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "shell/errors.h"

namespace varnok {
namespace {

constexpr int kGeneralDigits = 15;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string nonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// Number of binary digits after the point in the exact value of a finite non-zero double.
int fractionBits(double value) {
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);  // value = mantissa * 2^exponent
  auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
  int lowestBit = exponent - 64 + std::countr_zero(bits);
  return lowestBit < 0 ? -lowestBit : 0;
}

// glibc's printf rounds the exact binary value, which is what every non-tie case needs.
std::string printFixed(double value, int decimals) {
  int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
  out.pop_back();
  return out;
}

// Adds one unit in the last place to a plain decimal text of digits and at most one '.'.
void incrementLastDigit(std::string& s) {
  for (auto i = s.size(); i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  s.insert(s.begin(), '1');
}

// Shortest text with 15 significant digits; exponent form from 1E15 up, and below 0.00001 too
// unless smallAsExponent is off.
std::string formatDigits(double value, bool smallAsExponent) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == 0) return "0";
  // Whole numbers below 1E15 are their own 15 digits; most cells of a bill are such, and printf
  // made them the costliest part of filling a grid.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char whole[24];
    const auto end = std::to_chars(whole, whole + sizeof whole, static_cast<long long>(value)).ptr;
    return std::string(whole, end);
  }

  // The value rounded to 15 significant digits; the layout decision is made on the rounded
  // digits, so 999999999999999.9 becomes "1E15". The shortest text that reads back as the value
  // is that rounding whenever it has 15 digits or fewer (a double's half-unit is smaller than
  // half a unit of the 15th digit; not so for subnormals, whose precision is less), and it costs a
  // fraction of printf, which remains for the rest.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  if (ec != std::errc() || std::fabs(value) < std::numeric_limits<double>::min() ||
      text.find('e') - (text.front() == '-' ? 1 : 0) > kGeneralDigits + 1) {
    const int n = std::snprintf(buf, sizeof buf, "%.*e", kGeneralDigits - 1, value);
    text = std::string_view(buf, static_cast<std::size_t>(n));
  }
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  auto ePos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, ePos))
    if (isDigit(c)) digits += c;
  int exponent = 0;
  std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= kGeneralDigits || (smallAsExponent && exponent < -5)) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += fmt::format("E{}", exponent);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    auto integerDigits = static_cast<size_t>(exponent + 1);
    if (digits.size() <= integerDigits) {
      out += digits;
      out.append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, integerDigits);
      out += '.';
      out.append(digits, integerDigits);
    }
  }
  return out;
}

}  // namespace

std::string formatGeneral(double value) { return formatDigits(value, true); }

std::string formatDecimal(double value) { return formatDigits(value, false); }

std::string formatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (decimals < 0) decimals = 0;
  std::string out;
  // An exact half at the last kept place has exactly decimals+1 binary fraction digits; printf would
  // round it to even, the report format rounds it away from zero.
  if (value != 0 && fractionBits(value) == decimals + 1) {
    out = printFixed(std::fabs(value), decimals + 1);
    out.pop_back();
    if (out.back() == '.') out.pop_back();
    incrementLastDigit(out);
    if (value < 0) out.insert(out.begin(), '-');
  } else {
    out = printFixed(value, decimals);
  }
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::optional<double> tryParseDecimal(std::string_view text) {
  auto s = trimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Validate the grammar ourselves: from_chars alone would also take "inf", "nan" and hex forms.
  size_t i = 0;
  size_t intDigits = 0, fracDigits = 0, leadingFracZeros = 0;
  bool significantSeen = false;
  size_t significantInt = 0;
  while (i < s.size() && isDigit(s[i])) {
    if (s[i] != '0') significantSeen = true;
    if (significantSeen) ++significantInt;
    ++intDigits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      if (s[i] != '0') significantSeen = true;
      if (!significantSeen) ++leadingFracZeros;
      ++fracDigits;
      ++i;
    }
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    if (i == s.size() || !isDigit(s[i])) return std::nullopt;
    while (i < s.size() && isDigit(s[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large is an error.
    if (!significantSeen) {
      value = 0;
    } else {
      long long magnitude = (significantInt > 0 ? static_cast<long long>(significantInt)
                                                : -static_cast<long long>(leadingFracZeros)) +
                            exponent;
      if (magnitude > 0) return std::nullopt;
      value = 0;
    }
  } else if (ec != std::errc() || ptr != s.data() + s.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

double parseDecimal(std::string_view text) {
  if (auto v = tryParseDecimal(text)) return *v;
  throw ConvertError(fmt::format("'{}' 不是有效的浮点数", text));
}

std::optional<std::int32_t> tryParseInt(std::string_view text) {
  auto s = trimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (!s.empty() && s.front() == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;

  std::int64_t magnitude = 0;
  for (char c : s) {
    int d = hex ? hexDigit(c) : (isDigit(c) ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + d;
    if (magnitude > 0xFFFFFFFFLL) return std::nullopt;
  }
  if (hex) {
    // Hexadecimal is a 32-bit pattern: "$FFFFFFFF" is -1.
    auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
  }
  if (negative) magnitude = -magnitude;
  if (magnitude < INT32_MIN || magnitude > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double fraction = value - floor;  // exact for every double
  if (fraction < 0.5) return floor;
  if (fraction > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

}  // namespace varnok
