/*
 * Parses and formats numbers in the interface files' text forms. parseFloat checks the decimal
 * shape by hand before from_chars converts it; parseInt takes decimal or hexadecimal int32.
 * formatDigits renders a value at a given count of significant digits, and formatExact uses
 * parseFloat to pick the fewest digits, 15 to 17, that read back as the same double.
 */
#include "exchange/library/lib_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varnok::exlib {
namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::optional<double> parseFloat(std::string_view t) {
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
  bool negative = false;
  // The sign is removed before from_chars, which takes '-' but not '+', and put back on return.
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // Validate the shape ourselves: from_chars alone would take "inf", "nan" and hex digits.
  size_t i = 0, digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  // ".5" and "5." pass, since digits on either side of the point count; "." alone does not.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < t.size() && isDigit(t[j])) ++j, ++expDigits;
    if (expDigits == 0) return std::nullopt;
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  double value = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as 0; overflow is not a number we can keep.
    std::string copy(t);
    // strtod on a terminated copy gives the underflowed value or an infinity, and the infinity is
    // rejected.
    value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
  } else if (res.ec != std::errc() || res.ptr != t.data() + t.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int32_t> parseInt(std::string_view t) {
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return std::nullopt;
  // 64-bit accumulation, capped just above 2^32 in the loop, cannot overflow for any length and
  // still lets hex up to 0xFFFFFFFF through.
  std::int64_t value = 0;
  for (char c : t) {
    int d;
    if (isDigit(c)) d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    value = value * base + d;
    if (value > 0x100000000LL) return std::nullopt;
  }
  if (negative) value = -value;
  // Hex above INT32_MAX keeps its bit pattern: "$FFFFFFFF" gives -1. Decimal "4294967295" is
  // refused by the range check below.
  if (base == 16 && !negative && value > INT32_MAX && value <= 0xFFFFFFFFLL)
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

namespace {
std::string formatDigits(double value, int significant) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, value);
  std::string_view text(buf);
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto ePos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, ePos))
    if (isDigit(c)) digits += c;
  const int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Examples at 15 digits: 1234.5 has digits "12345", exponent 3, so 4 integer digits and
  // "1234.5"; 0.00012 has digits "12", exponent -4, giving "0.00012"; 1200 has digits "12",
  // exponent 3, and regains two zeros.
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const auto integerDigits = static_cast<size_t>(exponent + 1);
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

std::string formatGeneral(double value) { return formatDigits(value, 15); }

std::string formatExact(double value) {
  for (const int significant : {15, 16, 17}) {
    std::string text = formatDigits(value, significant);
    // The 17-digit text is returned without a check, so every value ends by that step.
    if (significant == 17 || parseFloat(text) == value) return text;
  }
  return {};
}

}  // namespace varnok::exlib
