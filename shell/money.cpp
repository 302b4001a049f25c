#include "shell/money.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>

#include "shell/errors.h"
#include "shell/numbers.h"

namespace varnok {
namespace {

constexpr std::array<std::string_view, 10> kDigitWords = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
// Index k-1 for the k-th digit of a group of four, least significant first.
constexpr std::array<std::string_view, 4> kPlaceWords = {"", "拾", "佰", "仟"};
// Words after groups 1, 2 and 3; a fifth group and beyond has no word and is dropped.
constexpr std::array<std::string_view, 4> kGroupWords = {"", "万", "亿", "兆"};
constexpr std::array<std::string_view, 3> kFractionWords = {"角", "分", "厘"};
constexpr std::string_view kZero = "零";

// Products and quotients are taken in extended precision, so that 12345678901234568 * 100 stays
// exact and v / 0.01 does not turn into a false half.
long double roundHalfEvenExtended(long double v) {
  if (!std::isfinite(v)) return v;
  long double floor = std::floor(v);
  long double fraction = v - floor;
  if (fraction < 0.5L) return floor;
  if (fraction > 0.5L) return floor + 1;
  return std::fmod(floor, 2.0L) == 0 ? floor : floor + 1;
}

void eraseFirst(std::string& s, std::string_view what) {
  if (auto pos = s.find(what); pos != std::string::npos) s.erase(pos, what.size());
}

std::string capitalAmount(double amount, bool exactWord) {
  std::string t = formatFixed(amount, 2);
  if (t == "0.00") return std::string(kZero);

  bool negative = t.front() == '-';
  if (negative) t.erase(0, 1);
  auto point = t.find('.');
  std::string integerDigits(t.rbegin() + static_cast<std::ptrdiff_t>(t.size() - point), t.rend());
  std::string_view fraction = std::string_view(t).substr(point + 1);

  std::string s;
  // Carried across groups on purpose: the classic conversion never resets it.
  bool previousWasZero = true;
  size_t groups = integerDigits.empty() ? 1 : (integerDigits.size() + 3) / 4;
  for (size_t g = 0; g < groups; ++g) {
    std::string_view group = std::string_view(integerDigits).substr(g * 4, 4);
    std::string w;
    for (size_t k = 1; k <= group.size(); ++k) {
      int digit = group[k - 1] - '0';
      if (digit == 0) {
        if (!previousWasZero && k != 1) w.insert(0, kZero);
        previousWasZero = true;
      } else {
        w.insert(0, kPlaceWords[k - 1]);
        w.insert(0, kDigitWords[static_cast<size_t>(digit)]);
        previousWasZero = false;
      }
    }
    if (w.empty()) {
      if (!s.empty() && !s.starts_with(kZero)) s.insert(0, kZero);
    } else if (g < kGroupWords.size()) {
      s = w + std::string(kGroupWords[g]) + s;
    }
  }
  if (!s.empty()) s += "元";

  for (size_t i = 0; i < fraction.size() && i < kFractionWords.size(); ++i) {
    s += kDigitWords[static_cast<size_t>(fraction[i] - '0')];
    s += kFractionWords[i];
  }
  if (negative) s.insert(0, "负");
  if (exactWord && std::fmod(roundHalfEvenExtended(static_cast<long double>(amount) * 100), 10.0L) == 0) s += "整";

  eraseFirst(s, "零分");
  eraseFirst(s, "零角");
  return s;
}

}  // namespace

std::string RMB(double amount) { return capitalAmount(amount, true); }

std::string RMB2(std::string_view text) {
  if (text.empty()) return {};
  return capitalAmount(parseDecimal(text), false);
}

std::string RoundTo(std::string_view valueText, std::string_view digitText) {
  double value = parseDecimal(valueText);
  auto digits = tryParseInt(digitText);
  if (!digits) throw ConvertError(fmt::format("'{}' 不是有效的整数", digitText));

  // An integer power of ten, inverted for negative digits: hundredths divide by 0.01.
  long double factor = 1;
  for (std::int64_t i = 0, n = std::abs(static_cast<std::int64_t>(*digits)); i < n && std::isfinite(factor); ++i)
    factor *= 10;
  if (*digits < 0) factor = 1 / factor;

  auto rounded = static_cast<double>(roundHalfEvenExtended(static_cast<long double>(value) / factor) * factor);
  std::string s = formatGeneral(rounded);
  auto point = s.find('.');
  if (point == std::string::npos)
    s += ".00";
  else if (s.size() - point == 2)
    s += '0';
  return s;
}

}  // namespace varnok
