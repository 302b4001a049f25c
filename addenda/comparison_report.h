#pragma once
// The comparison (and the impact on a bid) as the command line prints it: text for people,
// JSON for scripts.
#include <string>

#include "addenda/carry_forward.h"

namespace varnok {

// Changed rows only; unchanged rows are counted. impact may be null.
std::string comparisonText(const BillComparison& comparison, const BidImpact* impact);
// Every row with its kinds, the counts, the issues and the impact when given.
std::string comparisonJson(const BillComparison& comparison, const BidImpact* impact);
// What carry-forward did, a line per item.
std::string carryForwardText(const CarryForwardResult& result);

}  // namespace varnok
