// Any bytes as a tender bill to compare: reading ends in a bill or a VarnokError, and a bill that
// was read compares with itself without a single change.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "addenda/bill_compare.h"
#include "shell/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const auto dir = std::filesystem::temp_directory_path() / ("varnok-fuzz-bill-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  const auto file = dir / "bill";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  try {
    const TenderBill bill = readTenderBill(file, dir / "scratch");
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
