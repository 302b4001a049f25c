// What the project window's own dialogs and buttons reach in the core: the look-ups, the
// design-mode prompt, the description files and the three configuration dialogs.
#include <fstream>

#include "session_test_support.h"
#include "shell/ini_file.h"
#include "shell/rich_text.h"
#include "window/window_config.h"

namespace varnok::test {
namespace {

// Counts sign-ins and answers every pick with a fixed result, whatever text it is given.
struct FakeLookups : LookupServices {
  int signIns = 0;
  std::optional<std::string> signIn() override {
    ++signIns;
    return "zhangsan";
  }
  std::optional<Manager> pickManager(const std::string&) override { return Manager{"李工", "一级建造师"}; }
  std::optional<std::string> pickQualification(const std::string&) override { return "水利水电工程施工总承包一级"; }
};

using SessionDialogs = SessionTest;

// Without a lookups hook, each button returns false and shows the not-configured message once per
// press.
TEST_F(SessionDialogs, LookUpButtonsSayWhenNoServiceIsConfigured) {
  auto& window = openNew(false);
  EXPECT_FALSE(window.lookUpManager());
  EXPECT_FALSE(window.lookUpQualification());
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{kServicesNotConfiguredMessage, kServicesNotConfiguredMessage}));
}

TEST_F(SessionDialogs, LookUpButtonsFillTheRowsThroughTheServices) {
  auto services = std::make_shared<FakeLookups>();
  // The hook is adjusted before openNew, so the window opens with these services.
  adjustHooks = [services](SessionHooks& h) { h.lookups = services; };
  auto& window = openNew(false);
  ASSERT_GE(basicInfoRow(kManagerRef), 0);
  EXPECT_TRUE(window.lookUpManager());
  EXPECT_TRUE(window.lookUpQualification());
  EXPECT_EQ(services->signIns, 1);  // the window keeps the signed-in user
  // The manager's name lands in the 内容 column of the row tied to kManagerRef.
  EXPECT_EQ(cell("DataViewjbxx", basicInfoRow(kManagerRef), "内容"), "李工");
  ASSERT_GE(basicInfoRow(kEnterpriseQualificationRef), 0);
  EXPECT_EQ(cell("DataViewjbxx", basicInfoRow(kEnterpriseQualificationRef), "内容"), "水利水电工程施工总承包一级");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(SessionDialogs, TheHotKeyPromptTogglesDesignModeWithTheAccessCode) {
  std::vector<std::optional<std::string>> typed;
  size_t asked = 0;
  // Each prompt takes the next answer in turn; at() throws if the window asks more often than
  // answers are given.
  adjustHooks = [&](SessionHooks& h) { h.askAccessCode = [&] { return typed.at(asked++); }; };
  auto& window = openNew(true);
  const std::string code = designAccessCode(home.path());
  ASSERT_FALSE(code.empty());
  // Traced against expected: a cancelled prompt and a wrong code leave design mode off. The code
  // padded with spaces turns it on, so the answer is compared without surrounding blanks. The
  // exact code then turns it off again.
  typed = {std::nullopt, "wrong", " " + code + " ", code};
  const bool expected[] = {false, false, true, false};
  for (bool after : expected) {
    window.toggleDesignModeByPrompt();
    EXPECT_EQ(window.editMode().design, after) << asked;
  }
  // Each toggle asked for the code exactly once.
  EXPECT_EQ(asked, typed.size());
  EXPECT_TRUE(frame.has("500:0,2"));
  EXPECT_TRUE(frame.has("500:1,0"));
}

// A blank AccessCode in Config.ini makes the prompt refuse without asking, show
// kNoDesignAccessCodeMessage and send nothing to the frame.
TEST_F(SessionDialogs, AnInstallationWithoutAnAccessCodeRefusesDesignMode) {
  bool asked = false;
  adjustHooks = [&](SessionHooks& h) {
    h.askAccessCode = [&] {
      asked = true;
      return std::optional<std::string>("");
    };
  };
  install(true);
  IniFile config(home / "Config.ini");
  config.writeString("Design", "AccessCode", "");
  config.save();
  // The window is opened only after the blank code has been saved to Config.ini.
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), hooks());
  ASSERT_NE(w, nullptr);
  // Both are cleared so the checks below see only what the toggle does.
  ui.clear();
  frame.events.clear();
  EXPECT_FALSE(w->toggleDesignModeByPrompt());
  EXPECT_FALSE(w->editMode().design);
  EXPECT_FALSE(asked);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{kNoDesignAccessCodeMessage});
  EXPECT_TRUE(frame.events.empty());
}

TEST_F(SessionDialogs, DescriptionFilesOpenAndSaveThroughTheModel) {
  auto& window = openNew(true);
  RichText text;
  RichParagraph p;
  p.alignment = ParagraphAlignment::Center;
  RichRun bold;
  bold.text = "招标说明";
  bold.bold = true;
  bold.sizePt = 16;
  p.runs.push_back(bold);
  text.paragraphs.push_back(p);
  // Writes one centred, bold, 16-point paragraph as RTF; opening the file must parse back to the
  // same text.
  const auto source = home.path() / "说明.rtf";
  std::ofstream(source, std::ios::binary) << writeRtf(text);
  ui.answerOpenFile(source.string());
  // Passing false opens into the tender description, as the check on tenderDescription shows.
  ASSERT_TRUE(window.openDescriptionFile(false));
  EXPECT_EQ(parseRtf(window.tenderDescription()), text);
  // The answer has no extension, yet the saved file appears as 另存.rtf.
  ui.answerSaveFile((home.path() / "另存").string());
  ASSERT_TRUE(window.saveDescriptionFile(false));
  std::ifstream in(home.path() / "另存.rtf", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(parseRtf(saved), text);
  // Cancelled dialogs change nothing.
  ui.answerOpenFile("");
  EXPECT_FALSE(window.openDescriptionFile(true));
  EXPECT_TRUE(window.bidDescription().empty());
}

TEST_F(SessionDialogs, ColumnSettingsWriteTheIniAndApplyTheColumns) {
  auto& window = openNew(true);
  // Returns false before any grid has been entered.
  EXPECT_FALSE(window.columnSettings([](ColumnDialog&) { return true; }));  // no grid entered yet
  auto& g = grid("DataViewjbxx");
  window.enterGrid(g);
  const int name = g.columnByName("colName");
  ASSERT_GE(name, 0);
  // A callback returning false cancels, so the changed caption must not reach GridColumns.ini.
  EXPECT_FALSE(window.columnSettings([](ColumnDialog& d) {
    d.rows.front().caption = "不写";
    return false;
  }));
  EXPECT_TRUE(window.columnSettings([](ColumnDialog& d) {
    for (auto& r : d.rows)
      if (r.name == "colName") {
        r.caption = "项目名称";
        r.width = 333;
      }
    return true;
  }));
  // Settings are stored in the grid's section as <column>_Caption and <column>_Width, and they are
  // also applied to the live grid.
  const IniFile ini(home.path() / "GridColumns.ini");
  EXPECT_EQ(ini.readString("DataViewjbxx", "colName_Caption"), "项目名称");
  EXPECT_EQ(ini.readInteger("DataViewjbxx", "colName_Width", 0), 333);
  EXPECT_NE(ini.readString("DataViewjbxx", "colUID_Caption"), "不写");
  EXPECT_EQ(g.column(g.columnByName("colName")).caption, "项目名称");
  EXPECT_EQ(g.column(g.columnByName("colName")).width, 333);
}

TEST_F(SessionDialogs, TabAndMenuDialogsWriteTheirFilesOnlyOnOk) {
  install(true);
  const auto config = home.path() / "Config.ini";
  const auto menus = home.path() / "MenuSet.ini";
  // A cancelled tab dialog keeps the renamed caption out of Config.ini.
  EXPECT_FALSE(runTabSettings(projectWindowLayout(), config, [](std::vector<TabDialogRow>& rows) {
    rows[1].caption = "取消的";
    return false;
  }));
  EXPECT_NE(IniFile(config).readString("TabCaption", "CxTSzbsm"), "取消的");
  EXPECT_TRUE(runTabSettings(projectWindowLayout(), config, [](std::vector<TabDialogRow>& rows) {
    for (auto& r : rows)
      if (r.name == "CxTSflsz") {
        r.caption = "费率";
        r.checks[0] = false;  // ZbVisibel
      }
    return true;
  }));
  // Captions go under TabCaption and the first check under ZbVisibel, each keyed by the tab name.
  EXPECT_EQ(IniFile(config).readString("TabCaption", "CxTSflsz"), "费率");
  EXPECT_FALSE(IniFile(config).readBool("ZbVisibel", "CxTSflsz", true));

  EXPECT_TRUE(runMenuSettings(mainMenuBarLayout(), mainToolbarLayout(), menus, [](std::vector<MenuDialogRow>& rows) {
    for (auto& r : rows)
      if (r.name == "TspNew") {
        r.caption = "新工程";
        r.checks[0] = true;
        r.checks[1] = false;
      }
    return true;
  }));
  // Menu captions go under _Caption as <name>Caption; the two checks become <name>Visible and
  // <name>Enabled under Zb_initialize.
  const IniFile m(menus);
  EXPECT_EQ(m.readString("_Caption", "TspNewCaption"), "新工程");
  EXPECT_TRUE(m.readBool("Zb_initialize", "TspNewVisible", false));
  EXPECT_FALSE(m.readBool("Zb_initialize", "TspNewEnabled", true));
}

}  // namespace
}  // namespace varnok::test
