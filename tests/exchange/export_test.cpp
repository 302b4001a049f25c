// Export of every sub-project as an interface file, the accounting of what the files hold, and the
// copy of the tender lists.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>

#include "exchange/interface_commands.h"
#include "exchange/interface_export.h"
#include "data/records.h"
#include "fake_host.h"
#include "shell/encoding.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kRefusal = "导出标准接口数据只能在投标工具中使用！";
constexpr const char* kSuccess = "导出标准接口数据成功！";

// The interface files are stored as GBK, so the bytes are converted to UTF-8 before parsing. A
// parse failure is only a non-fatal expectation carrying the file name, and the empty document
// that comes back makes every later node lookup find nothing.
pugi::xml_document readXml(const fs::path& file) {
  pugi::xml_document doc;
  const std::string utf8 = gbkToUtf8(readBytes(file));
  EXPECT_TRUE(doc.load_string(utf8.c_str())) << file;
  return doc;
}

const TableAccount* findAccount(const ExchangeReport& report, const std::string& name) {
  for (const auto& t : report.tables)
    if (t.table == name) return &t;
  return nullptr;
}

TDataItem& addInfo(TDataList& list, const std::string& variable, const std::string& content) {
  TDataItem& item = list.item(list.add());
  item.setText(jbxx::Variable, variable);
  item.setText(jbxx::Content, content);
  return item;
}

// OrdCode is the list's count after the add, so the first row gets "1" and the second "2".
TDataItem& addItem(TSPrjData& sub, TableId table, int type, const std::string& name) {
  TDataList& list = sub.database().list(table);
  TDataItem& item = list.item(list.add());
  item.setText(fbfx::Type, std::to_string(type));
  item.setText(fbfx::Name, name);
  item.setText(fbfx::OrdCode, std::to_string(list.count()));
  return item;
}

// The total defaults to 0, so only the line given one contributes to the declared total.
TDataItem& addLine(TSPrjData& sub, TableId table, int level, const std::string& name, double total = 0) {
  TDataList& list = sub.database().list(table);
  TDataItem& item = list.item(list.add());
  item.setInt(oounit::Level, level);
  item.setText(oounit::Name, name);
  item.setDouble(oounit::Total, total);
  return item;
}

// A bid-mode project with sub-projects of these names; the export goes to `out`.
struct ExportFixture : ::testing::Test {
  // Kept in the fixture so that commits() can read the recorder of the host the test body built.
  std::unique_ptr<FakeHost> made;
  TempDir out;

  // Each name is paired with an empty bill GUID, and the host is built in bid mode (tender false).
  // A second call replaces the earlier host.
  FakeHost& project(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::string>> subs;
    for (const auto& n : names) subs.emplace_back(n, "");
    made = std::make_unique<FakeHost>(false, subs);
    return *made;
  }
  // The folder answer is queued before the command runs, because the command asks for the folder
  // first. The tests expect an empty optional whenever nothing was exported.
  std::optional<ExchangeReport> exportTo(const fs::path& folder) {
    made->scripted().answerFolder(folder.string());
    return runExportCommand(*made);
  }
  // Only saving commits are counted. The tests show one per file actually written: two files give
  // 2, and one declined file of two gives 1.
  long commits() const {
    const auto& calls = made->recorder().calls;
    return std::count(calls.begin(), calls.end(), "CommitGrids(save)");
  }
};

// Two sub-projects give two files numbered by position. Every file carries the project's attribute
// values and the project's two basic-information rows.
TEST_F(ExportFixture, EverySubProjectBecomesANumberedFileWithTheProjectBasicInformation) {
  FakeHost& host = project({"A", "B"});
  host.context().prjAttri->Basis = "水利工程工程量清单计价规范";
  addInfo(host.projectXml().basicInfo(), "JBXX_GCSX_HTBH", "HT-7");
  addInfo(host.projectXml().basicInfo(), "JBXX_GCSX_GCMC", "示例工程");
  TSPrjData& a = host.subProject(0);
  addInfo(a.database().basicInfo(), "JBXX_OLD", "replaced by the project's copy");
  addItem(a, TableId::JZGC, 1, "建筑工程");
  addItem(a, TableId::JZGC, 8, "土方开挖");

  const auto report = exportTo(out.path());
  ASSERT_TRUE(report);
  EXPECT_TRUE(fs::exists(out / "1-A.XML"));
  EXPECT_TRUE(fs::exists(out / "2-B.XML"));
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{kSuccess});
  EXPECT_EQ(host.scripted().events(ScriptedUi::Kind::ChooseFolder).at(0).text, "请选择要导出的目录");
  EXPECT_EQ(commits(), 2);

  for (const char* name : {"1-A.XML", "2-B.XML"}) {
    SCOPED_TRACE(name);
    const auto doc = readXml(out / name);
    const auto attribute = doc.select_node("/Project/AttributeTable/AttributeItem").node();
    EXPECT_STREQ(attribute.attribute("Code").value(), "HT-7");
    EXPECT_STREQ(attribute.attribute("Name").value(), "示例工程");
    EXPECT_STREQ(attribute.attribute("Guid").value(), host.context().prjAttri->ProjectGuid.c_str());
    EXPECT_STREQ(attribute.attribute("Basis").value(), "水利工程工程量清单计价规范");
    // "3201" is the default area argument of FakeHost's constructor.
    EXPECT_STREQ(attribute.attribute("Area").value(), "3201");
    EXPECT_EQ(doc.select_nodes("/Project/BasicInforTable/BasicInforItem").size(), 2u);
  }
  EXPECT_EQ(a.database().basicInfo().count(), 2);
  // Of the two JZGC rows, the type-1 row becomes the title and the type-8 row the one list under
  // it.
  EXPECT_EQ(readXml(out / "1-A.XML").select_nodes("//ConstrucTitle/ConstructList").size(), 1u);

  const TableAccount* jz = findAccount(*report, "1-A.XML JZGC");
  ASSERT_NE(jz, nullptr);
  EXPECT_EQ(jz->staged, 2);
  EXPECT_EQ(jz->applied, 2);
  EXPECT_EQ(jz->leftOutTotal(), 0);
  EXPECT_NE(findAccount(*report, "2-B.XML JBXX"), nullptr);
  // B has no JZGC rows, so no account is made for that table; its JBXX account still exists
  // because the project rows are copied into it.
  EXPECT_EQ(findAccount(*report, "2-B.XML JZGC"), nullptr);  // empty in the list and in the file
  EXPECT_EQ(report->direction, "导出");
  // The log is written as GBK into the installation folder.
  const std::string log = gbkToUtf8(readBytes(host.home().path() / "Log.txt"));
  EXPECT_NE(log.find("1-A.XML JZGC：读入 2 行，采用 2 行"), std::string::npos);
}

TEST_F(ExportFixture, AFileTheLibraryCannotWriteIsReportedNotCountedAsSuccess) {
  FakeHost& host = project({"A"});
  // A directory at the target name makes the file exist, which triggers the overwrite question,
  // and also makes the write fail.
  fs::create_directories(out / "1-A.XML" / "in the way");
  host.scripted().answerOkCancel(DialogResult::Ok);
  EXPECT_FALSE(exportTo(out.path()));
  EXPECT_EQ(host.scripted().messages(),
            std::vector<std::string>{"文件 [" + (out / "1-A.XML").string() + "] 未能写出，原因见 VARNOKLog.txt。"});
  // The log gains a "Build: " line next to the failure, which the message points to.
  EXPECT_NE(host.home().log().find("Build: "), std::string::npos);
}

// Both commands must refuse before the folder dialog opens, so nothing reaches the output folder.
TEST_F(ExportFixture, BothCommandsRefuseInTenderMode) {
  FakeHost& host = project({"A"});
  host.setTender(true);
  const std::function<void()> commands[] = {[&] { EXPECT_FALSE(runExportCommand(host)); },
                                            [&] { runExportTenderListsCommand(host); }};
  for (const auto& command : commands) {
    // Events are cleared before each command, so each check sees only that command's messages.
    host.scripted().clear();
    command();
    EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{kRefusal});
    EXPECT_TRUE(host.scripted().events(ScriptedUi::Kind::ChooseFolder).empty());
  }
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(ExportFixture, AnExistingFileIsReplacedOnlyOnOk) {
  FakeHost& host = project({"A", "B"});
  writeBytes(out / "1-A.XML", "old");
  writeBytes(out / "2-B.XML", "old");
  // Answers are consumed in order: Cancel goes to the question about 1-A.XML and Ok to the one
  // about 2-B.XML, so only B is rewritten and committed.
  host.scripted().answerOkCancel(DialogResult::Cancel);
  host.scripted().answerOkCancel(DialogResult::Ok);
  ASSERT_TRUE(exportTo(out.path()));
  EXPECT_EQ(host.scripted().questions(),
            (std::vector<std::string>{"文件已存在，是否覆盖 [" + (out / "1-A.XML").string() + "] 文件？",
                                      "文件已存在，是否覆盖 [" + (out / "2-B.XML").string() + "] 文件？"}));
  EXPECT_EQ(readBytes(out / "1-A.XML"), "old");
  EXPECT_NE(readBytes(out / "2-B.XML"), "old");
  EXPECT_EQ(commits(), 1);
}

// When every file is declined the result is empty and neither a success message nor any other
// message appears.
TEST_F(ExportFixture, DecliningEveryFileWritesNothingAndSaysNothing) {
  FakeHost& host = project({"A"});
  writeBytes(out / "1-A.XML", "old");
  host.scripted().answerOkCancel(DialogResult::Cancel);
  EXPECT_FALSE(exportTo(out.path()));
  EXPECT_TRUE(host.scripted().messages().empty());
  EXPECT_EQ(readBytes(out / "1-A.XML"), "old");
}

TEST_F(ExportFixture, CancelledFolderDialogDoesNothing) {
  FakeHost& host = project({"A"});
  // An empty folder answer stands for a cancelled dialog. No commit happens, so the sub-projects
  // are not saved.
  host.scripted().answerFolder("");
  EXPECT_FALSE(runExportCommand(host));
  EXPECT_EQ(commits(), 0);
  EXPECT_TRUE(host.scripted().messages().empty());
}

TEST_F(ExportFixture, ASubProjectNameThatLeavesTheFolderIsRefused) {
  // "../outside" would put the file outside the chosen folder. That sub-project is refused with
  // its own message, while B is still exported.
  FakeHost& host = project({"../outside", "B"});
  addItem(host.subProject(0), TableId::JZGC, 1, "建筑工程");
  // A subfolder is chosen so the escaping target, out/outside.XML, would fall inside the temp
  // folder where its absence can be checked.
  const fs::path folder = out / "chosen";
  fs::create_directory(folder);
  const auto report = exportTo(folder);
  ASSERT_TRUE(report);
  EXPECT_FALSE(fs::exists(out / "outside.XML"));
  EXPECT_TRUE(fs::exists(folder / "2-B.XML"));
  const auto messages = host.scripted().messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "单项工程名称 [../outside] 不能用作文件名，该单项工程未导出。");
  // The end says that not everything went out.
  EXPECT_EQ(messages[1], std::string(kSuccess) + "\n但以下数据接口文件无法容纳，未导出（详见 Log.txt）：\n"
                                                 "1-../outside.XML：单项工程名称不能用作文件名，未导出 1 行");
  const TableAccount* refused = findAccount(*report, "1-../outside.XML");
  ASSERT_NE(refused, nullptr);
  // The one JZGC row of the refused sub-project is counted as left out.
  EXPECT_EQ(refused->leftOutTotal(), 1);
}

TEST_F(ExportFixture, WithoutTheLibraryTheExportIsSilent) {
  FakeHost& host = project({"A"});
  // With the library file missing from the installation folder, the export returns empty without
  // any message and writes nothing.
  fs::remove(host.home().path() / ExchangeLibrary::kFileName);
  EXPECT_FALSE(exportTo(out.path()));
  EXPECT_TRUE(host.scripted().messages().empty());
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(ExportFixture, ControlPriceSettingWritesTheUpperLimitAsBRate) {
  FakeHost& host = project({"A"});
  TSPrjData& a = host.subProject(0);
  addItem(a, TableId::JDGC, 1, "机电设备");
  addItem(a, TableId::JDGC, 8, "水轮机").setDouble(fbfx::ArchitecturePriceUpper, 125);
  // The first run writes the file and the second finds it, so only the second needs an Ok answer.
  // The ini file is rewritten before each run.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    host.home().writeIni("VARNOK.ini",
                         std::string("[清单控制价]\r\n是否导出清单控制价文件=") + (on ? "1" : "0") + "\r\n");
    if (on) host.scripted().answerOkCancel(DialogResult::Ok);  // replaces the first run's file
    ASSERT_TRUE(exportTo(out.path()));
    const auto doc = readXml(out / "1-A.XML");
    const auto list = doc.select_node("//ElectromechanicalList").node();
    // BRate is taken from ArchitecturePriceUpper only when the ini switch is 1.
    // ArchitecturePriceUpper itself is written either way.
    EXPECT_EQ(std::string(list.attribute("BRate").value()), on ? "125" : "");
    EXPECT_EQ(std::string(list.attribute("ArchitecturePriceUpper").value()), "125");
  }
}

// The CSXM rows cover a row before any title, a type-3 title with no title of the level above, and
// a row whose remark holds a control character. All four are still written and applied.
TEST_F(ExportFixture, RowsOutsideTheTitleTreeAndLevelsWithoutAPlaceAreWrittenAndTheTotalsCompared) {
  FakeHost& host = project({"A"});
  TSPrjData& a = host.subProject(0);
  addItem(a, TableId::CSXM, 8, "标题前的清单");
  addItem(a, TableId::CSXM, 1, "措施项目");
  addItem(a, TableId::CSXM, 3, "缺二级标题");
  addItem(a, TableId::CSXM, 8, "模板").setText(fbfx::Remark, "含\x01控制字符");
  addLine(a, TableId::GCHZ, 1, "工程总价", 1234.5).setText(oounit::Variable, "YSST_GCHZ_HJ");
  addLine(a, TableId::GCHZ, 3, "三级");
  addLine(a, TableId::GCHZ, 2, "二级");  // no level-2 element above: starts again at the top
  addLine(a, TableId::QTXM, 1, "暂列金额");

  const auto report = exportTo(out.path());
  ASSERT_TRUE(report);
  const TableAccount* cs = findAccount(*report, "1-A.XML CSXM");
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->staged, 4);
  EXPECT_EQ(cs->applied, 4);
  EXPECT_TRUE(cs->leftOut.empty());
  // The control character counts as one text the file cannot hold, yet the row is not counted as
  // left out.
  EXPECT_EQ(cs->textsNotWritable, 1);
  const TableAccount* gc = findAccount(*report, "1-A.XML GCHZ");
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(gc->applied, 3);
  EXPECT_TRUE(gc->leftOut.empty());
  EXPECT_EQ(findAccount(*report, "1-A.XML QTXM")->applied, 1);
  // The declared total comes from the line with variable YSST_GCHZ_HJ (1234.5). It matches the
  // resulting total because no other line has a total.
  EXPECT_EQ(report->declaredTotal, 1234.5);
  EXPECT_EQ(report->resultingTotal, 1234.5);
  EXPECT_FALSE(report->totalsDiffer());
  const auto doc = readXml(out / "1-A.XML");
  // The row before the first title sits directly in the table, the orphaned title carries its kind.
  EXPECT_STREQ(doc.select_node("/Project/MeasureProjectTable/MeasureProjectList").node().attribute("Name").value(),
               "标题前的清单");
  EXPECT_STREQ(doc.select_node("//MeasureProjectList[@Name='缺二级标题']").node().attribute("Type").value(), "3");
  // Counts every element at any depth under the table: all four rows, none lost.
  EXPECT_EQ(doc.select_nodes("/Project/MeasureProjectTable//*").size(), 4u);
  // Only two of the three GCHZ lines sit directly under CostTable.
  EXPECT_EQ(doc.select_nodes("/Project/CostTable/CostItem").size(), 2u);
  // A control character is a text the file cannot hold: the message says something did not go out.
  EXPECT_NE(host.scripted().messages().at(0).find("1-A.XML CSXM：含有接口文件无法保存的字符 1 处"), std::string::npos);
}

TEST_F(ExportFixture, TenderListsAreCopiedIntoTheChosenFolder) {
  FakeHost& host = project({"A"});
  // Tender lists live in this folder under the working folder and are copied into a folder of the
  // same name in the chosen one.
  const fs::path lists = host.context().folders.workDir / "招标清单";
  fs::create_directories(lists / "sub");
  writeBytes(lists / "一标段.招标清单", "new");
  writeBytes(lists / "sub" / "x.txt", "x");
  fs::create_directories(out / "招标清单");
  // A stale copy at the target must be replaced, and the subfolder must be copied with its file.
  writeBytes(out / "招标清单" / "一标段.招标清单", "stale");
  host.scripted().answerFolder(out.path().string());
  runExportTenderListsCommand(host);
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"导出成功"});
  EXPECT_EQ(readBytes(out / "招标清单" / "一标段.招标清单"), "new");
  EXPECT_EQ(readBytes(out / "招标清单" / "sub" / "x.txt"), "x");
}

// With no tender-list folder the command says so and creates nothing, not even the target folder.
TEST_F(ExportFixture, TenderListsExportSaysSoWhenThereAreNone) {
  FakeHost& host = project({"A"});
  host.scripted().answerFolder(out.path().string());
  runExportTenderListsCommand(host);
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"工程中没有招标清单，未导出。"});
  EXPECT_TRUE(fs::is_empty(out.path()));
}

}  // namespace
}  // namespace varnok::test
