// What the rest of the program asks of the window: the basic-information queries and checks,
// locating rows, the evaluation marks, and the editing permissions.
#include <algorithm>

#include "session_test_support.h"
#include "shell/ini_file.h"
#include "window/evaluation.h"

namespace varnok::test {
namespace {

// Each pass drops the previous window, clears the scripted answers, opens a fresh project in one
// mode and fills that mode's required rows, so the first check passes before any row is changed.
TEST_F(SessionTest, RequiredInformationByMode) {
  for (bool tender : {true, false}) {
    SCOPED_TRACE(tender);
    w.reset();
    ui.clear();
    openNew(tender);
    fillRequired();
    // Clearing here leaves only the failing check's message in the list compared at the end of the
    // pass.
    ui.clear();
    EXPECT_TRUE(w->CheckRequiredInfo());
    // The other side's required rows are not this mode's business.
    setBasicInfo(tender ? "JBXX_TB_TBR" : "JBXX_ZB_ZBR", "");
    EXPECT_TRUE(w->CheckRequiredInfo());
    // Two spaces count as empty: blank-only content fails the check, and the message names the
    // row's caption in brackets.
    setBasicInfo(tender ? "JBXX_ZB_ZBR" : "JBXX_TB_TBR", "  ");
    EXPECT_FALSE(w->CheckRequiredInfo());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{tender ? "必须填写[招标人]！" : "必须填写[投标人名称]！"});
  }
}

// In tender mode the bidder name stays empty even with the bidder row filled, and the project name
// is the one passed to openNew. In bid mode a row appended after the JBXX_TB_TBR row, with the
// joint-bidder caption, replaces that row's value.
TEST_F(SessionTest, ProjectAndBidderNamesComeFromTheLastMatchingRow) {
  auto& s = openNew(true, "引水工程");
  setBasicInfo("JBXX_TB_TBR", "某公司");
  EXPECT_EQ(s.GetBidderName(), "");  // tender mode
  EXPECT_EQ(s.GetProjectName(), "引水工程");

  // The tender window is dropped before bid mode is installed over the same home folder.
  w.reset();
  auto& b = openNew(false);
  setBasicInfo("JBXX_TB_TBR", "某公司");
  EXPECT_EQ(b.GetBidderName(), "某公司");
  auto& g = grid("DataViewjbxx");
  // The appended row has no 引用号, so setBasicInfo cannot find it; its cells are set by field name
  // instead.
  const int row = g.appendRow();
  setCell("DataViewjbxx", row, "项目名称", "投标人名称（联合体）");
  setCell("DataViewjbxx", row, "内容", "联合体");
  EXPECT_EQ(b.GetBidderName(), "联合体");
}

// The edit goes through GridModel::edit, the path an interactive edit takes, and reaches the
// shared attributes and the project node. The window caption keeps the name the window was opened
// with.
TEST_F(SessionTest, EditingTheNameRowRenamesTheProjectNode) {
  auto& s = openNew(true, "引水工程");
  auto& g = grid("DataViewjbxx");
  const int row = basicInfoRow("JBXX_GCSX_GCMC");
  // edit takes a column index, so the 内容 field is turned into its column through the grid's
  // binding.
  const int content = s.bindingOf("DataViewjbxx")->fieldPosition("内容");
  ASSERT_TRUE(g.edit(row, content, "水库工程"));
  EXPECT_EQ(ctx.prjAttri->ProjectName, "水库工程");
  EXPECT_EQ(s.tree().projectNode()->text, "水库工程");
  EXPECT_EQ(s.caption(), "引水工程");
  // Emptying the row keeps the name: it names the package file.
  ASSERT_TRUE(g.edit(row, content, ""));
  EXPECT_EQ(ctx.prjAttri->ProjectName, "水库工程");
}

// Each pair, fee or rate, must have exactly one non-blank cell, and only the first failing pair is
// reported. Case one fails on the first pair because " " counts as blank, even though the second
// pair is valid. Case four passes the first pair with only the rate, then fails because both
// safety cells are filled.
TEST_F(SessionTest, FeeChoicesNeedExactlyOneOfEachPair) {
  struct Case {
    const char *yqxfy, *yqxfl, *aqfy, *aqfl;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"", " ", "1", "", "请填写工程一切险-费用或工程一切险-费率"},
      {"1", "2", "1", "", "工程一切险-费用、工程一切险-费率填写一种即可"},
      {"1", "", "", "", "请填写安全施工费-费用或安全施工费-费率"},
      {"", "2", "3", "4", "安全施工费-费用、安全施工费-费率填写一种即可"},
      {"1000", "", "", "2", nullptr},
  };
  // One window serves every case, and each case rewrites all four rows, so no value carries over
  // to the next case.
  auto& s = openNew(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "accepted");
    ui.clear();
    setBasicInfo("JBXX_ZB_YQXFY", c.yqxfy);
    setBasicInfo("JBXX_ZB_YQXFL", c.yqxfl);
    setBasicInfo("JBXX_ZB_AQFY", c.aqfy);
    setBasicInfo("JBXX_ZB_AQFL", c.aqfl);
    EXPECT_EQ(s.CheckFeeChoices(), c.message == nullptr);
    EXPECT_EQ(ui.messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

// Fixture whose sub-project 0 has three building-works bill rows that LocateRow can land on.
class Locate : public SessionTest {
 protected:
  // A bid project whose sub-project has three building-works rows.
  TfrmChild& project() {
    auto& s = openNew(false);
    auto& jz = s.subProject(0).database().billItems(TableId::JZGC);
    // add returns the new row's index, and the name is set through that item.
    for (const char* name : {"一", "二", "三"}) jz.item(jz.add()).setText(fbfx::Name, name);
    // The rows were written straight into the database, so the grids are refreshed to show them.
    s.RefreshGrids();
    return s;
  }
};

// The row asked for is 1-based: 2 lands on row 1 and 3 on row 2. Both 0 and 4 fall outside the
// three rows and leave the focus where the previous pass put it, which is why the pairs run in
// this order.
TEST_F(Locate, ShowsThePageSelectsTheNodeAndFocusesTheRow) {
  auto& s = project();
  auto& g = grid("DataViewJZGC");
  // Starting on row 0 makes the first pass show that the focus moves.
  g.setFocusedRow(0);
  // (row asked for, focused row afterwards)
  for (auto [asked, focused] : {std::pair{2, 1}, std::pair{0, 1}, std::pair{4, 1}, std::pair{3, 2}}) {
    SCOPED_TRACE(asked);
    // The JZBF code leads to the 分类分项 page, its building-works sub-page and that sub-project's
    // page node.
    EXPECT_EQ(s.LocateRow(0, "JZBF", asked), 0);
    EXPECT_EQ(s.activePage(), "CxTSfbfx");
    EXPECT_EQ(s.activeSubPage("CxPCfbfx"), "CxTSJZGC");
    EXPECT_EQ(s.tree().focused(), s.tree().pageNode(0, "CxTSfbfx"));
    EXPECT_EQ(s.focusedGrid(), &g);
    EXPECT_EQ(g.focusedRow(), focused);
  }
  // SGJXTB leads to a different page and sub-page, the 人材机 page's machine-hour tab.
  s.LocateRow(0, "SGJXTB", 1);
  EXPECT_EQ(s.activePage(), "CxTSrcj");
  EXPECT_EQ(s.activeSubPage("CxPCrcj"), "CxTSjxtb");
  EXPECT_EQ(s.tree().focused(), s.tree().pageNode(0, "CxTSrcj"));
  // Sub-project -1 with JBXX goes to the basic-information node and its grid, and row 1 focuses
  // grid row 0.
  s.LocateRow(-1, "JBXX", 1);
  EXPECT_EQ(s.tree().focused(), s.tree().basicInfoNode());
  EXPECT_EQ(s.focusedGrid(), &grid("DataViewjbxx"));
  EXPECT_EQ(s.activeSubPage("CxPCjbxx"), "");  // BZSM is off
  EXPECT_EQ(grid("DataViewjbxx").focusedRow(), 0);
  // Nothing happens for an empty or unknown code.
  auto* before = s.tree().focused();
  // Neither an empty code nor an unknown code changes the tree's focus.
  s.LocateRow(0, "", 1);
  s.LocateRow(0, "NOSUCH", 1);
  EXPECT_EQ(s.tree().focused(), before);
}

// Two pages are hidden in Config.ini before the window opens, so the tree is built without them.
TEST_F(Locate, NodesAreFoundByPageWhenPagesAreHidden) {
  install(false);
  IniFile config(home / "Config.ini");
  config.writeBool("TbVisibel", "CxTSflsz", false);
  config.writeBool("TbVisibel", "CxTSfbfx", false);
  config.save();
  // The window is opened directly rather than through openNew, which would install again after the
  // settings were written.
  w = TfrmChild::open(ctx, ui, {attributes("x"), "", true}, false, frame.link(), hooks());
  // With 费率设置 and 分类分项 hidden, 措施项目 becomes the sub-project's first page node.
  ASSERT_EQ(w->tree().subProjectNode(0)->children.front()->text, "措施项目");
  w->LocateRow(0, "LSBF", 1);
  EXPECT_EQ(w->tree().focused(), w->tree().pageNode(0, "CxTCSXM"));
  w->LocateRow(0, "FLSZ", 1);  // page hidden: the sub-project node
  EXPECT_EQ(w->tree().focused(), w->tree().subProjectNode(0));
}

// Each case hides one page, checks which node keeps or inherits the focus and what the frame is
// told, then shows the page again.
TEST_F(Locate, TheTreeFollowsTheTabSettingsAndLocateStillLands) {
  auto& s = project();
  const auto allTop = nodeTexts(s.tree().topLevel());
  const auto allPages = nodeTexts(s.tree().subProjectNode(0)->children);
  // Writes one visibility flag and reapplies the configuration to the open window, with no reopen.
  auto setVisible = [this, &s](const char* page, bool visible) {
    IniFile config(home / "Config.ini");
    config.writeBool("TbVisibel", page, visible);
    config.save();
    s.applyWindowConfiguration();
  };
  auto without = [](std::vector<std::string> texts, const std::string& text) {
    texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
    return texts;
  };
  struct Case {
    const char* page;   // the page hidden
    const char* node;   // its node's text
    const char* focus;  // node focused before: "same" (the hidden page's), "other" (a page that stays)
    const char* heir;   // node focused after: "other", "subproject", "basicinfo"
  };
  const Case cases[] = {
      {"CxTSflsz", "费率设置", "other", "other"},
      {"CxTSfbfx", "分类分项", "same", "subproject"},
      {"CxTStbsm", "投标说明", "same", "basicinfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // 投标说明 is a top-level node rather than a sub-project page, so it is found at topLevel()[1] and
    // checked against the top-level list.
    const bool statement = std::string_view(c.page) == "CxTStbsm";
    NavNode* other = s.tree().pageNode(0, "CxTCSXM");
    NavNode* same = statement ? s.tree().topLevel()[1].get() : s.tree().pageNode(0, c.page);
    ASSERT_EQ(same->text, c.node);
    s.focusNode(std::string_view(c.focus) == "same" ? same : other);
    // Clearing the events leaves only what hiding this page sends.
    frame.events.clear();
    setVisible(c.page, false);
    if (statement) {
      EXPECT_EQ(nodeTexts(s.tree().topLevel()), without(allTop, c.node));
    } else {
      EXPECT_EQ(nodeTexts(s.tree().subProjectNode(0)->children), without(allPages, c.node));
      EXPECT_EQ(s.tree().pageNode(0, c.page), nullptr);
    }
    const std::string heir = c.heir;
    // Hiding the focused page moves the focus to the sub-project node (event 600:2) or to the
    // basic-information node (600:0). Hiding an unfocused page keeps the focus on the other page
    // and sends nothing.
    NavNode* expected = heir == "other" ? other : heir == "subproject" ? s.tree().subProjectNode(0) : s.tree().basicInfoNode();
    EXPECT_EQ(s.tree().focused(), expected);
    // A focus handed on is the frame's business; a kept one is not.
    EXPECT_EQ(frame.events, heir == "other" ? std::vector<std::string>{}
                                            : std::vector<std::string>{heir == "subproject" ? "600:2" : "600:0"});

    setVisible(c.page, true);
    EXPECT_EQ(nodeTexts(s.tree().topLevel()), allTop);
    EXPECT_EQ(nodeTexts(s.tree().subProjectNode(0)->children), allPages);
    EXPECT_EQ(s.tree().focused(), expected);  // showing a page moves no focus
    // Reinserted page nodes must point back to the sub-project node as their parent.
    for (const auto& page : s.tree().subProjectNode(0)->children) EXPECT_EQ(page->parent, s.tree().subProjectNode(0));
  }

  // A caption set in the settings names the node; locate finds the page through it.
  IniFile config(home / "Config.ini");
  // A caption given for CxTSfbfx changes the node's text but not its page, so a page lookup still
  // finds the node.
  config.writeString("TabCaption", "CxTSfbfx", "清单");
  config.save();
  s.applyWindowConfiguration();
  ASSERT_NE(s.tree().pageNode(0, "CxTSfbfx"), nullptr);
  EXPECT_EQ(s.tree().pageNode(0, "CxTSfbfx")->text, "清单");
  s.focusNode(s.tree().basicInfoNode());
  // Row 2, counted from 1, becomes grid row 1.
  s.LocateRow(0, "JZBF", 2);
  EXPECT_EQ(s.tree().focused(), s.tree().pageNode(0, "CxTSfbfx"));
  EXPECT_EQ(s.activePage(), "CxTSfbfx");
  EXPECT_EQ(s.activeSubPage("CxPCfbfx"), "CxTSJZGC");
  EXPECT_EQ(grid("DataViewJZGC").focusedRow(), 1);
}

// Rows are typed 10, 8 and 9, and all three share row 1's UID, so the mark can only land on row 1.
TEST_F(Locate, MainItemAndEvaluationMarksFindRowsByCaption) {
  auto& s = project();
  auto& jz = s.subProject(0).database().billItems(TableId::JZGC);
  const std::vector<std::string> kinds = {"10", "8", "9"};
  for (int i = 0; i < 3; ++i) jz.item(i).setText(fbfx::Type, kinds[static_cast<size_t>(i)]);
  jz.item(2).setGuid(fbfx::UID, jz.item(1).uid());  // the same UID twice: the first 8/9 row wins
  jz.item(0).setGuid(fbfx::UID, jz.item(1).uid());  // and a norm row with it is skipped
  s.RefreshGrids();
  auto& g = grid("DataViewJZGC");
  // Mark columns are found by caption rather than by field name.
  const int mark = g.columnByCaption("主要清单");
  const std::string uid = guidToString(jz.item(1).uid());
  s.SetJZGCMainItem(uid, true);
  EXPECT_EQ(g.cell(0, mark), "False");
  EXPECT_EQ(g.cell(1, mark), "True");
  EXPECT_EQ(g.cell(2, mark), "False");
  s.SetJDGCMainItem(uid, true);  // another grid: nothing here
  EXPECT_EQ(g.cell(2, mark), "False");

  // A material row is added directly, so the grids are refreshed before its mark is set by UID.
  auto& materials = s.subProject(0).database().list(TableId::ZYCL);
  materials.add();
  s.RefreshGrids();
  auto& m = grid("DataViewRcjzycl");
  s.SetZYCLEvaluated(guidToString(materials.item(0).uid()), true);
  EXPECT_EQ(m.cell(0, m.columnByCaption("参与评审的材料或设备")), "True");
}

// The dialog callback runs on the settings dialog. Its building page lists only the type-8 row, so
// it has one row; the callback ticks it and accepts. The tick must come back as the JZGC grid's
// main-item mark on row 1, leaving row 0 unmarked.
TEST_F(Locate, EvaluationSettingsReachTheGridsThroughTheWindow) {
  auto& s = project();
  auto& jz = s.subProject(0).database().billItems(TableId::JZGC);
  jz.item(1).setText(fbfx::Type, "8");
  s.RefreshGrids();
  const bool accepted = runEvaluationSettings(s, s.subProjects(), s.currentSubProject(), [](TEvaluationSettings& d) {
    auto& g = d.grid(EvaluationPage::Building);
    // Returning false here would make accepted false, and the ASSERT would stop the test.
    if (g.rowCount() != 1) return false;
    g.setCell(0, kEvalBillCheckColumn, boolCellText(true));
    return true;
  });
  ASSERT_TRUE(accepted);
  auto& g = grid("DataViewJZGC");
  EXPECT_EQ(g.cell(1, g.columnByCaption("主要清单")), "True");
  EXPECT_EQ(g.cell(0, g.columnByCaption("主要清单")), "False");
}

// A generation mark locks rate cells outside design mode even on a row that tender mode may edit.
// The basic-information and qtzyxm grids stay editable.
TEST_F(SessionTest, GenerationMarkLocksTheGridsOutsideDesignMode) {
  install(true);
  auto attri = attributes("x");
  attri.GeneratingMark = "True";
  w = TfrmChild::open(ctx, ui, {attri, "", true}, false, frame.link(), hooks());
  auto& s = *w;
  auto& flsz = grid("DataViewflsz");
  const int name = s.bindingOf("DataViewflsz")->fieldPosition("费率名称");
  ASSERT_GT(flsz.rowCount(), 0);
  flsz.setCell(0, flsz.tag(), "6");  // a row tender mode may edit
  EXPECT_FALSE(flsz.canEdit(0, name));
  EXPECT_TRUE(s.descriptionsReadOnly());
  EXPECT_TRUE(s.gridEditable("DataViewjbxx"));
  EXPECT_TRUE(s.gridEditable("DataViewqtzyxm"));

  // The hot key's toggle flips the window's flag with the window as its host.
  frame.events.clear();
  const std::string accessCode = designAccessCode(home.path());
  // The prompt answers with the code padded by spaces, and the toggle still accepts it.
  const PasswordPrompt code = [&accessCode] { return std::optional<std::string>(" " + accessCode + " "); };
  ASSERT_TRUE(toggleDesignMode(s.designModeFlag(), s.tender(), accessCode, code, s, ui));
  EXPECT_TRUE(s.editMode().design);
  EXPECT_TRUE(flsz.canEdit(0, name));
  EXPECT_FALSE(s.descriptionsReadOnly());
  s.setDesignMode(false);
  EXPECT_FALSE(flsz.canEdit(0, name));
  // Turning design mode on sends 500:0,2 and turning it off in tender mode sends 500:1,0.
  // setDesignMode(false) sends the same event as the toggle.
  EXPECT_EQ(frame.events, (std::vector<std::string>{"500:0,2", "500:1,0"}));
}

// Without the mark, only the three summary grids are read-only, and design mode unlocks them.
TEST_F(SessionTest, WithoutTheMarkOnlyTheSummaryGridsWaitForDesignMode) {
  auto& s = openNew(true);
  for (const char* g : {"DataViewqtxm", "DataViewlxxm", "DataViewgchz"}) EXPECT_FALSE(s.gridEditable(g)) << g;
  for (const char* g : {"DataViewflsz", "DataViewJZGC", "DataViewjbxx"}) EXPECT_TRUE(s.gridEditable(g)) << g;
  EXPECT_FALSE(s.descriptionsReadOnly());
  s.setDesignMode(true);
  EXPECT_TRUE(s.gridEditable("DataViewgchz"));
}

// Writing into the project XML's basic information shows in the grid only after refreshBasicInfo
// copies it back.
TEST_F(SessionTest, ExchangeHostServesTheCurrentSubProject) {
  auto& s = openNew(false);
  ExchangeHost& host = s;
  EXPECT_EQ(&host.window(), static_cast<IChildD*>(&s));
  EXPECT_EQ(host.currentSubProject(), 0);
  EXPECT_TRUE(host.context().prjAttri.has_value());
  auto& info = host.projectXml().basicInfo();
  info.item(0).setText(jbxx::Content, "导入的值");
  host.refreshBasicInfo();
  EXPECT_EQ(cell("DataViewjbxx", 0, "内容"), "导入的值");
}

}  // namespace
}  // namespace varnok::test
