// Switching the current sub-project through the tree, and the popup menu's sub-project commands.
#include "session_test_support.h"

namespace varnok::test {
namespace {

class SubProjects : public SessionTest {
 protected:
  // A tender project with sub-projects 甲 and 乙, 乙 current, its 费率设置 node focused.
  TfrmChild& twoSubProjects() {
    auto& s = openNew(true, "引水工程");
    s.focusNode(s.tree().projectNode());
    namesToGive = {"乙"};
    EXPECT_TRUE(s.newSubProject());
    s.subProject(0).setName("甲");
    s.tree().subProjectNode(0)->text = "甲";
    s.focusNode(s.tree().pageNode(1, "CxTSflsz"));
    return s;
  }
  std::string firstRate(int sprj) {
    auto& list = w->subProject(sprj).database().list(TableId::FLSZ);
    return list.count() ? list.item(0).getText(flsz::Name) : "";
  }
};

TEST_F(SubProjects, GridEditsReachTheirSubProjectWhicheverNodeHadTheFocus) {
  auto& s = twoSubProjects();
  // (node focused while 乙 is current and its grid is edited, whether the edit reaches its list
  // when the focus moves on to 甲: the grids stay editable on every node)
  struct Case {
    const char* from;
    bool committed;
  } cases[] = {{"page", true}, {"subproject", true}, {"basicinfo", true},
               {"project", true}, {"statement", true}, {"none", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    s.focusNode(s.tree().pageNode(1, "CxTSflsz"));
    const std::string from = c.from;
    NavNode* start = from == "page"         ? s.tree().pageNode(1, "CxTSflsz")
                     : from == "subproject" ? s.tree().subProjectNode(1)
                     : from == "basicinfo"  ? s.tree().basicInfoNode()
                     : from == "project"    ? s.tree().projectNode()
                     : from == "statement"  ? s.tree().first()
                                            : nullptr;
    s.focusNode(start);
    ASSERT_EQ(s.currentSubProject(), 1);
    const auto before = firstRate(1);
    setCell("DataViewflsz", 0, "费率名称", "新费率-" + from);
    s.focusNode(s.tree().pageNode(0, "CxTSflsz"));
    EXPECT_EQ(s.currentSubProject(), 0);
    EXPECT_EQ(firstRate(1), c.committed ? "新费率-" + from : before);
  }
}

TEST_F(SubProjects, NewSubProjectGetsTemplatesPagesAndTheFocus) {
  auto& s = openNew(true, "引水工程");
  // Only on the project node, and only when a name was given.
  namesToGive = {"不该用到"};
  EXPECT_FALSE(s.newSubProject());
  s.focusNode(s.tree().projectNode());
  namesToGive.clear();
  EXPECT_FALSE(s.newSubProject());
  EXPECT_EQ(s.subProjectCount(), 1);

  // Edits made on the project node stay with the first sub-project and nowhere else.
  setCell("DataViewflsz", 0, "费率名称", "甲的费率");
  setCell("DataViewJZGC", grid("DataViewJZGC").appendRow(), "项目名称", "甲的清单");

  namesToGive = {"二标段"};
  frame.events.clear();
  const auto natures = s.rateOptions().natureChoices;
  ASSERT_FALSE(natures.empty());
  ASSERT_TRUE(s.newSubProject());
  ASSERT_EQ(s.subProjectCount(), 2);
  EXPECT_EQ(s.rateOptions().natureChoices, natures);  // offered once, not once per sub-project
  EXPECT_EQ(firstRate(0), "甲的费率");
  EXPECT_NE(firstRate(1), "甲的费率");
  const auto bill = [&](int sprj) {
    const auto& list = s.subProject(sprj).database().list(TableId::JZGC);
    return list.count() ? list.item(list.count() - 1).getText(fbfx::Name) : "";
  };
  EXPECT_EQ(bill(0), "甲的清单");
  EXPECT_EQ(bill(1), "");
  EXPECT_EQ(s.currentSubProject(), 1);
  auto& added = s.subProject(1);
  EXPECT_EQ(added.name(), "二标段");
  EXPECT_TRUE(added.billGuid().empty());
  EXPECT_EQ(added.fileName(), ctx.folders.workDir / (added.guid() + ".dat"));
  auto* node = s.tree().subProjectNode(1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text, "二标段");
  EXPECT_TRUE(node->expanded);
  EXPECT_EQ(s.tree().focused(), node->children.front().get());
  EXPECT_EQ(frame.events, std::vector<std::string>{"600:0"});
  // Templates without the basic information, committed into the new sub-project's lists.
  EXPECT_GT(added.database().list(TableId::GCHZ).count(), 0);
  EXPECT_EQ(added.database().list(TableId::GCHZ).count(), grid("DataViewgchz").rowCount());
  EXPECT_EQ(grid("DataViewjbxx").rowCount(), 23);
  EXPECT_EQ(added.database().basicInfo().count(), 23);

  // The save writes both into the sub-project list.
  fillRequired();
  ASSERT_TRUE(s.saveWorkingFolder());
  const auto entries = readSubProjectList(ctx.folders.workDir / kProjectXmlName);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].sprjname, "二标段");
  EXPECT_EQ(entries[1].sprjfilename, added.guid() + ".dat");
}

TEST_F(SubProjects, TheLastSubProjectStays) {
  auto& s = openNew(true);
  s.focusNode(s.tree().subProjectNode(0));
  EXPECT_FALSE(s.deleteSubProject());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"必须保留一个单项工程！"});
  EXPECT_EQ(s.subProjectCount(), 1);
}

TEST_F(SubProjects, DeleteAsksFirstAndCancelKeepsIt) {
  auto& s = twoSubProjects();
  EXPECT_FALSE(s.deleteSubProject());  // a page node is focused: not offered
  s.focusNode(s.tree().subProjectNode(1));
  ui.answerOkCancel(DialogResult::Cancel);
  EXPECT_FALSE(s.deleteSubProject());
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"您确认要删除单项工程[乙]吗？"});
  EXPECT_EQ(s.subProjectCount(), 2);
}

TEST_F(SubProjects, DeletingTheCurrentFirstMakesTheNextOneCurrentAndReloads) {
  auto& s = twoSubProjects();
  setCell("DataViewflsz", 0, "费率名称", "乙的费率");
  s.focusNode(s.tree().subProjectNode(0));  // commits 乙, shows 甲
  ASSERT_EQ(s.currentSubProject(), 0);
  ui.answerOkCancel(DialogResult::Ok);
  ASSERT_TRUE(s.deleteSubProject());
  ASSERT_EQ(s.subProjectCount(), 1);
  EXPECT_EQ(s.subProject(0).name(), "乙");
  EXPECT_EQ(s.currentSubProject(), 0);
  EXPECT_EQ(cell("DataViewflsz", 0, "费率名称"), "乙的费率");
  EXPECT_EQ(s.tree().focused(), s.tree().projectNode());
  EXPECT_EQ(nodeTexts(s.tree().projectNode()->children), std::vector<std::string>{"乙"});
  // The shared grids now serve 乙's bindings: editing and committing reaches its list.
  setCell("DataViewflsz", 0, "费率名称", "再改");
  s.CommitGrids(false, {});
  EXPECT_EQ(firstRate(0), "再改");
}

TEST_F(SubProjects, RenameOnASubProjectNode) {
  auto& s = twoSubProjects();
  namesToGive = {"新名"};
  EXPECT_FALSE(s.renameSubProject());  // a page node is focused
  s.focusNode(s.tree().subProjectNode(1));
  ASSERT_TRUE(s.renameSubProject());
  EXPECT_EQ(s.tree().subProjectNode(1)->text, "新名");
  EXPECT_EQ(s.subProject(1).name(), "新名");
  EXPECT_FALSE(s.renameSubProject());  // cancelled: no name left to give
  EXPECT_EQ(s.subProject(1).name(), "新名");
}

TEST_F(SubProjects, ProjectAttributesOnlyOnTheTopmostNode) {
  install(true);
  SessionHooks h = hooks();
  h.editProjectAttributes = [](TPrjAttri& a) {
    a.CompanyName = "新单位";
    return true;
  };
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), h);
  EXPECT_FALSE(w->editProjectAttributes());  // the basic-information node is focused
  w->focusNode(w->tree().first());
  ASSERT_TRUE(w->editProjectAttributes());
  EXPECT_EQ(ctx.prjAttri->CompanyName, "新单位");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"工程属性修改成功!"});
}

TEST_F(SubProjects, PopupMenuByModeAndNode) {
  auto& s = openNew(false);
  auto m = s.popupMenu();
  EXPECT_FALSE(m.newSubProject.visible);
  EXPECT_FALSE(m.deleteSubProject.visible);
  EXPECT_FALSE(m.rename.visible);
  EXPECT_FALSE(m.projectAttributes.visible);
  EXPECT_TRUE(m.exportInterface.usable());
  s.focusNode(s.tree().projectNode());
  EXPECT_TRUE(s.popupMenu().importInterface.visible);
  EXPECT_FALSE(s.popupMenu().importInterface.enabled);
  s.focusNode(s.tree().subProjectNode(0));
  EXPECT_TRUE(s.popupMenu().importInterface.usable());
  EXPECT_EQ(frame.events.back(), "600:2");
  s.focusNode(nullptr);
  EXPECT_EQ(frame.events.back(), "600:1");
  // In bid mode the commands refuse even when called directly.
  namesToGive = {"x"};
  s.focusNode(s.tree().projectNode());
  EXPECT_FALSE(s.newSubProject());
}

}  // namespace
}  // namespace varnok::test
