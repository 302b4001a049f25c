/*
 * Renders a BillComparison, and optionally its BidImpact, as readable text and as one JSON
 * document, and renders a carry-forward result as text. Both comparison renderers walk the same
 * nesting: each sub-project pair, then its compared tables, then each table's row changes and
 * issues, then the sub-projects found on one side only, the overall counts and, when an impact is
 * passed, its priced lines and bid totals. Rows are not stored in a change; each one is looked up
 * again through oldRow or newRow, using the old side for a removal and the new side otherwise.
 */
#include "addenda/comparison_report.h"

#include <fmt/format.h>

#include "shell/numbers.h"
#include "shell/text_util.h"

namespace varnok {

namespace {

// The switch covers each BillSource value and has no default, so the trailing empty return is
// reached only for a value outside the enum.
const char* sourceName(BillSource kind) {
  switch (kind) {
    case BillSource::InterfaceFile: return "接口文件";
    case BillSource::TenderFile: return "招标文件";
    case BillSource::Package: return "工程文件";
    case BillSource::ProjectFolder: return "工程文件夹";
  }
  return "";
}

// Money in the text report is always fixed to two decimals; the JSON writes the same figures
// through formatGeneral instead.
std::string money(double v) { return formatFixed(v, 2); }

std::string tableLabel(TableId t) {
  return fmt::format("{} ({})", tableInfo(t).caption, tableInfo(t).code);
}

// Only the two known relation strings get their own caption. Anything else, including the empty
// string tenderRelation returns when either bill has no identities, is reported as unconfirmable.
std::string relationText(const BillComparison& c) {
  if (c.relation == "同一招标") return "同一招标";
  if (c.relation == "不同招标") return "不同招标（强制对比）";
  return "无法确认（清单缺少招标标识）";
}

// A negative index means that side has no matching sub-project, for example oldIndex -1 for a
// sub-project only the new bill has, and gives an empty name.
std::string subProjectName(const TenderBill& bill, int index) {
  return index < 0 ? std::string() : bill.subProjects[static_cast<size_t>(index)].name;
}

std::string rowLabel(const BillRow& r) {
  return r.code.empty() ? r.name : r.code + " " + r.name;
}

// The name and the text are joined by a full-width bar, so a text change shows both; with an empty
// text only the name is shown.
std::string textOf(const BillRow& r) { return r.text.empty() ? r.name : r.name + "｜" + r.text; }

// Appends one indented line per detail from changeDetails. A removed row is read from the old bill
// because it has no new-side row. Added and Removed lines carry no colon because their detail is
// the row's unit and quantity, not an old → new pair.
void changeText(std::string& out, const BillComparison& cmp, const SubProjectComparison& s, TableId t,
                const RowChange& c) {
  const BillRow& r = c.removed() ? cmp.oldRow(s, t, c) : cmp.newRow(s, t, c);
  for (const auto& [kind, detail] : changeDetails(cmp, s, t, c)) {
    if (kind == ChangeKind::Added || kind == ChangeKind::Removed)
      out += fmt::format("    {} {} {}\n", changeKindName(kind), rowLabel(r), detail);
    else
      out += fmt::format("    {} {}: {}\n", changeKindName(kind), rowLabel(r), detail);
  }
}

// Writes "kind count" pairs in kind order, with a full-width comma before every pair except the
// first (k is 0 only for the first).
std::string countsText(const std::array<int, kChangeKindCount>& counts) {
  std::string out;
  for (int k = 0; k < kChangeKindCount; ++k)
    out += fmt::format("{}{} {}", k ? "，" : "", changeKindName(static_cast<ChangeKind>(k)), counts[static_cast<size_t>(k)]);
  return out;
}

std::string json(const std::string& s) { return jsonQuote(s); }

// The row number is 1-based (index + 1). The quantity is emitted as its quoted text, so a quantity
// that did not parse as a number still appears as read.
std::string rowJson(const BillRow& r) {
  return fmt::format("{{\"row\":{},\"code\":{},\"name\":{},\"text\":{},\"unit\":{},\"quantity\":{},\"section\":{}}}",
                     r.index + 1, json(r.code), json(r.name), json(r.text), json(r.unit), json(r.quantity),
                     json(r.section));
}

// A JSON object keyed by changeKindKey, in kind order, with a comma before every key but the
// first.
std::string countsJson(const std::array<int, kChangeKindCount>& counts) {
  std::string out = "{";
  for (int k = 0; k < kChangeKindCount; ++k)
    out += fmt::format("{}\"{}\":{}", k ? "," : "", changeKindKey(static_cast<ChangeKind>(k)), counts[static_cast<size_t>(k)]);
  return out + "}";
}

}  // namespace

// An added or removed change yields exactly one entry, built from the side that exists. A matched
// pair yields one entry per kind it carries among Quantity, Unit, Text and Moved, always in that
// order, so an unchanged pair yields an empty vector.
std::vector<std::pair<ChangeKind, std::string>> changeDetails(const BillComparison& cmp, const SubProjectComparison& s,
                                                              TableId t, const RowChange& c) {
  if (c.added()) {
    const auto& n = cmp.newRow(s, t, c);
    return {{ChangeKind::Added, fmt::format("[{}] 数量 {}", n.unit, n.quantity)}};
  }
  if (c.removed()) {
    const auto& o = cmp.oldRow(s, t, c);
    return {{ChangeKind::Removed, fmt::format("[{}] 数量 {}", o.unit, o.quantity)}};
  }
  const auto& o = cmp.oldRow(s, t, c);
  const auto& n = cmp.newRow(s, t, c);
  std::vector<std::pair<ChangeKind, std::string>> out;
  if (c.has(ChangeKind::Quantity)) {
    // The difference is computed only when both quantities parsed as numbers: "50" → "60" gives
    // 10, while an empty or non-numeric quantity on either side gives "-".
    const std::string diff = o.quantityValue && n.quantityValue ? formatGeneral(*n.quantityValue - *o.quantityValue) : "-";
    out.emplace_back(ChangeKind::Quantity, fmt::format("{} → {}（差 {}）", o.quantity, n.quantity, diff));
  }
  if (c.has(ChangeKind::Unit)) out.emplace_back(ChangeKind::Unit, fmt::format("{} → {}", o.unit, n.unit));
  if (c.has(ChangeKind::Text)) out.emplace_back(ChangeKind::Text, fmt::format("「{}」 → 「{}」", textOf(o), textOf(n)));
  if (c.has(ChangeKind::Moved)) out.emplace_back(ChangeKind::Moved, fmt::format("{} → {}", o.section, n.section));
  return out;
}

std::string billRowLabel(const BillRow& r) { return rowLabel(r); }

// Unchanged changes are skipped in the listing but are still part of the per-table counts printed
// above them.
std::string comparisonText(const BillComparison& cmp, const BidImpact* impact) {
  std::string out;
  out += fmt::format("旧清单: {}（{}）\n", cmp.oldBill->source.string(), sourceName(cmp.oldBill->kind));
  out += fmt::format("新清单: {}（{}）\n", cmp.newBill->source.string(), sourceName(cmp.newBill->kind));
  out += fmt::format("招标标识: {}\n", relationText(cmp));
  for (const auto& s : cmp.subProjects) {
    out += fmt::format("单项工程: {} → {}\n", subProjectName(*cmp.oldBill, s.oldIndex), subProjectName(*cmp.newBill, s.newIndex));
    for (const auto& t : s.tables) {
      out += fmt::format("  {}: {}\n", tableLabel(t.table), countsText(t.counts));
      for (const auto& c : t.changes)
        if (!c.has(ChangeKind::Unchanged)) changeText(out, cmp, s, t.table, c);
      // An issue names a row by its position in that side's table vector. The side picks the bill
      // and the sub-project index, and the printed number is the row's own 1-based source index,
      // which can differ from that position (item tables skip their title rows).
      for (const auto& i : t.issues) {
        const auto& rows = (i.oldSide ? *cmp.oldBill : *cmp.newBill)
                               .subProjects[static_cast<size_t>(i.oldSide ? s.oldIndex : s.newIndex)]
                               .rows(t.table);
        out += fmt::format("    {}（{}清单第 {} 行）{}: {}\n", i.kind, i.oldSide ? "旧" : "新",
                           rows[static_cast<size_t>(i.row)].index + 1, rowLabel(rows[static_cast<size_t>(i.row)]), i.key);
      }
    }
  }
  for (int o : cmp.oldOnlySubProjects) out += fmt::format("单项工程已删除: {}\n", subProjectName(*cmp.oldBill, o));
  for (int n : cmp.newOnlySubProjects) out += fmt::format("单项工程为新增: {}\n", subProjectName(*cmp.newBill, n));
  out += fmt::format("合计: {}\n", countsText(cmp.totals()));
  // Each impact line's subProject indexes cmp.subProjects, so the impact must come from this same
  // comparison.
  if (impact) {
    out += "对投标报价的影响:\n";
    for (const auto& l : impact->lines) {
      const auto& s = cmp.subProjects[static_cast<size_t>(l.subProject)];
      const BillRow& r = l.change.removed() ? cmp.oldRow(s, l.table, l.change) : cmp.newRow(s, l.table, l.change);
      out += fmt::format("  {} {}: 单价 {}，合价 {} → {}，差额 {}{}\n", changeKindsText(l.change), rowLabel(r), money(l.rate),
                         money(l.oldTotal), money(l.newTotal), money(l.delta()), l.review ? "（需复核）" : "");
    }
    out += fmt::format("投标总价: 变更前 {}，变更后 {}（需复核项目原合价 {} 未计入）\n", money(impact->before),
                       money(impact->after), money(impact->reviewAmount));
  }
  return out;
}

// Unlike the text report, every change is written, unchanged ones included, with null for the side
// that has no row. Issues give the raw 0-based position i.row rather than the 1-based source row
// the text report prints.
std::string comparisonJson(const BillComparison& cmp, const BidImpact* impact) {
  std::string out = fmt::format("{{\"old\":{},\"new\":{},\"relation\":{},\"forced\":{},\"subProjects\":[",
                                json(cmp.oldBill->source.string()), json(cmp.newBill->source.string()),
                                json(cmp.relation), cmp.forced ? "true" : "false");
  for (size_t si = 0; si < cmp.subProjects.size(); ++si) {
    const auto& s = cmp.subProjects[si];
    out += fmt::format("{}{{\"old\":{},\"new\":{},\"tables\":[", si ? "," : "", json(subProjectName(*cmp.oldBill, s.oldIndex)),
                       json(subProjectName(*cmp.newBill, s.newIndex)));
    for (size_t ti = 0; ti < s.tables.size(); ++ti) {
      const auto& t = s.tables[ti];
      out += fmt::format("{}{{\"table\":{},\"counts\":{},\"changes\":[", ti ? "," : "", json(std::string(tableInfo(t.table).code)),
                         countsJson(t.counts));
      for (size_t ci = 0; ci < t.changes.size(); ++ci) {
        const auto& c = t.changes[ci];
        // Builds the change's kind keys as a JSON array body in kind order; a comma goes before
        // every key except the first.
        std::string kinds;
        for (int k = 0; k < kChangeKindCount; ++k)
          if (c.has(static_cast<ChangeKind>(k)))
            kinds += fmt::format("{}{}", kinds.empty() ? "" : ",", json(changeKindKey(static_cast<ChangeKind>(k))));
        out += fmt::format("{}{{\"kinds\":[{}],\"matchedBy\":{},\"old\":{},\"new\":{}}}", ci ? "," : "", kinds,
                           json(c.matchedBy), c.added() ? "null" : rowJson(cmp.oldRow(s, t.table, c)),
                           c.removed() ? "null" : rowJson(cmp.newRow(s, t.table, c)));
      }
      out += "],\"issues\":[";
      for (size_t ii = 0; ii < t.issues.size(); ++ii) {
        const auto& i = t.issues[ii];
        out += fmt::format("{}{{\"kind\":{},\"side\":{},\"row\":{},\"key\":{}}}", ii ? "," : "", json(i.kind),
                           json(i.oldSide ? "old" : "new"), i.row, json(i.key));
      }
      out += "]}";
    }
    out += "]}";
  }
  out += "],\"oldOnlySubProjects\":[";
  for (size_t i = 0; i < cmp.oldOnlySubProjects.size(); ++i)
    out += fmt::format("{}{}", i ? "," : "", json(subProjectName(*cmp.oldBill, cmp.oldOnlySubProjects[i])));
  out += "],\"newOnlySubProjects\":[";
  for (size_t i = 0; i < cmp.newOnlySubProjects.size(); ++i)
    out += fmt::format("{}{}", i ? "," : "", json(subProjectName(*cmp.newBill, cmp.newOnlySubProjects[i])));
  out += fmt::format("],\"totals\":{}", countsJson(cmp.totals()));
  // The impact figures use formatGeneral rather than the two-decimal money format.
  if (impact) {
    out += fmt::format(",\"impact\":{{\"before\":{},\"after\":{},\"reviewAmount\":{},\"lines\":[", formatGeneral(impact->before),
                       formatGeneral(impact->after), formatGeneral(impact->reviewAmount));
    for (size_t i = 0; i < impact->lines.size(); ++i) {
      const auto& l = impact->lines[i];
      const auto& s = cmp.subProjects[static_cast<size_t>(l.subProject)];
      const BillRow& r = l.change.removed() ? cmp.oldRow(s, l.table, l.change) : cmp.newRow(s, l.table, l.change);
      out += fmt::format("{}{{\"table\":{},\"code\":{},\"name\":{},\"rate\":{},\"oldTotal\":{},\"newTotal\":{},\"delta\":{},\"review\":{}}}",
                         i ? "," : "", json(std::string(tableInfo(l.table).code)), json(r.code), json(r.name),
                         formatGeneral(l.rate), formatGeneral(l.oldTotal), formatGeneral(l.newTotal),
                         formatGeneral(l.delta()), l.review ? "true" : "false");
    }
    out += "]}";
  }
  // The document ends with a newline after the closing brace.
  return out + "}\n";
}

// Lists the carried, review and dropped items in that fixed order and then one summary line with
// their counts and the new total. An item's code is followed by a space only when it has one.
std::string carryForwardText(const CarryForwardResult& r) {
  std::string out;
  const auto lines = [&out](const char* head, const std::vector<CarryForwardResult::Line>& list) {
    for (const auto& l : list)
      out += fmt::format("{} {} {} {}{}: {}\n", head, l.subProject, tableInfo(l.table).code, l.code.empty() ? "" : l.code + " ",
                         l.name, l.what);
  };
  lines("沿用单价", r.carried);
  lines("需复核", r.review);
  lines("已删除", r.dropped);
  out += fmt::format("沿用单价 {} 项，需复核 {} 项，已删除 {} 项；新工程总价 {}\n", r.carried.size(), r.review.size(),
                     r.dropped.size(), money(r.total));
  return out;
}

}  // namespace varnok
