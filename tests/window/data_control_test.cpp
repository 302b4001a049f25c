/*
 * Checks how TDataControl bindings move records between a data list and a GridModel. LoadRows
 * writes fields into cells, SaveRows parses cells back under blank and unset rules, and text is
 * cut to byte widths. Add, insert and delete depend on the tender, bid and design mode and on each
 * row's flag-lock code. Bound and BillSet build grids from the catalog, bind them and run
 * applyColumns. In a BillSet, the bill control drives its norm-content and fee-line sub-controls,
 * which follow the focused bill row and are built only when looked at. Round-trip tests fill
 * random values and compare the stored bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "data/records.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "window/column_config.h"
#include "window_test_support.h"

namespace varnok::test {
namespace {

// One grid with its list and binding, configured from a GridColumns section.
struct Bound {
  ScriptedUi ui;
  EditMode mode;
  std::unique_ptr<GridModel> grid;
  std::unique_ptr<TDataList> list;
  std::unique_ptr<TDEHLDataControl> norm;
  std::unique_ptr<TDEQFDataControl> fee;
  std::unique_ptr<TDataControl> binding;

  // Norm and fee controls are built for every grid because the bill-item control needs both at
  // construction. For the norm-content and fee-line kinds, the matching control is moved into
  // binding and given the list with setList. Other kinds come from createBinding. Design mode
  // takes precedence over tender when picking the column mode.
  Bound(const char* gridName, const IniFile& ini, bool tender = true, bool design = false) {
    mode = {tender, design};
    const auto& info = *findGrid(gridName);
    grid = createGrid(info);
    list = createList(recordKindOf(info.kind));
    norm = std::make_unique<TDEHLDataControl>(ui, mode);
    fee = std::make_unique<TDEQFDataControl>(ui, mode);
    switch (info.kind) {
      case BindingKind::BillItems:
        binding = std::make_unique<TFBFXDataControl>(static_cast<TFBFXDataList*>(list.get()), *norm, *fee, ui, mode);
        break;
      case BindingKind::NormContents:
      case BindingKind::FeeLines:
        // After the move, whichever of norm or fee was taken is null. Only the BillItems case
        // keeps both alive as the bill's sub-controls.
        binding = info.kind == BindingKind::NormContents ? std::unique_ptr<TDataControl>(std::move(norm))
                                                          : std::unique_ptr<TDataControl>(std::move(fee));
        binding->setList(list.get());
        break;
      default: binding = createBinding(info.kind, list.get(), ui, mode);
    }
    binding->Bind(*grid, ini);
    TDataControl* b = binding.get();
    applyColumns(*grid, std::span(&b, 1), ini, design ? ColumnMode::Design : tender ? ColumnMode::Tender : ColumnMode::Bid);
  }
  int col(std::string_view caption) const { return grid->columnByCaption(caption); }
};

// A bill-item grid with its norm-content and fee-line sub-grids.
struct BillSet {
  ScriptedUi ui;
  EditMode mode;
  TFBFXDataList list;
  std::unique_ptr<GridModel> grid = createGrid(*findGrid("DataViewJZGC"));
  std::unique_ptr<GridModel> normGrid = createGrid(*findGrid("DataViewJZ_DEHL"));
  std::unique_ptr<GridModel> feeGrid = createGrid(*findGrid("DataViewJZ_DEQF"));
  TDEHLDataControl norm{ui, mode};
  TDEQFDataControl fee{ui, mode};
  TFBFXDataControl bill{&list, norm, fee, ui, mode};

  explicit BillSet(const IniFile& ini, bool tender = false) {
    mode.tender = tender;
    const auto cm = tender ? ColumnMode::Tender : ColumnMode::Bid;
    bill.Bind(*grid, ini);
    norm.Bind(*normGrid, ini);
    fee.Bind(*feeGrid, ini);
    TDataControl* b[] = {&bill};
    applyColumns(*grid, b, ini, cm);
    TDataControl* n[] = {&norm};
    applyColumns(*normGrid, n, ini, cm);
    TDataControl* f[] = {&fee};
    applyColumns(*feeGrid, f, ini, cm);
  }
};

// Small bill section. colRemark is bound but has no _Visibled key, so it stays hidden. colUnit
// names a field that does not exist, so Unit gets no column. DEID uses _Type=1, while the money
// columns use _Type=2.
const char* kSmallBillSection =
    "[DataViewJZGC]\n"
    "colUID_FlagSave=GUID\ncolFlagLock_FlagSave=FlagLock\n"
    "colName_FlagSave=项目名称\ncolName_ZBVisibled=1\ncolName_TBVisibled=1\n"
    "colQuantity_FlagSave=数量\ncolQuantity_Type=2\ncolQuantity_ZBVisibled=1\ncolQuantity_TBVisibled=1\n"
    "colRate_FlagSave=建安单价\ncolRate_Type=2\ncolRate_TBVisibled=1\n"
    "colLaborReserve_FlagSave=人工补差\ncolLaborReserve_Type=2\ncolLaborReserve_TBVisibled=1\n"
    "colLabor_FlagSave=人工费\ncolLabor_Type=2\ncolLabor_TBVisibled=1\n"
    "colRemark_FlagSave=备注\n"  // shown by a hidden column
    "colDEID_FlagSave=定额ID\ncolDEID_Type=1\ncolDEID_TBVisibled=1\n"
    "colMainflag_FlagSave=主要清单\n"
    "colUnit_FlagSave=no such field\n";

// Each field has its own blank value, 0 or -1. That value shows as an empty cell, and an empty or
// non-numeric cell saves it back. Example: 管理费 stores -1, shows "", and an empty cell saves -1,
// while 0 shows as "0". For 数量 the blank is 0, so -1 on 建安单价 shows as "-1". 1e15 is written
// "1E15".
TEST(DataControl, BlankValuesShowAsEmptyCellsAndComeBack) {
  // (grid, caption, stored value, cell shown, value saved from an empty cell)
  struct Case { const char* grid; const char* caption; double stored; const char* shown; double savedFromEmpty; };
  const Case cases[] = {
      {"DataViewJZGC", "数量", 0, "", 0},           {"DataViewJZGC", "数量", 12.5, "12.5", 0},
      {"DataViewJZGC", "建安单价", -1, "-1", 0},    {"DataViewflsz", "管理费", -1, "", -1},
      {"DataViewflsz", "管理费", 0, "0", -1},       {"DataViewflsz", "税金", 9, "9", -1},
      {"DataViewJZ_DEHL", "限价", -1, "", -1},      {"DataViewJZ_DEQF", "金额", 0, "0", -1},
      {"DataViewRcjzycl", "单价", 0, "", 0},        {"DataViewgchz", "合计", 1e15, "1E15", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " " + c.caption);
    Bound b(c.grid, bundledGridColumns());
    const auto* field = findBoundField(findGrid(c.grid)->kind, c.caption);
    ASSERT_NE(field, nullptr);
    b.list->add();
    b.list->item(0).setDouble(*field->field, c.stored);
    b.binding->LoadRows();
    const int col = b.binding->fieldPosition(c.caption);
    ASSERT_LT(col, b.grid->columnCount());
    EXPECT_EQ(b.grid->cell(0, col), c.shown);
    // A save straight after a load must return the stored value exactly, so display and parse lose
    // nothing.
    b.binding->SaveRows();
    EXPECT_EQ(b.list->item(0).getDouble(*field->field), c.stored);
    b.grid->setCell(0, col, "");
    b.binding->SaveRows();
    EXPECT_EQ(b.list->item(0).getDouble(*field->field), c.savedFromEmpty);
    // Text that is not a number saves the same blank value as an empty cell.
    b.grid->setCell(0, col, "12 元");  // not a number
    b.binding->SaveRows();
    EXPECT_EQ(b.list->item(0).getDouble(*field->field), c.savedFromEmpty);
  }
}

// A number left at kNotSet or kNotSetDouble shows as an empty cell, and saving the empty cell
// keeps it unset. Only typing a value such as 7 sets it. Integer columns use kNotSet, number
// columns kNotSetDouble.
TEST(DataControl, UnsetNumbersShowEmptyAndStayUnsetUntilTyped) {
  struct Case { const char* grid; const char* caption; bool integer; };
  const Case cases[] = {
      {"DataViewflsz", "措施费上限", false}, {"DataViewflsz", "管理费", false}, {"DataViewflsz", "费率ID", true},
      {"DataViewJZGC", "数量", false},        {"DataViewgchz", "Level", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " " + c.caption);
    Bound b(c.grid, bundledGridColumns());
    const auto* field = findBoundField(findGrid(c.grid)->kind, c.caption);
    ASSERT_NE(field, nullptr);
    b.list->add();
    auto unset = [&] {
      return c.integer ? b.list->item(0).getInt(*field->field) == kNotSet
                       : b.list->item(0).getDouble(*field->field) == kNotSetDouble;
    };
    if (c.integer)
      b.list->item(0).setInt(*field->field, kNotSet);
    else
      b.list->item(0).setDouble(*field->field, kNotSetDouble);
    b.binding->LoadRows();
    const int col = b.binding->fieldPosition(c.caption);
    ASSERT_LT(col, b.grid->columnCount());
    EXPECT_EQ(b.grid->cell(0, col), "");
    b.binding->SaveRows();
    EXPECT_TRUE(unset());
    b.grid->setCell(0, col, "7");
    b.binding->SaveRows();
    EXPECT_FALSE(unset());
    EXPECT_EQ(b.grid->cell(0, col), "7");
  }
}

// The 人工补差 cell shows LaborReserve alone and is blank when it is 0, whatever Labor holds: {7, 2}
// shows "2" and {5, 0} shows "".
TEST(DataControl, LaborAdjustmentFollowsItsOwnValue) {
  const auto ini = iniFromText(kSmallBillSection);
  struct Case { double labor, laborReserve; const char* shown; };
  const Case cases[] = {{5, 0, ""}, {0, 3.5, "3.5"}, {7, 2, "2"}, {0, 0, ""}};
  for (const auto& c : cases) {
    BillSet s(ini);
    s.list.add();
    s.list.item(0).setDouble(fbfx::Labor, c.labor);
    s.list.item(0).setDouble(fbfx::LaborReserve, c.laborReserve);
    s.bill.LoadRows();
    EXPECT_EQ(s.grid->cell(0, s.bill.fieldPosition("人工补差")), c.shown);
  }
}

// A DEID of 0 shows empty, and an unset main flag shows "False". Check-box text is read without
// regard to case or surrounding spaces, and any nonzero number counts as true. Other words, such
// as "yes" or an empty cell, count as false.
TEST(DataControl, IntegersAndCheckBoxes) {
  const auto ini = iniFromText(kSmallBillSection);
  BillSet s(ini);
  s.list.add();
  s.list.item(0).setInt(fbfx::DEID, 0);
  s.bill.LoadRows();
  const int deid = s.bill.fieldPosition("定额ID");
  const int main = s.bill.fieldPosition("主要清单");
  EXPECT_EQ(s.grid->cell(0, deid), "");
  EXPECT_EQ(s.grid->cell(0, main), "False");
  struct Case { const char* cell; bool value; };
  const Case bools[] = {{"True", true}, {"TRUE", true}, {"false", false}, {"1", true}, {"0", false},
                        {"2.5", true}, {"-1", true}, {"yes", false}, {"", false}, {" true ", true}};
  for (const auto& c : bools) {
    s.grid->setCell(0, main, c.cell);
    s.grid->setCell(0, deid, "42");
    s.bill.SaveRows();
    EXPECT_EQ(s.list.item(0).getBool(fbfx::Mainflag), c.value) << c.cell;
    EXPECT_EQ(s.list.item(0).getInt(fbfx::DEID), 42);
  }
  // An integer cell that is not a number saves 0, while a flag-lock cell that is not a number
  // saves -1.
  s.grid->setCell(0, deid, "x");
  s.grid->setCell(0, s.bill.flagLockPosition(), "not a code");
  s.bill.SaveRows();
  EXPECT_EQ(s.list.item(0).getInt(fbfx::DEID), 0);
  EXPECT_EQ(s.list.item(0).flaglock(), -1);
}

// Text is cut to the field's width in GBK bytes, where each CJK character takes two. For 单位 (20
// bytes), eleven characters make 22 bytes and keep ten. With a leading "a", 1 + 20 = 21 bytes, and
// since no half character may remain, a plus nine characters (19 bytes) are kept. 序号 keeps 30 of
// 40 digits.
TEST(DataControl, TextIsCutToItsWidthInBytes) {
  Bound b("DataViewjbxx", bundledGridColumns());
  b.list->add();
  b.binding->LoadRows();
  struct Case { const char* caption; std::string typed; std::string kept; };
  const Case cases[] = {
      {"单位", "一二三四五六七八九十甲", "一二三四五六七八九十"},  // 22 bytes into 20
      {"单位", "a一二三四五六七八九十", "a一二三四五六七八九"},    // no half character
      {"必填项", "招标", "招标"},
      {"序号", std::string(40, '9'), std::string(30, '9')},
  };
  for (const auto& c : cases) {
    const int col = b.binding->fieldPosition(c.caption);
    b.grid->setCell(0, col, c.typed);
    b.binding->SaveRows();
    // Loading again shows what the record actually kept, not what was typed.
    b.binding->LoadRows();
    EXPECT_EQ(b.grid->cell(0, col), c.kept) << c.caption;
  }
}

// Save, load, save again: a field shown only by a hidden column, or by no column at all, must come
// back unchanged from the record it already had.
TEST(DataControl, FieldsOfHiddenColumnsAndWithoutColumnsKeepTheirValues) {
  const auto ini = iniFromText(kSmallBillSection);
  BillSet s(ini);
  s.list.add();
  auto& item = s.list.item(0);
  item.setText(fbfx::Remark, "隐藏列的备注");
  item.setText(fbfx::Unit, "m3");
  item.setText(fbfx::Attr, "项目特征无列");
  item.setDouble(fbfx::EquipmentTotal, 7.25);  // no column shows it
  s.bill.LoadRows();
  EXPECT_FALSE(s.grid->column(s.bill.fieldPosition("备注")).visible);
  EXPECT_EQ(s.bill.fieldPosition("单位"), TDataControl::kUnbound);  // an unknown _FlagSave binds nothing
  s.bill.SaveRows();
  s.bill.LoadRows();
  s.bill.SaveRows();
  const auto& saved = s.list.item(0);
  EXPECT_EQ(saved.getText(fbfx::Remark), "隐藏列的备注");
  EXPECT_EQ(saved.getText(fbfx::Unit), "m3");
  EXPECT_EQ(saved.getText(fbfx::Attr), "项目特征无列");
  EXPECT_EQ(saved.getDouble(fbfx::EquipmentTotal), 7.25);

  // A row added in the grid has no record yet: its column-less fields take the new-record values.
  s.bill.AddRow();
  s.bill.SaveRows();
  ASSERT_EQ(s.list.count(), 2);
  EXPECT_EQ(s.list.item(1).getText(fbfx::Unit), "");
  EXPECT_EQ(s.list.item(1).getDouble(fbfx::EquipmentTotal), kNotSetDouble);
}

// A UID cell that is empty or not a GUID gets a fresh, distinct GUID, written back to the cell,
// and SaveRows does not throw. A valid UID, such as row 0's, is kept.
TEST(DataControl, BadUidCellsGetNewIdentitiesBeforeTheListIsEmptied) {
  Bound b("DataViewgchz", bundledGridColumns());
  for (int i = 0; i < 3; ++i) b.list->add();
  const auto keep = b.list->item(0).uid();
  b.binding->LoadRows();
  const int uid = b.binding->uidPosition();
  b.grid->setCell(1, uid, "not a guid");
  b.grid->setCell(2, uid, "");
  ASSERT_NO_THROW(b.binding->SaveRows());
  ASSERT_EQ(b.list->count(), 3);
  EXPECT_EQ(b.list->item(0).uid(), keep);
  EXPECT_FALSE(b.list->item(1).uid().isNull());
  EXPECT_FALSE(b.list->item(2).uid().isNull());
  EXPECT_NE(b.list->item(1).uid(), b.list->item(2).uid());
  EXPECT_EQ(b.grid->cell(1, uid), guidToString(b.list->item(1).uid()));
}

// In bid mode, deleting a row with flag-lock code 6 keeps the row. Its number cells are cleared,
// while text cells (数量 here is text) and the hidden flag lock keep their values, and the row stays
// selected. One confirmation is asked first.
TEST(DataControl, DeleteInBidModeClearsTheNumbersOfTenderRows) {
  Bound b("DataViewqtxm", bundledGridColumns(), /*tender=*/false);
  b.list->add();
  auto& item = b.list->item(0);
  item.setInt(oounit::Flaglock, 6);
  item.setText(oounit::Name, "暂列金额");
  item.setText(oounit::Quantity, "1");
  item.setDouble(oounit::Price, 100);
  item.setDouble(oounit::Total, 100);
  b.binding->LoadRows();
  b.grid->setFocusedRow(0);
  b.grid->setSelected(0, true);
  b.ui.answerYesNo(DialogResult::Yes);
  b.binding->DeleteSelected();
  ASSERT_EQ(b.grid->rowCount(), 1);
  EXPECT_EQ(b.grid->cell(0, b.col("项目名称")), "暂列金额");
  EXPECT_EQ(b.grid->cell(0, b.col("数量")), "1");  // a text column
  EXPECT_EQ(b.grid->cell(0, b.col("单价")), "");
  EXPECT_EQ(b.grid->cell(0, b.col("合计")), "");
  EXPECT_EQ(b.grid->cell(0, b.binding->flagLockPosition()), "6");  // hidden
  EXPECT_TRUE(b.grid->isSelected(0));
  ASSERT_EQ(b.ui.questions().size(), 1u);
  EXPECT_EQ(b.ui.events()[0].caption, "确认删除");
  EXPECT_EQ(b.ui.questions()[0], "确定删除选择行吗？");
}

// DeleteAll removes only rows whose codes the current mode may remove. Tender keeps 0, 3, 5, 11
// and 20. Bid keeps 0, 3, 5, 6, 7, 9 and 10. Design with tender keeps only 11 and 20. Empty,
// non-numeric, negative and 21 codes are removed in all three cases.
TEST(DataControl, DeleteAllByCodeAndMode) {
  const char* codes[] = {"0", "3", "5", "6", "7", "9", "10", "11", "20", "21", "-4", "", "x"};
  struct Case { bool tender, design; std::vector<std::string> left; };
  const Case cases[] = {
      {true, false, {"0", "3", "5", "11", "20"}},
      {false, false, {"0", "3", "5", "6", "7", "9", "10"}},
      {true, true, {"11", "20"}},
  };
  for (const auto& c : cases) {
    Bound b("DataViewgchz", bundledGridColumns(), c.tender, c.design);
    for (const char* code : codes) {
      const int r = b.grid->appendRow();
      b.grid->setCell(r, b.binding->flagLockPosition(), code);
    }
    b.ui.answerYesNo(DialogResult::Yes);
    b.binding->DeleteAll();
    std::vector<std::string> left;
    for (int r = 0; r < b.grid->rowCount(); ++r) left.push_back(b.grid->cell(r, b.binding->flagLockPosition()));
    EXPECT_EQ(left, c.left) << "tender " << c.tender << " design " << c.design;
    EXPECT_EQ(b.ui.questions(), std::vector<std::string>{"确定删除全部数据吗？"});
  }
}

// With no rows, neither delete asks anything. A No answer leaves the row in place.
TEST(DataControl, DeleteNeedsYesAndRows) {
  Bound b("DataViewgchz", bundledGridColumns());
  b.binding->DeleteAll();  // no rows: no question
  b.binding->DeleteSelected();
  EXPECT_TRUE(b.ui.events().empty());
  b.binding->AddRow();
  b.ui.answerYesNo(DialogResult::No);
  b.binding->DeleteSelected();
  EXPECT_EQ(b.grid->rowCount(), 1);
  b.ui.answerYesNo(DialogResult::No);
  b.binding->DeleteAll();
  EXPECT_EQ(b.grid->rowCount(), 1);
}

// AddRow focuses and selects only the new row and gives it the mode's code, 6 in tender and 11 in
// bid, with a fresh GUID. Through the guard, canEdit reads the mode at the time of the call. Code
// 0 locks the row on both sides, and design mode unlocks it.
TEST(DataControl, NewRowsAndTheEditingGuard) {
  // The column is one its side may edit, so that the row's code decides.
  struct Case { bool tender; const char* code; const char* column; bool editTender, editBid; };
  const Case cases[] = {{true, "6", "项目名称", true, false}, {false, "11", "合计", true, true}};
  for (const auto& c : cases) {
    Bound b("DataViewgchz", bundledGridColumns(), c.tender);
    installEditingGuard(*b.grid, b.mode);
    b.binding->AddRow();
    b.binding->AddRow();
    EXPECT_EQ(b.grid->focusedRow(), 1);
    EXPECT_EQ(b.grid->selectedRows(), std::vector<int>{1});
    EXPECT_EQ(b.grid->cell(1, b.binding->flagLockPosition()), c.code);
    EXPECT_TRUE(parseGuid(b.grid->cell(1, b.binding->uidPosition())));
    EXPECT_NE(b.grid->cell(0, b.binding->uidPosition()), b.grid->cell(1, b.binding->uidPosition()));
    const int name = b.col(c.column);
    b.mode.tender = true;
    EXPECT_EQ(b.grid->canEdit(1, name), c.editTender);
    b.mode.tender = false;
    EXPECT_EQ(b.grid->canEdit(1, name), c.editBid);
    b.grid->setCell(1, b.binding->flagLockPosition(), "0");
    EXPECT_FALSE(b.grid->canEdit(1, name));
    b.mode.design = true;
    EXPECT_TRUE(b.grid->canEdit(1, name));
  }
}

// Bound defaults to tender, so the inserted row gets code 6. With a row focused, InsertRow goes
// before it: the old row moves to index 1 and focus stays on the new row 0.
TEST(DataControl, InsertGoesBeforeTheFocusedRowOrAtTheEnd) {
  Bound b("DataViewlxxm", bundledGridColumns());
  b.binding->InsertRow();  // nothing focused: appended
  ASSERT_EQ(b.grid->rowCount(), 1);
  const int name = b.col("项目名称");
  b.grid->setCell(0, name, "first");
  b.binding->InsertRow();
  ASSERT_EQ(b.grid->rowCount(), 2);
  EXPECT_EQ(b.grid->cell(1, name), "first");
  EXPECT_EQ(b.grid->focusedRow(), 0);
  EXPECT_EQ(b.grid->cell(0, b.binding->flagLockPosition()), "6");
}

// The sub-grids follow the focused bill row. Rows typed under item 0 are kept while item 1 is
// shown and come back on return. SaveRows writes them into item 0, where the norm row gets the bid
// code 11, and item 1's own contents are left alone.
TEST(DataControl, NormContentsStayWithTheirBillItem) {
  BillSet s(bundledGridColumns());
  for (int i = 0; i < 2; ++i) s.list.add();
  s.list.billItem(1).normContents().add();
  s.list.billItem(1).normContents().item(0).setText(dehl::Name, "原有含量");
  s.bill.LoadRows();
  ASSERT_EQ(s.grid->focusedRow(), 0);
  EXPECT_EQ(s.normGrid->rowCount(), 0);

  // Typed into item 0's norm contents.
  s.norm.AddRow();
  const int nameCol = s.norm.fieldPosition("材料名称");
  ASSERT_TRUE(s.normGrid->edit(0, nameCol, "水泥"));
  s.fee.AddRow();
  ASSERT_TRUE(s.feeGrid->edit(0, s.fee.fieldPosition("费率"), "7"));

  s.grid->setFocusedRow(1);
  ASSERT_EQ(s.normGrid->rowCount(), 1);
  EXPECT_EQ(s.normGrid->cell(0, nameCol), "原有含量");
  EXPECT_EQ(s.feeGrid->rowCount(), 0);
  s.grid->setFocusedRow(0);
  ASSERT_EQ(s.normGrid->rowCount(), 1);
  EXPECT_EQ(s.normGrid->cell(0, nameCol), "水泥");

  s.bill.SaveRows();
  ASSERT_EQ(s.list.billItem(0).normContents().count(), 1);
  EXPECT_EQ(s.list.billItem(0).normContents().item(0).getText(dehl::Name), "水泥");
  EXPECT_EQ(s.list.billItem(0).normContents().item(0).flaglock(), 11);
  ASSERT_EQ(s.list.billItem(0).feeLines().count(), 1);
  EXPECT_EQ(s.list.billItem(0).feeLines().item(0).getDouble(deqf::Rate), 7);
  EXPECT_EQ(s.list.billItem(1).normContents().item(0).getText(dehl::Name), "原有含量");
}

// LoadRows defers building the bill rows and the sub-grid rows. While deferred, SaveRows changes
// nothing, so an edit made directly to the list survives. Reading the norm grid's row count builds
// the rows and focuses bill row 0. From then on, cell edits are committed by SaveRows.
TEST(DataControl, BillRowsAreBuiltOnlyWhenLookedAtAndUnbuiltRowsSaveNothing) {
  BillSet s(bundledGridColumns());
  for (int i = 0; i < 2; ++i) s.list.add();
  s.list.billItem(0).normContents().add();
  s.list.billItem(0).normContents().item(0).setText(dehl::Name, "原有含量");
  s.bill.LoadRows();
  EXPECT_TRUE(s.grid->rowsDeferredBy(&s.bill));
  EXPECT_TRUE(s.normGrid->rowsDeferredBy(&s.norm));

  // Rows never built hold no edit: a commit leaves the list as it is, also a change made to it since.
  s.list.item(1).setText(fbfx::Name, "改在表中");
  s.bill.SaveRows();
  EXPECT_EQ(s.list.item(1).getText(fbfx::Name), "改在表中");
  EXPECT_EQ(s.list.billItem(0).normContents().count(), 1);
  EXPECT_TRUE(s.grid->rowsDeferredBy(&s.bill));

  // The sub-grid looked at first shows the first bill row's norm contents.
  const int nameCol = s.norm.fieldPosition("材料名称");
  ASSERT_EQ(s.normGrid->rowCount(), 1);
  EXPECT_EQ(s.normGrid->cell(0, nameCol), "原有含量");
  EXPECT_FALSE(s.grid->rowsDeferredBy(&s.bill));
  EXPECT_EQ(s.grid->focusedRow(), 0);
  EXPECT_EQ(s.grid->cell(1, s.bill.fieldPosition("项目名称")), "改在表中");

  // Built rows are committed again.
  s.grid->setCell(1, s.bill.fieldPosition("项目名称"), "改在格中");
  s.bill.SaveRows();
  EXPECT_EQ(s.list.item(1).getText(fbfx::Name), "改在格中");
}

// A bill row added in the grid gets an empty holder. Norm rows typed under it are saved into the
// new item's norm contents once SaveRows creates the record.
TEST(DataControl, AddedBillRowsGetAnEmptyHolder) {
  BillSet s(bundledGridColumns());
  s.bill.LoadRows();
  s.bill.AddRow();
  ASSERT_NE(s.bill.focusedHolder(), nullptr);
  EXPECT_EQ(s.normGrid->rowCount(), 0);
  s.norm.AddRow();
  s.bill.SaveRows();
  ASSERT_EQ(s.list.count(), 1);
  EXPECT_EQ(s.list.billItem(0).normContents().count(), 1);
  // Removing the last bill row leaves the sub-grids on nothing.
  s.ui.answerYesNo(DialogResult::Yes);
  s.bill.DeleteAll();
  EXPECT_EQ(s.grid->rowCount(), 0);
  EXPECT_EQ(s.norm.list(), nullptr);
  EXPECT_EQ(s.normGrid->rowCount(), 0);
}

// The 类别 column is hidden in tender mode: without a kind the row would not print in the bill, the
// checks would skip it and a bid import would drop it.
TEST(DataControl, AddedAndInsertedBillRowsAreBillItems) {
  BillSet s(bundledGridColumns(), true);
  s.list.add();
  s.list.item(0).setText(fbfx::Type, "2");
  s.bill.LoadRows();
  ASSERT_FALSE(s.grid->column(s.bill.fieldPosition("类别")).visible);
  s.bill.AddRow();
  s.grid->setFocusedRow(0);
  s.bill.InsertRow();
  s.bill.SaveRows();
  ASSERT_EQ(s.list.count(), 3);
  // The inserted row 0 and the added row 2 get type "8", while the loaded row keeps its "2".
  const std::vector<std::string> types = {"8", "2", "8"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.list.item(i).getText(fbfx::Type), types[static_cast<size_t>(i)]) << i;
}

// Clearing the bill grid by any route detaches both sub-controls from their lists.
TEST(DataControl, EmptyingTheBillGridLeavesTheSubGridsOnNothing) {
  BillSet s(bundledGridColumns());
  s.list.add();
  s.bill.LoadRows();
  ASSERT_NE(s.norm.list(), nullptr);
  s.grid->clearRows();  // as a template or another view may do
  EXPECT_EQ(s.norm.list(), nullptr);
  EXPECT_EQ(s.fee.list(), nullptr);
  s.norm.AddRow();  // a row typed now belongs to no bill item and is not saved anywhere
  EXPECT_EQ(s.normGrid->rowCount(), 1);
}

// Random values for every field a column shows; they must come back byte for byte.
void fillShownFields(TDataItem& item, const TDataControl& binding, std::mt19937& rng) {
  static const char* texts[] = {"土方开挖", "C25混凝土 闸墩", "m3", "A-01", "钢筋制作与安装（HRB400）", ""};
  for (const auto& f : vocabulary(binding.kind())) {
    if (binding.fieldPosition(f.name) == TDataControl::kUnbound) continue;
    switch (f.kind) {
      case FieldKind::Text:
      case FieldKind::LongText: {
        std::string t = texts[rng() % 6];
        item.setRawText(*f.field, gbkPrefix(utf8ToGbk(t), f.kind == FieldKind::Text ? static_cast<size_t>(f.width) : 4096));
        break;
      }
      case FieldKind::Number: {
        // Values the 15-digit cell text carries exactly.
        const double values[] = {0.1, 123456.789, -3.25, 1e15, 0.000001, kNotSetDouble, 98765432109.5, 0.3333};
        item.setDouble(*f.field, values[rng() % 8]);
        break;
      }
      case FieldKind::Integer: item.setInt(*f.field, static_cast<int>(rng() % 2000) - 1000); break;
      case FieldKind::Boolean: item.setBool(*f.field, rng() % 2 == 1); break;
    }
  }
}

// Compares the raw storage bytes of each bound field, then the flag lock and UID, which are
// compared whether bound or not.
void expectSameShownFields(const TDataItem& a, const TDataItem& b, const TDataControl& binding) {
  for (const auto& f : vocabulary(binding.kind())) {
    if (binding.fieldPosition(f.name) == TDataControl::kUnbound) continue;
    EXPECT_EQ(std::memcmp(a.data() + f.field->offset, b.data() + f.field->offset, f.field->byteSize()), 0)
        << f.name;
  }
  EXPECT_EQ(a.flaglock(), b.flaglock());
  EXPECT_EQ(a.uid(), b.uid());
}

// In both modes, for every table grid except bill items, 20 records are created. Each gets a value
// in -2..22 (rng() % 25 - 2) in the layout's first field after the UID, or in its first field when
// it has no UID. The shown fields are then filled randomly, and all of it must survive a load and
// save.
TEST(DataControl, SubProjectTablesSurviveLoadAndSaveOverTheBundledColumns) {
  std::mt19937 rng(7);
  for (bool tender : {true, false}) {
    for (const auto& info : gridCatalog()) {
      if (!info.table || info.kind == BindingKind::BillItems) continue;
      SCOPED_TRACE(std::string(info.name));
      Bound b(std::string(info.name).c_str(), bundledGridColumns(), tender);
      auto original = createList(recordKindOf(info.kind));
      for (int i = 0; i < 20; ++i) {
        original->add();
        original->item(i).setInt(original->layout().hasUid ? original->layout().fields[1] : original->layout().fields[0],
                                 static_cast<int>(rng() % 25) - 2);
        fillShownFields(original->item(i), *b.binding, rng);
      }
      b.list->assign(*original);
      b.binding->LoadRows();
      b.binding->SaveRows();
      ASSERT_EQ(b.list->count(), original->count());
      for (int i = 0; i < original->count(); ++i) expectSameShownFields(original->item(i), b.list->item(i), *b.binding);
    }
  }
}

// Item i gets i % 4 norm contents and fee lines, so 0 to 3 each. Focusing rows 3 and 29 builds
// their sub-grids. Afterwards every norm record must match byte for byte, unbound fields included,
// and every item must keep its number of fee lines.
TEST(DataControl, BillItemsWithTheirChildrenSurviveLoadAndSave) {
  std::mt19937 rng(11);
  BillSet s(bundledGridColumns());
  TFBFXDataList original;
  for (int i = 0; i < 30; ++i) {
    original.add();
    fillShownFields(original.item(i), s.bill, rng);
    for (int k = 0; k < i % 4; ++k) {
      original.billItem(i).normContents().add();
      fillShownFields(original.billItem(i).normContents().item(k), s.norm, rng);
      original.billItem(i).feeLines().add();
    }
  }
  s.list.assign(original);
  for (int i = 0; i < original.count(); ++i) {
    s.list.billItem(i).normContents().assign(original.billItem(i).normContents());
    s.list.billItem(i).feeLines().assign(original.billItem(i).feeLines());
  }
  s.bill.LoadRows();
  s.grid->setFocusedRow(3);  // visiting rows must not disturb them
  s.grid->setFocusedRow(29);
  s.bill.SaveRows();
  ASSERT_EQ(s.list.count(), 30);
  for (int i = 0; i < 30; ++i) {
    expectSameShownFields(original.item(i), s.list.item(i), s.bill);
    const auto& a = original.billItem(i).normContents();
    const auto& b = s.list.billItem(i).normContents();
    ASSERT_EQ(a.count(), b.count());
    for (int k = 0; k < a.count(); ++k)
      EXPECT_EQ(std::memcmp(a.item(k).data(), b.item(k).data(), a.item(k).size()), 0);
    EXPECT_EQ(original.billItem(i).feeLines().count(), s.list.billItem(i).feeLines().count());
  }
}

// A carried-forward item shows its review mark until its rate is touched; other rows and a
// grid without marks show none.
TEST(DataControl, ReviewMarksHoldUntilTheRateIsTouched) {
  const auto ini = iniFromText(kSmallBillSection);
  BillSet s(ini);
  const std::string marked = "{8E5D3B1A-0000-4000-8000-0000000000A1}", other = "{8E5D3B1A-0000-4000-8000-0000000000A2}";
  for (const auto& uid : {marked, other}) {
    auto& item = s.list.item(s.list.add());
    item.setGuid(fbfx::UID, stringToGuid(uid));
    item.setDouble(fbfx::Rate, 0);
  }
  s.bill.LoadRows();
  EXPECT_EQ(s.grid->rowMark(0), "") << "no marks given";
  // Marks are matched whatever the case of the UID text they were written with.
  std::string lower = marked;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The index is built from a lower-case UID, yet it still marks the row whose UID was stored in
  // upper case.
  s.bill.setReviewMarks(std::make_shared<const ReviewMarkIndex>(indexReviewMarks({{lower, "单位变化", 0}})));
  const int rate = s.bill.fieldPosition("建安单价");
  ASSERT_GE(rate, 0);
  struct Case {
    const char* rate;
    const char* mark;
  };
  // The mark follows the rate cell's current text. Empty, "0" or "0.00" show it, and a nonzero or
  // non-numeric rate hides it. Only the marked row is affected, and a row index past the end reads
  // as no mark.
  for (const Case& c : {Case{"", kReviewCaption}, Case{"0", kReviewCaption}, Case{"12.5", ""}, Case{"0.00", kReviewCaption},
                        Case{"abc", ""}}) {
    s.grid->setCell(0, rate, c.rate);
    EXPECT_EQ(s.grid->rowMark(0), c.mark) << c.rate;
    EXPECT_EQ(s.grid->rowMark(1), "");
  }
  EXPECT_EQ(s.grid->rowMark(2), "") << "past the last row";
}

}  // namespace
}  // namespace varnok::test
