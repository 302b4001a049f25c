#pragma once
// An addendum held against the open bid project, as the window lists it: a row per change with
// its texts, filters by kind, the totals per table, and where a row stands in the project.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addenda/carry_forward.h"

namespace varnok {

// Both bills, their comparison and what it does to the bid; the comparison points into the
// bills, so the whole stays where it was made.
struct AddendumComparison {
  TenderBill project;  // the open bid project, as the old bill and the priced bid
  TenderBill tender;   // the addendum's tender bill
  BillComparison comparison;
  BidImpact impact;
  AddendumComparison() = default;
  AddendumComparison(const AddendumComparison&) = delete;
  AddendumComparison& operator=(const AddendumComparison&) = delete;
};

// Reads the project's working folder and the new tender (a tender file, interface file or
// package, unpacked below scratch), compares them and prices the changes with the project's
// rates. Raises DifferentTenderError when the tenders differ and force is off, VarnokError when
// a side cannot be read.
std::unique_ptr<AddendumComparison> compareAddendum(const std::filesystem::path& projectFolder,
                                                    const std::filesystem::path& tender,
                                                    const std::filesystem::path& scratch, bool force);

// What the open dialog offers when asking for the new tender.
inline constexpr const char* kAddendumCommandCaption = "对比招标补遗";
inline constexpr const char* kAddendumFileFilter =
    "招标文件、接口文件或工程文件（*.zbs;*.xml;*.QX）|*.zbs;*.xml;*.QX|所有文件（*.*）|*.*";
// Asked when the two bills belong to different tenders.
inline constexpr const char* kAddendumForceQuestion =
    "两份清单不属于同一招标项目（招标标识不同）。是否仍要对比？";

enum ComparisonColumn {
  kColSubProject, kColTable, kColKinds, kColCode, kColName, kColUnit, kColOldQuantity, kColNewQuantity,
  kColDetail, kColRate, kColOldTotal, kColNewTotal, kColDelta, kComparisonColumnCount
};
// The column captions, in ComparisonColumn order.
const std::array<const char*, kComparisonColumnCount>& comparisonColumnCaptions();

struct ComparisonListRow {
  int subProject = 0;  // index into comparison.subProjects
  TableId table{};
  int change = 0;      // index into that table's changes
  unsigned kinds = 0;  // bit k set when the change has ChangeKind k
  bool review = false;  // the item must be priced again
  std::array<std::string, kComparisonColumnCount> cells;
};

// Every change of every compared table, unchanged rows included, in the comparison's order.
std::vector<ComparisonListRow> comparisonListRows(const AddendumComparison& addendum);

// Which kinds the list shows: bit k for ChangeKind k. A row shows when it has any shown kind.
inline constexpr unsigned kindBit(ChangeKind kind) { return 1u << static_cast<unsigned>(kind); }
inline constexpr unsigned kAllKinds = (1u << kChangeKindCount) - 1;
// Opens without the unchanged rows: the changes are what the bidder came for.
inline constexpr unsigned kDefaultShownKinds = kAllKinds & ~kindBit(ChangeKind::Unchanged);
inline bool rowShown(const ComparisonListRow& row, unsigned shownKinds) { return (row.kinds & shownKinds) != 0; }

// The counts per sub-project and table: its label ("单项 / 建筑工程") and a count per kind.
struct ComparisonTotalsRow {
  std::string label;
  std::array<int, kChangeKindCount> counts{};
};
// A row per compared table, then "合计" over all of them.
std::vector<ComparisonTotalsRow> comparisonTotalsRows(const BillComparison& comparison);

// Lines above the list: the two bills, whether they are one tender, the bid totals before and
// after, and the rows the matching left out on purpose.
std::string comparisonSummary(const AddendumComparison& addendum);

// Where the project window shows a row: the sub-project, the table code the window locates by
// and the 1-based row of its grid. None for a row the project does not have (an added item).
struct ProjectLocation {
  int subProject = 0;
  std::string tableCode;
  int row = 0;
  bool operator==(const ProjectLocation&) const = default;
};
inline constexpr const char* kNotInProjectMessage = "新增的项目在当前工程中没有对应的行。";
std::optional<ProjectLocation> projectLocation(const AddendumComparison& addendum, const ComparisonListRow& row);

}  // namespace varnok
