#pragma once
// The comparison of two tender bills: which rows of the old bill became which rows of the new
// one, and what changed. Rows are matched by the identity the tender kept, else by bill code,
// else by name, unit and position; a key that is not unique on both sides matches nothing and
// is listed instead.
#include <array>
#include <string>
#include <vector>

#include "addenda/tender_bill.h"
#include "shell/errors.h"

namespace varnok {

enum class ChangeKind { Added, Removed, Quantity, Unit, Text, Moved, Unchanged };
inline constexpr int kChangeKindCount = 7;
// "新增", "删除", "数量变化", "单位变化", "名称或特征变化", "位置变化", "未变".
const char* changeKindName(ChangeKind kind);
// "added", "removed", "quantity", "unit", "text", "moved", "unchanged".
const char* changeKindKey(ChangeKind kind);

enum ChangeFlag : unsigned { kQuantityChanged = 1, kUnitChanged = 2, kTextChanged = 4, kMoved = 8 };

struct RowChange;
// The kinds of a change in their order, joined by "、".
std::string changeKindsText(const RowChange& change);

struct RowChange {
  int oldRow = -1;  // index into the old table's rows, -1 for an added row
  int newRow = -1;  // index into the new table's rows, -1 for a removed row
  unsigned flags = 0;
  const char* matchedBy = "";  // "标识", "编码", "名称+单位+位置"
  bool added() const { return oldRow < 0; }
  bool removed() const { return newRow < 0; }
  bool has(ChangeKind kind) const;
  // Kept as it was or only its quantity or place changed: the bidder's price still holds.
  bool keepsPrice() const { return !added() && !removed() && (flags & (kUnitChanged | kTextChanged)) == 0; }
};

// A row the matching did not pair on purpose.
struct BillIssue {
  std::string kind;  // "重复标识", "重复编码", "空编码", "匹配不唯一"
  bool oldSide = true;
  int row = 0;       // index into that side's rows
  std::string key;   // the identity, code or name that was not unique
};

struct TableComparison {
  TableId table{};
  std::vector<RowChange> changes;  // matched and added rows in the new order, then removed rows
  std::vector<BillIssue> issues;
  std::array<int, kChangeKindCount> counts{};
  int count(ChangeKind kind) const { return counts[static_cast<size_t>(kind)]; }
};

struct SubProjectComparison {
  int oldIndex = -1;
  int newIndex = -1;
  std::vector<TableComparison> tables;  // in the order of kComparedTables
};

struct BillComparison {
  const TenderBill* oldBill = nullptr;
  const TenderBill* newBill = nullptr;
  std::string relation;  // tenderRelation of the two
  bool forced = false;   // compared although the tenders differ
  std::vector<SubProjectComparison> subProjects;
  std::vector<int> oldOnlySubProjects, newOnlySubProjects;

  const BillRow& oldRow(const SubProjectComparison& s, TableId t, const RowChange& c) const;
  const BillRow& newRow(const SubProjectComparison& s, TableId t, const RowChange& c) const;
  std::array<int, kChangeKindCount> totals() const;
};

inline constexpr const char* kDifferentTenderMessage = "两份清单不属于同一招标项目，不能对比。";
class DifferentTenderError : public VarnokError {
 public:
  DifferentTenderError() : VarnokError(kDifferentTenderMessage) {}
};

// Raises DifferentTenderError when the two belong to different tenders, unless forced.
BillComparison compareTenderBills(const TenderBill& oldBill, const TenderBill& newBill, bool force);
TableComparison compareTables(TableId table, const std::vector<BillRow>& oldRows, const std::vector<BillRow>& newRows);

}  // namespace varnok
