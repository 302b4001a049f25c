/*
 * Pairs the rows of an old and a new bill table in successive key passes, then classifies each
 * pair by what differs. compareTables runs the passes that passesOf gives for the table. Each pass
 * builds hash indexes of the rows still unpaired on both sides, pairs keys that occur exactly once
 * on each side, and records issues for keys that repeat. Rows paired by an earlier pass are left
 * out of every later index. compareTenderBills first pairs sub-projects, then runs compareTables
 * for each table of kComparedTables in each pair.
 */
#include "addenda/bill_compare.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace varnok {

namespace {

// Both arrays are indexed by ChangeKind's integer value, so their order must follow the enum's
// seven enumerators.
constexpr const char* kNames[] = {"新增", "删除", "数量变化", "单位变化", "名称或特征变化", "位置变化", "未变"};
constexpr const char* kKeys[] = {"added", "removed", "quantity", "unit", "text", "moved", "unchanged"};

using Key = std::string (*)(const BillRow&);

std::string byUid(const BillRow& r) { return r.uid; }
std::string byVariable(const BillRow& r) { return r.variable; }
std::string byCode(const BillRow& r) { return r.code; }
// An empty name gives an empty key, which indexOf skips, so nameless rows never pair by place. The
// 0x1f separator keeps the three fields apart, and addIssue shows it as '|'.
std::string byPlace(const BillRow& r) {
  if (r.name.empty()) return {};
  return r.name + '\x1f' + r.unit + '\x1f' + r.section;
}

// One matching pass: the key function, the label stored on each pair it makes, and the issue kind
// used for repeated keys.
struct Pass {
  Key key;
  const char* matchedBy;
  const char* duplicateIssue;  // listed whenever a side repeats a key; null: only when it blocks a match
};

// Which keys a table is matched by, in order. Order numbers of the summary tables are renumbered
// when a row is inserted, so they never pair rows.
std::vector<Pass> passesOf(TableId table) {
  if (table == TableId::JBXX) return {{byVariable, "标识", "重复标识"}};
  // Item tables try uid, then variable, then code, then name+unit+section. Each pass only sees
  // rows that the earlier passes left unpaired.
  if (isItemTable(table))
    return {{byUid, "标识", "重复标识"}, {byVariable, "标识", "重复标识"}, {byCode, "编码", "重复编码"},
            {byPlace, "名称+单位+位置", nullptr}};
  if (table == TableId::QTXM)
    return {{byUid, "标识", "重复标识"}, {byVariable, "标识", nullptr}, {byPlace, "名称+单位+位置", nullptr}};
  if (table == TableId::JGCL)
    return {{byUid, "标识", "重复标识"}, {byCode, "编码", "重复编码"}, {byPlace, "名称+单位+位置", nullptr}};
  return {{byUid, "标识", "重复标识"}, {byPlace, "名称+单位+位置", nullptr}};
}

// In item tables only rows of type 8 need a code, while in JGCL every row does. Rows that need a
// code and lack one get an issue keyed by their name.
bool codeRequired(TableId table, const BillRow& r) { return (isItemTable(table) && r.type == 8) || table == TableId::JGCL; }

using Index = std::unordered_map<std::string, std::vector<int>>;

// Maps each key to the unpaired rows giving it, in ascending row order. For example, if rows 0 and
// 3 both give "A" and row 0 is already paired, the result is {"A": [3]}.
Index indexOf(const std::vector<BillRow>& rows, const std::vector<int>& partner, Key key) {
  Index index;
  index.reserve(rows.size());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (partner[static_cast<size_t>(i)] >= 0) continue;
    std::string k = key(rows[static_cast<size_t>(i)]);
    if (!k.empty()) index[std::move(k)].push_back(i);
  }
  return index;
}

// When both quantities parsed, they are compared within 1e-9, so "10" and "10.00" count as equal.
// If either did not parse, the raw texts are compared.
bool sameQuantity(const BillRow& a, const BillRow& b) {
  if (a.quantityValue && b.quantityValue) return std::fabs(*a.quantityValue - *b.quantityValue) <= 1e-9;
  return a.quantity == b.quantity;
}

// JBXX rows never report a quantity change. A change in name or in text sets the same flag.
unsigned changesBetween(TableId table, const BillRow& a, const BillRow& b) {
  unsigned flags = 0;
  if (table != TableId::JBXX && !sameQuantity(a, b)) flags |= kQuantityChanged;
  if (a.unit != b.unit) flags |= kUnitChanged;
  if (a.name != b.name || a.text != b.text) flags |= kTextChanged;
  if (a.section != b.section) flags |= kMoved;
  return flags;
}

void addIssue(TableComparison& out, const char* kind, bool oldSide, int row, const std::string& key) {
  std::string shown = key;
  for (auto& c : shown)
    if (c == '\x1f') c = '|';
  out.issues.push_back({kind, oldSide, row, std::move(shown)});
}

}  // namespace

const char* changeKindName(ChangeKind kind) { return kNames[static_cast<int>(kind)]; }
const char* changeKindKey(ChangeKind kind) { return kKeys[static_cast<int>(kind)]; }

// Added and Removed come from the row indexes, not the flags. Unchanged holds only for a paired
// row with no flag set.
bool RowChange::has(ChangeKind kind) const {
  switch (kind) {
    case ChangeKind::Added: return added();
    case ChangeKind::Removed: return removed();
    case ChangeKind::Quantity: return (flags & kQuantityChanged) != 0;
    case ChangeKind::Unit: return (flags & kUnitChanged) != 0;
    case ChangeKind::Text: return (flags & kTextChanged) != 0;
    case ChangeKind::Moved: return (flags & kMoved) != 0;
    case ChangeKind::Unchanged: return !added() && !removed() && flags == 0;
  }
  return false;
}

// Walks the kinds in enum order. For example, flags kQuantityChanged|kMoved give the quantity
// name, then "、", then the moved name.
std::string changeKindsText(const RowChange& change) {
  std::string out;
  for (int k = 0; k < kChangeKindCount; ++k) {
    if (!change.has(static_cast<ChangeKind>(k))) continue;
    if (!out.empty()) out += "、";
    out += kNames[k];
  }
  return out;
}

TableComparison compareTables(TableId table, const std::vector<BillRow>& oldRows, const std::vector<BillRow>& newRows) {
  TableComparison out;
  out.table = table;
  // A partner holds the index of the paired row on the other side, or -1 while unpaired. matchedBy
  // stays "" for rows never paired.
  std::vector<int> oldPartner(oldRows.size(), -1), newPartner(newRows.size(), -1);
  std::vector<const char*> matchedBy(newRows.size(), "");

  for (const Pass& pass : passesOf(table)) {
    const Index o = indexOf(oldRows, oldPartner, pass.key);
    const Index n = indexOf(newRows, newPartner, pass.key);
    for (const auto& [key, olds] : o) {
      const auto it = n.find(key);
      // A key pairs only when it occurs once on each side. A key found on the old side alone does
      // nothing in this branch.
      const bool unique = olds.size() == 1 && it != n.end() && it->second.size() == 1;
      if (unique) {
        oldPartner[static_cast<size_t>(olds[0])] = it->second[0];
        newPartner[static_cast<size_t>(it->second[0])] = olds[0];
        matchedBy[static_cast<size_t>(it->second[0])] = pass.matchedBy;
      } else if (!pass.duplicateIssue && it != n.end()) {
        for (int r : olds) addIssue(out, "匹配不唯一", true, r, key);
        for (int r : it->second) addIssue(out, "匹配不唯一", false, r, key);
      }
      // Passes with a duplicate kind report every old row sharing a key, whether or not the new
      // side has it. The loop below does the same over the new index, which also covers keys the
      // old side lacks.
      if (pass.duplicateIssue && olds.size() > 1)
        for (int r : olds) addIssue(out, pass.duplicateIssue, true, r, key);
    }
    if (pass.duplicateIssue)
      for (const auto& [key, news] : n)
        if (news.size() > 1)
          for (int r : news) addIssue(out, pass.duplicateIssue, false, r, key);
  }
  for (int i = 0; i < static_cast<int>(oldRows.size()); ++i)
    if (codeRequired(table, oldRows[static_cast<size_t>(i)]) && oldRows[static_cast<size_t>(i)].code.empty())
      addIssue(out, "空编码", true, i, oldRows[static_cast<size_t>(i)].name);
  for (int i = 0; i < static_cast<int>(newRows.size()); ++i)
    if (codeRequired(table, newRows[static_cast<size_t>(i)]) && newRows[static_cast<size_t>(i)].code.empty())
      addIssue(out, "空编码", false, i, newRows[static_cast<size_t>(i)].name);

  // Listed in row order whatever order the hash maps gave.
  std::sort(out.issues.begin(), out.issues.end(), [](const BillIssue& a, const BillIssue& b) {
    // The sort puts old-side issues first (!oldSide is false for them), then orders by row, then
    // by kind.
    return std::tuple(!a.oldSide, a.row, a.kind) < std::tuple(!b.oldSide, b.row, b.kind);
  });
  out.changes.reserve(newRows.size() + oldRows.size() / 8);
  // One change for each new row, in new order. A new row with no partner keeps oldRow -1 and so
  // counts as added.
  for (int i = 0; i < static_cast<int>(newRows.size()); ++i) {
    RowChange c;
    c.newRow = i;
    c.oldRow = newPartner[static_cast<size_t>(i)];
    if (c.oldRow >= 0) {
      c.flags = changesBetween(table, oldRows[static_cast<size_t>(c.oldRow)], newRows[static_cast<size_t>(i)]);
      c.matchedBy = matchedBy[static_cast<size_t>(i)];
    }
    out.changes.push_back(c);
  }
  // Unpaired old rows follow as removed changes, with no flags and an empty matchedBy.
  for (int i = 0; i < static_cast<int>(oldRows.size()); ++i)
    if (oldPartner[static_cast<size_t>(i)] < 0) out.changes.push_back(RowChange{i, -1, 0, ""});
  // A single change can count under several kinds, for example both quantity and moved.
  for (const auto& c : out.changes)
    for (int k = 0; k < kChangeKindCount; ++k)
      if (c.has(static_cast<ChangeKind>(k))) ++out.counts[static_cast<size_t>(k)];
  return out;
}

// Requires a change that is not added and a valid oldIndex. It reads through the stored bill
// pointer, so the bill must outlive the comparison.
const BillRow& BillComparison::oldRow(const SubProjectComparison& s, TableId t, const RowChange& c) const {
  return oldBill->subProjects[static_cast<size_t>(s.oldIndex)].rows(t)[static_cast<size_t>(c.oldRow)];
}

const BillRow& BillComparison::newRow(const SubProjectComparison& s, TableId t, const RowChange& c) const {
  return newBill->subProjects[static_cast<size_t>(s.newIndex)].rows(t)[static_cast<size_t>(c.newRow)];
}

std::array<int, kChangeKindCount> BillComparison::totals() const {
  std::array<int, kChangeKindCount> sum{};
  for (const auto& s : subProjects)
    for (const auto& t : s.tables)
      for (size_t k = 0; k < sum.size(); ++k) sum[k] += t.counts[k];
  return sum;
}

// The bills are kept by address in the result. Only the different-tender relation stops the
// comparison, and force lets it go on with forced set.
BillComparison compareTenderBills(const TenderBill& oldBill, const TenderBill& newBill, bool force) {
  BillComparison out;
  out.oldBill = &oldBill;
  out.newBill = &newBill;
  out.relation = tenderRelation(oldBill, newBill);
  if (out.relation == "不同招标") {
    if (!force) throw DifferentTenderError();
    out.forced = true;
  }
  // Sub-projects pair by their bill identity, then by name, then the last one left on each side.
  const auto& olds = oldBill.subProjects;
  const auto& news = newBill.subProjects;
  std::vector<int> partner(news.size(), -1);
  std::vector<bool> taken(olds.size(), false);
  // Greedy: each unpaired new sub-project, in order, takes the first untaken old one that
  // satisfies the test.
  const auto pair = [&](auto same) {
    for (size_t n = 0; n < news.size(); ++n) {
      if (partner[n] >= 0) continue;
      for (size_t o = 0; o < olds.size(); ++o)
        if (!taken[o] && same(olds[o], news[n])) {
          partner[n] = static_cast<int>(o);
          taken[o] = true;
          break;
        }
    }
  };
  // An empty billGuid never matches, so two sub-projects that both lack one do not pair by it.
  pair([](const BillSubProject& a, const BillSubProject& b) { return !a.billGuid.empty() && a.billGuid == b.billGuid; });
  pair([](const BillSubProject& a, const BillSubProject& b) { return !a.name.empty() && a.name == b.name; });
  // The catch-all pairing runs only when exactly one sub-project is left on each side. For
  // example, with three on each side and two paired by guid or name, the remaining two pair
  // whatever their names.
  if (std::count(partner.begin(), partner.end(), -1) == 1 && std::count(taken.begin(), taken.end(), false) == 1)
    pair([](const BillSubProject&, const BillSubProject&) { return true; });

  // Paired sub-projects appear in new order. New sub-projects without a partner go to
  // newOnlySubProjects.
  for (size_t n = 0; n < news.size(); ++n) {
    if (partner[n] < 0) {
      out.newOnlySubProjects.push_back(static_cast<int>(n));
      continue;
    }
    SubProjectComparison s;
    s.oldIndex = partner[n];
    s.newIndex = static_cast<int>(n);
    for (TableId t : kComparedTables)
      s.tables.push_back(compareTables(t, olds[static_cast<size_t>(s.oldIndex)].rows(t), news[n].rows(t)));
    out.subProjects.push_back(std::move(s));
  }
  for (size_t o = 0; o < olds.size(); ++o)
    if (!taken[o]) out.oldOnlySubProjects.push_back(static_cast<int>(o));
  return out;
}

}  // namespace varnok
