/*
 * Tests the grid template round trip. gridTemplateText writes a GridModel's cells as tab-separated
 * lines after a header that gives the format version, the grid name and the column names, and
 * loadGridTemplateText reads them back by column name, so column order and visibility do not
 * matter on either side. Text that is not a valid template for the grid throws TemplateError and
 * leaves the target as it was. exportTemplate and importTemplate add ScriptedUi dialogs and
 * messages around these calls, and loadTemplates fills several grids from an installation's
 * template folder through TemplateTargets hooks. The last test commits the bundled templates into
 * record lists through a binding.
 */
#include <gtest/gtest.h>

#include <set>

#include "data/records.h"
#include "support/temp_dir.h"
#include "window/column_config.h"
#include "window/grid_template.h"
#include "window_test_support.h"

namespace varnok::test {
namespace {

// Builds three rows where cell (r, c) holds cells[(r + c) % 6] followed by the column index. For
// example, row 1 column 2 gets cells[3], which is "", plus "2", giving "2". Each column's values
// therefore differ, and tabs, line breaks, backslashes, empty text and non-ASCII text all occur.
std::unique_ptr<GridModel> filledGrid() {
  auto g = createGrid(*findGrid("DataViewgchz"));
  const char* cells[] = {"a\tb", "line\nbreak\r", "back\\slash\\t", "", "建筑工程", "-1"};
  for (int r = 0; r < 3; ++r) {
    const int row = g->appendRow();
    for (int c = 0; c < g->columnCount(); ++c) g->setCell(row, c, std::string(cells[(r + c) % 6]) + std::to_string(c));
  }
  return g;
}

// Columns of b are matched to a's by name, so the two grids may order them differently. ASSERT_GE
// stops the check if b lacks one of a's columns. Only a's columns are compared.
void expectSameCells(const GridModel& a, const GridModel& b) {
  ASSERT_EQ(a.rowCount(), b.rowCount());
  for (int r = 0; r < a.rowCount(); ++r)
    for (int c = 0; c < a.columnCount(); ++c) {
      const int bc = b.columnByName(a.column(c).name);
      ASSERT_GE(bc, 0);
      EXPECT_EQ(a.cell(r, c), b.cell(r, bc)) << r << "," << c;
    }
}

TEST(GridTemplate, KeepsEveryCellOfEveryColumnWhateverTheOrder) {
  auto source = filledGrid();
  // A hidden column must still be written out and read back.
  source->column(0).visible = false;
  const auto text = gridTemplateText(*source);
  auto target = createGrid(*findGrid("DataViewgchz"));
  target->moveColumn(0, 5);  // a different column order on the importing side
  // The row already in the target must be replaced, not kept, because the row counts have to match
  // the source's three rows afterwards.
  target->appendRow();
  loadGridTemplateText(*target, text);
  expectSameCells(*source, *target);
  // After a load, focus is on the first row.
  EXPECT_EQ(target->focusedRow(), 0);
}

TEST(GridTemplate, RefusesWhatIsNotATemplateOfTheGrid) {
  auto good = gridTemplateText(*filledGrid());
  // Returns a copy of the good text with the first occurrence of `from` changed to `to`.
  auto replaced = [&](std::string from, std::string to) {
    auto s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // The cases are: empty text, text without the header, a different format version, another grid's
  // name, a misspelt columns keyword, a row with too few fields, a row with far too many, a last
  // field holding the unknown escape \q, and a backslash right before the final line end.
  const std::string bad[] = {
      "",
      "hello\nworld\n",
      replaced("VARNOK-GRID-TEMPLATE\t1", "VARNOK-GRID-TEMPLATE\t2"),
      replaced("DataViewgchz", "DataViewqtxm"),
      replaced("\ncolumns", "\ncolumnz"),
      good + "row\tshort\n",
      good + "row" + std::string(200, '\t') + "\n",
      good.substr(0, good.rfind('\t')) + "\t\\q\n",
      good.substr(0, good.size() - 1) + "\\\n",
  };
  for (const auto& text : bad) {
    auto g = createGrid(*findGrid("DataViewgchz"));
    // The one row holding "keep" shows that each failed load is all or nothing, even when only the
    // last appended row is bad.
    g->setCell(g->appendRow(), 2, "keep");
    EXPECT_THROW(loadGridTemplateText(*g, text), TemplateError) << text.substr(0, 60);
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->cell(0, 2), "keep");
  }
}

TEST(GridTemplate, UnknownColumnsAreSkippedAndMissingOnesStayEmpty) {
  // Lines may end in CRLF and a blank line may trail. colRetired is not a column of this grid, and
  // colTotal is not listed.
  const std::string text =
      "VARNOK-GRID-TEMPLATE\t1\ngrid\tDataViewgchz\ncolumns\tcolName\tcolRetired\r\nrow\t土方\tx\r\n\r\n";
  auto g = createGrid(*findGrid("DataViewgchz"));
  loadGridTemplateText(*g, text);
  ASSERT_EQ(g->rowCount(), 1);
  EXPECT_EQ(g->cell(0, g->columnByName("colName")), "土方");
  // A grid column that the template does not name stays empty.
  EXPECT_EQ(g->cell(0, g->columnByName("colTotal")), "");
}

TEST(GridTemplate, ExportDialogAndOverwriteQuestion) {
  TempDir dir;
  const auto folder = dir / "模板数据";
  {
    ScriptedUi ui;
    auto empty = createGrid(*findGrid("DataViewgchz"));
    // A grid without rows is not exported and no dialog opens.
    exportTemplate(*empty, folder, "GCHZ", ui);
    EXPECT_TRUE(ui.events().empty());  // nothing to export: no dialog
  }
  auto g = filledGrid();
  ScriptedUi ui;
  // The answer has no extension, and export appends ".GCHZ". The test never creates the folder,
  // yet the file must exist in it afterwards.
  ui.answerSaveFile((folder / "汇总").string());
  exportTemplate(*g, folder, "GCHZ", ui);
  ASSERT_TRUE(std::filesystem::exists(folder / "汇总.GCHZ"));
  // The save dialog's filter is built from the extension passed in, and it opens in the given
  // folder.
  EXPECT_EQ(ui.events(ScriptedUi::Kind::ChooseSaveFile)[0].caption, "*.GCHZ|*.GCHZ");
  EXPECT_EQ(ui.events(ScriptedUi::Kind::ChooseSaveFile)[0].dir, folder.string());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"导出模板成功！"});

  g->setCell(0, 2, "changed");
  ui.clear();
  // Choosing an existing file asks before overwriting. With No, the file keeps its old content and
  // no success message is shown.
  ui.answerSaveFile((folder / "汇总.GCHZ").string());
  ui.answerYesNo(DialogResult::No);
  exportTemplate(*g, folder, "GCHZ", ui);
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"文件已存在，要覆盖吗？"});
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(readBytes(folder / "汇总.GCHZ").find("changed"), std::string::npos);

  ui.clear();
  // With Yes, the same file is rewritten with the changed cell.
  ui.answerSaveFile((folder / "汇总.GCHZ").string());
  ui.answerYesNo(DialogResult::Yes);
  exportTemplate(*g, folder, "GCHZ", ui);
  EXPECT_NE(readBytes(folder / "汇总.GCHZ").find("changed"), std::string::npos);
}

TEST(GridTemplate, ImportMessages) {
  TempDir dir;
  saveGridTemplate(*filledGrid(), dir / "ok.GCHZ");
  writeBytes(dir / "bad.GCHZ", "not a template");
  struct Case { std::string file; const char* message; int rows; };
  // A good file replaces the one pre-existing row with its three rows. A missing file and an
  // unreadable file both report failure and keep that row.
  const Case cases[] = {{(dir / "ok.GCHZ").string(), "模板导入成功", 3},
                        {(dir / "gone.GCHZ").string(), "模板导入失败", 1},
                        {(dir / "bad.GCHZ").string(), "模板导入失败", 1}};
  for (const auto& c : cases) {
    ScriptedUi ui;
    auto g = createGrid(*findGrid("DataViewgchz"));
    g->appendRow();
    ui.answerOpenFile(c.file);
    importTemplate(*g, dir.path(), "GCHZ", ui);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui.events(ScriptedUi::Kind::ChooseOpenFile)[0].text, "请选择要打开的模板...");
    EXPECT_EQ(g->rowCount(), c.rows);
  }
  ScriptedUi ui;  // cancelled: nothing
  auto g = createGrid(*findGrid("DataViewgchz"));
  // An empty answer means the open dialog was cancelled, so there is no message.
  ui.answerOpenFile("");
  importTemplate(*g, dir.path(), "GCHZ", ui);
  EXPECT_TRUE(ui.messages().empty());
}

// Holds the five grids that loadTemplates fills and a log of hook calls in call order.
struct TemplateGrids {
  std::unique_ptr<GridModel> jbxx = createGrid(*findGrid("DataViewjbxx"));
  std::unique_ptr<GridModel> gchz = createGrid(*findGrid("DataViewgchz"));
  std::unique_ptr<GridModel> qtxm = createGrid(*findGrid("DataViewqtxm"));
  std::unique_ptr<GridModel> lxxm = createGrid(*findGrid("DataViewlxxm"));
  std::unique_ptr<GridModel> flsz = createGrid(*findGrid("DataViewflsz"));
  std::vector<std::string> calls;
  TemplateTargets targets() {
    // The three empty brace pairs are the hooks, set just below. Each hook logs its file's name so
    // the tests can check both which files are passed and in what order.
    TemplateTargets t{jbxx.get(), gchz.get(), qtxm.get(), lxxm.get(), flsz.get(), {}, {}, {}};
    t.loadTenderDescription = [this](const std::filesystem::path& p) { calls.push_back("rtf " + p.filename().string()); };
    t.fillRateOptions = [this](const std::filesystem::path& p) { calls.push_back("options " + p.filename().string()); };
    t.hideRateOptions = [this] { calls.push_back("hide"); };
    return t;
  }
};

TEST(GridTemplate, LoadTemplatesFromTheInstallation) {
  struct Case { bool withBasicInfo, flszZy; bool jbxx, flsz; std::vector<std::string> calls; };
  // Without basic information, jbxx stays empty. With flszZy set, flsz stays empty and "hide" is
  // logged between the description and the rate options.
  const Case cases[] = {
      {true, false, true, true, {"rtf 招标说明.rtf", "options 费率设置.ini"}},
      {false, true, false, false, {"rtf 招标说明.rtf", "hide", "options 费率设置.ini"}},
  };
  for (const auto& c : cases) {
    TemplateGrids g;
    loadTemplates(g.targets(), bundledInstallation(), c.withBasicInfo, c.flszZy);
    EXPECT_EQ(g.jbxx->rowCount() > 0, c.jbxx);
    EXPECT_EQ(g.flsz->rowCount() > 0, c.flsz);
    EXPECT_GT(g.gchz->rowCount(), 0);
    EXPECT_GT(g.qtxm->rowCount(), 0);
    EXPECT_GT(g.lxxm->rowCount(), 0);
    EXPECT_EQ(g.calls, c.calls);
  }
  TempDir damaged;  // a damaged template leaves its grid empty, goes to the log, and the rest loads
  std::filesystem::create_directories(damaged / kTemplateFolder);
  // This file names DataViewqtxm, so it does not match the gchz grid it is loaded into. The load
  // fails like the grid-name case above, and the log in the installation folder mentions GCHZ.
  writeBytes(damaged / kTemplateFolder / "工程汇总.GCHZ", "VARNOK-GRID-TEMPLATE\t1\ngrid\tDataViewqtxm\ncolumns\n");
  // A valid QTXM copied beside the bad file shows that one failure does not stop the other
  // templates.
  std::filesystem::copy_file(bundledInstallation() / kTemplateFolder / "其他项目.QTXM", damaged / kTemplateFolder / "其他项目.QTXM");
  {
    TemplateGrids g;
    loadTemplates(g.targets(), damaged.path(), true, false);
    EXPECT_EQ(g.gchz->rowCount(), 0);
    EXPECT_GT(g.qtxm->rowCount(), 0);
    EXPECT_NE(readBytes(damaged / "Log.txt").find("GCHZ"), std::string::npos);
  }
  TempDir empty;  // an installation without templates loads nothing and asks nothing
  TemplateGrids g;
  loadTemplates(g.targets(), empty.path(), true, false);
  // When the template files are absent, no hook is called and no grid is filled.
  EXPECT_EQ(g.jbxx->rowCount() + g.gchz->rowCount() + g.flsz->rowCount(), 0);
  EXPECT_TRUE(g.calls.empty());
}

// The bundled templates, committed into tables: the variables the checks and calculations look
// for are there, and every row gets its own identity.
TEST(GridTemplate, BundledTemplatesCommitIntoTables) {
  struct Case { const char* grid; const char* file; std::vector<std::string> variables; };
  const Case cases[] = {
      {"DataViewjbxx", "基本信息.JBXX",
       {"JBXX_GCSX_GCMC", "JBXX_GCSX_HTBH", "JBXX_TB_TBR", "JBXX_ZB_SF", "JBXX_ZB_XF", "JBXX_ZB_YQXFY", "JBXX_ZB_YQXFL",
        "JBXX_ZB_ZRXFY", "JBXX_ZB_AQFY", "JBXX_ZB_AQFL", "JBXX_TB_TBBZJ", "JBXX_TB_TBGQ", "JBXX_TB_ZLMB", "JBXX_TB_XMJL",
        "JBXX_TB_XMJLZZ", "JBXX_TB_QYZZ", "YSST_GCHZ_HJ"}},
      {"DataViewgchz", "工程汇总.GCHZ",
       {"YSST_GCHZ_HJ", "YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ", "YSST_QTXM_HJ"}},
      {"DataViewqtxm", "其他项目.QTXM", {"YSST_QTXM_HH", "YSST_QTXM_YLJ", "YSST_QTXM_BXF", "YSST_QTXM_AQSGF"}},
      {"DataViewlxxm", "零星工作项目.LXXM", {"YSST_LXGZ_HJ", "YSST_LXGZ_RG", "YSST_LXGZ_CL", "YSST_LXGZ_JX"}},
      {"DataViewflsz", "费率设置.FL", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedUi ui;
    EditMode mode;
    // The grid, its record list and a binding over that list are set up, then the bundled column
    // settings are applied in Tender mode before the template loads.
    const auto& info = *findGrid(c.grid);
    auto grid = createGrid(info);
    auto list = createList(recordKindOf(info.kind));
    auto binding = createBinding(info.kind, list.get(), ui, mode);
    binding->Bind(*grid, bundledGridColumns());
    TDataControl* b = binding.get();
    // applyColumns takes a span of bindings, so the single binding pointer is passed as a
    // one-element span.
    applyColumns(*grid, std::span(&b, 1), bundledGridColumns(), ColumnMode::Tender);
    ASSERT_TRUE(loadTemplateQuietly(*grid, bundledInstallation() / kTemplateFolder / c.file));
    // SaveRows commits the loaded grid rows into the list, which is then checked.
    binding->SaveRows();
    ASSERT_GT(list->count(), 0);
    std::set<std::string> uids, variables;
    for (int i = 0; i < list->count(); ++i) {
      uids.insert(guidToString(list->item(i).uid()));
      // Rate lists keep the checked name in the "reference" field, and the other kinds keep it in
      // "Variable".
      const auto* var = list->layout().find(info.kind == BindingKind::Rate ? "reference" : "Variable");
      variables.insert(list->item(i).getText(*var));
      EXPECT_NE(list->item(i).flaglock(), -1);
    }
    // The UIDs are distinct only if every committed row got its own.
    EXPECT_EQ(uids.size(), static_cast<size_t>(list->count()));
    // Only inclusion is checked, so a list may hold variables beyond those listed.
    for (const auto& v : c.variables) EXPECT_TRUE(variables.count(v)) << v;
  }
}

}  // namespace
}  // namespace varnok::test
