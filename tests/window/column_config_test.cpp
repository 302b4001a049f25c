/*
 * Checks how applyColumns applies a grid's ini section to its columns and reports problems. It
 * covers captions, alignment codes, widths, tags, visibility and locks per mode, and column order.
 * Configured builds the DataViewgchz grid with its list and binding. It binds the binding to the
 * ini first and then passes it to applyColumns, so field, UID and flag-lock positions follow any
 * reordering. checkGridSection validates a section against the grid catalog on its own, and the
 * bundled GridColumns file is checked for every catalogued grid in Design, Tender and Bid modes.
 */
#include <gtest/gtest.h>

#include "data/records.h"
#include "window/column_config.h"
#include "window_test_support.h"

namespace varnok::test {
namespace {

// Members are built in declaration order. list, ui and mode therefore exist before binding takes
// the list's address and refers to them, and grid exists before the constructor body binds it.
struct Configured {
  ScriptedUi ui;
  EditMode mode;
  std::unique_ptr<GridModel> grid = createGrid(*findGrid("DataViewgchz"));
  TOOUnitDataList list;
  TGCHZDataControl binding{&list, ui, mode};
  std::vector<std::string> problems;

  // applyColumns receives the binding as a one-element span. When columns move, the binding's
  // positions are updated along with the grid, and the list of problems found is kept for the
  // tests.
  Configured(const IniFile& ini, ColumnMode m) {
    binding.Bind(*grid, ini);
    TDataControl* b = &binding;
    problems = applyColumns(*grid, std::span(&b, 1), ini, m);
  }
  // Columns are found by name, not index, because applyColumns may have moved them.
  const GridColumn& col(const char* name) const { return grid->column(grid->columnByName(name)); }
};

// Horizontal codes: 5 keeps the design value, 2 is centre, 1 is right, and a missing key is 0,
// which is left. Vertical codes: a missing key is centre, 0 is top, and 7 keeps the current value.
// Width 0 keeps the design width, _Type becomes the tag, and a missing caption keeps the present
// one.
TEST(ColumnConfig, KeysAndTheirDefaults) {
  const auto ini = iniFromText(
      "[DataViewgchz]\n"
      "colName_Caption=工程或费用名称\ncolName_Alignment=5\ncolName_Width=0\n"
      "colTotal_Alignment=2\ncolTotal_Alignment_Vert=0\ncolTotal_Width=120\ncolTotal_Type=2\n"
      "colUnit_Alignment=1\ncolUnit_Alignment_Vert=7\n");
  // The design columns are the reference for the "keeps the design value" expectations below.
  const auto design = designColumns(*findGrid("DataViewgchz"));
  auto designOf = [&](const char* n) {
    for (const auto& c : design)
      if (c.name == n) return c;
    // Throwing makes a misspelt column name fail the test at once instead of comparing against a
    // default column.
    throw std::runtime_error(n);
  };
  Configured c(ini, ColumnMode::Design);
  EXPECT_EQ(c.col("colName").caption, "工程或费用名称");
  EXPECT_EQ(c.col("colName").hAlign, designOf("colName").hAlign);  // 5 keeps the design alignment
  EXPECT_EQ(c.col("colName").width, designOf("colName").width);    // 0 keeps the design width
  EXPECT_EQ(c.col("colName").vAlign, VAlign::Center);              // missing: centre
  EXPECT_EQ(c.col("colTotal").hAlign, HAlign::Center);
  EXPECT_EQ(c.col("colTotal").vAlign, VAlign::Top);
  EXPECT_EQ(c.col("colTotal").width, 120);
  EXPECT_EQ(c.col("colTotal").tag, 2);
  EXPECT_EQ(c.col("colUnit").hAlign, HAlign::Right);
  EXPECT_EQ(c.col("colUnit").vAlign, VAlign::Center);  // 7 leaves the alignment as it was
  EXPECT_EQ(c.col("colRemark").caption, "备注");       // missing caption: present caption
  EXPECT_EQ(c.col("colRemark").hAlign, HAlign::Left);  // missing alignment: 0
  EXPECT_EQ(c.col("colRemark").tag, 0);
}

// ZB keys act only in Tender mode and TB keys only in Bid mode. A column is shown only when its
// side's _Visibled is 1, and _ZBLock=1 makes it read-only in Tender. Design mode ignores both, so
// all columns there are visible and editable. colRemark has no keys, so it is hidden in both
// Tender and Bid.
TEST(ColumnConfig, VisibilityAndLocksByMode) {
  const auto ini = iniFromText(
      "[DataViewgchz]\ncolName_ZBVisibled=1\ncolName_ZBLock=1\ncolTotal_TBVisibled=1\ncolTotal_ZBVisibled=1\n"
      "colTotal_ZBLock=1\n");
  struct Case { ColumnMode mode; bool nameVisible, nameEditable, totalVisible, totalEditable, remarkVisible; };
  const Case cases[] = {{ColumnMode::Design, true, true, true, true, true},
                        {ColumnMode::Tender, true, false, true, false, false},
                        {ColumnMode::Bid, false, true, true, true, false}};
  for (const auto& k : cases) {
    Configured c(ini, k.mode);
    EXPECT_EQ(c.col("colName").visible, k.nameVisible);
    EXPECT_EQ(c.col("colName").editable, k.nameEditable);
    EXPECT_EQ(c.col("colTotal").visible, k.totalVisible);
    EXPECT_EQ(c.col("colTotal").editable, k.totalEditable);
    EXPECT_EQ(c.col("colRemark").visible, k.remarkVisible);
  }
}

// Reversing the order sends the first design column, colUID, to the last place and the second,
// colFlagLock, next to it. The binding's UID and flag-lock positions and the grid's tag must
// follow.
TEST(ColumnConfig, OrderMovesColumnsAndBindsFieldPositions) {
  // Reverse the ten columns; UID ends last, FlagLock next to it.
  std::string text = "[DataViewgchz]\n";
  const auto design = designColumns(*findGrid("DataViewgchz"));
  const int n = static_cast<int>(design.size());
  // Design column i gets order n-1-i. With ten columns, column 0 goes to 9 and column 9 to 0.
  for (int i = 0; i < n; ++i) text += design[static_cast<size_t>(i)].name + "_Order=" + std::to_string(n - 1 - i) + "\n";
  text += "colName_FlagSave=项目名称\ncolTotal_FlagSave=合计\ncolLevel_FlagSave=Level\n";
  const auto ini = iniFromText(text);
  Configured c(ini, ColumnMode::Tender);
  EXPECT_TRUE(c.problems.empty());
  EXPECT_EQ(c.grid->column(0).name, design.back().name);
  EXPECT_EQ(c.grid->column(n - 1).name, "colUID");
  EXPECT_EQ(c.binding.uidPosition(), n - 1);
  EXPECT_EQ(c.binding.flagLockPosition(), n - 2);
  EXPECT_EQ(c.grid->tag(), n - 2);
  EXPECT_EQ(c.binding.fieldPosition("项目名称"), c.grid->columnByName("colName"));
  EXPECT_EQ(c.binding.fieldPosition("合计"), c.grid->columnByName("colTotal"));
  // 备注 has no _FlagSave key in this section, so no column is bound to it.
  EXPECT_EQ(c.binding.fieldPosition("备注"), TDataControl::kUnbound);

  // LoadRows must write into the moved columns. 8.5 shows as "8.5", and the UID cell holds the
  // record's GUID as text.
  c.list.add();
  c.list.item(0).setText(oounit::Name, "建筑工程");
  c.list.item(0).setDouble(oounit::Total, 8.5);
  c.binding.LoadRows();
  EXPECT_EQ(c.grid->cell(0, c.grid->columnByName("colName")), "建筑工程");
  EXPECT_EQ(c.grid->cell(0, c.grid->columnByName("colTotal")), "8.5");
  EXPECT_EQ(c.grid->cell(0, c.grid->columnByName("colUID")), guidToString(c.list.item(0).uid()));
}

// Each section is not a permutation of the column positions, because of a collision, an index
// outside the grid, or a negative index. Each yields exactly one problem, and all columns,
// including UID at 0 and flag lock at 1, stay in design order.
TEST(ColumnConfig, AnOrderThatIsNoPermutationFallsBackToTheDesign) {
  const char* sections[] = {
      "[DataViewgchz]\ncolName_Order=0\n",                          // collides with colUID's present position
      "[DataViewgchz]\ncolName_Order=40\n",                         // outside the grid
      "[DataViewgchz]\ncolName_Order=-1\ncolUID_Order=4\n",
  };
  for (const char* s : sections) {
    Configured c(iniFromText(s), ColumnMode::Design);
    ASSERT_EQ(c.problems.size(), 1u) << s;
    for (int i = 0; i < c.grid->columnCount(); ++i) EXPECT_EQ(c.grid->column(i).designPosition, i);
    EXPECT_EQ(c.binding.uidPosition(), 0);
    EXPECT_EQ(c.binding.flagLockPosition(), 1);
  }
}

// A missing ini file reports no problem, binds no field and leaves the columns visible.
TEST(ColumnConfig, MissingFileChangesNothing) {
  IniFile missing(std::filesystem::path("/nonexistent/GridColumns.ini"));
  Configured c(missing, ColumnMode::Tender);
  EXPECT_TRUE(c.problems.empty());
  EXPECT_EQ(c.binding.fieldPosition("项目名称"), TDataControl::kUnbound);
  EXPECT_TRUE(c.col("colName").visible);
}

// For every catalogued grid, the bundled file must pass checkGridSection and apply in every mode
// without problems. The binding must then find a column for each vocabulary field and for the flag
// lock, and a UID column except in Specialty grids. Outside Design mode the flag-lock column must
// be hidden.
TEST(ColumnConfig, BundledColumnsLoadWithoutWarningsInEveryMode) {
  const auto& ini = bundledGridColumns();
  ASSERT_TRUE(ini.exists());
  for (const auto& info : gridCatalog()) {
    SCOPED_TRACE(std::string(info.name));
    EXPECT_EQ(checkGridSection(info, ini), std::vector<std::string>{});
    for (auto mode : {ColumnMode::Design, ColumnMode::Tender, ColumnMode::Bid}) {
      ScriptedUi ui;
      EditMode em;
      auto grid = createGrid(info);
      auto list = createList(recordKindOf(info.kind));
      TDataControl binding(info.kind, list.get(), ui, em);
      binding.Bind(*grid, ini);
      TDataControl* b = &binding;
      EXPECT_TRUE(applyColumns(*grid, std::span(&b, 1), ini, mode).empty());
      // Every field of the grid's vocabulary is shown by some column, and the hidden pair is found.
      for (const auto& f : vocabulary(info.kind)) EXPECT_LT(binding.fieldPosition(f.name), grid->columnCount()) << f.name;
      EXPECT_LT(binding.flagLockPosition(), grid->columnCount());
      if (info.kind != BindingKind::Specialty) {
        EXPECT_LT(binding.uidPosition(), grid->columnCount());
      }
      if (mode != ColumnMode::Design) {
        EXPECT_FALSE(grid->column(binding.flagLockPosition()).visible);
      }
    }
  }
}

// Columns are found by design caption, and each case gives the expected editability for the bid
// side and the tender side separately.
TEST(ColumnConfig, BundledColumnsLetTheBidderPriceButNotChangeTheTender) {
  const auto& ini = bundledGridColumns();
  struct Case { const char* grid; const char* caption; bool bidEditable; bool tenderEditable; };
  const Case cases[] = {
      {"DataViewJZGC", "数量", false, true},       {"DataViewJZGC", "项目名称", false, true},
      {"DataViewJZGC", "项目特征", false, true},   {"DataViewJZGC", "建安单价", true, false},
      {"DataViewJZGC", "设备费单价", true, false}, {"DataViewqtxm", "单价", true, true},
      {"DataViewlxxm", "数量", false, true},       {"DataViewlxxm", "单价", true, false},
      {"DataViewRcjzycl", "单价", true, false},    {"DataViewRcjzycl", "限价", false, true},
      {"DataViewRcjjgcl", "供应单价", false, true}, {"DataViewjbxx", "内容", true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.grid) + " " + k.caption);
    for (bool tender : {true, false}) {
      auto grid = createGrid(*findGrid(k.grid));
      // An empty span applies the column properties with no binding to update.
      applyColumns(*grid, {}, ini, tender ? ColumnMode::Tender : ColumnMode::Bid);
      int col = -1;
      for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i).designCaption == k.caption) col = i;
      ASSERT_GE(col, 0);
      EXPECT_EQ(grid->column(col).editable, tender ? k.tenderEditable : k.bidEditable) << "tender " << tender;
    }
  }
}

// One section is made to have several faults at once. The problems must name an unknown key and a
// field bound at the wrong position: colName has order 1, but 名称 must sit at 0. They must also
// name a missing _FlagSave key, and must not report a key that is correct.
TEST(ColumnConfig, SectionCheckNamesWhatIsWrong) {
  const auto ini = iniFromText(
      "[DataViewqtzyxm]\ncolName_Order=1\ncolContent_Order=0\ncolFileName_Order=2\ncolFlagLock_Order=3\n"
      "colBogus_Width=3\ncolName_FlagSave=名称\n");
  const auto problems = checkGridSection(*findGrid("DataViewqtzyxm"), ini);
  auto mentions = [&](const char* text) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(mentions("colBogus_Width"));
  EXPECT_TRUE(mentions("名称 must be at position 0"));
  EXPECT_TRUE(mentions("colContent_FlagSave is missing"));
  EXPECT_FALSE(mentions("colName_FlagSave=名称"));
  // A grid without a section in the file yields exactly one problem, naming the missing section.
  EXPECT_EQ(checkGridSection(*findGrid("DataViewSSL"), ini), std::vector<std::string>{"[DataViewSSL] is missing"});
}

}  // namespace
}  // namespace varnok::test
