// Times LoadRows and SaveRows of a bill-item grid of 20,000 rows (each with norm contents and
// fee lines) against copying the same records from one list into another, in one run, and prints
// the ratios. Target: each at most 3 times the copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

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

void fill(TFBFXDataList& list, int rows) {
  for (int i = 0; i < rows; ++i) {
    list.add();
    auto& item = list.billItem(i);
    item.setInt(fbfx::Flaglock, 6);
    item.setText(fbfx::OrdCode, std::to_string(i + 1));
    item.setText(fbfx::Code, "5001010010" + std::to_string(i % 100));
    item.setText(fbfx::Type, "8");
    item.setText(fbfx::Name, "一般土方开挖");
    item.setText(fbfx::Attr, "1.土类级别：Ⅲ类土\n2.运距：1km以内");
    item.setText(fbfx::Unit, "m3");
    item.setDouble(fbfx::Quantity, 1250.5 + i);
    item.setDouble(fbfx::Rate, 18.36);
    item.setDouble(fbfx::Total, 22959.18);
    item.setDouble(fbfx::Labor, 3.2);
    item.setDouble(fbfx::Machine, 11.05);
    for (int k = 0; k < 4; ++k) {
      item.normContents().add();
      item.normContents().item(k).setText(dehl::Name, "柴油");
      item.normContents().item(k).setDouble(dehl::Quantity, 0.35);
      item.feeLines().add();
      item.feeLines().item(k).setText(deqf::Name, "管理费");
      item.feeLines().item(k).setDouble(deqf::Rate, 8.5);
    }
  }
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
  std::printf("bill-item grid, %d rows with 4 norm contents and 4 fee lines each\n", rows);
  std::printf("copy between lists: %8.1f ms\n", copyMs);
  std::printf("LoadRows:           %8.1f ms  ratio %.2f (target <= 3)\n", loadMs, loadMs / copyMs);
  std::printf("SaveRows:           %8.1f ms  ratio %.2f (target <= 3)\n", saveMs, saveMs / copyMs);
  return 0;
}
