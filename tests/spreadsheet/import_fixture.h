/*
 * Sets up an editable bill-item table for import tests. A temporary folder holds the table set,
 * grids are created from the bundled grid definitions, and the bill, norm and fee data controls
 * share one ScriptedUi and EditMode. Members are built in declaration order, so tables exists
 * before bill takes its JZGC bill items, and norm and fee exist before bill is given them.
 */
#pragma once
// A bill-item grid of the building works bound to the JZGC table of a throw-away table set.
#include <memory>

#include "../window/window_test_support.h"
#include "data/vn_database.h"
#include "support/temp_dir.h"
#include "window/column_config.h"

namespace varnok::test {

struct BillTable {
  TempDir dir;
  ScriptedUi ui;
  EditMode mode;
  TVnDataBase tables{dir / "sprj.dat"};
  std::unique_ptr<GridModel> grid = createGrid(*findGrid("DataViewJZGC"));
  std::unique_ptr<GridModel> normGrid = createGrid(*findGrid("DataViewJZ_DEHL"));
  std::unique_ptr<GridModel> feeGrid = createGrid(*findGrid("DataViewJZ_DEQF"));
  TDEHLDataControl norm{ui, mode};
  TDEQFDataControl fee{ui, mode};
  TFBFXDataControl bill{&tables.billItems(TableId::JZGC), norm, fee, ui, mode};

  // tender sets the edit mode and picks the tender or bid column layout. Every control is bound to
  // its grid before applyColumns lays out the bill grid.
  explicit BillTable(bool tender = true) {
    mode.tender = tender;
    const auto& ini = bundledGridColumns();
    const auto cm = tender ? ColumnMode::Tender : ColumnMode::Bid;
    bill.Bind(*grid, ini);
    norm.Bind(*normGrid, ini);
    fee.Bind(*feeGrid, ini);
    TDataControl* b[] = {&bill};
    applyColumns(*grid, b, ini, cm);
  }
  TDataList& list() { return tables.list(TableId::JZGC); }
};

}  // namespace varnok::test
