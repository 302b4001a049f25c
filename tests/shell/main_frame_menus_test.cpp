/*
 * Tests the menu, toolbar and command logic of the main frame against small in-memory item trees.
 * menuBar and toolbar build fresh trees of Item, and menuSet builds an IniFile from GBK text;
 * applyMenuProfile and handleMenuMessage then change those trees in place, and find reads the
 * result. The later tests cover plain functions: report menu building from folders, command gating
 * on FrameState with a ScriptedUi collecting any message boxes, open-file classification, choosing
 * a package to open automatically, and fixed texts and shortcuts. Each test builds its own trees,
 * so no state is shared between tests.
 */
#include "shell/main_frame_menus.h"

#include <gtest/gtest.h>

#include "shell/encoding.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::ScriptedUi;
using test::TempDir;

// A minimal menu node that the functions under test accept. The ini keys are built from name, and
// separators and unnamed items are the entries a profile leaves untouched.
struct Item {
  std::string name;
  std::string caption;
  bool separator = false;
  bool visible = true;
  bool enabled = true;
  std::vector<Item> items;
};

// Every node starts visible, enabled and not a separator, so any false flag seen after a call was
// set by the code under test.
Item item(std::string name, std::string caption, std::vector<Item> items = {}) {
  return {std::move(name), std::move(caption), false, true, true, std::move(items)};
}
// Aggregate initialization is positional, so the values follow the field order of Item: an empty
// name, a separator flag of true, and visible and enabled left true.
Item separator() { return {"", "", true, true, true, {}}; }

// The File submenu holds a separator at index 1 and an unnamed item at index 3. The profile test
// checks both by position because find cannot reach them by name.
std::vector<Item> menuBar() {
  return {item("TbxSubFile", "文件", {item("TbxNew", "新建"), separator(), item("TbxSave", "保存"), item("", "无名")}),
          item("TbxSubHelp", "帮助", {item("bx6", "关于")})};
}
// A flat toolbar. TspImport and TspImportOther are the two buttons that handleImportMessage
// switches on and off.
std::vector<Item> toolbar() {
  return {item("TspNew", "新建"), separator(), item("TspSave", "保存"), item("TspImport", "导入标准接口数据"),
          item("TspImportOther", "导入其他专业组价明细")};
}

// Searches only two levels, the top items and their direct children. A name nested deeper is never
// found.
const Item& find(const std::vector<Item>& items, const std::string& name) {
  for (const auto& i : items) {
    if (i.name == name) return i;
    for (const auto& j : i.items)
      if (j.name == name) return j;
  }
  // Throwing instead of returning a placeholder turns a misspelled name into a failed test that
  // reports the name.
  throw std::runtime_error("no item " + name);
}

// The text is converted to GBK before parsing, so the caption 新建工程 comes back as UTF-8 only if the
// ini reader decodes GBK. Zb_New lists TbxSubFile, TbxNew with Enabled=0, and the three toolbar
// buttons other than TspNew. Zb_initialize lists only TspImport, and _Caption holds caption
// overrides keyed by name plus Caption.
IniFile menuSet() {
  return IniFile::fromText(utf8ToGbk(
      "[Zb_New]\r\nTbxSubFileVisible=1\r\nTbxSubFileEnabled=1\r\nTbxNewVisible=1\r\nTbxNewEnabled=0\r\n"
      "TspSaveVisible=1\r\nTspSaveEnabled=1\r\nTspImportVisible=1\r\nTspImportEnabled=1\r\n"
      "TspImportOtherVisible=1\r\nTspImportOtherEnabled=1\r\n"
      "[Zb_initialize]\r\nTspImportVisible=1\r\nTspImportEnabled=1\r\n"
      "[_Caption]\r\nTbxNewCaption=新建工程\r\n"));
}

// The first argument picks the Zb or Tb prefix and the second picks _New or _initialize. The bid
// name with a project is the lower-case "tb_new", which works because section lookup ignores case,
// as the next test shows with "zb_new".
TEST(MenuProfiles, NamesFollowModeAndProject) {
  EXPECT_EQ(menuProfileName(true, false), "Zb_initialize");
  EXPECT_EQ(menuProfileName(true, true), "Zb_New");
  EXPECT_EQ(menuProfileName(false, false), "Tb_initialize");
  EXPECT_EQ(menuProfileName(false, true), "tb_new");
}

// Named items listed in the section take their Visible and Enabled values from it. Named items
// missing from it (TbxSave, TbxSubHelp, bx6, TspNew) end up hidden and disabled rather than
// keeping their defaults.
TEST(MenuProfiles, ProfileSetsEveryNamedItemAndUnlistedOnesEndHidden) {
  auto bar = menuBar();
  auto tools = toolbar();
  // The last argument false means no project window is open, so the import buttons keep the ini
  // values; compare the import test, which passes true.
  applyMenuProfile(bar, tools, menuSet(), "zb_new", false);  // section names in any case
  EXPECT_TRUE(find(bar, "TbxSubFile").visible && find(bar, "TbxSubFile").enabled);
  EXPECT_TRUE(find(bar, "TbxNew").visible);
  EXPECT_FALSE(find(bar, "TbxNew").enabled);
  EXPECT_EQ(find(bar, "TbxNew").caption, "新建工程");
  EXPECT_EQ(find(bar, "TbxSave").caption, "保存");  // no caption key: present caption
  for (const char* hidden : {"TbxSave", "TbxSubHelp", "bx6"})
    EXPECT_FALSE(find(bar, hidden).visible || find(bar, hidden).enabled) << hidden;
  EXPECT_FALSE(find(tools, "TspNew").visible || find(tools, "TspNew").enabled);
  // Separators and unnamed items are left alone.
  EXPECT_TRUE(bar[0].items[1].visible);
  EXPECT_TRUE(bar[0].items[3].visible && bar[0].items[3].enabled);
  EXPECT_TRUE(find(tools, "TspImport").enabled);
}

// A path that does not exist gives an empty ini, so every named item counts as unlisted and ends
// up hidden and disabled.
TEST(MenuProfiles, AMissingMenuSetHidesEverything) {
  auto bar = menuBar();
  auto tools = toolbar();
  applyMenuProfile(bar, tools, IniFile(fs::path("/nonexistent/MenuSet.ini")), "Zb_initialize", false);
  // Only top-level items are looped over here; the nested TbxNew is checked separately afterwards.
  for (const auto* items : {&bar, &tools})
    for (const auto& i : *items)
      if (!i.name.empty()) {
        EXPECT_FALSE(i.visible || i.enabled) << i.name;
      }
  EXPECT_FALSE(find(bar, "TbxNew").visible);
}

// With the last argument true, both import buttons are disabled even though Zb_New enables them,
// while TspImport stays visible. Tracing the cases, wParam 0 disables both, 1 enables only
// TspImportOther, and 2 enables only TspImport.
TEST(MenuProfiles, ImportButtonsWaitForTheWindowWhenAProjectIsOpen) {
  auto bar = menuBar();
  auto tools = toolbar();
  applyMenuProfile(bar, tools, menuSet(), "Zb_New", true);
  EXPECT_TRUE(find(tools, "TspImport").visible);
  EXPECT_FALSE(find(tools, "TspImport").enabled);
  EXPECT_FALSE(find(tools, "TspImportOther").enabled);
  EXPECT_TRUE(find(tools, "TspSave").enabled);

  struct Case {
    int wParam;
    bool interfaceImport, specialtyImport;
  };
  for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}}) {
    handleImportMessage(tools, c.wParam);
    EXPECT_EQ(find(tools, "TspImport").enabled, c.interfaceImport) << c.wParam;
    EXPECT_EQ(find(tools, "TspImportOther").enabled, c.specialtyImport) << c.wParam;
  }
  // After wParam 2, TspImport is enabled; 3 is not one of the handled values, so it stays enabled.
  handleImportMessage(tools, 3);  // other values change nothing
  EXPECT_TRUE(find(tools, "TspImport").enabled);
}

// With lParam 0 or 1 the action is ApplyProfile: lParam 0 gives a Zb name and 1 a Tb name. wParam
// 1 gives _New and a rebuild, while wParam 0 and 2 give _initialize without a rebuild. lParam 2
// shows everything and rebuilds, and lParam 3 disables project commands. The pairs (5,0) and (0,7)
// produce None.
TEST(MenuMessages, EachCombinationHasItsReaction) {
  using K = MenuMessageAction::Kind;
  struct Case {
    int wParam, lParam;
    K kind;
    const char* profile;
    bool rebuild;
  };
  const Case cases[] = {
      {0, 0, K::ApplyProfile, "Zb_initialize", false}, {2, 1, K::ApplyProfile, "Tb_initialize", false},
      {1, 0, K::ApplyProfile, "Zb_New", true},         {1, 1, K::ApplyProfile, "tb_new", true},
      {0, 2, K::ShowEverything, "", true},             {1, 3, K::DisableProjectCommands, "", false},
      {5, 0, K::None, "", false},                      {0, 7, K::None, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wParam) + "," + std::to_string(c.lParam));
    const auto a = menuMessageAction(c.wParam, c.lParam);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.profile, c.profile);
    EXPECT_EQ(a.rebuildReportMenus, c.rebuild);
  }
}

// The calls run in sequence on one tree. (0,2) opens every item and calls the rebuild callback
// once. (1,3) disables save and import but leaves TspNew enabled and TbxNew visible. (1,0) then
// reapplies Zb_New, which disables TbxNew, hides bx6 and rebuilds a second time.
TEST(MenuMessages, DesignModeOpensEverythingAndLParam3ClosesSaving) {
  auto bar = menuBar();
  auto tools = toolbar();
  applyMenuProfile(bar, tools, menuSet(), "Zb_initialize", false);
  int rebuilt = 0;
  handleMenuMessage(bar, tools, menuSet(), 0, 2, true, [&] { ++rebuilt; });
  EXPECT_EQ(rebuilt, 1);
  for (const char* name : {"TbxSubHelp", "bx6", "TbxSave", "TbxNew"})
    EXPECT_TRUE(find(bar, name).visible && find(bar, name).enabled) << name;
  EXPECT_TRUE(find(tools, "TspImportOther").enabled);

  handleMenuMessage(bar, tools, menuSet(), 1, 3, true, [&] { ++rebuilt; });
  // The count is still 1 because DisableProjectCommands does not ask for a report menu rebuild.
  EXPECT_EQ(rebuilt, 1);
  EXPECT_FALSE(find(bar, "TbxSave").enabled);
  EXPECT_FALSE(find(tools, "TspSave").enabled);
  EXPECT_FALSE(find(tools, "TspImport").enabled);
  EXPECT_TRUE(find(tools, "TspNew").enabled);
  EXPECT_TRUE(find(bar, "TbxNew").visible);

  handleMenuMessage(bar, tools, menuSet(), 1, 0, true, [&] { ++rebuilt; });
  EXPECT_EQ(rebuilt, 2);
  EXPECT_FALSE(find(bar, "TbxNew").enabled);
  EXPECT_FALSE(find(bar, "bx6").visible);
}

// reportNumber reads digits after the hyphen, but "表3-0210" gives 2, so not every following digit
// counts; no digit or no hyphen gives -1. Bid reports sort by that number, so the unnumbered 封面
// (-1) comes first and 表3-02 comes before 表3-10. Only files with the .fr3 extension in either case
// are listed, their extension is dropped, and a directory named like one is skipped.
TEST(ReportMenus, BidReportsSortByTheirNumberTenderReportsKeepTheFolderOrder) {
  EXPECT_EQ(reportNumber("表3-12 工程量清单"), 12);
  EXPECT_EQ(reportNumber("表3-1 封面"), 1);
  EXPECT_EQ(reportNumber("表3-0210"), 2);
  EXPECT_EQ(reportNumber("表3-ab"), -1);
  EXPECT_EQ(reportNumber("表3"), -1);

  TempDir home;
  for (const char* name : {"表3-10 投标报价汇总表.fr3", "表3-02 投标函.FR3", "封面.fr3", "表3-1 目录.fr3", "说明.txt"})
    test::writeBytes(home / "投标报表" / name, "x");
  for (const char* name : {"表2-10 b.fr3", "表2-02 a.fr3"}) test::writeBytes(home / "招标报表" / name, "x");
  fs::create_directories(home / "投标报表" / "子目录.fr3");

  // The second argument true also fills the tender list from 招标报表; with false, tender stays empty
  // while the bid list is the same.
  const auto tender = buildReportMenus(home.path(), true);
  EXPECT_EQ(tender.bid, (std::vector<std::string>{"封面", "表3-1 目录", "表3-02 投标函", "表3-10 投标报价汇总表"}));
  EXPECT_EQ(tender.tender, (std::vector<std::string>{"表2-02 a", "表2-10 b"}));
  const auto bid = buildReportMenus(home.path(), false);
  EXPECT_TRUE(bid.tender.empty());
  EXPECT_EQ(bid.bid, tender.bid);
  // A missing folder gives an empty caption list instead of an error.
  EXPECT_TRUE(reportMenuCaptions(home / "none", true).empty());
  EXPECT_EQ(reportMenuOutputMode(true), 2);
  EXPECT_EQ(reportMenuOutputMode(false), 0);
}

// Item names from both the menu bar and the toolbar map to commands. A submenu container such as
// TbxSubFile has no command.
TEST(FrameCommands, ItemsMapToTheirCommands) {
  EXPECT_EQ(frameCommandOf("TbxSaveF"), FrameCommand::Save);
  EXPECT_EQ(frameCommandOf("TspColse"), FrameCommand::Close);
  EXPECT_EQ(frameCommandOf("TspKL"), FrameCommand::Burn);
  EXPECT_EQ(frameCommandOf("TspSetPS"), FrameCommand::EvaluationSettings);
  EXPECT_FALSE(frameCommandOf("TbxSubFile").has_value());
}

// While busy, the 13 listed commands are refused with no UI event at all, and the 6 others are not
// blocked. mayCloseFrame refuses while its argument is true.
TEST(FrameCommands, TheBusyFlagBlocksTheListedCommandsSilently) {
  using C = FrameCommand;
  const C blocked[] = {C::New, C::Open, C::Save, C::Close, C::Exit, C::Burn, C::CalculationCheck, C::NormativeCheck,
                       C::BatchPrint, C::InterfaceImport, C::SpecialtyImport, C::EvaluationSettings, C::InterfaceExport};
  const C free[] = {C::About, C::MenuSettings, C::TabSettings, C::BrowsePdf, C::GenerateDocument, C::ImportPackage};
  // The other flags are set so every precondition passes, leaving the busy flag as the only
  // possible reason for a refusal.
  FrameState busy;
  busy.busy = true;
  busy.projectWindowOpen = true;
  busy.designMode = true;
  busy.generatedDocuments = 1;
  for (C c : blocked) {
    ScriptedUi ui;
    EXPECT_TRUE(blockedWhileBusy(c));
    EXPECT_FALSE(frameCommandMayRun(c, busy, ui));
    EXPECT_TRUE(ui.events().empty());
  }
  for (C c : free) EXPECT_FALSE(blockedWhileBusy(c));
  EXPECT_FALSE(mayCloseFrame(true));
  EXPECT_TRUE(mayCloseFrame(false));
}

// Each case expects one of three outcomes: it runs silently, it is refused with exactly one box,
// or it is refused silently. TabSettings without a project and Burn without a project are silent
// refusals. BrowsePdf needs an existing file, and an empty path gets the same message as a missing
// file.
TEST(FrameCommands, PreconditionsShowTheirMessages) {
  using C = FrameCommand;
  TempDir dir;
  test::writeBytes(dir / "doc.pdf", "%PDF");
  struct Case {
    C command;
    bool open, design;
    int generated;
    fs::path pdf;
    bool runs;
    const char* message;
    const char* caption;
  };
  const Case cases[] = {
      {C::New, true, false, 0, {}, false, "只能对一个工程进行操作！", "提示"},
      {C::Open, false, false, 0, {}, true, nullptr, nullptr},
      {C::ImportPackage, true, false, 0, {}, false, "请关闭当前工程后，再导入标书", "提示"},
      {C::NormativeCheck, false, false, 0, {}, false, "请首先打开工程项目，才能进行检查!", "提示"},
      {C::CalculationCheck, true, false, 0, {}, true, nullptr, nullptr},
      {C::EvaluationSettings, false, false, 0, {}, false, "请首先打开工程项目，才能进行详细评审设置", "提示"},
      {C::TabSettings, true, false, 0, {}, false, "不处于二次开发状态下，不能进行列设置！", "提示"},
      {C::TabSettings, true, true, 0, {}, true, nullptr, nullptr},
      {C::TabSettings, false, true, 0, {}, false, nullptr, nullptr},
      {C::Burn, true, false, 0, {}, false, "请检查是否已经生成标书！", "警告"},
      {C::Burn, true, false, 1, {}, true, nullptr, nullptr},
      {C::Burn, false, false, 1, {}, false, nullptr, nullptr},
      {C::BrowsePdf, false, false, 0, dir / "none.pdf", false, "PDF文件不存在！", "提示"},
      {C::BrowsePdf, false, false, 0, {}, false, "PDF文件不存在！", "提示"},
      {C::BrowsePdf, false, false, 0, dir / "doc.pdf", true, nullptr, nullptr},
      {C::Save, false, false, 0, {}, false, nullptr, nullptr},
      {C::InterfaceExport, true, false, 0, {}, true, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    FrameState s;
    s.projectWindowOpen = c.open;
    s.designMode = c.design;
    s.generatedDocuments = c.generated;
    s.currentDocumentPdf = c.pdf;
    ScriptedUi ui;
    EXPECT_EQ(frameCommandMayRun(c.command, s, ui), c.runs);
    if (!c.message) {
      EXPECT_TRUE(ui.events().empty());
      continue;
    }
    const auto shown = ui.events();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_EQ(shown[0].caption, c.caption);
    // The burn precondition is the one warning box among them.
    EXPECT_EQ(shown[0].kind, std::string(c.caption) == "警告" ? ScriptedUi::Kind::Warning : ScriptedUi::Kind::Info);
  }
}

// A .QX extension in either case is always Package. .zbs is accepted only in tender mode and
// lower-case .tbs only in bid mode, so "TBS" in tender mode is Unsupported. 招标文件 and 补充文件 are
// accepted only in bid mode.
TEST(FrameOpen, FilterAndKindFollowModeAndExtension) {
  EXPECT_EQ(openFilter(true), "QX文件（*.zbs;*.QX）|*.zbs;*.QX");
  EXPECT_EQ(openFilter(false), "QX文件（*.tbs;*.QX）|*.tbs;*.QX");
  struct Case {
    const char* file;
    bool tender;
    OpenKind kind;
  };
  const Case cases[] = {
      {"/a/b.QX", true, OpenKind::Package},         {"/a/b.qx", false, OpenKind::Package},
      {"/a/b.zbs", true, OpenKind::TenderDocument}, {"/a/b.zbs", false, OpenKind::Unsupported},
      {"/a/b.tbs", false, OpenKind::BidDocument},   {"/a/b.TBS", true, OpenKind::Unsupported},
      {"/a/b.招标文件", false, OpenKind::TenderFile}, {"/a/b.补充文件", false, OpenKind::TenderFile},
      {"/a/b.招标文件", true, OpenKind::Unsupported}, {"/a/b.doc", false, OpenKind::Unsupported},
  };
  for (const auto& c : cases) EXPECT_EQ(openKind(c.file, c.tender), c.kind) << c.file << " " << c.tender;
}

// autoOpenPackage picks the newest file with the exact ".QX" extension, copies it into the bid
// folder and returns the copy's path. If the folder holds no package, it returns nothing.
TEST(FrameOpen, AutoOpenTakesTheNewestPackageAsACopyInTheBidFolder) {
  TempDir home;
  const auto tenderDir = home / "招标文件", bidDir = home / "投标文件";
  EXPECT_FALSE(autoOpenPackage(tenderDir, bidDir).has_value());
  test::writeBytes(tenderDir / "old.QX", "old");
  test::writeBytes(tenderDir / "newer.qx", "lower-case extension does not count");
  test::writeBytes(tenderDir / "new.QX", "new");
  // Times are set explicitly so the result does not depend on write order. newer.qx is made the
  // newest to prove that a lower-case extension is ignored.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(tenderDir / "old.QX", now - std::chrono::hours(2));
  fs::last_write_time(tenderDir / "new.QX", now - std::chrono::hours(1));
  fs::last_write_time(tenderDir / "newer.qx", now);

  const auto chosen = autoOpenPackage(tenderDir, bidDir);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, bidDir / "new.QX");
  EXPECT_EQ(test::readBytes(*chosen), "new");
  // An existing copy is used as it is.
  test::writeBytes(bidDir / "new.QX", "edited");
  // The edited copy is returned as it is, so an existing file in the bid folder is not overwritten
  // from the tender folder.
  EXPECT_EQ(test::readBytes(*autoOpenPackage(tenderDir, bidDir)), "edited");
}

TEST(FrameTexts, StatusAndSaveMessage) {
  EXPECT_EQ(modeStatusText(true), "当前状态：【招标】");
  EXPECT_EQ(modeStatusText(false), "当前状态：【投标】");
  // The argument is in milliseconds and is printed as seconds without trailing zeros: 1234 gives
  // 1.234 and 2000 gives 2.
  EXPECT_EQ(saveDoneMessage(1234), "工程保存成功！耗时:1.234");
  EXPECT_EQ(saveDoneMessage(2000), "工程保存成功！耗时:2");
}

TEST(FrameShortcuts, MenuItemsCarryTheirKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"TbxNew", "Ctrl+N"}, {"TbxOpen", "Ctrl+O"}, {"TbxSave", "Ctrl+S"}, {"TbxExit", "Ctrl+Q"},
      {"TbxHelp", "F1"},    {"TbxHomePage", "Ctrl+H"}, {"bx6", "Ctrl+A"}, {"TspNew", ""},
      {"TbxClose", ""},
  };
  // Items without a shortcut, including toolbar items, give an empty string.
  for (const auto& [item, keys] : cases) EXPECT_EQ(frameShortcutOf(item), keys) << item;
}

}  // namespace
}  // namespace varnok
