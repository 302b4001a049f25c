#pragma once
// What an addendum does to a priced bid, and the new bid project that keeps the prices still
// valid. The bidder's project is only ever read.
#include <filesystem>
#include <string>
#include <vector>

#include "addenda/bill_compare.h"
#include "shell/installation.h"

namespace varnok {

struct ImpactLine {
  int subProject = 0;  // index into the comparison's sub-projects
  TableId table{};
  RowChange change;
  double rate = 0;      // the bid's rate of the old item (0 for an added item)
  double oldTotal = 0;  // the bid's total of the old item
  double newTotal = 0;  // new quantity × rate when the price carries, else 0 until priced again
  bool review = false;  // the item must be priced again
  double delta() const { return newTotal - oldTotal; }
};

struct BidImpact {
  double before = 0;        // the bid's total over its bill items
  double after = 0;         // with every change applied, items to price again counted at 0
  double reviewAmount = 0;  // the bid's totals of the changed items that must be priced again
  std::vector<ImpactLine> lines;  // every item that is not unchanged
};

// The comparison's item changes priced with the bid's rates; the bid is matched to the old bill
// the same way the two bills were matched.
BidImpact bidImpact(const BillComparison& comparison, const TenderBill& bid);

struct CarryForwardResult {
  struct Line {
    std::string subProject;
    TableId table{};
    std::string code, name;
    std::string what;  // the change, or "沿用" for a price carried unchanged
  };
  std::vector<Line> carried;  // items that kept their price
  std::vector<Line> review;   // items left unpriced and marked "需复核"
  std::vector<Line> dropped;  // priced items the new bill no longer has
  double total = 0;           // the new project's total
};

// Makes the new bid project from the new tender (a tender file, package or project folder) and
// the bidder's priced project, and writes it as a package to out. scratch is the caller's
// private folder. Raises VarnokError (DifferentTenderError unless forced) and writes nothing on
// any failure.
CarryForwardResult carryForward(const std::filesystem::path& bidProject, const std::filesystem::path& newTender,
                                const std::filesystem::path& out, const std::filesystem::path& scratch,
                                const Settings& settings, bool force = false);

}  // namespace varnok
