// Any bytes as GridColumns.ini: the bill-item grid is configured, bound, filled and committed
// without reading outside its columns, whatever the orders, kinds and field names say.
#include <cstdint>
#include <string_view>

#include "shell/silent_ui.h"
#include "data/data_list.h"
#include "shell/ui_port.h"
#include "window/column_config.h"
#include "window/data_control.h"
#include "window/window_config.h"

namespace {
using NoUi = varnok::SilentUi;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const auto ini = IniFile::fromText(std::string_view(reinterpret_cast<const char*>(data), size));
  NoUi ui;
  EditMode mode{false, false};
  TFBFXDataList list;
  // Three bill items with one norm row each give the grids rows to load and edit.
  for (int i = 0; i < 3; ++i) {
    list.add();
    list.billItem(i).normContents().add();
  }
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
  // Column settings from the same input are applied to the bill and norm grids before the rows
  // load, so the loads and edits run against the grids as the input arranged them.
  applyColumns(*grid, b, ini, ColumnMode::Bid);
  TDataControl* n[] = {&norm};
  applyColumns(*normGrid, n, ini, ColumnMode::Bid);
  installEditingGuard(*grid, mode);
  bill.LoadRows();
  // Every column of the first row gets an edit, so each column's kind and field name from the
  // input is exercised.
  for (int c = 0; c < grid->columnCount(); ++c) grid->edit(0, c, "1");
  // Then a norm row is added, and the rows are saved and all deleted, which covers the commit
  // path.
  norm.AddRow();
  bill.SaveRows();
  bill.DeleteAll();
  (void)checkGridSection(*findGrid("DataViewJZGC"), ini);
  (void)openColumnDialog(*grid, BindingKind::BillItems, ini, 22);
  return 0;
}
