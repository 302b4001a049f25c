/*
 * Turns spreadsheet serial day numbers into text for a date format code, and tells whether a code
 * or a built-in format id is a date format. fromSerial splits a serial into calendar fields under
 * the 1900 or 1904 system, and formatSerialDate walks the code's first section token by token,
 * printing those fields. isGeneralForm tells whether a string already has the shape of a
 * general-formatted number.
 */
#include "spreadsheet/cell_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "shell/numbers.h"

namespace varnok {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

struct DateTime {
  int year = 1900, month = 1, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

DateTime fromSerial(double serial, bool date1904) {
  DateTime t;
  // Whole seconds, rounded, as the spreadsheet shows them.
  const auto totalSeconds = static_cast<std::int64_t>(std::llround(serial * 86400.0));
  // Floor division: -1 second gives day -1 at 86399 seconds, not day 0 at -1.
  std::int64_t days = totalSeconds / 86400;
  std::int64_t secs = totalSeconds % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  if (date1904) {
    civilFromDays(days - 24107, t.year, t.month, t.day);  // serial 0 is 1904-01-01
  } else if (days == 60) {
    // The 1900 system counts a 29 February 1900 that never was.
    t.year = 1900, t.month = 2, t.day = 29;
  } else if (days == 0) {
    t.year = 1900, t.month = 1, t.day = 0;
  } else {
    // Serials below 60 skip the invented day. Serial 1 becomes day 2, and 2-25569 = -25567 days is
    // 1900-01-01; serial 61 gives -25508, which is 1900-03-01.
    if (days < 60) ++days;
    civilFromDays(days - 25569, t.year, t.month, t.day);  // serial 25569 is 1970-01-01
  }
  const std::int64_t fromEpoch = date1904 ? days - 24107 : days - 25569;
  // +11 keeps the value non-negative: epoch day 0 gives 4 (Thursday), and day -1 gives (-1+11)%7 =
  // 3 (Wednesday).
  t.weekday = static_cast<int>(((fromEpoch % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  return t;
}

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// The date code for a built-in format id, with several ids sharing one code; any other id gives an
// empty view.
std::string_view builtinDateFormat(int id) {
  switch (id) {
    case 14: return "yyyy/m/d";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy/m/d h:mm";
    case 27: case 36: case 50: case 57: return "yyyy\"年\"m\"月\"";
    case 28: case 29: case 51: case 52: case 53: case 54: case 58: return "m\"月\"d\"日\"";
    case 30: return "m-d-yy";
    case 31: return "yyyy\"年\"m\"月\"d\"日\"";
    case 32: case 55: return "h\"时\"mm\"分\"";
    case 33: case 56: return "h\"时\"mm\"分\"ss\"秒\"";
    case 34: return "上午/下午h\"时\"mm\"分\"";
    case 35: return "上午/下午h\"时\"mm\"分\"ss\"秒\"";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    default: return {};
  }
}

// Looks only at the first section. Quoted text, escaped characters and the character after '_' or
// '*' are skipped. An elapsed-time bracket such as [h] or [mm] counts as a date format, while any
// other bracket is passed over. An unclosed quote or bracket gives false.
bool isDateFormatCode(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const auto end = code.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const auto end = code.find(']', i + 1);
      if (end == std::string_view::npos) return false;
      const auto inner = code.substr(i + 1, end - i - 1);
      if (!inner.empty() && (lower(inner[0]) == 'h' || lower(inner[0]) == 'm' || lower(inner[0]) == 's') &&
          inner.find_first_not_of(inner[0]) == std::string_view::npos)
        return true;
      i = end;
    } else if (c == ';') {
      return false;  // only the first section decides
    } else {
      const char l = lower(c);
      if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') return true;
      if (l == 'e' && code.substr(i, 7) != "General" && code.substr(i, 7) != "general") return false;
    }
  }
  return false;
}

std::string formatSerialDate(double serial, std::string_view code, bool date1904) {
  // A non-finite, negative or too-large serial falls back to the general number form.
  if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999) return formatCellNumber(serial);
  const DateTime t = fromSerial(serial, date1904);
  // Total elapsed hours for brackets such as [h]: serial 1.5 is 129600 seconds, so "[h]:mm" prints
  // "36:00".
  const auto totalHours = static_cast<std::int64_t>(std::llround(serial * 86400.0)) / 3600;
  if (const auto semi = code.find(';'); semi != std::string_view::npos) code = code.substr(0, semi);
  const bool twelveHour = code.find("AM/PM") != std::string_view::npos || code.find("am/pm") != std::string_view::npos ||
                          code.find("上午/下午") != std::string_view::npos;
  std::string out;
  bool lastWasHour = false;
  auto run = [&](std::size_t i, char c) {
    std::size_t n = 0;
    while (i + n < code.size() && lower(code[i + n]) == c) ++n;
    return n;
  };
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    const char l = lower(c);
    if (c == '"') {
      const auto end = code.find('"', i + 1);
      // Quoted text is copied as it stands; an unclosed quote copies the rest of the code.
      out += code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1);
      i = end == std::string_view::npos ? code.size() : end + 1;
    } else if (c == '\\') {
      if (i + 1 < code.size()) out += code[i + 1];
      i += 2;
    } else if (c == '_' || c == '*') {
      // The padding and fill characters and the character after them print nothing.
      i += 2;
    } else if (c == '[') {
      const auto end = code.find(']', i + 1);
      const auto inner = end == std::string_view::npos ? std::string_view{} : code.substr(i + 1, end - i - 1);
      if (!inner.empty() && lower(inner[0]) == 'h')
        out += fmt::format("{:0{}}", totalHours, inner.size()), lastWasHour = true;
      else if (!inner.empty() && lower(inner[0]) == 'm')
        out += fmt::format("{:0{}}", totalHours * 60 + t.minute, inner.size());
      else if (!inner.empty() && lower(inner[0]) == 's')
        out += fmt::format("{:0{}}", (totalHours * 60 + t.minute) * 60 + t.second, inner.size());
      i = end == std::string_view::npos ? code.size() : end + 1;
    } else if (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm") {
      out += t.hour < 12 ? "AM" : "PM";
      i += 5;
    } else if (code.substr(i, 13) == "上午/下午") {
      out += t.hour < 12 ? "上午" : "下午";
      i += 13;
    } else if (l == 'y') {
      const auto n = run(i, 'y');
      // "yy" prints 2024 as "24"; three or more y print four digits.
      out += n <= 2 ? fmt::format("{:02}", t.year % 100) : fmt::format("{:04}", t.year);
      i += n;
    } else if (l == 'd') {
      const auto n = run(i, 'd');
      if (n == 1) out += std::to_string(t.day);
      else if (n == 2) out += fmt::format("{:02}", t.day);
      else if (n == 3) out += std::string_view(kDays[static_cast<std::size_t>(t.weekday)]).substr(0, 3);
      else out += kDays[static_cast<std::size_t>(t.weekday)];
      i += n;
      lastWasHour = false;
    } else if (l == 'h') {
      const auto n = run(i, 'h');
      int h = t.hour;
      // In 12-hour mode, 0 and 12 both print as 12.
      if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
      out += n >= 2 ? fmt::format("{:02}", h) : std::to_string(h);
      i += n;
      lastWasHour = true;
    } else if (l == 's') {
      const auto n = run(i, 's');
      out += n >= 2 ? fmt::format("{:02}", t.second) : std::to_string(t.second);
      i += n;
    } else if (l == 'm') {
      const auto n = run(i, 'm');
      // Minutes right after an hour or right before seconds; months otherwise.
      std::size_t next = i + n;
      while (next < code.size() && !std::isalpha(static_cast<unsigned char>(code[next]))) ++next;
      // In "h:mm" the hour sets lastWasHour; in "mm:ss" the search skips ':' and finds 's'; in
      // "yyyy/m/d" neither holds, so m is the month. Quoted literals do not reset lastWasHour.
      const bool minutes = n <= 2 && (lastWasHour || (next < code.size() && lower(code[next]) == 's'));
      // Beyond two letters, m is always the month: mmm gives "Jan", mmmmm gives "J", and four or
      // six or more give the full name.
      if (minutes) out += n == 2 ? fmt::format("{:02}", t.minute) : std::to_string(t.minute);
      else if (n == 1) out += std::to_string(t.month);
      else if (n == 2) out += fmt::format("{:02}", t.month);
      else if (n == 3) out += std::string_view(kMonths[static_cast<std::size_t>(t.month - 1)]).substr(0, 3);
      else if (n == 5) out += kMonths[static_cast<std::size_t>(t.month - 1)][0];
      else out += kMonths[static_cast<std::size_t>(t.month - 1)];
      i += n;
      lastWasHour = false;
    } else if (l == '0' && !out.empty() && out.back() == '.') {
      // Tenths of a second after "ss.": the serial already rounds to whole seconds.
      const auto n = run(i, '0');
      out += std::string(n, '0');
      i += n;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string formatCellNumber(double value) { return formatGeneral(value); }

// Accepts an optional '-', digits without leading zeros and a fraction that does not end in 0,
// with 15 digits at most. So "1.5" passes, while "1.50", "007", "1." and "-0" fail.
bool isGeneralForm(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  const auto point = s.find('.');
  const std::string_view whole = s.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  const auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits(whole) || !digits(fraction)) return false;
  if (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0')) return false;
  if (whole == "0") {
    if (fraction.empty()) return !negative;  // "0"; zero shows without its sign
    const auto leadingZeros = fraction.find_first_not_of('0');
    // "0.00001" has four leading zeros and passes; "0.000001" has five and fails.
    return leadingZeros <= 4 && fraction.size() - leadingZeros <= 15;
  }
  return whole.front() != '0' && whole.size() <= 15 && whole.size() + fraction.size() <= 15;
}

}  // namespace varnok
