// A tender project made with varnok-cli in a tender installation, issued inside a tender file, taken
// in by a bid installation, priced, saved, closed and opened again: the bill must come through.
#include <gtest/gtest.h>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/table_dump.h"
#include "data/vn_database.h"
#include "package/tender_file.h"
#include "package/tender_support.h"
#include "shell/folders.h"
#include "shell/ini_file.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"
#include "cli_installation.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;
using test::Installation;
using test::delivered;

std::vector<std::string> rows(const TDataList& list, std::initializer_list<const FieldDef*> fields) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) {
    std::string line;
    for (const FieldDef* f : fields) line += (line.empty() ? "" : "|") + fieldText(list.item(i), *f);
    out.push_back(line);
  }
  return out;
}

// What a project folder holds: the project's basic information, its sub-projects with their bill
// identity, and the bill rows and the basic information of the first.
struct ProjectContent {
  std::vector<std::string> projectInfo;
  std::vector<std::string> subProjects;
  std::vector<std::string> bill;
  std::vector<std::string> measures;
  std::vector<std::string> basicInfo;
};

ProjectContent readProject(const fs::path& folder) {
  ProjectContent c;
  TJBXXXmlDataList info;
  info.loadFromXml(folder / kProjectXmlName);
  c.projectInfo = rows(info, {&jbxx::Variable, &jbxx::Content});
  const auto entries = readSubProjectList(folder / kProjectXmlName);
  for (const auto& e : entries) {
    c.subProjects.push_back(e.sprjname + "|" + e.qdguid);
    EXPECT_TRUE(fs::exists(folder / e.sprjfilename)) << e.sprjfilename;
  }
  if (entries.empty()) return c;
  TVnDataBase first(folder / entries[0].sprjfilename);
  first.loadAll();
  c.bill = rows(first.list(TableId::JZGC), {&fbfx::Type, &fbfx::Name, &fbfx::Rate, &fbfx::Total});
  c.measures = rows(first.list(TableId::CSXM), {&fbfx::Type, &fbfx::Name, &fbfx::Total});
  c.basicInfo = rows(first.basicInfo(), {&jbxx::Variable, &jbxx::Content});
  return c;
}

constexpr const char* kBillGuid = "{11111111-2222-4333-8444-555555555555}";

TEST(BidSessionCli, TenderFileBecomesABidProjectThatSurvivesSaveAndOpen) {
  // The tender side: a project with two sub-projects, the tender bill in the first.
  const Installation tender("tender");
  tender.ok("new --name 青龙河工程 --company 青龙河管理处 --password p1 --lock-password p2");
  tender.ok("add-subproject 二标段");
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    tender.ok(std::string("set-basic-info ") + row + " 已填");
  auto r = tender.ok("import-interface '" + delivered(tender, "import_tender.xml", "青龙河.招标清单").string() +
                     "' --subproject 1 --tender");
  EXPECT_TRUE(r.has("JZGC：读入 7 行，采用 6 行，未采用 1 行")) << r.out;
  const fs::path tenderPackage = tender.home() / "out" / "青龙河.QX";
  tender.ok("save --as '" + tenderPackage.string() + "'");
  ASSERT_TRUE(fs::exists(tenderPackage));
  const ProjectContent issued = readProject(tender.work());
  ASSERT_EQ(issued.subProjects, (std::vector<std::string>{std::string("青龙河工程|") + kBillGuid, "二标段|"}));
  ASSERT_EQ(issued.bill.size(), 6u);
  tender.ok("--answer no close");

  // The tender platform wraps the package into a tender file.
  const Installation bid("bid");
  const fs::path tenderFile = bid.home() / "青龙河.招标文件";
  writeBytes(tenderFile,
             buildPackedTenderFile(2, test::makeArchive("zip", {{"Configuration.xml", test::configurationXml("青龙河.QX")},
                                                               {"青龙河.QX", readBytes(tenderPackage)}})));

  r = bid.cli("new --password p1");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("投标状态下新建工程须给出招标文件（--tender-file）。")) << r.out;
  r = bid.ok("new --tender-file '" + tenderFile.string() + "' --password p1");
  EXPECT_TRUE(r.has("招标文件解析完成")) << r.out;
  EXPECT_TRUE(r.has("1. 青龙河工程\n2. 二标段\n")) << r.out;
  EXPECT_EQ(IniFile(bid.home() / "Version.ini").readString("ZBFileInfo", "ProjectID"), "{TENDER-ID}");
  const ProjectContent taken = readProject(bid.work());
  EXPECT_EQ(taken.subProjects, issued.subProjects);
  EXPECT_EQ(taken.bill, issued.bill);
  EXPECT_EQ(taken.basicInfo, issued.basicInfo);
  EXPECT_EQ(taken.projectInfo, issued.projectInfo);

  // The bidder prices the first sub-project.
  r = bid.ok("import-interface '" + delivered(bid, "import_bid.xml", "青龙河.组价文件").string() + "' --subproject 1");
  EXPECT_TRUE(r.has("JZGC：读入 8 行，采用 8 行")) << r.out;
  const ProjectContent priced = readProject(bid.work());
  EXPECT_EQ(priced.bill, (std::vector<std::string>{"1|建筑工程|0|37350", "2|土方工程|0|37350", "8|土方开挖|13|13000",
                                                   "10|挖掘机挖土|1300|13000", "8|土方外运|6|600",
                                                   "8|土方回填|8.5|4250", "7|暂估工程|20000|20000",
                                                   "11|安全文明施工费|300|300"}));

  // The bidder's own rows of the basic information must be filled before saving.
  const fs::path bidPackage = bid.home() / "out" / "青龙河投标.QX";
  r = bid.cli("save --as '" + bidPackage.string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("必须填写[投标人名称]！")) << r.out;
  for (const char* row : {"JBXX_TB_TBR", "JBXX_TB_FDDBR", "JBXX_TB_TBGQ", "JBXX_TB_ZLMB", "JBXX_TB_XMJL"})
    bid.ok(std::string("set-basic-info ") + row + " 投标已填");
  // The bid bond takes numbers only.
  r = bid.cli("set-basic-info JBXX_TB_TBBZJ 五万元");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("基本信息[JBXX_TB_TBBZJ]不能修改。")) << r.out;
  bid.ok("set-basic-info JBXX_TB_TBBZJ 50000");
  // Emptied again it is refused only by the save's check of the required rows.
  bid.ok("set-basic-info JBXX_TB_TBBZJ ''");
  r = bid.cli("save --as '" + bidPackage.string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("必须填写[投标保证金]！")) << r.out;
  bid.ok("set-basic-info JBXX_TB_TBBZJ 50000");
  const ProjectContent filled = readProject(bid.work());
  EXPECT_NE(filled.projectInfo, taken.projectInfo);
  r = bid.ok("save --as '" + bidPackage.string() + "'");
  EXPECT_TRUE(r.has("工程保存成功！")) << r.out;
  ASSERT_TRUE(fs::exists(bidPackage));
  r = bid.ok("--answer no close");
  EXPECT_TRUE(r.has("工程已关闭")) << r.out;
  EXPECT_FALSE(fs::exists(bid.work() / kProjectXmlName));

  // Another tender taken in meanwhile: opening this bid brings its own tender's record back.
  {
    IniFile version(bid.home() / "Version.ini");
    version.writeString("ZBFileInfo", "ProjectID", "{OTHER-TENDER}");
    version.save();
  }
  r = bid.ok("open '" + bidPackage.string() + "' --password p1");
  EXPECT_TRUE(r.has("1. 青龙河工程\n2. 二标段\n")) << r.out;
  EXPECT_EQ(IniFile(bid.home() / "Version.ini").readString("ZBFileInfo", "ProjectID"), "{TENDER-ID}");
  EXPECT_NE(readBytes(bid.home() / "BusConf.xml").find("{TENDER-ID}"), std::string::npos);
  const ProjectContent reopened = readProject(bid.work());
  EXPECT_EQ(reopened.subProjects, priced.subProjects);
  EXPECT_EQ(reopened.bill, priced.bill);
  EXPECT_EQ(reopened.measures, priced.measures);
  // A sub-project's basic information follows the project's.
  EXPECT_EQ(reopened.projectInfo, filled.projectInfo);
  EXPECT_EQ(reopened.basicInfo, filled.projectInfo);
  bid.ok("--answer no close");
}

}  // namespace
}  // namespace varnok
