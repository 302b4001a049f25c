/*
 * Turns values into display text through numeric picture masks, printf-like masks and date-time
 * masks, with formatValue choosing among them by DisplayFormat kind. formatFloat splits a mask
 * into sign sections, parses the chosen one into a FloatMask and builds its digits with
 * fixedDecimal, which cuts to 15 significant digits and rounds half up at the wanted decimal.
 * formatPrintf walks %-specifiers and takes arguments in order. formatDateTime expands runs of
 * letters for a date from decodeDate and a time from the day fraction.
 */
#include "reports/formats.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "shell/numbers.h"

namespace varnok::reports {

namespace {

// Groups the digits of an integer text with ','.
std::string groupThousands(const std::string& digits) {
  // A comma goes before each position whose remaining digit count is a multiple of three, so
  // 1234567 gives 1,234,567.
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Fixed text of a non-negative value as the template engine rounds it: first to 15 significant
// digits, then halves up at the wanted decimal, so 1.005 shows as 1.01 as users expect.
std::string fixedDecimal(double a, int decimals) {
  // Decimals are clamped to 0..18. Zero, negatives and non-finite values go straight to
  // formatFixed, with finite ones shown as zero.
  decimals = std::clamp(decimals, 0, 18);
  if (!(a > 0) || !std::isfinite(a)) return formatFixed(std::isfinite(a) ? 0.0 : a, decimals);
  char buf[64];
  // %.14e gives 15 significant digits; 1.005 prints as 1.00500000000000e+00, so digits is
  // 100500000000000 and exp is 0.
  std::snprintf(buf, sizeof buf, "%.14e", a);
  std::string digits;
  for (const char* c = buf; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits += *c;
  const int exp = std::atoi(std::strchr(buf, 'e') + 1);
  // value = 0.digits × 10^(exp+1)
  const int intDigits = exp + 1;
  // For 1.005 at 2 decimals, keep is 1 + 2 = 3, kept is 100, and the 5 at index 3 rounds it up to
  // 101.
  const int keep = intDigits + decimals;
  if (keep < 0) return formatFixed(0.0, decimals);
  std::string kept = digits.substr(0, static_cast<size_t>(std::min<int>(keep, 15)));
  // Only 15 digits exist, so when keep reaches 15 there is no rounding digit and kept is padded
  // with zeros.
  bool up = keep < 15 && digits[static_cast<size_t>(keep)] >= '5';
  while (static_cast<int>(kept.size()) < keep) kept += '0';
  int shift = intDigits;
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[static_cast<size_t>(i)] == '9') {
        kept[static_cast<size_t>(i)] = '0';
      } else {
        ++kept[static_cast<size_t>(i)];
        break;
      }
    }
    // A carry out of the top digit prepends 1 and moves the point right; 9.996 at 2 decimals turns
    // 999 into 1000 with shift 2, giving 10.00.
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      ++shift;
    }
  }
  // kept holds the digits of value × 10^decimals; place the point
  std::string ip, fp;
  // shift <= 0 means a value below one, and fp gets leading zeros; 0.006 at 2 decimals has keep 0,
  // rounds up to kept 1 with shift -1, and gives 0.01.
  if (shift <= 0) {
    ip = "0";
    fp = std::string(static_cast<size_t>(-shift), '0') + kept;
  } else {
    ip = kept.substr(0, static_cast<size_t>(std::min<int>(shift, static_cast<int>(kept.size()))));
    while (static_cast<int>(ip.size()) < shift) ip += '0';
    fp = static_cast<int>(kept.size()) > shift ? kept.substr(static_cast<size_t>(shift)) : "";
  }
  // The fraction is cut or padded to exactly decimals digits, and leading zeros are stripped from
  // the integer part.
  fp.resize(static_cast<size_t>(decimals), '0');
  const size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  return decimals > 0 ? ip + "." + fp : ip;
}

// Splits at ';' outside quotes and keeps the quote characters for parseFloatMask; text without
// ';', including empty text, gives a single section.
std::vector<std::string> splitSections(std::string_view mask) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
      out.back() += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.back() += c;
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// One parsed section: the literals before and after the number, the count of integer '0' places,
// grouping, forced and maximal decimals, and exponent settings.
struct FloatMask {
  std::string prefix, suffix;
  int intZeros = 0;
  bool anyDigit = false, thousands = false;
  int minDec = 0, maxDec = 0;
  bool scientific = false, expSignAlways = false;
  int expDigits = 0;
};

// Quoted text joins prefix before the first placeholder and suffix after it. After the point, '0'
// raises minDec to its position and '#' raises only maxDec, so 0.0# gives intZeros 1, minDec 1,
// maxDec 2. A ',' before the point turns on grouping.
FloatMask parseFloatMask(std::string_view s) {
  FloatMask m;
  bool afterPoint = false, seenDigit = false, done = false;
  int decPos = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    std::string& lit = seenDigit ? m.suffix : m.prefix;
    if (c == '\'' || c == '"') {
      const size_t e = s.find(c, i + 1);
      const size_t end = e == std::string_view::npos ? s.size() : e;
      lit += std::string(s.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (done) {
      m.suffix += c;
      continue;
    }
    if (c == '0' || c == '#') {
      seenDigit = m.anyDigit = true;
      if (afterPoint) {
        ++decPos;
        m.maxDec = decPos;
        if (c == '0') m.minDec = decPos;
      } else if (c == '0') {
        ++m.intZeros;
      }
      if (!m.suffix.empty()) {  // literal between placeholders: keep it after the number
        done = false;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      seenDigit = true;
      m.anyDigit = true;
    } else if (c == ',' ) {
      if (!afterPoint) m.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') && m.anyDigit) {
      m.scientific = true;
      m.expSignAlways = s[i + 1] == '+';
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++m.expDigits;
        ++i;
      }
      // Steps back so the loop's increment lands on the first character after the exponent zeros.
      --i;
      done = true;
    } else {
      (m.anyDigit ? m.suffix : m.prefix) += c;
      if (m.anyDigit) done = true;
    }
  }
  return m;
}

}  // namespace

std::string formatFloat(std::string_view mask, double value, char decimalSeparator) {
  if (!std::isfinite(value)) return formatGeneral(value);
  const auto sections = splitSections(mask);
  size_t pick = 0;
  bool dropSign = false;
  // A negative value uses a non-empty second section, which carries its own sign; zero uses a
  // non-empty third section. Non-finite values and empty sections fall back to formatGeneral, and
  // a section without placeholders returns only its literal text.
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    pick = 1;
    dropSign = true;
  } else if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    pick = 2;
  }
  const std::string& section = sections[pick];
  if (section.empty()) return formatGeneral(value);
  const FloatMask m = parseFloatMask(section);
  if (!m.anyDigit) return m.prefix + m.suffix;

  double a = std::fabs(value);
  std::string body;
  if (m.scientific) {
    // The exponent leaves intDigits integer places in the mantissa; 12345 with 0.00E+00 gives
    // mantissa 1.2345 and exponent 4, printed 1.23E+04.
    int exp = a == 0 ? 0 : static_cast<int>(std::floor(std::log10(a)));
    const int intDigits = std::max(1, m.intZeros);
    exp -= intDigits - 1;
    double mant = a / std::pow(10.0, exp);
    std::string mt = fixedDecimal(mant, m.maxDec);
    // If rounding a one-digit mantissa reaches 10, as 9.996 at 2 decimals gives 10.00, the
    // mantissa is divided by ten and the exponent raised.
    if (mt.rfind(std::string(1, '1') + std::string(static_cast<size_t>(intDigits), '0'), 0) == 0 && intDigits == 1) {
      mant /= 10;
      ++exp;
      mt = fixedDecimal(mant, m.maxDec);
    }
    body = mt;
    std::string e = std::to_string(std::abs(exp));
    while (static_cast<int>(e.size()) < m.expDigits) e = "0" + e;
    body += std::string("E") + (exp < 0 ? "-" : (m.expSignAlways ? "+" : "")) + e;
  } else {
    std::string fixed = fixedDecimal(a, m.maxDec);
    std::string ip = fixed, fp;
    if (const size_t dot = fixed.find('.'); dot != std::string::npos) {
      ip = fixed.substr(0, dot);
      fp = fixed.substr(dot + 1);
    }
    while (static_cast<int>(fp.size()) > m.minDec && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Without an integer '0' placeholder a zero integer part is dropped, so 0.5 with #.## gives .5
    // when the separator is '.'.
    if (ip == "0" && m.intZeros == 0) ip.clear();
    while (static_cast<int>(ip.size()) < m.intZeros) ip = "0" + ip;
    if (m.thousands && !ip.empty()) ip = groupThousands(ip);
    body = ip;
    if (!fp.empty()) body += decimalSeparator + fp;
    if (body.empty()) body = "0";
  }
  // A result that shows only zeros loses its minus sign, so -0.001 with 0.00 shows 0.00 rather
  // than -0.00.
  const bool allZero = body.find_first_of("123456789") == std::string::npos ||
                       (m.scientific && body.substr(0, body.find('E')).find_first_of("123456789") == std::string::npos);
  const bool minus = value < 0 && !dropSign && !allZero;
  return (minus ? "-" : "") + m.prefix + body + m.suffix;
}

// Each specifier is %[-][width][.prec]type. Width and precision are digits, capped at 100, or '*',
// which takes the next argument; %% writes one '%'. Arguments are used in order, and running out
// throws.
std::string formatPrintf(std::string_view mask, const std::vector<Value>& args, char decimalSeparator) {
  std::string out;
  size_t argi = 0;
  auto nextArg = [&]() -> const Value& {
    if (argi >= args.size()) throw ExpressionError(fmt::format("格式“{}”的参数不足", mask));
    return args[argi++];
  };
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != '%') {
      out += mask[i];
      continue;
    }
    if (i + 1 < mask.size() && mask[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool left = false;
    int width = -1, prec = -1;
    if (j < mask.size() && mask[j] == '-') {
      left = true;
      ++j;
    }
    auto readInt = [&](int& v) {
      if (j < mask.size() && mask[j] == '*') {
        v = static_cast<int>(toNumber(nextArg()));
        ++j;
        return;
      }
      while (j < mask.size() && std::isdigit(static_cast<unsigned char>(mask[j]))) {
        v = std::min((v < 0 ? 0 : v) * 10 + (mask[j] - '0'), 100);
        ++j;
      }
    };
    readInt(width);
    if (j < mask.size() && mask[j] == '.') {
      ++j;
      prec = 0;
      readInt(prec);
    }
    if (j >= mask.size()) throw ExpressionError(fmt::format("格式“{}”无效", mask));
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[j])));
    std::string piece;
    switch (type) {
      case 'd':
      case 'u': {
        // d and u round half to even. u adds 2^32 to negatives, and precision pads with leading
        // zeros, so %.4d of 42 gives 0042.
        double v = roundHalfEven(toNumber(nextArg()));
        if (type == 'u' && v < 0) v += 4294967296.0;
        std::string digits = formatFixed(std::fabs(v), 0);
        while (prec > 0 && static_cast<int>(digits.size()) < prec) digits = "0" + digits;
        piece = (v < 0 ? "-" : "") + digits;
        break;
      }
      case 'f':
      case 'n':
      case 'm': {
        const double v = toNumber(nextArg());
        // f, n and m default to 2 decimals and round through fixedDecimal. n and m group
        // thousands, so %n of 1234.5 gives 1,234.50; m puts the currency sign after the minus.
        std::string fixed = fixedDecimal(std::fabs(v), prec < 0 ? 2 : prec);
        std::string ip = fixed, fp;
        if (const size_t dot = fixed.find('.'); dot != std::string::npos) {
          ip = fixed.substr(0, dot);
          fp = fixed.substr(dot + 1);
        }
        if (type != 'f') ip = groupThousands(ip);
        piece = ip + (fp.empty() ? "" : std::string(1, decimalSeparator) + fp);
        // Currency takes the Chinese locale's sign in front.
        if (type == 'm') piece = "¥" + piece;
        if (v < 0 && piece.find_first_of("123456789") != std::string::npos) piece = "-" + piece;
        break;
      }
      case 'e': {
        const double v = toNumber(nextArg());
        // Precision counts significant digits, so %.3e of 1234.5 gives 1.23E+03; without a
        // precision 15 digits are shown.
        piece = fmt::format("{:.{}E}", v, prec < 0 ? 14 : std::max(0, prec - 1));
        break;
      }
      case 'g': {
        piece = formatGeneral(toNumber(nextArg()));
        break;
      }
      case 's': {
        piece = toText(nextArg());
        // Precision truncates by bytes, not characters.
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(static_cast<size_t>(prec));
        break;
      }
      case 'x': {
        const double v = roundHalfEven(toNumber(nextArg()));
        // Only the low 32 bits of the rounded value are shown, so -1 gives FFFFFFFF.
        piece = fmt::format("{:X}", static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
        while (prec > 0 && static_cast<int>(piece.size()) < prec) piece = "0" + piece;
        break;
      }
      default:
        throw ExpressionError(fmt::format("格式“{}”中的 %{} 无效", mask, mask[j]));
    }
    if (type != 's' && type != 'd' && type != 'u' && type != 'x' && decimalSeparator != '.') {
      // already applied
    }
    // Width pads with spaces on the left, or on the right after '-'; longer pieces are never cut.
    if (width > 0 && static_cast<int>(piece.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - piece.size(), ' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
    // The loop's increment then steps past the type letter.
    i = j;
  }
  return out;
}

std::string formatDateTime(std::string_view mask, double days) {
  int y = 0, mo = 0, d = 0;
  decodeDate(days, y, mo, d);
  const double frac = days - std::floor(days);
  // Milliseconds of the day come from the fraction; the modulo keeps the value below one full day.
  const long ms = std::lround(frac * 86400000.0) % 86400000;
  const long hh = ms / 3600000, nn = ms / 60000 % 60, ss = ms / 1000 % 60, zzz = ms % 1000;
  // An empty mask shows the time only when the fraction is above 1e-9.
  if (mask.empty()) mask = frac > 1e-9 ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd";
  std::string out;
  bool lastWasHour = false;
  // Length of the run of the same letter, in any case, starting at i.
  auto count = [&](size_t i, char c) {
    size_t n = 0;
    while (i + n < mask.size() &&
           std::tolower(static_cast<unsigned char>(mask[i + n])) == std::tolower(static_cast<unsigned char>(c)))
      ++n;
    return n;
  };
  for (size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '\'' || c == '"') {
      const size_t e = mask.find(c, i + 1);
      const size_t end = e == std::string_view::npos ? mask.size() : e;
      out += std::string(mask.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (mask.substr(i, 5) == "am/pm" || mask.substr(i, 5) == "AM/PM") {
      out += hh < 12 ? "AM" : "PM";
      i += 5;
      continue;
    }
    const size_t n = count(i, lc);
    switch (lc) {
      // One or two y give a two-digit year; three or more give four digits.
      case 'y':
        out += n <= 2 ? fmt::format("{:02}", y % 100) : fmt::format("{:04}", y);
        lastWasHour = false;
        break;
      case 'm':
        // m right after an h run means minutes, otherwise month, so hh:mm gives minutes. Literals
        // such as ':' leave the flag as it is, and any other letter token except z clears it.
        if (lastWasHour) out += n >= 2 ? fmt::format("{:02}", nn) : std::to_string(nn);
        else out += n >= 2 ? fmt::format("{:02}", mo) : std::to_string(mo);
        lastWasHour = false;
        break;
      case 'd':
        out += n >= 2 ? fmt::format("{:02}", d) : std::to_string(d);
        lastWasHour = false;
        break;
      case 'h':
        out += n >= 2 ? fmt::format("{:02}", hh) : std::to_string(hh);
        lastWasHour = true;
        break;
      case 'n':
        out += n >= 2 ? fmt::format("{:02}", nn) : std::to_string(nn);
        lastWasHour = false;
        break;
      case 's':
        out += n >= 2 ? fmt::format("{:02}", ss) : std::to_string(ss);
        lastWasHour = false;
        break;
      case 'z':
        out += n >= 3 ? fmt::format("{:03}", zzz) : std::to_string(zzz);
        break;
      case '/':
        // '/' always becomes '-'.
        out += '-';
        break;
      default:
        // Any other run, such as ':' or spaces, is copied as it is.
        out.append(mask.substr(i, n));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string formatValue(const Value& v, const DisplayFormat& format, bool hideZeros) {
  const auto* num = std::get_if<double>(&v);
  // hideZeros blanks a stored number 0 for every kind. For Numeric it also blanks a value that
  // converts to zero.
  if (hideZeros && num && *num == 0) return {};
  // Only the first character of decimalSeparator is used, with '.' when it is empty.
  const char sep = format.decimalSeparator.empty() ? '.' : format.decimalSeparator[0];
  const std::string& mask = format.formatStr;
  switch (format.kind) {
    case FormatKind::Text:
      return toText(v);
    case FormatKind::Numeric: {
      if (isNull(v)) return {};
      const auto n = tryNumber(v);
      if (!n) return toText(v);
      if (hideZeros && *n == 0) return {};
      if (mask.empty()) return formatGeneral(*n);
      // Masks containing '#' or starting with '0' are picture masks for formatFloat; others, such
      // as %2.2f, go to formatPrintf with the number as the only argument.
      if (mask.find('#') != std::string::npos || mask[0] == '0') return formatFloat(mask, *n, sep);
      return formatPrintf(mask, {Value(*n)}, sep);
    }
    case FormatKind::DateTime: {
      if (isNull(v)) return {};
      if (auto t = std::get_if<DateTimeValue>(&v)) return formatDateTime(mask, t->days);
      if (num) return formatDateTime(mask, *num);
      return toText(v);
    }
    case FormatKind::Boolean: {
      if (isNull(v)) return {};
      // The mask reads false-text, comma, true-text, so No,Yes shows Yes for true. Without a
      // comma, or when toBool fails, the value's own text is shown.
      const size_t comma = mask.find(',');
      if (comma == std::string::npos) return toText(v);
      bool b = false;
      try {
        b = toBool(v);
      } catch (const ExpressionError&) {
        return toText(v);
      }
      return b ? mask.substr(comma + 1) : mask.substr(0, comma);
    }
  }
  return toText(v);
}

}  // namespace varnok::reports
