/*
 * Tests for the basic-information tab: input rules on the content column, how settings and
 * tender/bid mode set widget visibility and enabling, platform lookups that fill manager and
 * qualification rows, and the three PDF attachment pages. BasicInfoGrid binds a grid and list the
 * way the window does and seeds rows by reference code. FakeServices and Viewer record each call
 * so tests can check order and arguments. Attachments wires one viewer per page into
 * AttachmentPages over a temporary home and reads Log.txt back. Each test builds its own fixtures,
 * so no state carries between tests.
 */
#include "window/basic_info_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/data_list.h"
#include "support/temp_dir.h"
#include "window/column_config.h"
#include "window_test_support.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::ScriptedUi;
using test::TempDir;

// The basic-information grid bound as the window binds it, one row per 引用号 given.
struct BasicInfoGrid {
  ScriptedUi ui;
  EditMode mode;
  // Members are built in declaration order, so grid, list and mode exist before binding is created
  // from them. They must stay above it.
  std::unique_ptr<GridModel> grid = createGrid(*findGrid("DataViewjbxx"));
  std::unique_ptr<TDataList> list = createList(RecordKind::BasicInfo);
  std::unique_ptr<TDataControl> binding = createBinding(BindingKind::BasicInfo, list.get(), ui, mode);
  BasicInfoColumns columns;

  // Binds, then applies the bundled column layout in design mode, and only then resolves column
  // indices. Each row's content starts as "旧值" so a refused edit can be seen reverting to it.
  explicit BasicInfoGrid(std::initializer_list<const char*> refs) {
    binding->Bind(*grid, test::bundledGridColumns());
    TDataControl* b = binding.get();
    // applyColumns takes a span of bindings; here it is a span of the single binding.
    applyColumns(*grid, std::span(&b, 1), test::bundledGridColumns(), ColumnMode::Design);
    columns = basicInfoColumns(*binding);
    for (const char* ref : refs) {
      const int row = grid->appendRow();
      grid->setCell(row, columns.reference, ref);
      grid->setCell(row, columns.content, "旧值");
    }
  }
  const std::string& content(int row) const { return grid->cell(row, columns.content); }
};

TEST(BasicInfoRules, RowsWithInputRulesRevertWhatTheyRefuse) {
  // The length rule counts bytes as stored. 254 bytes is the most kept, and 255 is refused.
  const std::string b254(254, 'x'), b255(255, 'x');
  // In the stored encoding each 质 takes two bytes, so 127 of them make 254 and pass. Adding one
  // ASCII letter makes 255, which is refused.
  const std::string cjk127 = [] {
    std::string s;
    for (int i = 0; i < 127; ++i) s += "质";
    return s;
  }();  // 254 bytes as stored
  struct Case {
    const char* ref;
    std::string text;
    bool kept;
    const char* message;
  };
  // The bid bond row takes numbers with surrounding spaces or an exponent, and refuses anything
  // else without a message. JBXX_TB_TBR has no rule, so 262 bytes are kept.
  const Case cases[] = {
      {kBidBondRef, "12.5", true, nullptr},
      {kBidBondRef, " 1e3 ", true, nullptr},
      {kBidBondRef, "十万", false, nullptr},  // reverted without a word
      {kBidBondRef, "12a", false, nullptr},
      {kBidBondRef, "", true, nullptr},  // emptied: the save's required-row check speaks for it
      {kBidBondRef, "  ", true, nullptr},
      {kQualityTargetRef, b254, true, nullptr},
      {kQualityTargetRef, b255, false, "该行最多输入255个字符！"},
      {kBidPeriodRef, b255 + "y", false, "该行最多输入255个字符！"},
      {kBidPeriodRef, cjk127, true, nullptr},
      {kBidPeriodRef, cjk127 + "x", false, "该行最多输入255个字符！"},
      {"JBXX_TB_TBR", b255 + "letters", true, nullptr},
      {"jbxx_tb_tbbzj", "letters", true, nullptr},  // the rules compare the code exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ref) + " / " + c.text.substr(0, 10));
    // A fresh grid for each case, so an earlier edit cannot leak into the next.
    BasicInfoGrid g{c.ref};
    // The return value says whether the text was kept. When it is false the cell holds the old
    // content again, as the next line checks.
    EXPECT_EQ(editBasicInfoCell(*g.grid, g.columns, 0, g.columns.content, c.text, g.ui), c.kept);
    EXPECT_EQ(g.content(0), c.kept ? c.text : "旧值");
    EXPECT_EQ(g.ui.messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

// The rules apply only to the content column, so a ruled row's name cell accepts any text.
TEST(BasicInfoRules, OtherColumnsOfARuledRowAreFree) {
  BasicInfoGrid g{kBidBondRef};
  const int name = g.grid->columnByName("colName");
  ASSERT_GE(name, 0);
  EXPECT_TRUE(editBasicInfoCell(*g.grid, g.columns, 0, name, "投标保证金", g.ui));
  EXPECT_EQ(g.grid->cell(0, name), "投标保证金");
}

TEST(BasicInfoTab, SettingsAndModeDecideVisibilityAndEnabling) {
  struct Case {
    bool tender, needGetByWeb, bzsm, tbhfl;
  };
  // Three setting combinations are used: a tender with every flag different from the bid cases,
  // and two bids. Import and clear buttons follow the mode, while visibility follows the settings
  // alone.
  for (const Case c : {Case{true, true, false, true}, Case{false, false, true, false}, Case{false, true, true, true}}) {
    Settings s;
    s.NeedGetByWeb = c.needGetByWeb;
    s.BZSM = c.bzsm;
    s.TBHFL = c.tbhfl;
    Widget layout = projectWindowLayout();
    applyBasicInfoTabState(layout, basicInfoTabState(s, c.tender));
    EXPECT_EQ(layout.find("Panel2")->visible, c.needGetByWeb);
    EXPECT_EQ(layout.find("CxTSZBDirections")->visible, c.bzsm);
    EXPECT_EQ(layout.find("CxTSTBStatment")->visible, c.bzsm);
    EXPECT_EQ(layout.find("CXTSTBHFL")->visible, c.tbhfl);
    EXPECT_EQ(layout.find("CxBtnGetManagerFromPT")->enabled, !c.tender);
    EXPECT_EQ(layout.find("CxBtnGetQualificationFormPT")->enabled, !c.tender);
    EXPECT_EQ(layout.find("CxBtnImportZBSM")->enabled, c.tender);
    EXPECT_EQ(layout.find("CxBtnClearZBSM")->enabled, c.tender);
    EXPECT_EQ(layout.find("CxBtnImportTBSM")->enabled, !c.tender);
    EXPECT_EQ(layout.find("CxBtnClearTBHFL")->enabled, !c.tender);
  }
}

// Each optional answer can be reset to act as a cancelled dialog. calls records every request with
// the user it was made for.
class FakeServices : public LookupServices {
 public:
  std::optional<std::string> user = "张工";
  std::optional<Manager> manager = Manager{"李四", "一级建造师"};
  std::optional<std::string> qualification = "水利水电工程施工总承包一级";
  std::vector<std::string> calls;

  std::optional<std::string> signIn() override {
    calls.push_back("signIn");
    return user;
  }
  std::optional<Manager> pickManager(const std::string& u) override {
    calls.push_back("manager:" + u);
    return manager;
  }
  std::optional<std::string> pickQualification(const std::string& u) override {
    calls.push_back("qualification:" + u);
    return qualification;
  }
};

TEST(BasicInfoLookups, ManagerFillsItsRowsFoundWithoutRegardToCase) {
  BasicInfoGrid g{"JBXX_TB_TBR", "jbxx_tb_xmjl", kManagerQualificationRef, kManagerRef};
  // The reference lookup ignores case: "jbxx_tb_xmjl" at row 1 is found for "JBXX_TB_XMJL". An
  // absent code gives -1.
  EXPECT_EQ(findRowByReference(*g.grid, g.columns, "JBXX_TB_XMJL"), 1);
  EXPECT_EQ(findRowByReference(*g.grid, g.columns, "JBXX_TB_NONE"), -1);
  FakeServices services;
  std::string user;
  // user is read and written. Empty, it triggers signIn and takes the signed-in name; non-empty,
  // sign-in is skipped, as the second call shows.
  EXPECT_TRUE(getManagerFromPlatform(*g.grid, g.columns, user, services));
  EXPECT_EQ(user, "张工");
  EXPECT_EQ(services.calls, (std::vector<std::string>{"signIn", "manager:张工"}));
  EXPECT_EQ(g.content(0), "旧值");
  // Row 3 keeps "旧值", so only the first row found gets the manager's name.
  EXPECT_EQ(g.content(1), "李四");  // the first matching row only
  EXPECT_EQ(g.content(2), "一级建造师");
  EXPECT_EQ(g.content(3), "旧值");

  // Signed in already: no second sign-in. A cancelled picker changes nothing.
  services.calls.clear();
  // An empty picker result makes the command return false and leaves every row unchanged.
  services.manager.reset();
  EXPECT_FALSE(getManagerFromPlatform(*g.grid, g.columns, user, services));
  EXPECT_EQ(services.calls, std::vector<std::string>{"manager:张工"});
}

TEST(BasicInfoLookups, QualificationWithoutItsRowStillAsksAndChangesNothing) {
  BasicInfoGrid g{"JBXX_TB_TBR"};
  FakeServices services;
  std::string user;
  // It returns true even though no row takes the qualification: the picker answered, and there was
  // simply nowhere to put it.
  EXPECT_TRUE(getQualificationFromPlatform(*g.grid, g.columns, user, services));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"signIn", "qualification:张工"}));
  EXPECT_EQ(g.content(0), "旧值");

  BasicInfoGrid h{kEnterpriseQualificationRef};
  EXPECT_TRUE(getQualificationFromPlatform(*h.grid, h.columns, user, services));
  EXPECT_EQ(h.content(0), "水利水电工程施工总承包一级");

  // A cancelled sign-in ends the command before the picker.
  FakeServices cancelled;
  // Sign-in returns nothing, so the command stops before the picker and user stays empty.
  cancelled.user.reset();
  std::string nobody;
  EXPECT_FALSE(getQualificationFromPlatform(*h.grid, h.columns, nobody, cancelled));
  EXPECT_EQ(cancelled.calls, std::vector<std::string>{"signIn"});
  EXPECT_TRUE(nobody.empty());
}

// Setting failOpen makes openDocument throw, to exercise the path where viewer errors are only
// logged.
class Viewer : public AttachmentViewer {
 public:
  std::vector<std::string> calls;
  bool failOpen = false;
  void closeDocument() override { calls.push_back("close"); }
  void openDocument(const fs::path& file) override {
    if (failOpen) throw std::runtime_error("cannot show " + file.filename().string());
    calls.push_back("open " + file.filename().string());
  }
};

struct Attachments {
  TempDir home;
  ScriptedUi ui;
  Viewer viewers[3];
  AttachmentPages pages;
  std::vector<std::string> buttons;

  // The pages keep their files under 我的工程 in the home directory, and Log.txt at the home root.
  // Viewers are indexed by Attachment value: 0 tender description, 1 bid description, 2 bid letter
  // appendix. Button toggles are logged as "index on/off".
  explicit Attachments(bool tender) : pages(home / "我的工程", home.path(), tender, ui) {
    for (Attachment a : kAttachments) pages.setViewer(a, &viewers[static_cast<int>(a)]);
    pages.onButtonsEnabled = [this](Attachment a, bool on) {
      buttons.push_back(std::to_string(static_cast<int>(a)) + (on ? " on" : " off"));
    };
  }
  // Writes a source file under home/in; the default bytes start like a PDF header.
  fs::path source(const std::string& name, std::string_view bytes = "%PDF-1.4") {
    test::writeBytes(home / "in" / name, bytes);
    return home / "in" / name;
  }
  std::string log() const {
    std::error_code ec;
    // Log.txt is written in GBK and converted for searching. A missing log reads as empty.
    return fs::exists(home / "Log.txt", ec) ? gbkToUtf8(test::readBytes(home / "Log.txt")) : "";
  }
};

TEST(BasicInfoAttachments, ImportRefusesTheOtherModeWithItsMessage) {
  struct Case {
    bool tender;
    Attachment a;
    const char* message;
  };
  const Case cases[] = {
      {false, Attachment::TenderDescription, "非招标状态不能导入招标说明"},
      {true, Attachment::BidDescription, "非投标状态不能导入投标说明"},
      {true, Attachment::BidLetterAppendix, "非投标状态不能导入投标函附录"},
  };
  // A page from the other mode is refused before any file dialog opens and before the buttons are
  // toggled.
  for (const auto& c : cases) {
    Attachments t(c.tender);
    t.pages.importFile(c.a);
    EXPECT_EQ(t.ui.messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(t.ui.events(ScriptedUi::Kind::ChooseOpenFile).empty());
    EXPECT_TRUE(t.buttons.empty());
  }
}

TEST(BasicInfoAttachments, ImportCopiesAPdfOverThePageFileAndShowsIt) {
  Attachments t(false);
  // The source name does not matter: the copy always lands on the page's fixed file name, and an
  // upper-case .PDF passes the extension check.
  t.ui.answerOpenFile(t.source("说明.PDF", "new").string());  // upper-case extension accepted
  test::writeBytes(t.pages.file(Attachment::BidDescription), "old");
  t.pages.importFile(Attachment::BidDescription);
  const auto dialogs = t.ui.events(ScriptedUi::Kind::ChooseOpenFile);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "导入文件");
  EXPECT_EQ(dialogs[0].caption, "文件(*.pdf)|*.pdf");
  // The buttons are disabled for the whole import and enabled again at the end. The viewer closes
  // the old document before the copy and then opens the new file.
  EXPECT_EQ(t.buttons, (std::vector<std::string>{"1 off", "1 on"}));
  EXPECT_EQ(test::readBytes(t.home / "我的工程" / "投标说明.pdf"), "new");
  EXPECT_EQ(t.viewers[1].calls, (std::vector<std::string>{"close", "open 投标说明.pdf"}));
  EXPECT_TRUE(t.ui.messages().empty());
  // Importing counts as the page's first show, so only that page's pending flag is cleared.
  EXPECT_FALSE(t.pages.firstShowPending(Attachment::BidDescription));
  EXPECT_TRUE(t.pages.firstShowPending(Attachment::BidLetterAppendix));

  // Cancel: the buttons come back, nothing else happens.
  t.buttons.clear();
  t.ui.answerOpenFile("");
  t.pages.importFile(Attachment::BidLetterAppendix);
  EXPECT_EQ(t.buttons, (std::vector<std::string>{"2 off", "2 on"}));
  EXPECT_TRUE(t.viewers[2].calls.empty());
}

TEST(BasicInfoAttachments, MissingAndNonPdfFilesKeepThePreviousFile) {
  struct Case {
    bool tender;
    Attachment a;
    bool missing;
    std::string message;  // "@" stands for the chosen path
  };
  const Case cases[] = {
      {true, Attachment::TenderDescription, true, "文件【@不存在"},
      {false, Attachment::BidDescription, true, "文件【@】不存在。"},
      {true, Attachment::TenderDescription, false, "不支持的文件格式，请导入PDF文件"},
      {false, Attachment::BidLetterAppendix, false, "不支持的文件格式，请导入PDF文件。"},
  };
  for (const auto& c : cases) {
    Attachments t(c.tender);
    // A missing file and a .doc file are both refused, and the previous page file is left in
    // place.
    const fs::path chosen = c.missing ? t.home / "in" / "无.pdf" : t.source("说明.doc");
    t.ui.answerOpenFile(chosen.string());
    test::writeBytes(t.pages.file(c.a), "old");
    t.pages.importFile(c.a);
    std::string expected = c.message;
    // The chosen path is put in place of '@'. The tender-description text has no closing bracket
    // or full stop, unlike the others.
    if (auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, chosen.string());
    EXPECT_EQ(t.ui.messages(), std::vector<std::string>{expected});
    // The tender description's messages are warnings, the others' information.
    EXPECT_EQ(t.ui.events(test::ScriptedUi::Kind::Warning).size(), c.a == Attachment::TenderDescription ? 1u : 0u);
    EXPECT_EQ(test::readBytes(t.pages.file(c.a)), "old");
    // The viewer has let go of the previous document.
    EXPECT_EQ(t.viewers[static_cast<int>(c.a)].calls, std::vector<std::string>{"close"});
  }
}

TEST(BasicInfoAttachments, ViewerErrorsGoToTheLogOnly) {
  Attachments t(true);
  t.viewers[0].failOpen = true;
  t.ui.answerOpenFile(t.source("a.pdf").string());
  t.pages.importFile(Attachment::TenderDescription);
  // The exception from openDocument is caught: no message is shown, and only the log records it.
  EXPECT_TRUE(t.ui.messages().empty());
  EXPECT_NE(t.log().find("cannot show 招标说明.pdf"), std::string::npos) << t.log();

  Attachments u(true);
  test::writeBytes(u.pages.file(Attachment::TenderDescription), "%PDF");
  u.viewers[0].failOpen = true;
  // Page n shows attachment n−1, so page 1 is the tender description. Errors on this path are
  // logged with the "CxTSZBDirectionsShow-" prefix.
  u.pages.pageShown(1);
  EXPECT_NE(u.log().find("CxTSZBDirectionsShow-cannot show"), std::string::npos) << u.log();
}

TEST(BasicInfoAttachments, APageShowsItsExistingFileOnceAndClearDeletesIt) {
  Attachments t(false);
  test::writeBytes(t.pages.file(Attachment::BidLetterAppendix), "%PDF");
  // Page 2 has no file, so its viewer is not called and its first show stays pending for when a
  // file exists.
  t.pages.pageShown(2);  // no file for page 2
  EXPECT_TRUE(t.viewers[1].calls.empty());
  EXPECT_TRUE(t.pages.firstShowPending(Attachment::BidDescription));
  t.pages.pageShown(3);
  // The second show of page 3 adds no calls, because each page opens its file only on its first
  // show.
  t.pages.pageShown(3);
  EXPECT_EQ(t.viewers[2].calls, (std::vector<std::string>{"close", "open 投标函附录.pdf"}));
  t.pages.pageShown(0);  // the grid page shows no attachment
  EXPECT_TRUE(t.viewers[0].calls.empty());

  // clear deletes the page file and closes that page's viewer. A second clear finds no file and
  // does not throw.
  t.pages.clear(Attachment::BidLetterAppendix);
  EXPECT_FALSE(fs::exists(t.pages.file(Attachment::BidLetterAppendix)));
  EXPECT_EQ(t.viewers[2].calls.back(), "close");
  t.pages.clear(Attachment::BidLetterAppendix);  // nothing to delete is no error
}

}  // namespace
}  // namespace varnok
