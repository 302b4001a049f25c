/*
 * Stateless helpers the checks share. Row kinds come from a bill row's Type text through
 * rowKindOf, with a digit fast path before the general integer parse. Case folding works byte by
 * byte on GBK and keeps the length, which the case-blind comparison relies on. wholeFen reads
 * amounts from their two-decimal printed text, so it rounds exactly as that text does.
 */
#include "checks/check_util.h"

#include "data/data_item.h"
#include "data/records.h"
#include "shell/numbers.h"

#include <cmath>
#include <limits>

namespace varnok {

RowKind rowKindOf(std::string_view typeText) {
  // Fast path for the plain one- and two-digit texts the tables hold.
  int n = -1;
  // One or two ASCII digits are read directly; anything else goes to tryParseInt, and when that
  // fails n stays -1 and the switch returns None.
  if (typeText.size() == 1 && typeText[0] >= '0' && typeText[0] <= '9') {
    n = typeText[0] - '0';
  } else if (typeText.size() == 2 && typeText[0] >= '0' && typeText[0] <= '9' && typeText[1] >= '0' &&
             typeText[1] <= '9') {
    n = (typeText[0] - '0') * 10 + (typeText[1] - '0');
  } else if (auto v = tryParseInt(typeText)) {
    n = *v;
  }
  switch (n) {
    case 1: return RowKind::Root;
    case 2: case 3: case 4: case 5: case 6: return RowKind::Section;
    case 7: return RowKind::Provisional;
    case 8: return RowKind::Bill;
    case 9: return RowKind::BillFee;
    case 10: return RowKind::Norm;
    case 11: return RowKind::NormFee;
    default: return RowKind::None;
  }
}

RowKind rowKind(const TDataItem& billItem) { return rowKindOf(billItem.rawText(fbfx::Type)); }

std::string_view rowKindLabel(RowKind kind) {
  switch (kind) {
    case RowKind::Root: return "根";
    case RowKind::Section: return "部";
    case RowKind::Provisional: return "暂";
    case RowKind::Bill: return "清";
    case RowKind::BillFee: return "清费";
    case RowKind::Norm: return "定";
    case RowKind::NormFee: return "定费";
    case RowKind::None: break;
  }
  return {};
}

std::string foldCaseGbk(std::string_view gbk) {
  std::string out(gbk);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    // A byte from 0x81 to 0xFE is a lead byte and its trail byte is stepped over, so a trail byte
    // that falls in 'a'..'z' is not changed; a lead byte in the last position is left alone.
    if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    }
  }
  return out;
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  // Folding never changes the length, so texts of different sizes are rejected before either one
  // is folded.
  return a.size() == b.size() && foldCaseGbk(a) == foldCaseGbk(b);
}

double unitFactor(std::string_view unit) {
  size_t n = 0;
  while (n < unit.size() && ((unit[n] >= '0' && unit[n] <= '9') || unit[n] == '.')) ++n;
  const auto run = unit.substr(0, n);
  // A point anywhere in the run gives 1: "10.5t" stops at 't' with the run "10.5".
  if (run.empty() || run.find('.') != std::string_view::npos) return 1;
  auto v = tryParseInt(run);
  // Zero gives 1, so the bill price checks can divide by a norm's factor; "0m" is 1.
  if (!v || *v == 0) return 1;
  return *v;
}

bool isNumber(std::string_view text) { return tryParseDecimal(text).has_value(); }

double numberOrZero(std::string_view text) { return tryParseDecimal(text).value_or(0); }

std::int64_t wholeFen(double amount) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // NaN counts as 0 fen; infinities saturate to the same bounds as an overflow.
  if (std::isnan(amount)) return 0;
  if (std::isinf(amount)) return amount > 0 ? kMax : -kMax;
  std::int64_t fen = 0;
  bool negative = false;
  // The digits of the two-decimal text are read as one integer and the sign is applied at the end:
  // -12.5 prints "-12.50" and gives -1250.
  for (char c : formatFixed(amount, 2)) {
    if (c == '-') negative = true;
    if (c < '0' || c > '9') continue;
    // Stops before fen * 10 + 9 could pass the int64 maximum and saturates instead of wrapping.
    if (fen > (kMax - 9) / 10) return negative ? -kMax : kMax;
    fen = fen * 10 + (c - '0');
  }
  return negative ? -fen : fen;
}

}  // namespace varnok
