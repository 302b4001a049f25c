/*
 * Checks how Config.ini, GridColumns.ini and MenuSet.ini shape the project window layout and how
 * the settings dialogs read and write those files. applyTabConfig sets page captions and per-mode
 * page visibility, and applyButtonConfig shows buttons per section and mode, hiding a bar once all
 * its buttons are hidden. applyDesignParts toggles the design-only panels, splitters and bars, and
 * applyWindowConfig applies the bundled file as a whole. The dialog helpers build rows from an
 * IniFile, write them back, and the tests save and reread the file from disk. Most tests build a
 * fresh layout; one applies modes in sequence to one window on purpose.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shell/ini_file.h"
#include "support/temp_dir.h"
#include "window/column_config.h"
#include "window/window_config.h"
#include "window_test_support.h"

namespace varnok::test {
namespace {

// Returns the named widget or throws with the name, so a missing or mistyped name fails the test
// with that name rather than dereferencing a null pointer.
const Widget& at(const Widget& root, const char* name) {
  const auto* w = root.find(name);
  if (!w) throw std::runtime_error(name);
  return *w;
}

// With no config file, every tab keeps its default caption and stays visible, and in tender mode
// the table buttons are hidden while the look-up and attachment buttons are shown. A bar whose
// buttons are all hidden is hidden too: six buttons on most pages, four on the 工料分析 bars. Panels
// that hold no buttons, such as pnlflszt, stay visible.
TEST(WindowConfig, MissingConfigShowsEveryTabAndOnlyTheLookUpButtons) {
  // The IniFile points at a path that does not exist, so no section or key is found.
  IniFile none(std::filesystem::path("/nonexistent/Config.ini"));
  auto w = projectWindowLayout();
  applyTabConfig(w, none, true);
  applyButtonConfig(w, none, {true, false});
  EXPECT_EQ(at(w, "CxTSflsz").caption, "费率设置");
  EXPECT_TRUE(at(w, "CxTSqtzyxm").visible);
  EXPECT_TRUE(at(w, "CxTSFDJ").visible);
  EXPECT_FALSE(at(w, "btnFLAdd").visible);
  EXPECT_FALSE(at(w, "btnJZeXPORT").visible);
  EXPECT_TRUE(at(w, "CxBtnGetManagerFromPT").visible);
  EXPECT_TRUE(at(w, "CxBtnImportZBSM").visible);
  // Six hidden buttons hide their bar; the rate page's option panel has none and stays.
  EXPECT_FALSE(at(w, "pnlflszBtn").visible);
  EXPECT_TRUE(at(w, "pnlflszt").visible);
  EXPECT_FALSE(at(w, "pnlJZBtn").visible);
  EXPECT_FALSE(at(w, "pnlCSXMBtn").visible);
  EXPECT_FALSE(at(w, "pnlZYCLBtn").visible);  // four buttons on 工料分析
  EXPECT_TRUE(at(w, "Panel2").visible);
}

// Caption keys match without regard to case, so cxtsflsz sets CxTSflsz, and nested pages take
// captions the same way. ZbVisibel applies in tender mode and TbVisibel in bid mode, and a page
// not named in the active section stays visible. In tender mode tbsm and jxtb are hidden and zbsm
// is shown; in bid mode only zbsm is hidden.
TEST(WindowConfig, TabCaptionsAndVisibilityPerMode) {
  const auto ini = iniFromText(
      "[TabCaption]\ncxtsflsz=取费费率\nCxTSjgcl=发包人供应材料\n[ZbVisibel]\nCxTStbsm=0\nCxTSjxtb=0\n"
      "[TbVisibel]\nCxTSzbsm=0\n");
  struct Case { bool tender; bool tbsm, zbsm, jxtb; };
  for (const auto& c : {Case{true, false, true, false}, Case{false, true, false, true}}) {
    auto w = projectWindowLayout();
    applyTabConfig(w, ini, c.tender);
    EXPECT_EQ(at(w, "CxTSflsz").caption, "取费费率");
    EXPECT_EQ(at(w, "CxTSjgcl").caption, "发包人供应材料");  // a page of a nested page control
    EXPECT_EQ(at(w, "CxTStbsm").visible, c.tbsm);
    EXPECT_EQ(at(w, "CxTSzbsm").visible, c.zbsm);
    EXPECT_EQ(at(w, "CxTSjxtb").visible, c.jxtb);
  }
}

// Each case gives a config text, a mode written as {tender, design}, and the expected visibility
// of named widgets. A value of 1 under a section such as ZbAdd or TbDelAll shows that page's
// button. Section names match without regard to case, and each side reads only its own Zb or Tb
// sections. The key is the page name, or the sub-page name for pages with sub-pages.
TEST(WindowConfig, ButtonsAndBars) {
  struct Case {
    const char* config;
    EditMode mode;
    std::vector<std::pair<const char*, bool>> expect;
  };
  const Case cases[] = {
      // Five of six hidden: the bar stays; all six hidden: the bar goes.
      {"[ZbAdd]\nCxTSflsz=1\n", {true, false}, {{"btnFLAdd", true}, {"btnFLInsert", false}, {"pnlflszBtn", true},
                                                 {"pnlqtxmBtn", false}}},
      // Keys are matched without regard to case; the bid side reads its own sections.
      {"[tbdelall]\ncxtsjzgc=1\n[ZbDelAll]\nCxTSJDGC=1\n", {false, false},
       {{"btnJZDelAll", true}, {"pnlJZBtn", true}, {"btnJDDelAll", false}, {"pnlJDBtn", false}}},
      // Sub-pages are their own keys; 工料分析 bars hold four buttons.
      {"[ZbImport]\nCxTSjbxxInfo=1\n[ZbDel]\nCxTScjhz=1\n", {true, false},
       {{"btn2", true}, {"btn1", false}, {"pnljbxxBtn", true}, {"btnCJHZDel", true}, {"pnlCJHZBtn", true},
        {"pnlPHBBtn", false}}},
      // 措施项目 keeps its bar inside a panel; the page name is the key.
      {"[TbExport]\nCxTCSXM=1\n", {false, false}, {{"btnFDJCSExport", true}, {"pnlCSXMBtn", true}}},
      // Tag-999 buttons default to shown and can be hidden per mode.
      {"[TBPDF]\nCxTSjbxxInfo=0\n", {false, false}, {{"CxBtnGetManagerFromPT", false}, {"CxBtnImportTBSM", true}}},
      // Design mode shows everything.
      {"", {false, true}, {{"btnFLAdd", true}, {"pnlflszBtn", true}, {"btnjxtbDelAll", true}}},
  };
  // SCOPED_TRACE labels each failure with the config text of its case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    auto w = projectWindowLayout();
    applyButtonConfig(w, iniFromText(c.config), c.mode);
    for (const auto& [name, visible] : c.expect) EXPECT_EQ(at(w, name).visible, visible) << name;
  }
}

// A bar hidden by one call stays hidden when a later non-design call shows one of its buttons.
// Only design mode shows it again, so re-applying a changed config to the same layout does not
// bring hidden bars back.
TEST(WindowConfig, HiddenBarsAreNotShownAgainOutsideDesignMode) {
  auto w = projectWindowLayout();
  applyButtonConfig(w, iniFromText(""), {true, false});
  ASSERT_FALSE(at(w, "pnlflszBtn").visible);
  applyButtonConfig(w, iniFromText("[ZbAdd]\nCxTSflsz=1\n"), {true, false});
  EXPECT_TRUE(at(w, "btnFLAdd").visible);
  EXPECT_FALSE(at(w, "pnlflszBtn").visible);
  applyButtonConfig(w, iniFromText(""), {true, true});
  EXPECT_TRUE(at(w, "pnlflszBtn").visible);
}

// The steps run on a single layout, so each step's expectations depend on what the earlier steps
// left. The area panels and splitters open only in design tender mode. Bid mode outside design
// disables cbbgcxz and hides the sub-bars, and tender mode outside design then leaves them that
// way.
TEST(WindowConfig, DesignModeParts) {
  struct Step { EditMode mode; bool area, splitter, boxEnabled, subBar; };
  // Applied in sequence on one window: the parts remember what the last step did.
  const Step steps[] = {
      {{true, false}, false, false, true, true},   // tender: area hidden, boxes and bars unchanged
      {{false, true}, false, false, true, true},   // design in bid mode: area unchanged
      {{true, true}, true, true, true, true},      // design in tender mode: area opened
      {{false, false}, false, false, false, false},
      {{true, false}, false, false, false, false},  // tender leaves boxes and bars as they were
  };
  auto w = projectWindowLayout();
  for (size_t i = 0; i < std::size(steps); ++i) {
    const auto& s = steps[i];
    applyDesignParts(w, s.mode);
    SCOPED_TRACE(i);
    for (const char* area : {"pnljzb", "pnljdb", "pnljsb", "pnlCSXM"}) EXPECT_EQ(at(w, area).visible, s.area);
    for (const char* sp : {"cxspltrjz", "cxspltrjzcxspltrcs"}) EXPECT_EQ(at(w, sp).visible, s.splitter);
    EXPECT_EQ(at(w, "cbbgcxz").enabled, s.boxEnabled);
    for (const char* bar : {"pnlJZR", "pnlJD_R", "pnlCSr", "pnlJZQFR"}) EXPECT_EQ(at(w, bar).visible, s.subBar);
  }
}

TEST(WindowConfig, BundledConfigurationPerSide) {
  // The bundled installation sits two levels above the fixtures folder, under
  // installation/default.
  const IniFile config(bundledInstallation() / "Config.ini");
  struct Case { EditMode mode; std::vector<std::pair<const char*, bool>> visible; };
  const Case cases[] = {
      {{true, false}, {{"CxTStbsm", false}, {"CxTSFB", false}, {"CxTSjgcl", true}, {"pnljzb", false}, {"pnlJZBtn", true}}},
      {{false, false}, {{"CxTStbsm", true}, {"CxTSFB", true}, {"CXTSTBHFL", true}, {"pnlJZR", false}, {"pnlJZBtn", true}}},
      {{true, true}, {{"pnljzb", true}, {"cxspltrjz", true}, {"btnJZAdd", true}, {"pnlJZR", true}}},
  };
  // Each side is checked against its own fresh layout so that no visibility carries over from the
  // previous case.
  for (const auto& c : cases) {
    auto w = projectWindowLayout();
    applyWindowConfig(w, config, c.mode);
    for (const auto& [name, visible] : c.visible)
      EXPECT_EQ(at(w, name).visible, visible) << name << " tender " << c.mode.tender << " design " << c.mode.design;
  }
}

// tabDialogRows puts the page control first, then each page with its depth: 1 for a top-level
// page, 2 for a page inside a nested page control. A key missing from the file gives a ticked box,
// while CxTSFB=0 under ZbVisibel unticks check 0. writeTabDialog then writes every row into every
// section and leaves unrelated sections such as [Other] untouched.
TEST(WindowConfig, TabDialogDefaultsToTickedAndWritesEveryRow) {
  TempDir dir;
  writeBytes(dir / "Config.ini", "[Other]\r\nTimeOut=10\r\n[ZbVisibel]\r\nCxTSFB=0\r\n");
  auto w = projectWindowLayout();
  const auto rows = tabDialogRows(w, IniFile(dir / "Config.ini"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].caption, "工程项目");
  EXPECT_EQ(rows[0].name, "TcxPageControl");
  auto row = [&](const char* name) {
    for (const auto& r : rows)
      if (r.name == name) return r;
    throw std::runtime_error(name);
  };
  EXPECT_EQ(row("CxTSflsz").depth, 1);
  EXPECT_EQ(row("CxTSjgcl").depth, 2);
  EXPECT_TRUE(row("CxTSflsz").checks[2]);  // ZbAdd missing: ticked
  EXPECT_FALSE(row("CxTSFB").checks[0]);

  auto edited = rows;
  for (auto& r : edited)
    if (r.name == "CxTSflsz") r.caption = "取费";
  IniFile config(dir / "Config.ini");
  // writeTabDialog only changes the IniFile object; save() puts it on disk, and the file is reread
  // before the values are checked.
  writeTabDialog(edited, config);
  config.save();
  IniFile after(dir / "Config.ini");
  EXPECT_EQ(after.readString("Other", "TimeOut"), "10");
  EXPECT_EQ(after.readString("TabCaption", "CxTSflsz"), "取费");
  EXPECT_EQ(after.readString("ZbAdd", "CxTSflsz"), "1");
  EXPECT_EQ(after.readString("ZbDelALL", "TcxPageControl"), "1");
  EXPECT_EQ(after.readString("ZbVisibel", "CxTSFB"), "0");
  // What the dialog wrote is what the window now applies: the rate page's 增加 shows in tender mode.
  auto again = projectWindowLayout();
  applyButtonConfig(again, after, {true, false});
  EXPECT_TRUE(at(again, "btnFLAdd").visible);
}

// The file is stored in GBK, as the program reads it. colName has no Alignment_Vert key, so the
// grid shows it centred, yet the dialog shows 上对齐 and writes 0 for it, and 0 applies as
// VAlign::Top. colTotal's 1 values show as 右对齐 and 下对齐. Type 2 shows as 2-浮点型, while the unlisted
// type 9 shows as a bare "9" and is written back as 9.
TEST(WindowConfig, ColumnDialogRoundTripsAndTheVerticalAlignmentQuirk) {
  TempDir dir;
  writeBytes(dir / "GridColumns.ini",
             utf8ToGbk("[DataViewgchz]\r\ncolName_ZBVisibled=1\r\ncolName_Type=2\r\ncolTotal_Alignment=1\r\n"
                       "colTotal_Alignment_Vert=1\r\ncolRemark_Type=9\r\ncolName_FlagSave=项目名称\r\n"
                       "DefaultRows=30\r\n"));
  auto grid = createGrid(*findGrid("DataViewgchz"));
  applyColumns(*grid, {}, IniFile(dir / "GridColumns.ini"), ColumnMode::Design);
  const int nameCol = grid->columnByName("colName");
  EXPECT_EQ(grid->column(nameCol).vAlign, VAlign::Center);

  // The 22 passed in becomes the dialog's rowHeight and is saved as DefaultRowHeight.
  auto d = openColumnDialog(*grid, BindingKind::Summary, IniFile(dir / "GridColumns.ini"), 22);
  ASSERT_EQ(d.rows.size(), static_cast<size_t>(grid->columnCount()));
  const auto& nameRow = d.rows[static_cast<size_t>(nameCol)];
  EXPECT_TRUE(nameRow.zbVisible);
  EXPECT_EQ(nameRow.type, "2-浮点型");
  EXPECT_EQ(nameRow.vAlign, "上对齐");
  EXPECT_EQ(nameRow.field, "项目名称");
  EXPECT_EQ(d.rows[static_cast<size_t>(grid->columnByName("colTotal"))].hAlign, "右对齐");
  EXPECT_EQ(d.rows[static_cast<size_t>(grid->columnByName("colTotal"))].vAlign, "下对齐");
  EXPECT_EQ(d.rows[static_cast<size_t>(grid->columnByName("colRemark"))].type, "9");
  EXPECT_EQ(d.defaultRows, 30);
  EXPECT_EQ(d.rowHeight, 22);
  EXPECT_EQ(d.fieldChoices.front(), "");
  EXPECT_EQ(d.fieldChoices.back(), "FlagLock");

  // 向上 on the name column, then OK.
  EXPECT_EQ(d.moveUp(nameCol), nameCol - 1);
  EXPECT_EQ(d.moveUp(0), 0);
  EXPECT_EQ(d.moveDown(static_cast<int>(d.rows.size()) - 1), static_cast<int>(d.rows.size()) - 1);
  IniFile file(dir / "GridColumns.ini");
  writeColumnDialog(d, file);
  file.save();

  IniFile after(dir / "GridColumns.ini");
  // The saved order is the moved index, nameCol-1. Keys that were absent from the file, such as
  // colName_TBLock, are written too.
  EXPECT_EQ(after.readInteger("DataViewgchz", "colName_Order", -1), nameCol - 1);
  EXPECT_EQ(after.readInteger("DataViewgchz", "colName_Alignment_Vert", -1), 0);
  EXPECT_EQ(after.readInteger("DataViewgchz", "colRemark_Type", -1), 9);
  EXPECT_EQ(after.readString("DataViewgchz", "colName_TBLock"), "0");
  EXPECT_EQ(after.readInteger("DataViewgchz", "DefaultRowHeight", -1), 22);
  auto again = createGrid(*findGrid("DataViewgchz"));
  applyColumns(*again, {}, after, ColumnMode::Design);
  EXPECT_EQ(again->columnByName("colName"), nameCol - 1);
  EXPECT_EQ(again->column(again->columnByName("colName")).vAlign, VAlign::Top);
}

// The specialty binding offers only the empty choice, while bill items offer 39 choices: the empty
// one and 38 field names.
TEST(WindowConfig, SpecialtyGridOffersNoFieldChoices) {
  EXPECT_EQ(fieldChoices(BindingKind::Specialty), std::vector<std::string>{""});
  const auto bill = fieldChoices(BindingKind::BillItems);
  EXPECT_EQ(bill.size(), 39u);  // the empty choice and 38 names
}

// The menu bar's four entries and the toolbar's two become four dialog rows, with TbxSave at depth
// 1. writeMenuDialog writes a Visible and an Enabled key for each named item in every profile of
// kMenuProfiles. A profile the file lacked gets 0, Zb_New keeps its 1, and captions go to _Caption
// as the name plus Caption.
TEST(WindowConfig, MenuDialogWritesEveryItem) {
  TempDir dir;
  writeBytes(dir / "MenuSet.ini", "[Zb_New]\r\nTbxSaveVisible=1\r\nTbxSaveEnabled=1\r\n");
  std::vector<MenuItem> bar(1);
  bar[0].name = "TbxSubFile";
  bar[0].caption = "文件";
  bar[0].items.resize(3);
  bar[0].items[0].name = "TbxSave";
  bar[0].items[0].caption = "保存";
  bar[0].items[1].separator = true;
  bar[0].items[2].caption = "无名";
  std::vector<MenuItem> tools(2);
  tools[0].name = "TspNew";
  tools[0].caption = "新建";
  tools[1].separator = true;
  const auto rows = menuDialogRows(bar, tools, IniFile(dir / "MenuSet.ini"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].name, "TbxSave");
  EXPECT_EQ(rows[1].depth, 1);
  EXPECT_TRUE(rows[1].checks[2]);
  EXPECT_FALSE(rows[1].checks[0]);
  IniFile file(dir / "MenuSet.ini");
  writeMenuDialog(rows, file);
  file.save();
  IniFile after(dir / "MenuSet.ini");
  for (const char* profile : kMenuProfiles)
    for (const char* item : {"TbxSubFile", "TbxSave", "TspNew"}) {
      EXPECT_TRUE(after.hasKey(profile, std::string(item) + "Visible")) << profile << item;
      EXPECT_TRUE(after.hasKey(profile, std::string(item) + "Enabled")) << profile << item;
    }
  EXPECT_EQ(after.readString("Zb_initialize", "TbxSaveVisible"), "0");
  EXPECT_EQ(after.readString("Zb_New", "TbxSaveVisible"), "1");
  EXPECT_EQ(after.readString("_Caption", "TbxSaveCaption"), "保存");
}

// Checks that the bundled files give every page its caption and both visibility keys, and every
// menu row both keys in every profile. Each side then shows the buttons for its own work.
TEST(WindowConfig, BundledFilesCoverTheWindowAndTheMenus) {
  const IniFile config(bundledInstallation() / "Config.ini");
  const IniFile menus(bundledInstallation() / "MenuSet.ini");
  ASSERT_TRUE(config.exists());
  ASSERT_TRUE(menus.exists());
  EXPECT_EQ(config.readString("Other", "TimeOut"), "10000");
  auto w = projectWindowLayout();
  for (const auto& r : tabDialogRows(w, config)) {
    // The page control row itself needs no keys.
    if (r.name == "TcxPageControl") continue;
    EXPECT_TRUE(config.hasKey("TabCaption", r.name)) << r.name;
    EXPECT_TRUE(config.hasKey("ZbVisibel", r.name)) << r.name;
    EXPECT_TRUE(config.hasKey("TbVisibel", r.name)) << r.name;
  }
  const auto rows = menuDialogRows(mainMenuBarLayout(), mainToolbarLayout(), menus);
  for (const auto& r : rows)
    for (const char* p : kMenuProfiles) {
      EXPECT_TRUE(menus.hasKey(p, r.name + "Visible")) << p << " " << r.name;
      EXPECT_TRUE(menus.hasKey(p, r.name + "Enabled")) << p << " " << r.name;
    }
  // The sides see what they work on: the tender side edits quantities, the bid side prices them.
  struct Case { EditMode mode; const char* name; bool visible; };
  const Case cases[] = {
      {{true, false}, "btnJZAdd", true},   {{false, false}, "btnJZAdd", false}, {{false, false}, "btnJZDel", true},
      {{false, false}, "btnJZImport", true}, {{true, false}, "btnFLExport", true}, {{false, false}, "btnHZAdd", false},
      {{true, false}, "CxBtnGetManagerFromPT", false}, {{false, false}, "CxBtnImportTBHFL", true},
      {{false, false}, "CxBtnImportZBSM", false},
  };
  for (const auto& c : cases) {
    auto layout = projectWindowLayout();
    applyButtonConfig(layout, config, c.mode);
    EXPECT_EQ(at(layout, c.name).visible, c.visible) << c.name << " tender " << c.mode.tender;
  }
  // Without a project only creating, opening and leaving are possible.
  EXPECT_TRUE(menus.readBool("Zb_initialize", "TspNewEnabled", false));
  EXPECT_FALSE(menus.readBool("Zb_initialize", "TspSaveEnabled", true));
  EXPECT_TRUE(menus.readBool("tb_new", "TspSaveEnabled", false));
  EXPECT_FALSE(menus.readBool("tb_new", "TspNewEnabled", true));
}

}  // namespace
}  // namespace varnok::test
