/*
 * Turns an addendum comparison into rows and texts for display. compareAddendum reads the project
 * folder as the old bill and the tender as the new one, compares them and prices the impact
 * against the project itself. comparisonListRows yields one row per RowChange and joins each with
 * its ImpactLine by sub-project, table and row pair. comparisonTotalsRows and comparisonSummary
 * give counts and a text summary. projectLocation maps a list row back to a row of the project.
 */
#include "addenda/comparison_list.h"

#include <fmt/format.h>

#include <map>
#include <tuple>

#include "addenda/comparison_report.h"
#include "shell/numbers.h"

namespace varnok {

namespace {

std::string money(double v) { return formatFixed(v, 2); }

// The static empty string keeps the returned reference valid when the index is negative.
const std::string& subProjectName(const TenderBill& bill, int index) {
  static const std::string none;
  return index < 0 ? none : bill.subProjects[static_cast<size_t>(index)].name;
}

// Prefers the new name, then the old one, then a generic label when the name is empty.
std::string subProjectLabel(const BillComparison& cmp, const SubProjectComparison& s) {
  const std::string& name = s.newIndex >= 0 ? subProjectName(*cmp.newBill, s.newIndex) : subProjectName(*cmp.oldBill, s.oldIndex);
  return name.empty() ? std::string("单项工程") : name;
}

// The table codes the project window locates rows by.
const char* locateCode(TableId table) {
  // Tables not listed get "", which projectLocation treats as not locatable.
  switch (table) {
    case TableId::JBXX: return "JBXX";
    case TableId::JZGC: return "JZBF";
    case TableId::JDGC: return "JDBF";
    case TableId::JSGC: return "JSBF";
    case TableId::CSXM: return "LSBF";
    case TableId::QTXM: return "QTXM";
    case TableId::LXXM: return "LXGZ";
    case TableId::JGCL: return "JGCL";
    default: return "";
  }
}

using ImpactKey = std::tuple<int, TableId, int, int>;  // sub-project, table, old row, new row

}  // namespace

std::unique_ptr<AddendumComparison> compareAddendum(const std::filesystem::path& projectFolder,
                                                    const std::filesystem::path& tender,
                                                    const std::filesystem::path& scratch, bool force) {
  auto out = std::make_unique<AddendumComparison>();
  out->project = readProjectFolder(projectFolder);
  out->tender = readTenderBill(tender, scratch);
  // The project is both the old bill and the bid, so the impact uses the project's own rates.
  out->comparison = compareTenderBills(out->project, out->tender, force);
  out->impact = bidImpact(out->comparison, out->project);
  return out;
}

const std::array<const char*, kComparisonColumnCount>& comparisonColumnCaptions() {
  static const std::array<const char*, kComparisonColumnCount> captions = {
      "单项工程", "表", "变化", "编码", "名称", "单位", "原数量", "新数量", "变化内容", "单价", "原合价", "新合价", "差额"};
  return captions;
}

std::vector<ComparisonListRow> comparisonListRows(const AddendumComparison& addendum) {
  const BillComparison& cmp = addendum.comparison;
  // The key of sub-project, table, old row and new row is unique to one change within the
  // comparison.
  std::map<ImpactKey, const ImpactLine*> impact;
  for (const auto& l : addendum.impact.lines)
    impact.emplace(ImpactKey{l.subProject, l.table, l.change.oldRow, l.change.newRow}, &l);

  std::vector<ComparisonListRow> out;
  for (size_t si = 0; si < cmp.subProjects.size(); ++si) {
    const auto& s = cmp.subProjects[si];
    const std::string subProject = subProjectLabel(cmp, s);
    for (const auto& t : s.tables) {
      for (size_t ci = 0; ci < t.changes.size(); ++ci) {
        const RowChange& c = t.changes[ci];
        ComparisonListRow row;
        row.subProject = static_cast<int>(si);
        row.table = t.table;
        row.change = static_cast<int>(ci);
        for (int k = 0; k < kChangeKindCount; ++k)
          if (c.has(static_cast<ChangeKind>(k))) row.kinds |= kindBit(static_cast<ChangeKind>(k));
        const BillRow* before = c.added() ? nullptr : &cmp.oldRow(s, t.table, c);
        const BillRow* after = c.removed() ? nullptr : &cmp.newRow(s, t.table, c);
        // Code, name and unit come from the new row unless the row was removed.
        const BillRow& shown = after ? *after : *before;
        auto& cells = row.cells;
        cells[kColSubProject] = subProject;
        cells[kColTable] = std::string(tableInfo(t.table).caption);
        cells[kColKinds] = changeKindsText(c);
        cells[kColCode] = shown.code;
        cells[kColName] = shown.name;
        cells[kColUnit] = shown.unit;
        if (before) cells[kColOldQuantity] = before->quantity;
        if (after) cells[kColNewQuantity] = after->quantity;
        std::string detail;
        // Added and removed kinds are left out of the detail. The other parts are joined with "；".
        for (const auto& [kind, text] : changeDetails(cmp, s, t.table, c))
          if (kind != ChangeKind::Added && kind != ChangeKind::Removed)
            detail += fmt::format("{}{}：{}", detail.empty() ? "" : "；", changeKindName(kind), text);
        cells[kColDetail] = std::move(detail);
        // Rows that bidImpact priced show its money. Unchanged item rows, which bidImpact skips,
        // show the old row's rate and total with a zero delta. Other rows show no money.
        if (const auto it = impact.find({row.subProject, t.table, c.oldRow, c.newRow}); it != impact.end()) {
          const ImpactLine& l = *it->second;
          row.review = l.review;
          cells[kColRate] = money(l.rate);
          cells[kColOldTotal] = money(l.oldTotal);
          // A row to price again shows a marker instead of the new total. Its delta, computed with
          // newTotal 0, is minus the old total.
          cells[kColNewTotal] = l.review ? std::string("需复核") : money(l.newTotal);
          cells[kColDelta] = money(l.delta());
        } else if (before && after && isItemTable(t.table)) {
          // Unchanged: the bid's price stands as it is.
          cells[kColRate] = money(before->rate);
          cells[kColOldTotal] = cells[kColNewTotal] = money(before->total);
          cells[kColDelta] = money(0);
        }
        out.push_back(std::move(row));
      }
    }
  }
  return out;
}

std::vector<ComparisonTotalsRow> comparisonTotalsRows(const BillComparison& cmp) {
  std::vector<ComparisonTotalsRow> out;
  for (const auto& s : cmp.subProjects) {
    const std::string subProject = subProjectLabel(cmp, s);
    // One row per sub-project and table, followed by a grand total.
    for (const auto& t : s.tables) out.push_back({fmt::format("{} / {}", subProject, tableInfo(t.table).caption), t.counts});
  }
  out.push_back({"合计", cmp.totals()});
  return out;
}

std::string comparisonSummary(const AddendumComparison& addendum) {
  const BillComparison& cmp = addendum.comparison;
  std::string out = fmt::format("新清单: {}\n", addendum.tender.source.string());
  // Any relation other than same tender or different tender is reported as unconfirmed.
  if (cmp.relation == "同一招标")
    out += "招标标识: 同一招标\n";
  else if (cmp.relation == "不同招标")
    out += "招标标识: 不同招标（强制对比）\n";
  else
    out += "招标标识: 无法确认（清单缺少招标标识）\n";
  const BidImpact& i = addendum.impact;
  out += fmt::format("投标总价: 变更前 {}，变更后 {}（需复核项目原合价 {} 未计入）", money(i.before), money(i.after),
                     money(i.reviewAmount));
  for (int o : cmp.oldOnlySubProjects) out += fmt::format("\n单项工程已删除: {}", subProjectName(*cmp.oldBill, o));
  for (int n : cmp.newOnlySubProjects) out += fmt::format("\n单项工程为新增: {}", subProjectName(*cmp.newBill, n));
  int issues = 0;
  for (const auto& s : cmp.subProjects)
    for (const auto& t : s.tables) issues += static_cast<int>(t.issues.size());
  if (issues > 0) out += fmt::format("\n未配对的行（重复、空编码或匹配不唯一）: {} 行", issues);
  return out;
}

// Gives nothing when the row is out of range, when its table is absent, when the change was added
// and so has no old row, or when the table has no locate code. The row number is the old record
// index plus one.
std::optional<ProjectLocation> projectLocation(const AddendumComparison& addendum, const ComparisonListRow& row) {
  const BillComparison& cmp = addendum.comparison;
  if (row.subProject < 0 || row.subProject >= static_cast<int>(cmp.subProjects.size())) return std::nullopt;
  const auto& s = cmp.subProjects[static_cast<size_t>(row.subProject)];
  const TableComparison* table = nullptr;
  for (const auto& t : s.tables)
    if (t.table == row.table) table = &t;
  if (!table || row.change < 0 || row.change >= static_cast<int>(table->changes.size())) return std::nullopt;
  const RowChange& c = table->changes[static_cast<size_t>(row.change)];
  if (c.added() || s.oldIndex < 0 || *locateCode(row.table) == '\0') return std::nullopt;
  return ProjectLocation{s.oldIndex, locateCode(row.table), cmp.oldRow(s, row.table, c).index + 1};
}

}  // namespace varnok
