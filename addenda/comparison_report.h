#pragma once
// The comparison (and the impact on a bid) as the command line prints it: text for people,
// JSON for scripts.
#include <string>
#include <utility>
#include <vector>

#include "addenda/carry_forward.h"

namespace varnok {

// What changed in a row, a text per kind in the kinds' order: "50 → 60（差 10）", "m3 → t",
// the old and new texts, the old and new sections; for an added or removed row its unit and
// quantity. Nothing for an unchanged row.
std::vector<std::pair<ChangeKind, std::string>> changeDetails(const BillComparison& comparison, const SubProjectComparison& s,
                                                              TableId table, const RowChange& change);
// "code name", or the name alone when the row has no code.
std::string billRowLabel(const BillRow& row);

// Changed rows only; unchanged rows are counted. impact may be null.
std::string comparisonText(const BillComparison& comparison, const BidImpact* impact);
// Every row with its kinds, the counts, the issues and the impact when given.
std::string comparisonJson(const BillComparison& comparison, const BidImpact* impact);
// What carry-forward did, a line per item.
std::string carryForwardText(const CarryForwardResult& result);

}  // namespace varnok
