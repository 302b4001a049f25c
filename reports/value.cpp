/*
 * Converts report Values to text, numbers and booleans, and converts civil dates to and from days
 * counted from 1899-12-30. Dates pass through a day count from 1970 worked out in 400-year eras
 * and are shifted by kEpochOffset. toNumber and toBool build on tryNumber, so all three accept the
 * same numeric texts.
 */
#include "reports/value.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "shell/numbers.h"

namespace varnok::reports {

namespace {
// Days between 1970-01-01 and a civil date (proleptic Gregorian).
long daysFromCivil(long y, long m, long d) {
  // The year is made to start in March, which puts any leap day last. For 1970-01-01: y 1969, era
  // 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
constexpr long kEpochOffset = 25569;  // 1899-12-30 to 1970-01-01
}  // namespace

double encodeDate(int year, int month, int day) {
  return static_cast<double>(daysFromCivil(year, month, day) + kEpochOffset);
}

// The clamp keeps the arithmetic within long and int range, and floor drops the time of day.
// Tracing 25569: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1, year
// 1970.
void decodeDate(double days, int& year, int& month, int& day) {
  const double clamped = std::clamp(days, -700000.0, 3000000.0);
  long z = static_cast<long>(std::floor(clamped)) - kEpochOffset + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp + (mp < 10 ? 3 : -9);
  year = static_cast<int>(yoe + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

std::string toText(const Value& v) {
  if (auto d = std::get_if<double>(&v)) return formatGeneral(*d);
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto t = std::get_if<DateTimeValue>(&v)) {
    int y = 0, m = 0, d = 0;
    decodeDate(t->days, y, m, d);
    std::string out = fmt::format("{:04}-{:02}-{:02}", y, m, d);
    // A fraction of 0.5 gives 43200 seconds, shown as 12:00:00. A fraction of 1e-9 or less counts
    // as no time.
    const double frac = t->days - std::floor(t->days);
    if (frac > 1e-9) {
      const long secs = std::lround(frac * 86400.0) % 86400;
      out += fmt::format(" {:02}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
    }
    return out;
  }
  return {};
}

std::optional<double> tryNumber(const Value& v) {
  if (auto d = std::get_if<double>(&v)) return *d;
  // True counts as -1, so toNumber(true) is -1 and toBool of it is true.
  if (auto b = std::get_if<bool>(&v)) return *b ? -1.0 : 0.0;
  if (auto t = std::get_if<DateTimeValue>(&v)) return t->days;
  if (isNull(v)) return 0.0;
  // Only a string can reach this line. Empty text and text of only spaces and tabs count as 0.
  const std::string& s = std::get<std::string>(v);
  if (s.find_first_not_of(" \t") == std::string::npos) return 0.0;
  return tryParseDecimal(s);
}

double toNumber(const Value& v) {
  if (auto n = tryNumber(v)) return *n;
  // tryNumber fails only for a string that does not parse, so the value here is always a string.
  throw ExpressionError(fmt::format("“{}”不是有效的数值", std::get<std::string>(v)));
}

bool toBool(const Value& v) {
  if (auto b = std::get_if<bool>(&v)) return *b;
  if (auto s = std::get_if<std::string>(&v)) {
    // Only these three spellings are recognised. Other texts go through toNumber, so "1" is true,
    // "0" false, and "abc" raises ExpressionError; Null counts as 0 and gives false.
    if (*s == "True" || *s == "true" || *s == "TRUE") return true;
    if (*s == "False" || *s == "false" || *s == "FALSE" || s->empty()) return false;
  }
  return toNumber(v) != 0;
}

}  // namespace varnok::reports
