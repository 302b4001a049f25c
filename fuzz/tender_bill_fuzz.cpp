// Any bytes as a tender bill to compare: reading ends in a bill or a VarnokError, and a bill that
// was read compares with itself without a single change.
#include <cstdint>
#include <cstdlib>

#include "addenda/bill_compare.h"
#include "fuzz/scratch_input.h"
#include "shell/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const fuzz::ScratchInput input("bill", "bill", data, size);
  const auto& file = input.file();
  try {
    const TenderBill bill = readTenderBill(file, input.dir() / "scratch");
    // Every key occurs as often on one side as on the other, so a row can only pair with itself.
    const BillComparison cmp = compareTenderBills(bill, bill, false);
    for (const auto& sub : cmp.subProjects)
      for (const auto& t : sub.tables)
        for (const auto& c : t.changes)
          if (!c.added() && !c.removed() && (c.flags != 0 || c.oldRow != c.newRow)) std::abort();
  } catch (const VarnokError&) {
  }
  return 0;
}
