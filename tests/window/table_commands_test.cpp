// The table pages' command buttons, the specialty PDFs and what the window wires in: the
// basic-information input rules, the rate options with FLSZ.ini, the attachment pages.
#include "window/table_commands.h"

#include "data/project_xml.h"
#include "data/records.h"
#include "session_test_support.h"

namespace varnok::test {
namespace {
namespace fs = std::filesystem;

// Each case names a layout button and checks what findCommandButton resolves: the grid it acts on,
// its command, the template extension (empty when none is used) and the spreadsheet kind (-1 for a
// non-spreadsheet command). The kinds shown are 0 for DataViewJZGC, 2 for DataViewJSGC and 3 for
// DataViewCSXM. The final loop checks that attachment and look-up buttons resolve to nothing.
TEST(TableCommands, ButtonsActOnTheGridOfTheirPage) {
  struct Case {
    const char* button;
    const char* grid;
    TableCommand command;
    const char* extension;
    int kind;
  };
  using C = TableCommand;
  const Case cases[] = {
      {"btnAdd", "DataViewjbxx", C::Add, "JBXX", -1},
      {"btn1", "DataViewjbxx", C::TemplateExport, "JBXX", -1},
      {"btnFLImport", "DataViewflsz", C::TemplateImport, "FL", -1},
      {"btnHZDelAll", "DataViewgchz", C::DeleteAll, "GCHZ", -1},
      {"btnLXExport", "DataViewlxxm", C::TemplateExport, "LXXM", -1},
      {"btnJZeXPORT", "DataViewJZGC", C::SpreadsheetExport, "", 0},
      {"btnJSImport", "DataViewJSGC", C::SpreadsheetImport, "", 2},
      {"btnFDJCSImport", "DataViewCSXM", C::SpreadsheetImport, "", 3},
      {"btnJDEHLAdd", "DataViewJZ_DEHL", C::Add, "", -1},
      {"btnJZDEQFInert", "DataViewJZ_DEQF", C::Insert, "", -1},
      {"btnJSDEQFADD", "DataViewJS_DEQF", C::Add, "", -1},
      {"btnjxtbDel", "DataViewRcjjxtb", C::DeleteSelected, "", -1},
      {"btnFDJImport", "DataViewFDJ", C::TemplateImport, "FDJ", -1},
  };
  const Widget layout = projectWindowLayout();
  for (const auto& c : cases) {
    // The buttons are looked up by these exact strings, capitals included.
    const auto b = findCommandButton(layout, c.button);
    ASSERT_TRUE(b.has_value()) << c.button;
    EXPECT_EQ(b->grid, c.grid) << c.button;
    EXPECT_EQ(b->command, c.command) << c.button;
    EXPECT_EQ(b->templateExtension, c.extension) << c.button;
    EXPECT_EQ(b->spreadsheetKind, c.kind) << c.button;
  }
  // The attachment and look-up buttons are not table commands; 水单价 has none.
  for (const char* other : {"CxBtnImportZBSM", "CxBtnGetManagerFromPT", "btnSDJAdd"})
    EXPECT_FALSE(findCommandButton(layout, other).has_value()) << other;
}

// Adds and inserts one row, deletes the added row after a single Yes, then commits. The resulting
// count must reach both the project XML's basic-information list and the first sub-project
// database, and an unknown button name must make runCommandButton return false.
TEST_F(SessionTest, BasicInformationRowCommandsActOnceAndCommitIntoBothLists) {
  auto& s = openNew(true);
  auto& g = grid("DataViewjbxx");
  const int rows = g.rowCount();
  ASSERT_GT(rows, 2);
  ASSERT_TRUE(runCommandButton(s, "btnAdd"));
  ASSERT_TRUE(runCommandButton(s, "btnInsert"));
  // Add and Insert act once each, so two clicks give exactly two more rows.
  EXPECT_EQ(g.rowCount(), rows + 2);

  // The added row goes; the row after it stays.
  const int added = g.rowCount() - 1;
  // With rows+2 rows the added row is at rows+1 and this marked row at rows. Finding the mark
  // still at rows afterwards shows only the last row was removed.
  setCell("DataViewjbxx", added - 1, "项目名称", "插入的行");
  g.clearSelection();
  // Focus and selection both point at the added row, so the delete has one target.
  g.setFocusedRow(added);
  g.setSelected(added, true);
  // The answer is queued before the click. The delete asks exactly once and goes ahead on Yes.
  ui.answerYesNo(DialogResult::Yes);
  ASSERT_TRUE(runCommandButton(s, "btnDel"));
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"确定删除选择行吗？"});
  ASSERT_EQ(g.rowCount(), rows + 1);
  EXPECT_EQ(cell("DataViewjbxx", rows, "项目名称"), "插入的行");

  // The counts are read after CommitGrids, which carries the grid's rows+1 rows into both lists.
  s.CommitGrids(false, {});
  EXPECT_EQ(s.projectXml().basicInfo().count(), rows + 1);
  EXPECT_EQ(s.subProject(0).database().basicInfo().count(), rows + 1);
  EXPECT_FALSE(runCommandButton(s, "btnNoSuchButton"));
}

// With one bill item added and focused at row 0, the norm-content add puts one row in
// DataViewJZ_DEHL. After the commit that row is found under billItem(0) of the JZGC list.
TEST_F(SessionTest, NormContentButtonsFollowTheFocusedBillItem) {
  auto& s = openNew(true);
  ASSERT_TRUE(runCommandButton(s, "btnJZAdd"));
  grid("DataViewJZGC").setFocusedRow(0);
  ASSERT_TRUE(runCommandButton(s, "btnJDEHLAdd"));
  EXPECT_EQ(grid("DataViewJZ_DEHL").rowCount(), 1);
  s.CommitGrids(false, {});
  const auto& items = s.subProject(0).database().list(TableId::JZGC);
  ASSERT_EQ(items.count(), 1);
  // The list is read through TFBFXDataList to reach billItem and its norm contents.
  EXPECT_EQ(static_cast<const TFBFXDataList&>(items).billItem(0).normContents().count(), 1);
}

// Each case gives the enabled state on an empty bill grid, then again after btnJZAdd adds an item.
// Add, insert and both imports are enabled from the start, while delete, delete-all, export and
// norm-content add need an item. Norm-content delete and delete-all stay disabled even with the
// item.
TEST_F(SessionTest, ButtonsAreEnabledWhenTheyHaveSomethingToActOn) {
  auto& s = openNew(true);
  // The button record comes from the session's own layout; dereferencing it requires each listed
  // name to resolve.
  auto enabled = [&](const char* button) { return commandEnabled(s, *findCommandButton(s.layout(), button)); };
  struct Case {
    const char* button;
    bool onEmptyBillGrid, withAFocusedItem;
  };
  const Case cases[] = {
      {"btnJZAdd", true, true},     {"btnJZInsert", true, true},   {"btnJZDel", false, true},
      {"btnJZDelAll", false, true}, {"btnJZeXPORT", false, true},  {"btnJZImport", true, true},
      {"btnJDEHLAdd", false, true}, {"btnJDEHLDel", false, false}, {"btnJZDEQFDelALL", false, false},
      {"btnHZImport", true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(enabled(c.button), c.onEmptyBillGrid) << c.button << " on an empty grid";
  ASSERT_TRUE(runCommandButton(s, "btnJZAdd"));
  for (const auto& c : cases) EXPECT_EQ(enabled(c.button), c.withAFocusedItem) << c.button << " with an item";
  // The basic-information grid comes from the template with rows; exporting it is possible.
  EXPECT_TRUE(enabled("btn1"));
}

// Exports the rate grid to a .FL file, renames a row, imports the file and expects the original
// name back. The save dialog opens in home/模板数据 with a *.FL filter. Importing a file that is not
// there adds 模板导入失败, and btn1 on an emptied basic-information grid opens no dialog.
TEST_F(SessionTest, TemplateButtonsSaveAndRestoreAGrid) {
  auto& s = openNew(true);
  auto& rates = grid("DataViewflsz");
  ASSERT_GT(rates.rowCount(), 0);
  const fs::path folder = home / "模板数据";
  const fs::path file = folder / "我的费率.FL";
  const std::string original = cell("DataViewflsz", 0, "费率名称");

  // Every scripted answer is queued before the click that opens its dialog.
  ui.answerSaveFile(file.string());
  runCommandButton(s, "btnFLExport");
  EXPECT_EQ(ui.events(ScriptedUi::Kind::ChooseSaveFile).at(0).dir, folder.string());
  EXPECT_EQ(ui.events(ScriptedUi::Kind::ChooseSaveFile).at(0).caption, "*.FL|*.FL");
  setCell("DataViewflsz", 0, "费率名称", "改过");
  ui.answerOpenFile(file.string());
  runCommandButton(s, "btnFLImport");
  EXPECT_EQ(cell("DataViewflsz", 0, "费率名称"), original);

  ui.answerOpenFile((folder / "没有.FL").string());
  runCommandButton(s, "btnFLImport");
  // Messages build up over the whole test: the export, the good import, then the failed one.
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"导出模板成功！", "模板导入成功", "模板导入失败"}));

  // 导出取费表 on an empty basic-information grid asks nothing.
  grid("DataViewjbxx").clearRows();
  // Clearing drops earlier events, so the emptiness check covers only btn1.
  ui.clear();
  runCommandButton(s, "btn1");
  EXPECT_TRUE(ui.events().empty());
}

// Recording hooks replace the spreadsheet hand-over. Import gets the grid's binding and the first
// sub-project database, after the sub-project file is written and the grid edit committed.
// btnJDImport passes kind 1, and btnFDJCSExport hands the DataViewCSXM grid to export.
TEST_F(SessionTest, SpreadsheetButtonsCommitThenHandOver) {
  install(true);
  SessionHooks h = hooks();
  std::vector<std::string> calls;
  h.spreadsheetImport = [&](GridModel& g, TDataControl& b, TVnDataBase& db, int kind) {
    EXPECT_EQ(&b, w->bindingOf(g.name()));
    EXPECT_EQ(&db, &w->subProject(0).database());
    // The table file was written before the dialog opened.
    EXPECT_TRUE(fs::exists(w->subProject(0).fileName()));
    // The 改过 typed into the grid before the click is already in the database, so the grids were
    // committed before the hook ran.
    EXPECT_EQ(db.list(TableId::FLSZ).item(0).getText(flsz::Name), "改过");
    calls.push_back("import " + g.name() + " " + std::to_string(kind));
  };
  h.spreadsheetExport = [&](GridModel& g) { calls.push_back("export " + g.name()); };
  // The window is opened directly with the recording hooks h in place of the defaults.
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), h);
  ASSERT_NE(w, nullptr);
  setCell("DataViewflsz", 0, "费率名称", "改过");
  runCommandButton(*w, "btnJDImport");
  runCommandButton(*w, "btnFDJCSExport");
  EXPECT_EQ(calls, (std::vector<std::string>{"import DataViewJDGC 1", "export DataViewCSXM"}));
}

// pdf() writes a small file under home/外来 whose bytes end with its own name, so each copy can be
// matched to its source. list() and specialtyGrid() reach the project XML's specialty items and
// the grid that shows them.
class SpecialtyTest : public SessionTest {
 protected:
  fs::path pdf(const std::string& name) {
    const fs::path file = home / "外来" / name;
    fs::create_directories(file.parent_path());
    writeBytes(file, "%PDF-1.4 " + name);
    return file;
  }
  const TQTZYXMDataList& list() { return w->projectXml().specialtyItems(); }
  GridModel& specialtyGrid() { return grid("DataViewqtzyxm"); }
};

// Two bid-mode imports each show 導入成功! and add one item and one row named by the source's stem.
// Each item is stored with Flaglock 2 under its own name: a braced GUID plus .PDF, 42 characters.
// The copy in workDir holds the source's bytes.
TEST_F(SpecialtyTest, ImportCopiesUnderAGuidNameAndListsTheFileName) {
  auto& s = openNew(false);
  ui.answerOpenFile(pdf("abcd.pdf").string());
  importSpecialtyPdf(s);
  ui.answerOpenFile(pdf("桥梁说明.pdf").string());
  // An edit in the grid survives the refill after the next import.
  setCell("DataViewqtzyxm", 0, "内容", "钢结构");
  importSpecialtyPdf(s);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"导入成功!", "导入成功!"}));
  EXPECT_EQ(ui.events(ScriptedUi::Kind::ChooseOpenFile).at(0).caption, "PDF文件(*.pdf)|*.pdf");

  ASSERT_EQ(list().count(), 2);
  ASSERT_EQ(specialtyGrid().rowCount(), 2);
  EXPECT_EQ(cell("DataViewqtzyxm", 0, "名称"), "abcd");
  EXPECT_EQ(cell("DataViewqtzyxm", 0, "内容"), "钢结构");
  EXPECT_EQ(cell("DataViewqtzyxm", 1, "名称"), "桥梁说明");
  const auto& item = list().item(0);
  EXPECT_EQ(item.getInt(qtzyxm::Flaglock), 2);
  const std::string stored = item.getText(qtzyxm::FileName);
  // 38 is the 36-character GUID text plus its two braces, and 4 is ".PDF".
  ASSERT_EQ(stored.size(), 38u + 4u) << stored;
  EXPECT_EQ(stored.front(), '{');
  EXPECT_EQ(stored.substr(38), ".PDF");
  EXPECT_EQ(readBytes(ctx.folders.workDir / stored), "%PDF-1.4 abcd.pdf");
  EXPECT_NE(list().item(1).getText(qtzyxm::FileName), stored);
}

// A path to a missing file gives one 文件不存在,不能导入! message, while an empty answer, a cancel, gives
// none. Neither adds an item.
TEST_F(SpecialtyTest, ImportRefusesAMissingFile) {
  auto& bid = openNew(false);
  ui.answerOpenFile((home / "没有.pdf").string());
  importSpecialtyPdf(bid);
  ui.answerOpenFile("");  // cancelled
  importSpecialtyPdf(bid);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"文件不存在,不能导入!"});
  EXPECT_EQ(list().count(), 0);
}

// In tender mode the import opens no dialog and shows no message.
TEST_F(SpecialtyTest, ImportDoesNothingInTenderMode) {
  auto& tender = openNew(true);
  ui.clear();
  importSpecialtyPdf(tender);
  EXPECT_TRUE(ui.events().empty());
}

// Imports 甲 and 乙, then views and deletes the focused row's PDF through the showPdf hook. Cancel
// on the confirmation leaves the file and row, and OK removes both, so the question with the row's
// name is asked twice. Names pointing at a missing file or out of the working folder are then
// refused by both view and delete.
TEST_F(SpecialtyTest, ViewAndDeleteTheFocusedRowsPdf) {
  install(false);
  SessionHooks h = hooks();
  std::vector<fs::path> shown;
  h.showPdf = [&](const fs::path& p) { shown.push_back(p); };
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), h);
  ASSERT_NE(w, nullptr);
  for (const char* name : {"甲.pdf", "乙.pdf"}) {
    ui.answerOpenFile(pdf(name).string());
    importSpecialtyPdf(*w);
  }
  ui.clear();
  auto& g = specialtyGrid();
  // The path joins workDir and the row's 文件名 cell, which is where view is expected to look.
  const fs::path first = ctx.folders.workDir / cell("DataViewqtzyxm", 0, "文件名");
  g.setFocusedRow(0);
  viewSpecialtyPdf(*w);
  EXPECT_EQ(shown, std::vector<fs::path>{first});

  ui.answerOkCancel(DialogResult::Cancel);
  EXPECT_FALSE(deleteSpecialtyPdf(*w));
  EXPECT_TRUE(fs::exists(first));
  ui.answerOkCancel(DialogResult::Ok);
  EXPECT_TRUE(deleteSpecialtyPdf(*w));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(ui.questions(), (std::vector<std::string>{"您确认要删除 [甲] 吗？", "您确认要删除 [甲] 吗？"}));
  ASSERT_EQ(g.rowCount(), 1);
  ASSERT_EQ(list().count(), 1);
  EXPECT_EQ(list().item(0).getText(qtzyxm::Name), "乙");

  // A missing PDF, or a stored name that leads out of the working folder, is neither shown nor
  // deleted, and its row stays.
  writeBytes(ctx.folders.projectDir / "outside.PDF", "%PDF");
  for (const char* stored : {"{00000000-0000-0000-0000-000000000000}.PDF", "../outside.PDF"}) {
    ui.clear();
    // The stored name is written into the grid cell, so view and delete read it from the focused
    // row.
    setCell("DataViewqtzyxm", 0, "文件名", stored);
    g.setFocusedRow(0);
    viewSpecialtyPdf(*w);
    ui.answerOkCancel(DialogResult::Ok);
    EXPECT_FALSE(deleteSpecialtyPdf(*w)) << stored;
    // Only the view's message appears; the refused delete adds none.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"PDF文件不存在，无法浏览！"}) << stored;
    EXPECT_EQ(g.rowCount(), 1);
  }
  EXPECT_TRUE(fs::exists(ctx.folders.projectDir / "outside.PDF"));
  // Only the first, valid view ever reached showPdf.
  EXPECT_EQ(shown.size(), 1u);
}

// --- What the session wires in

TEST_F(SessionTest, EditingBasicInformationAppliesTheRowRules) {
  // editCell applies per-row rules to the basic-information grid. The JBXX_TB_TBBZJ row refuses
  // non-numeric text without a message, and the JBXX_TB_ZLMB row takes 254 characters but refuses
  // 255 with a message. A refused edit leaves the cell unchanged, and on other grids editCell's
  // result follows canEdit.
  auto& s = openNew(false);
  auto& g = grid("DataViewjbxx");
  // editCell takes the column index, which fieldPosition gives from the binding's field name.
  const int content = s.bindingOf("DataViewjbxx")->fieldPosition("内容");
  // basicInfoRow finds a row by its key, and both must be found (index at least 0) for the checks
  // to mean anything.
  const int bond = basicInfoRow("JBXX_TB_TBBZJ"), quality = basicInfoRow("JBXX_TB_ZLMB");
  ASSERT_GE(bond, 0);
  ASSERT_GE(quality, 0);
  setCell("DataViewjbxx", bond, "内容", "100");

  EXPECT_FALSE(s.editCell(g, bond, content, "一百元"));
  EXPECT_EQ(g.cell(bond, content), "100");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(s.editCell(g, bond, content, "2500.5"));
  EXPECT_EQ(g.cell(bond, content), "2500.5");

  EXPECT_TRUE(s.editCell(g, quality, content, std::string(254, 'a')));
  EXPECT_FALSE(s.editCell(g, quality, content, std::string(255, 'b')));
  EXPECT_EQ(g.cell(quality, content), std::string(254, 'a'));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"该行最多输入255个字符！"});

  // Other grids take the text as their guard allows.
  ASSERT_TRUE(runCommandButton(s, "btnFLAdd"));
  auto& rates = grid("DataViewflsz");
  const int last = rates.rowCount() - 1;
  const int name = s.bindingOf("DataViewflsz")->fieldPosition("费率名称");
  // Whatever the new rate row's guard allows, editCell's result must agree with canEdit for that
  // cell.
  EXPECT_EQ(s.editCell(rates, last, name, "新费率"), rates.canEdit(last, name));
}

// A new project fills the first rate row's 管理费 and 利润 from 费率设置.ini under its 费率ID. Choosing a
// nature fills 措施费上限 and 措施费下限 from the sections named by the nature plus (上) or (下), and the area
// fills 税金. The three choices are saved with the working folder and come back on reopening, while
// the saved rates stay as they were.
TEST_F(SessionTest, RateOptionsFillTheGridAndRoundTripThroughFlszIni) {
  auto& s = openNew(false);
  const IniFile options(home / "费率设置.ini");
  auto& r = s.rateOptions();
  EXPECT_EQ(r.natureChoices, (std::vector<std::string>{"枢纽工程", "引水工程", "河道工程"}));
  EXPECT_EQ(r.areaChoices, (std::vector<std::string>{"市区", "县城镇", "其他地区"}));
  auto& rates = grid("DataViewflsz");
  ASSERT_GT(rates.rowCount(), 0);
  const std::string id = cell("DataViewflsz", 0, "费率ID");
  // Without a value here, the equality checks below could pass on two empty strings.
  ASSERT_FALSE(options.readString("管理费", id).empty());
  // A new project shows the option file's rates at once.
  EXPECT_EQ(cell("DataViewflsz", 0, "管理费"), options.readString("管理费", id));
  EXPECT_EQ(cell("DataViewflsz", 0, "利润"), options.readString("利润", id));

  s.setProjectNature("引水工程");
  s.setProjectCategory("中型");
  s.setConstructionArea("县城镇");
  EXPECT_EQ(cell("DataViewflsz", 0, "措施费上限"), options.readString("引水工程(上)", id));
  EXPECT_EQ(cell("DataViewflsz", 0, "措施费下限"), options.readString("引水工程(下)", id));
  EXPECT_EQ(cell("DataViewflsz", 0, "税金"), options.readString("县城镇", id));
  s.setConstructionArea("");  // an emptied box leaves the rates
  EXPECT_EQ(cell("DataViewflsz", 0, "税金"), options.readString("县城镇", id));
  // The area is restored so the saved choice is 县城镇.
  s.setConstructionArea("县城镇");

  s.writeWorkingFolder();
  const auto saved = readRateChoices(ctx.folders.workDir);
  EXPECT_EQ(saved.nature, "引水工程");
  EXPECT_EQ(saved.category, "中型");
  EXPECT_EQ(saved.area, "县城镇");

  // Resetting closes the window, so openExisting reads only what was saved.
  w.reset();
  auto& again = openExisting();
  EXPECT_EQ(again.GetProjectNature(), "引水工程");
  EXPECT_EQ(again.GetProjectCategory(), "中型");
  EXPECT_EQ(again.GetConstructionArea(), "县城镇");
  EXPECT_EQ(again.rateOptions().natureChoices.size(), 3u);
  EXPECT_EQ(cell("DataViewflsz", 0, "管理费"), options.readString("管理费", id));
  // The saved rates stay as they were; only the boxes' texts come back.
  EXPECT_EQ(cell("DataViewflsz", 0, "税金"), options.readString("县城镇", id));
}

// A rate row with an empty 费率ID keeps its own 管理费, 规费 and 利润 across a save and reopen. A row whose
// ID the file names gets the file's 管理费 again, replacing the 0.5 set here.
TEST_F(SessionTest, RatesTheOptionFileDoesNotNameSurviveReopening) {
  auto& s = openNew(false);
  // As an interface import leaves them: no 费率ID, the bidder's own rates.
  setCell("DataViewflsz", 0, "费率ID", "");
  setCell("DataViewflsz", 0, "管理费", "6.5");
  setCell("DataViewflsz", 0, "规费", "1.5");
  setCell("DataViewflsz", 0, "利润", "3");
  const std::string id = cell("DataViewflsz", 1, "费率ID");
  ASSERT_FALSE(id.empty());
  setCell("DataViewflsz", 1, "管理费", "0.5");
  s.writeWorkingFolder();
  w.reset();
  openExisting();
  EXPECT_EQ(cell("DataViewflsz", 0, "管理费"), "6.5");
  EXPECT_EQ(cell("DataViewflsz", 0, "规费"), "1.5");
  EXPECT_EQ(cell("DataViewflsz", 0, "利润"), "3");
  // A rate the file names takes the file's value again.
  EXPECT_EQ(cell("DataViewflsz", 1, "管理费"), IniFile(home / "费率设置.ini").readString("管理费", id));
}

// The recording viewer shows that the first visit to the 投标说明 page closes the viewer, then opens
// 投标说明.pdf from the project folder. Leaving the page and returning opens nothing more, and
// afterwards no first show is pending.
TEST_F(SessionTest, AttachmentPagesShowTheirFileOnceWhenFirstShown) {
  struct Viewer : AttachmentViewer {
    std::vector<std::string> calls;
    void closeDocument() override { calls.push_back("close"); }
    void openDocument(const fs::path& f) override { calls.push_back("open " + f.filename().string()); }
  } viewer;
  auto& s = openNew(false);
  writeBytes(ctx.folders.projectDir / "投标说明.pdf", "%PDF");
  s.attachments().setViewer(Attachment::BidDescription, &viewer);
  s.activateSubPage("CxPCjbxx", "CxTSTBStatment");
  s.activateSubPage("CxPCjbxx", "CxTSjbxxInfo");
  s.activateSubPage("CxPCjbxx", "CxTSTBStatment");
  EXPECT_EQ(viewer.calls, (std::vector<std::string>{"close", "open 投标说明.pdf"}));
  EXPECT_FALSE(s.attachments().firstShowPending(Attachment::BidDescription));
}

}  // namespace
}  // namespace varnok::test
