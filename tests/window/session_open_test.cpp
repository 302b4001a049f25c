// Opening the project window: the refusal without a column file, a new project from the
// templates, an existing working folder with its sub-projects, and the legacy single table file.
#include <algorithm>
#include <fstream>

#include "data/review_marks.h"
#include "data/sub_project.h"
#include "package/working_folder.h"
#include "session_test_support.h"
#include "shell/rich_text.h"
#include "window/rate_options.h"

namespace varnok::test {
namespace {

// Removing GridColumns.ini makes open return null with the message. It also leaves prjAttri unset
// and tells the frame nothing.
TEST_F(SessionTest, WithoutGridColumnsTheWindowDoesNotOpen) {
  install(true);
  std::filesystem::remove(home / "GridColumns.ini");
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), hooks());
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"列配置文件不存在,无法打开...."});
  EXPECT_FALSE(ctx.prjAttri.has_value());
  EXPECT_TRUE(frame.events.empty());
}

TEST_F(SessionTest, NewTenderProjectTakesTheTemplatesAndItsName) {
  auto& s = openNew(true, "引水工程");
  // A new project takes its given name for both the window caption and the file name.
  EXPECT_EQ(s.caption(), "引水工程");
  EXPECT_EQ(s.fileName(), "引水工程");
  // Created, then the basic-information node focused, then the frame learns the file name.
  EXPECT_EQ(frame.events, (std::vector<std::string>{"B01", "600:0", "file:引水工程"}));
  // The raw records hold only the two numbered messages; the file-name notice is not among them.
  EXPECT_EQ(frame.raw, (std::vector<std::array<int, 3>>{{0xB01, 1, 0}, {0x600, 0, 0}}));

  auto& jbxx = grid("DataViewjbxx");
  // The template has 23 rows, and in tender mode the name row's content takes the project name.
  ASSERT_EQ(jbxx.rowCount(), 23);
  EXPECT_EQ(cell("DataViewjbxx", basicInfoRow("JBXX_GCSX_GCMC"), "内容"), "引水工程");
  // Both the summary grid and the rate grid are filled from their templates.
  EXPECT_GT(grid("DataViewgchz").rowCount(), 0);
  EXPECT_GT(grid("DataViewflsz").rowCount(), 0);
  // The commit wrote the templates into the tables: the project's basic information and the
  // sub-project's, and the rate list.
  EXPECT_EQ(s.projectXml().basicInfo().count(), 23);
  ASSERT_EQ(s.subProjectCount(), 1);
  EXPECT_EQ(s.subProject(0).database().basicInfo().count(), 23);
  EXPECT_EQ(s.subProject(0).database().list(TableId::FLSZ).count(), grid("DataViewflsz").rowCount());
  EXPECT_EQ(s.subProject(0).name(), "引水工程");
  // With true the statement is non-empty; with false it is RTF, starting with {\rtf.
  EXPECT_FALSE(s.GetTenderStatement(true).empty());
  EXPECT_EQ(s.GetTenderStatement(false).rfind("{\\rtf", 0), 0u);

  // Tender mode with the bundled Config.ini: the bid statement page and the 风水电 page are hidden.
  EXPECT_EQ(nodeTexts(s.tree().topLevel()), (std::vector<std::string>{"招标说明", "基本信息", "引水工程"}));
  for (const auto& n : s.tree().topLevel()) EXPECT_EQ(n->tag, "ROOT");
  EXPECT_EQ(nodeTexts(s.tree().subProjectNode(0)->children),
            (std::vector<std::string>{"费率设置", "分类分项", "措施项目", "其他项目", "零星工作", "工程汇总", "工料分析"}));
  // The project node is expanded, focus rests on the basic-information node, and page CxTSjbxx is
  // shown.
  EXPECT_TRUE(s.tree().projectNode()->expanded);
  EXPECT_EQ(s.tree().focused(), s.tree().basicInfoNode());
  EXPECT_EQ(s.activePage(), "CxTSjbxx");
}

TEST_F(SessionTest, NewBidProjectLeavesTheNameRowAlone) {
  auto& s = openNew(false, "引水工程");
  // In bid mode the name row stays empty and the bid statement node appears.
  EXPECT_EQ(cell("DataViewjbxx", basicInfoRow("JBXX_GCSX_GCMC"), "内容"), "");
  EXPECT_EQ(nodeTexts(s.tree().topLevel()), (std::vector<std::string>{"招标说明", "投标说明", "基本信息", "引水工程"}));
  EXPECT_EQ(s.tree().subProjectNode(0)->children.size(), 8u);  // 风水电 is shown in bid mode
}

TEST_F(SessionTest, ExistingProjectWithTwoSubProjectsOpensOnTheFirst) {
  install(true);
  const auto first = writeSubProjectFile("一号费率");
  const auto second = writeSubProjectFile("二号费率");
  const auto xml = ctx.folders.workDir / kProjectXmlName;
  ensureProjectXml(xml);
  // The second entry carries a bill GUID separate from its identity, which is checked after
  // opening.
  writeSubProjectList(xml, {{"{11111111-1111-1111-1111-111111111111}", "", "一标段", first},
                            {"{22222222-2222-2222-2222-222222222222}", "{33333333-3333-3333-3333-333333333333}",
                             "二标段", second}});
  // ATemp.tb holds plain text, not RTF. The PDF beside it must be copied into the project folder
  // on open.
  writeBytes(ctx.folders.workDir / "ATemp.tb", utf8ToGbk("plain\r\n说明"));
  writeBytes(ctx.folders.workDir / "投标说明.pdf", "%PDF-1.4");
  // The nature chosen in FLSZ.ini is what GetProjectNature returns after opening.
  IniFile chosen(ctx.folders.workDir / "FLSZ.ini");
  chosen.writeString("费率设置", "工程性质", "枢纽工程");
  chosen.save();
  SessionHooks h = hooks();
  int filled = 0;
  // The rate-option fill runs through this hook exactly once, with the installation's 费率设置.ini.
  h.fillRateOptions = [&filled](TfrmChild&, const std::filesystem::path& file) {
    EXPECT_EQ(file.filename(), "费率设置.ini");
    ++filled;
  };
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "引水工程", false}, false, frame.link(), h);
  ASSERT_NE(w, nullptr);
  auto& s = *w;

  ASSERT_EQ(s.subProjectCount(), 2);
  EXPECT_EQ(s.currentSubProject(), 0);
  EXPECT_EQ(s.subProject(1).billGuid(), "{33333333-3333-3333-3333-333333333333}");
  EXPECT_EQ(nodeTexts(s.tree().projectNode()->children), (std::vector<std::string>{"一标段", "二标段"}));
  // Unlike a new project, nothing is focused and no 600 message is sent.
  EXPECT_EQ(s.tree().focused(), nullptr);
  EXPECT_EQ(cell("DataViewflsz", 0, "费率名称"), "一号费率");
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(s.GetProjectNature(), "枢纽工程");
  EXPECT_EQ(s.GetBidStatement(true), "plain\r\n说明");  // a file that is not RTF is taken as text
  EXPECT_TRUE(std::filesystem::exists(ctx.folders.projectDir / "投标说明.pdf"));
  EXPECT_EQ(frame.events, (std::vector<std::string>{"B01", "file:引水工程"}));

  // Focusing the second one's rate page shows its rates and commits the first one's grids first.
  setCell("DataViewflsz", 0, "费率名称", "改过的费率");
  s.focusNode(s.tree().pageNode(1, "CxTSflsz"));
  EXPECT_EQ(s.currentSubProject(), 1);
  EXPECT_EQ(cell("DataViewflsz", 0, "费率名称"), "二号费率");
  EXPECT_EQ(s.subProject(0).database().list(TableId::FLSZ).item(0).getText(flsz::Name), "改过的费率");
  EXPECT_EQ(s.activePage(), "CxTSflsz");
  EXPECT_EQ(frame.events.back(), "600:0");
}

TEST_F(SessionTest, LegacyProjectBecomesOneSubProjectWithItsBasicInformation) {
  install(false);
  {
    // A legacy single table file holding one basic-information row and one rate row.
    TVnDataBase legacy(ctx.folders.workDir / "ATemp.dat");
    auto& info = legacy.basicInfo();
    auto& row = info.item(info.add());
    row.setText(jbxx::Name, "工程名称");
    row.setText(jbxx::Content, "老工程");
    legacy.list(TableId::FLSZ).add();
    legacy.saveAll();
  }
  ensureProjectXml(ctx.folders.workDir / kProjectXmlName);  // no "sprjs", no "jbxxs"
  auto& s = openExisting("老工程");

  ASSERT_EQ(s.subProjectCount(), 1);
  const auto& only = s.subProject(0);
  // The sub-project takes its name from the 内容 of the 工程名称 row. Its table file is named <guid>.dat
  // in the working folder, and ATemp.dat remains.
  EXPECT_EQ(only.name(), "老工程");
  EXPECT_EQ(only.fileName().parent_path(), ctx.folders.workDir);
  EXPECT_EQ(only.fileName().filename().string(), only.guid() + ".dat");
  EXPECT_EQ(only.database().list(TableId::FLSZ).count(), 1);
  // The project's basic information came from the sub-project and fills the grid.
  ASSERT_EQ(s.projectXml().basicInfo().count(), 1);
  EXPECT_EQ(s.GetProjectName(), "老工程");
  EXPECT_TRUE(std::filesystem::exists(ctx.folders.workDir / "ATemp.dat"));
}

// Items a carried-forward bid left for review are marked in the bill grid of every sub-project
// that holds them, and only those.
TEST_F(SessionTest, ReviewMarksOfTheProjectShowInItsBillGrids) {
  install(false);
  const auto file = writeSubProjectFile("费率");
  // Only marked is listed in the review marks written below; other checks that an unlisted row
  // stays unmarked.
  const std::string marked = "{8E5D3B1A-0000-4000-8000-0000000000A1}", other = "{8E5D3B1A-0000-4000-8000-0000000000A2}";
  {
    TVnDataBase db(ctx.folders.workDir / file);
    db.loadAll();
    auto& list = db.billItems(TableId::JZGC);
    for (const auto& uid : {other, marked}) {
      auto& item = list.item(list.add());
      item.setGuid(fbfx::UID, stringToGuid(uid));
      item.setText(fbfx::Type, "8");
      item.setDouble(fbfx::Rate, 0);
    }
    db.saveAll();
  }
  const auto xml = ctx.folders.workDir / kProjectXmlName;
  ensureProjectXml(xml);
  writeSubProjectList(xml, {{"{11111111-1111-1111-1111-111111111111}", "", "一", file}});
  writeReviewMarks(xml, {{marked, "新增", 0}});
  openExisting();
  auto& g = grid("DataViewJZGC");
  const int uid = w->bindingOf("DataViewJZGC")->uidPosition();
  int found = 0;
  for (int r = 0; r < g.rowCount(); ++r) {
    // A row gets kReviewCaption exactly when its UID is the marked one, and exactly one such row
    // must exist.
    const bool isMarked = g.cell(r, uid) == marked;
    found += isMarked;
    EXPECT_EQ(g.rowMark(r), isMarked ? kReviewCaption : "") << r;
  }
  EXPECT_EQ(found, 1);
}

TEST_F(SessionTest, ProjectLevelBasicInformationWinsOverTheSubProjects) {
  install(true);
  const auto file = writeSubProjectFile("费率");
  {
    TVnDataBase db(ctx.folders.workDir / file);
    db.basicInfo().item(db.basicInfo().add()).setText(jbxx::Name, "子项目的行");
    db.saveAll();
  }
  // The sub-project and the project XML each hold one basic-information row; the grid must show
  // only the project's row.
  TJBXXXmlDataList project;
  project.item(project.add()).setText(jbxx::Name, "工程的行");
  project.saveToXml(ctx.folders.workDir / kProjectXmlName);
  writeSubProjectList(ctx.folders.workDir / kProjectXmlName, {{"{11111111-1111-1111-1111-111111111111}", "", "一", file}});
  openExisting();
  ASSERT_EQ(grid("DataViewjbxx").rowCount(), 1);
  EXPECT_EQ(cell("DataViewjbxx", 0, "项目名称"), "工程的行");
}

TEST_F(SessionTest, AnOpenedProjectBuildsAGridOnlyWhenItIsLookedAt) {
  install(true);
  const auto file = writeSubProjectFile("费率");
  {
    TVnDataBase db(ctx.folders.workDir / file);
    db.loadAll();
    db.list(TableId::GCHZ).item(db.list(TableId::GCHZ).add()).setText(oounit::Name, "原汇总");
    db.saveAll();
  }
  ensureProjectXml(ctx.folders.workDir / kProjectXmlName);
  writeSubProjectList(ctx.folders.workDir / kProjectXmlName, {{"{11111111-1111-1111-1111-111111111111}", "", "一", file}});
  openExisting();
  auto& summary = *w->bindingOf("DataViewgchz");
  // Opening leaves the summary grid's rows deferred to its binding until the grid is looked at.
  EXPECT_TRUE(grid("DataViewgchz").rowsDeferredBy(&summary));

  // Writing the working folder commits no grid that was never built, and builds none.
  const auto before = readBytes(ctx.folders.workDir / file);
  w->writeWorkingFolder();
  EXPECT_TRUE(grid("DataViewgchz").rowsDeferredBy(&summary));
  EXPECT_EQ(readBytes(ctx.folders.workDir / file), before);

  // Looked at, the grid shows its table; edited, it is committed.
  EXPECT_EQ(cell("DataViewgchz", 0, "项目名称"), "原汇总");
  setCell("DataViewgchz", 0, "项目名称", "新汇总");
  w->writeWorkingFolder();
  TVnDataBase saved(ctx.folders.workDir / file);
  saved.loadAll();
  EXPECT_EQ(saved.list(TableId::GCHZ).item(0).getText(oounit::Name), "新汇总");
}

// A file name that leaves the working folder makes open throw VarnokError. Nothing is created in
// the project folder and prjAttri stays unset.
TEST_F(SessionTest, UnsafeSubProjectFileNameIsRefused) {
  install(true);
  const auto xml = ctx.folders.workDir / kProjectXmlName;
  ensureProjectXml(xml);
  writeSubProjectList(xml, {{"{11111111-1111-1111-1111-111111111111}", "", "一", "../escape.dat"}});
  EXPECT_THROW(TfrmChild::open(ctx, ui, {attributes("x"), "x", false}, false), VarnokError);
  EXPECT_FALSE(std::filesystem::exists(ctx.folders.projectDir / "escape.dat"));
  EXPECT_FALSE(ctx.prjAttri.has_value());
}

TEST_F(SessionTest, ASubProjectIdentityThatIsNoGuidIsRefused) {
  install(true);
  const auto xml = ctx.folders.workDir / kProjectXmlName;
  ensureProjectXml(xml);
  // Without a file name the identity names the table file: only a GUID may.
  for (const char* identity : {"../../../ESCAPED", "ESCAPED", "{11111111-1111-1111-1111-11111111111}/.."}) {
    SCOPED_TRACE(identity);
    // Each bad identity is tried with an empty file name, so the identity alone would name the
    // table file.
    writeSubProjectList(xml, {{identity, "", "一", ""}});
    EXPECT_THROW(TfrmChild::open(ctx, ui, {attributes("x"), "x", false}, false), VarnokError);
    EXPECT_FALSE(ctx.prjAttri.has_value());
  }
  EXPECT_FALSE(std::filesystem::exists(home / "ESCAPED.dat"));
  EXPECT_FALSE(std::filesystem::exists(ctx.folders.workDir / "ESCAPED.dat"));

  writeSubProjectList(xml, {{"{11111111-1111-1111-1111-111111111111}", "", "一", ""}});
  auto& s = openExisting();
  // A real GUID with no file name gives <GUID>.dat in the working folder.
  EXPECT_EQ(s.subProject(0).fileName(), ctx.folders.workDir / "{11111111-1111-1111-1111-111111111111}.dat");
}

TEST_F(SessionTest, SpecialtyFilesWithAFolderPartAreNamedOnceAndLeftOutOfTheSave) {
  install(true);
  const auto xml = ctx.folders.workDir / kProjectXmlName;
  ensureProjectXml(xml);
  writeSubProjectList(xml, {{"{11111111-1111-1111-1111-111111111111}", "", "一", writeSubProjectFile("费率")}});
  TQTZYXMXmlDataList specialty;
  // Two names carry a folder part: one with a slash, one with a backslash and a parent step. Only
  // 好的.pdf exists on disk.
  for (const char* file : {"附件/说明.pdf", "好的.pdf", "..\\上级.pdf"}) {
    auto& item = specialty.item(specialty.add());
    item.setText(qtzyxm::Name, file);
    item.setText(qtzyxm::FileName, file);
  }
  specialty.saveToXml(xml);
  writeBytes(ctx.folders.workDir / "好的.pdf", "%PDF");
  auto& s = openExisting();
  // Both names with folders are reported together in one message, in list order.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{
                               "其他专业项目的文件名“附件/说明.pdf、..\\上级.pdf”含有文件夹，保存工程时不会打包这些文件。"});
  fillRequired();
  EXPECT_TRUE(s.saveWorkingFolder());
  std::vector<std::string> names;
  for (const auto& item : packageItems(ctx.folders.workDir, true, ctx.settings)) names.push_back(item.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "好的.pdf"), names.end());
  // Neither of those files reaches the package, and saving adds no second message.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find("说明") != std::string::npos || n.find("上级") != std::string::npos; }), 0);
  EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(SessionTest, PagesTheSettingsHideStayHiddenWheneverTheConfigurationIsApplied) {
  install(true);
  ctx.settings.BZSM = false;
  ctx.settings.TBHFL = false;
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), hooks());
  ASSERT_NE(w, nullptr);
  // Returns true only when none of the three pages is visible.
  auto hidden = [this] {
    for (const char* page : {"CxTSZBDirections", "CxTSTBStatment", "CXTSTBHFL"})
      if (w->layout().find(page)->visible) return false;
    return true;
  };
  EXPECT_TRUE(hidden());
  // The hidden pages must stay hidden across a new sub-project, a design-mode round trip and a
  // reapplied configuration.
  w->focusNode(w->tree().projectNode());
  namesToGive = {"二标段"};
  ASSERT_TRUE(w->newSubProject());
  EXPECT_TRUE(hidden());
  w->setDesignMode(true);
  EXPECT_TRUE(hidden());
  w->setDesignMode(false);
  w->applyWindowConfiguration();
  EXPECT_TRUE(hidden());

  // With the settings on, the configuration decides.
  w.reset();
  // With BZSM on, the directions page shows, while the statement page follows its ZbVisibel entry
  // in the installation's Config.ini.
  ctx.settings.BZSM = true;
  IniFile config(ctx.folders.exeDir / "Config.ini");
  config.writeBool("ZbVisibel", "CxTSTBStatment", false);
  config.save();
  w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "", true}, false, frame.link(), hooks());
  EXPECT_TRUE(w->layout().find("CxTSZBDirections")->visible);
  EXPECT_FALSE(w->layout().find("CxTSTBStatment")->visible);
}

TEST_F(SessionTest, RateChoicesSurviveAnInstallationWithoutRateOptions) {
  // Runs once with the option file present but FLSZ_ZY set, and once with the file removed.
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "options hidden" : "no option file");
    // The previous window is closed before the installation is set up again.
    w.reset();
    install(true);
    if (hidden)
      ctx.settings.FLSZ_ZY = true;
    else
      std::filesystem::remove(ctx.folders.exeDir / kRateOptionFile);
    const auto xml = ctx.folders.workDir / kProjectXmlName;
    ensureProjectXml(xml);
    writeSubProjectList(xml, {{"{11111111-1111-1111-1111-111111111111}", "", "一标段", writeSubProjectFile("费率")}});
    IniFile chosen(ctx.folders.workDir / "FLSZ.ini");
    chosen.writeString("费率设置", "工程性质", "枢纽工程");
    chosen.save();
    w = TfrmChild::open(ctx, ui, {attributes("引水工程"), "引水工程", false}, false, frame.link(), hooks());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetProjectNature(), "枢纽工程");
    // In both cases, writing the working folder must keep the chosen nature in FLSZ.ini unchanged.
    w->writeWorkingFolder();
    EXPECT_EQ(IniFile(ctx.folders.workDir / "FLSZ.ini").readString("费率设置", "工程性质", ""), "枢纽工程");
  }
}

}  // namespace
}  // namespace varnok::test
