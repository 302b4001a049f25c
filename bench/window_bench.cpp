// Times LoadRows and SaveRows of a bill-item grid of 20,000 rows (sections, bills and norms with
// their resource and fee lines) against copying the same records from one list into another, in one run, and prints
// the ratios. Target: each at most 3 times the copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/realistic_project.h"
#include "shell/silent_ui.h"
#include "data/records.h"
#include "window/column_config.h"
#include "window/data_control.h"

using namespace varnok;

namespace {


double bestOf(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

// A generated bill of building works: sections, bills and their norms, each bill with its fee
// lines and each norm with its resource and fee lines.
void fill(TFBFXDataList& list, int rows) {
  const bench::RealisticProject project({.itemRows = rows, .buildingOnly = true}, 21);
  project.fillItems(list, project.works(TableId::JZGC));
}

void copyRecords(const TFBFXDataList& from, TFBFXDataList& to) {
  to.assign(from);
  for (int i = 0; i < from.count(); ++i) {
    to.billItem(i).normContents().assign(from.billItem(i).normContents());
    to.billItem(i).feeLines().assign(from.billItem(i).feeLines());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
  const IniFile ini(std::filesystem::path(VARNOK_SOURCE_DIR) / "installation/default/GridColumns.ini");
  if (!ini.exists()) {
    std::fprintf(stderr, "GridColumns.ini not found\n");
    return 1;
  }
  SilentUi ui;
  EditMode mode{false, false};
  TFBFXDataList list, copy;
  fill(list, rows);
  auto grid = createGrid(*findGrid("DataViewJZGC"));
  auto normGrid = createGrid(*findGrid("DataViewJZ_DEHL"));
  auto feeGrid = createGrid(*findGrid("DataViewJZ_DEQF"));
  TDEHLDataControl norm(ui, mode);
  TDEQFDataControl fee(ui, mode);
  TFBFXDataControl bill(&list, norm, fee, ui, mode);
  bill.Bind(*grid, ini);
  norm.Bind(*normGrid, ini);
  fee.Bind(*feeGrid, ini);
  TDataControl* b[] = {&bill};
  applyColumns(*grid, b, ini, ColumnMode::Bid);

  const double copyMs = bestOf(3, [&] { copyRecords(list, copy); });
  // Without a view the rows wait for their first use; what is measured is the fill itself.
  const double loadMs = bestOf(3, [&] {
    bill.LoadRows();
    grid->ensureRows();
  });
  const double saveMs = bestOf(3, [&] { bill.SaveRows(); });
  std::printf("bill-item grid, %d rows (sections, bills, norms) with their resource and fee lines\n", list.count());
  std::printf("copy between lists: %8.1f ms\n", copyMs);
  std::printf("LoadRows:           %8.1f ms  ratio %.2f (target <= 3)\n", loadMs, loadMs / copyMs);
  std::printf("SaveRows:           %8.1f ms  ratio %.2f (target <= 3)\n", saveMs, saveMs / copyMs);
  return 0;
}
