// The batch printing object: template lists and their order, the node rules, the refusals, and the
// assembled document whose outline must point at the page where each document starts.
#include <gtest/gtest.h>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/sub_project.h"
#include "reports/batch_print.h"
#include "reports/report_catalogue.h"
#include "reports/render/qt_report_device.h"
#include "shell/safe_file.h"
#include "support/null_child.h"
#include "support/scripted_ui.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok::reports {
namespace {

namespace fs = std::filesystem;

// Each case pairs a template name with the number reportNumber reads after the hyphen. The results
// are 12, 1, 10, 2 and 19, and -1 when the name has no hyphenated number ("封面", the empty string)
// or has a non-digit after the hyphen ("表3-x").
TEST(ReportNumber, ReadsTheTwoBytesAfterTheTableSign) {
  const std::pair<const char*, int> cases[] = {{"表3-12 工程单价", 12}, {"表3-1 封面", 1},  {"表2-10 零星", 10},
                                               {"表3-2", 2},            {"封面", -1},         {"表3-x 无", -1},
                                               {"", -1},                {"表3-19 其他", 19}};
  for (const auto& [name, n] : cases) EXPECT_EQ(reportNumber(name), n) << name;
}

// Six files go into the folder, but only those with an fr3 extension come back, as names without
// the extension. "一.FR3" is listed, so the extension check ignores case. The .txt file and the
// .rpm descriptor beside 表3-1 are left out.
TEST(TemplateNames, SortByNumberKeepingFolderOrderAmongEquals) {
  test::TempDir dir;
  for (const char* f : {"表3-10 十.fr3", "表3-2 二.fr3", "表3-1 一.FR3", "表3-2 乙.fr3", "说明.txt", "表3-1 一.rpm"})
    test::writeBytes(dir / f, "x");
  // The list is ordered by the number reportNumber gives, not by text, so 表3-10 comes after 表3-2.
  // The two 表3-2 templates tie, and the expected order puts 乙 ahead of 二.
  EXPECT_EQ(templateNames(dir.path()), (std::vector<std::string>{"表3-1 一", "表3-2 乙", "表3-2 二", "表3-10 十"}));
}

// Each case checks listedAtNode at the root node and at sub-project 0. Bid forms 表3-1 and 表3-2
// show only at the root, 表3-3 to 表3-18 only under sub-projects, and 表3-19 at neither. An
// unnumbered name is treated as a root form, and tender names follow their own split (表2-1 at the
// root, 表2-2 under sub-projects).
TEST(NodeRules, RootAndSubProjectsListTheirForms) {
  const struct {
    const char* name;
    bool tender;
    bool atRoot, atSub;
  } cases[] = {{"表3-1 封面", false, true, false},  {"表3-2 投标总价", false, true, false},
               {"表3-3 汇总", false, false, true},  {"表3-18 汇总", false, false, true},
               {"表3-19 其他", false, false, false}, {"表2-1 封面", true, true, false},
               {"表2-2 说明", true, false, true},   {"无编号", false, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(listedAtNode(c.name, c.tender, kRootNode), c.atRoot) << c.name;
    EXPECT_EQ(listedAtNode(c.name, c.tender, 0), c.atSub) << c.name;
  }
}

// Supplies the project and bidder names that the batch object asks its window for. The bidder name
// is later looked for in the assembled PDF's metadata.
class Window : public test::NullChild {
 public:
  std::string GetProjectName() override { return "青龙河堤防加固工程"; }
  std::string GetBidderName() override { return "江河建设有限公司"; }
};

// Gives every sub-project built in the fixture the same work folder.
class Host : public SubProjectHost {
 public:
  explicit Host(fs::path dir) : dir_(std::move(dir)) {}
  fs::path workDir() const override { return dir_; }
  std::string defaultSubProjectName() const override { return "单项工程"; }

 private:
  fs::path dir_;
};

// A one-page form that prints its own name and the sub-project's name.
std::string form(const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport Version=\"5.1.5\">"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
         "<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"40\"><TfrxMemoView Name=\"M\" Width=\"600\" Height=\"30\" "
         "Font.Name=\"宋体\" Text=\"" + text + " [BDMC]\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

// Prints nowhere; records whether each print asked for the printer.
struct CountingDevice : render::QtReportDevice {
  // One entry per call to print, in call order; true means that print asked to show the printer
  // dialog.
  std::vector<bool> dialogs;
  bool print(const LayoutResult&, bool showDialog) override {
    dialogs.push_back(showDialog);
    return true;
  }
};

// Holds one project with two sub-projects and four bid templates. TPrintReport objects are built
// over these members, so the members must stay alive while a batch is in use.
struct Batch : testing::Test {
  test::TempDir dir;
  test::ScriptedUi ui;
  AppContext app;
  CountingDevice device;
  std::unique_ptr<PdfProduction> production;
  std::unique_ptr<ReportEnvironment> env;
  TReportFactory factory = TReportFactory::standard();
  Window window;
  std::unique_ptr<Host> host;
  std::vector<std::unique_ptr<TSPrjData>> owned;
  std::vector<TSPrjData*> subs;
  std::unique_ptr<TVnXmlDataBase> xml;

  // The ReportEnvironment holds references to ui, app, device and production, so those members are
  // set up before env is made.
  void SetUp() override {
    render::ensureGuiApplication();
    app.folders = Folders::under(dir / "home");
    app.folders.prepare();
    app.settings.TimeOut = 2;
    production = std::make_unique<PdfProduction>(dir / "scratch");
    env = std::make_unique<ReportEnvironment>(ReportEnvironment{ui, app, device, *production, nullptr, "", 0xC0C0C0, 1});
    host = std::make_unique<Host>(app.folders.workDir);
    for (const char* name : {"一标段", "二标段"}) {
      // The sub-projects get indexes 0 and 1 from owned.size(), and each gets an identifier string
      // that differs only by that index.
      owned.push_back(std::make_unique<TSPrjData>(host.get(), false, static_cast<int>(owned.size()), fs::path(), name,
                                                  "", std::string("{0000000") + std::to_string(owned.size()) +
                                                          "-0000-0000-0000-000000000000}"));
      subs.push_back(owned.back().get());
    }
    xml = std::make_unique<TVnXmlDataBase>(app.folders.workDir / "ATemp.xml");
    const fs::path bid = app.folders.exeDir / kBidReportFolder;
    fs::create_directories(bid);
    // Writes four one-page bid templates. Following the node rules, 表3-1 and 表3-2 list at the root
    // and 表3-3 and 表3-4 under each sub-project, so every node lists two forms. Each template's
    // .rpm descriptor names the JBXX data set.
    for (const char* name : {"表3-1 封面", "表3-2 投标总价", "表3-3 汇总表", "表3-4 计价表"}) {
      test::writeBytes(bid / (std::string(name) + ".fr3"), form(std::string("FORM") + name));
      test::writeBytes(bid / (std::string(name) + ".rpm"), "[DataSet]\r\nToken=JBXX\r\n");
    }
  }

  // Makes a batch with sub-project 0 as the current node. The flag says whether the bid has been
  // generated, which print checks first.
  TPrintReport batch(bool generated = true) {
    return TPrintReport(*env, factory, &window, subs, xml.get(), 0, generated);
  }

  // A small PDF standing for a document the user put beside the project.
  void userPdf(const std::string& name, const std::string& text) {
    const fs::path t = dir / "user.fr3";
    test::writeBytes(t, form(text));
    TJBXXReport r;
    r.setup(t, nullptr, {}, "", nullptr);
    r.prepare(*env);
    // Renders the one-page form through the same device and places the PDF in the project folder,
    // where assembly looks for these documents.
    device.writePdf(r.layout(*env), app.folders.projectDir / name);
  }
};

// Runs pdftotext on the single page given (first page = last page = page) and returns its text
// from standard output.
std::string pageText(const fs::path& pdf, int page) {
  return test::runShell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() +
                        "' -")
      .out;
}

TEST_F(Batch, BidModeListsByNodeAndRefusesToPrintBeforeTheBidIsGenerated) {
  TPrintReport b = batch(false);
  EXPECT_FALSE(b.tenderTabVisible());
  ASSERT_EQ(b.bidList().size(), 2u);  // current sub-project 0 focused
  EXPECT_EQ(b.bidList()[0].name, "表3-3 汇总表");
  // At the root the list swaps to the two root forms; 表3-2 comes second, behind 表3-1.
  b.focusNode(kRootNode);
  ASSERT_EQ(b.bidList().size(), 2u);
  EXPECT_EQ(b.bidList()[1].name, "表3-2 投标总价");
  // With generated false, print stops at this refusal before looking at any selection.
  b.print();
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"请先生成投标标书再打印"}));
  EXPECT_EQ(ui.events().back().caption, "报表打印");

  ui.clear();
  TPrintReport generated = batch(true);
  // With nothing selected, both print and preview(-1) refuse, each with its own message, in call
  // order.
  generated.selectNone();
  generated.print();
  generated.preview(-1);
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"当前没有报表被选中，请选择需要打印的报表！", "请选择需要预览的报表"}));
  generated.invertSelection();
  EXPECT_TRUE(generated.bidList()[0].checked && generated.bidList()[1].checked);
}

TEST_F(Batch, OnlyTheFirstPrintedFormAsksForThePrinter) {
  TPrintReport b = batch(true);
  ASSERT_EQ(b.bidList().size(), 2u);
  b.bidList()[0].checked = false;
  b.print();
  // Only the second form is checked, so the single print is the first print and asks for the
  // printer.
  EXPECT_EQ(device.dialogs, (std::vector<bool>{true}));
  device.dialogs.clear();
  b.selectAll();
  b.print();
  // With both forms checked, only the first print shows the dialog; the second goes straight to
  // the printer already chosen.
  EXPECT_EQ(device.dialogs, (std::vector<bool>{true, false}));
}

TEST_F(Batch, SpecialtyItemsAddTheirEntryToTheBidList) {
  auto& items = xml->specialtyItems();
  items.item(items.add()).setText(qtzyxm::FileName, "a.pdf");
  TPrintReport b = batch();
  EXPECT_EQ(b.allBidNames().back(), kOtherSpecialtyReport);
  b.focusNode(1);
  EXPECT_EQ(b.currentSubProject(), 1);
  // The specialty entry appears in allBidNames but in no node's bidList, since NodeRules places a
  // number-19 name at neither the root nor a sub-project.
  for (const auto& e : b.bidList()) EXPECT_NE(e.name, kOtherSpecialtyReport);  // numbered 19
}

TEST_F(Batch, AssembledOutlinePointsAtEachDocumentsFirstPage) {
  app.settings.BZSM = true;
  app.settings.TBHFL = true;
  userPdf("投标说明.pdf", "EXPLAIN");
  userPdf("投标函附录.pdf", "APPENDIX");
  // A fixed device date plus the same document date on both runs is what lets the closing byte
  // comparison hold.
  device.fixedDate = "D:20240101000000Z";
  TPrintReport b = batch();
  b.setDocumentDate("D:20240101000000Z");
  // The output name is the .tbs file's stem with a .PDF extension, placed in the project folder.
  const fs::path pdf = b.assemble("青龙河.tbs");
  ASSERT_EQ(pdf, app.folders.projectDir / "青龙河.PDF") << ::testing::PrintToString(ui.messages());
  EXPECT_TRUE(ui.messages().empty());

  // Every form is one page. The explanation PDF takes page 1, the two root forms pages 2 and 3,
  // and the appendix page 4. Each sub-project then adds its 表3-3 and 表3-4 pages, so 一标段 starts at
  // page 5 and 二标段 at page 7.
  const std::vector<std::pair<std::string, int>> top = {
      {"投标说明.pdf", 1}, {"表3-1 封面", 2}, {"表3-2 投标总价", 3}, {"投标函附录.pdf", 4}, {"一标段", 5}, {"二标段", 7}};
  const auto outline = readOutline(pdf);
  ASSERT_EQ(outline.size(), top.size());
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(outline[i].title, top[i].first);
    EXPECT_EQ(outline[i].page, top[i].second) << top[i].first;
  }
  // Sub-project entries nest their forms. 二标段's second child, 表3-4, sits on the last page, 8.
  ASSERT_EQ(outline[5].children.size(), 2u);
  EXPECT_EQ(outline[5].children[1].title, "表3-4 计价表");
  EXPECT_EQ(outline[5].children[1].page, 8);
  EXPECT_EQ(pdfPageCount(pdf), 8);
  // the pages the outline names carry what it says
  EXPECT_NE(pageText(pdf, 1).find("EXPLAIN"), std::string::npos);
  EXPECT_NE(pageText(pdf, 3).find("投标总价"), std::string::npos);
  EXPECT_NE(pageText(pdf, 4).find("APPENDIX"), std::string::npos);
  EXPECT_NE(pageText(pdf, 5).find("一标段"), std::string::npos);
  // The [BDMC] placeholder in the form text has been filled with the name of the sub-project being
  // printed.
  EXPECT_NE(pageText(pdf, 8).find("表3-4 计价表 二标段"), std::string::npos);
  EXPECT_NE(test::runShell("pdfinfo '" + pdf.string() + "'").out.find("江河建设有限公司"), std::string::npos);
  // nothing is left in the scratch area, no second join without specialty items
  EXPECT_TRUE(fs::is_empty(production->root()) || !fs::exists(production->root()));
  EXPECT_FALSE(fs::exists(app.folders.projectDir / "OtherPrj.PDF"));

  // Same input, same bytes.
  const std::string first = test::readBytes(pdf);
  // A second assembly over the same input overwrites the same file, and its bytes must match the
  // first run.
  TPrintReport again = batch();
  again.setDocumentDate("D:20240101000000Z");
  ASSERT_EQ(again.assemble("青龙河.tbs"), pdf);
  EXPECT_TRUE(test::readBytes(pdf) == first) << "the second assembly differs";
}

TEST_F(Batch, SpecialtyPdfsJoinAfterTheDocument) {
  userPdf("other_specialty.pdf", "SPECIALTY");
  fs::rename(app.folders.projectDir / "other_specialty.pdf", app.folders.workDir / "other_specialty.pdf");
  auto& items = xml->specialtyItems();
  items.item(items.add()).setText(qtzyxm::FileName, "other_specialty.pdf");
  items.item(items.add()).setText(qtzyxm::FileName, "../escape.pdf");  // not a plain name: left out
  TPrintReport b = batch();
  const fs::path pdf = b.assemble("doc.tbs");
  ASSERT_FALSE(pdf.empty());
  // Six form pages (two root forms, plus two forms for each of two sub-projects) and the single
  // specialty page make 7. The specialty page comes last.
  EXPECT_EQ(pdfPageCount(pdf), 7);
  EXPECT_NE(pageText(pdf, 7).find("SPECIALTY"), std::string::npos);
  EXPECT_EQ(readOutline(pdf).size(), 4u);  // 表3-1, 表3-2 and the two sub-projects
}

TEST_F(Batch, PartialPdfOfAKilledAssemblyIsRemovedAndNamed) {
  // The leftover name carries the id of a process that has already ended, which marks the partial
  // file as abandoned.
  const std::string abandoned = "doc.PDF." + std::to_string(test::finishedProcessId()) + ".part";
  test::writeBytes(app.folders.projectDir / abandoned, "%PDF-1.4 half");
  TPrintReport b = batch();
  ASSERT_FALSE(b.assemble("doc.tbs").empty());
  EXPECT_FALSE(fs::exists(app.folders.projectDir / abandoned));
  const auto m = ui.messages();
  ASSERT_FALSE(m.empty());
  // The removal is reported before anything else, with the file name appended to the fixed
  // message.
  EXPECT_EQ(m.front(), std::string(kAbandonedPartRemoved) + abandoned);
}

TEST_F(Batch, FailedMergeLeavesNoDocument) {
  // No form renders: every descriptor names an unknown token.
  for (const auto& e : fs::directory_iterator(app.folders.exeDir / kBidReportFolder))
    if (e.path().extension() == ".rpm") test::writeBytes(e.path(), "[DataSet]\r\nToken=NOPE\r\n");
  test::writeBytes(app.folders.projectDir / "doc.PDF", "old");
  TPrintReport b = batch();
  // Every descriptor names NOPE, so the very first form (表3-1 封面) fails. Assembly returns an empty
  // path and reports the missing data set first and the merge failure last.
  EXPECT_TRUE(b.assemble("doc.tbs").empty());
  const auto m = ui.messages();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.front(), "表3-1 封面.fr3报表数据集不存在！");
  EXPECT_EQ(m.back(), "合并PDF失败，请重试！");
  // The earlier doc.PDF keeps its old bytes, and no partial file from this attempt is left beside
  // it.
  EXPECT_EQ(test::readBytes(app.folders.projectDir / "doc.PDF"), "old");
  EXPECT_FALSE(fs::exists(partialName(app.folders.projectDir / "doc.PDF")));
}

}  // namespace
}  // namespace varnok::reports
