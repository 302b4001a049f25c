// The deliverable end to end through varnok-cli: a tender project generated into a .zbs with the real
// report assembly, a bid priced from it generated into a .tbs, both looked at by preflight, a
// foreign tender caught, and the tender document burnt into an image file twice.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "package/tender_file.h"
#include "package/tender_support.h"
#include "package/zip_reader.h"
#include "shell/archive_passwords.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"
#include "cli_installation.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::delivered;
using test::Installation;
using test::readBytes;
using test::writeBytes;

std::vector<std::string> entryNames(const fs::path& archive) {
  std::vector<std::string> out;
  const ZipReader reader(archive);
  for (const auto& e : reader.entries()) out.push_back(e.name);
  return out;
}

std::string entry(const Installation& inst, const fs::path& archive, const std::string& name) {
  const ZipReader reader(archive);
  const int i = reader.find(name);
  EXPECT_GE(i, 0) << name;
  return i < 0 ? std::string() : reader.read(i, documentPassword(inst.home()));
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A tender project with two sub-projects, the tender bill imported into the first; the bill file
// carries the project's identity.
constexpr const char* kFixtureGuid = "{11111111-2222-4333-8444-555555555555}";
void tenderProject(const Installation& tender, const std::string& name, const std::string& guid = kFixtureGuid) {
  tender.ok("new --name " + name + " --company 青龙河管理处 --password p1 --lock-password p2");
  tender.ok("add-subproject 二标段");
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    tender.ok(std::string("set-basic-info ") + row + " 已填");
  tender.ok("set-basic-info JBXX_ZB_YQXFY 1000");
  tender.ok("set-basic-info JBXX_ZB_AQFL 2");
  const fs::path bill = delivered(tender, "import_tender.xml", (name + ".招标清单").c_str());
  std::string text = readBytes(bill);
  text.replace(text.find(kFixtureGuid), std::string(kFixtureGuid).size(), guid);
  writeBytes(bill, text);
  tender.ok("import-interface '" + bill.string() + "' --subproject 1 --tender");
}

TEST(DocumentCli, TenderAndBidDocumentsAreGeneratedBurntAndLookedAtByPreflight) {
  const Installation tender("tender");
  auto r = tender.cli("generate");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("没有打开的工程：请先用 new 或 open。")) << r.out;

  tenderProject(tender, "青龙河工程");
  // The default name is the project's file name in the tender documents folder.
  r = tender.ok("generate");
  const fs::path zbs = tender.home() / "招标文件" / "青龙河工程.zbs";
  EXPECT_TRUE(r.has("提示: 生成标书成功！")) << r.out;
  EXPECT_TRUE(r.has("标书文件: " + zbs.string())) << r.out;
  ASSERT_TRUE(fs::exists(zbs));
  EXPECT_TRUE(fs::exists(tender.home() / "招标文件" / "青龙河工程.QX"));
  // The preflight the generation ran itself.
  EXPECT_TRUE(r.has("[通过] 金额一致")) << r.out;

  const auto names = entryNames(zbs);
  for (const char* n : {"青龙河工程.QX", "青龙河工程.PDF", "BusConf.xml", "青龙河工程.xml"})
    EXPECT_TRUE(contains(names, n)) << n << "\n" << ::testing::PrintToString(names);
  pugi::xml_document bus;
  ASSERT_TRUE(bus.load_string(entry(tender, zbs, "BusConf.xml").c_str()));
  EXPECT_STREQ(bus.document_element().child("files").attribute("count").value(), "3");
  // The PDF inside carries the outline of the assembly: the cover at the root, then the sub-projects.
  const fs::path pdf = tender.home() / "inside.pdf";
  writeBytes(pdf, entry(tender, zbs, "青龙河工程.PDF"));
  const auto outline = test::runShell("qpdf --json=2 --json-key=outlines '" + pdf.string() + "'").out;
  EXPECT_NE(outline.find("\"title\": \"表2-1 封面\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"title\": \"青龙河工程\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"title\": \"二标段\""), std::string::npos) << outline;
  EXPECT_NE(test::runShell("pdftotext '" + pdf.string() + "' -").out.find("土方开挖"), std::string::npos);

  // preflight: every point but the checks passes; the fixture's bill carries check findings, and
  // the check step names them with their figures.
  r = tender.cli("preflight '" + zbs.string() + "'");
  EXPECT_NE(r.status, 0);
  for (const char* point : {"[通过] 标书文件可打开", "[通过] BusConf.xml所列文件齐全", "[通过] 工程文件可打开且版本相符",
                            "[通过] 金额一致", "单项工程[青龙河工程]合计 110650.00，PDF中有此金额",
                            "[未通过] 工程检查通过", "规范性检查发现", "FBFXQDBMCD 施工导流 填报值CS001", "预检未通过"})
    EXPECT_TRUE(r.has(point)) << point << "\n" << r.out;

  // Burnt twice into an image file: two sessions, the document readable from it. A file that is
  // not this project's document is refused and nothing is burnt.
  const fs::path iso = tender.home() / "disc.iso";
  const fs::path other = tender.home() / "别的文件.zbs";
  fs::copy_file(zbs, other);
  r = tender.cli("burn '" + other.string() + "' --device 'stdio:" + iso.string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("添加文件:【" + other.string() + "】   失败....")) << r.out;
  EXPECT_TRUE(r.has("刻录进度>>>未发现刻录文件")) << r.out;
  for (int session = 1; session <= 2; ++session) {
    SCOPED_TRACE(session);
    r = tender.ok("burn '" + zbs.string() + "' --device 'stdio:" + iso.string() + "'");
    EXPECT_TRUE(r.has("发现规范性错误，请注意修正.....")) << r.out;  // does not stop a tender
    EXPECT_TRUE(r.has("写入光盘名称:青龙河工程")) << r.out;
    EXPECT_TRUE(r.has("刻录完成.....")) << r.out;
  }
  const auto toc = test::runShell("xorriso -indev '" + iso.string() + "' -toc 2>&1").out;
  EXPECT_NE(toc.find("2 sessions"), std::string::npos) << toc;
  const fs::path back = tender.home() / "back.zbs";
  test::runShell("xorriso -osirrox on -indev '" + iso.string() + "' -extract '/青龙河工程.zbs' '" + back.string() + "' 2>&1");
  EXPECT_TRUE(fs::exists(back) && readBytes(back) == readBytes(zbs)) << "the document read back from the image differs";

  // The tender platform wraps the tender's package into a tender file; a bidder prices it.
  const fs::path tenderPackage = tender.home() / "招标文件" / "青龙河工程.QX";
  const Installation bid("bid");
  const fs::path tenderFile = bid.home() / "青龙河.招标文件";
  writeBytes(tenderFile,
             buildPackedTenderFile(2, test::makeArchive("zip", {{"Configuration.xml", test::configurationXml("青龙河工程.QX")},
                                                               {"青龙河工程.QX", readBytes(tenderPackage)}})));
  bid.ok("new --tender-file '" + tenderFile.string() + "' --password p1");
  bid.ok("import-interface '" + delivered(bid, "import_bid.xml", "青龙河.组价文件").string() + "' --subproject 1");
  for (const char* row : {"JBXX_TB_TBR", "JBXX_TB_FDDBR", "JBXX_TB_TBGQ", "JBXX_TB_ZLMB", "JBXX_TB_XMJL"})
    bid.ok(std::string("set-basic-info ") + row + " 投标已填");
  bid.ok("set-basic-info JBXX_TB_TBBZJ 50000");
  bid.ok("set-basic-info YSST_GCHZ_HJ 111200");
  const fs::path tbs = bid.home() / "交付" / "青龙河投标.tbs";
  r = bid.ok("generate --out '" + tbs.string() + "'");
  EXPECT_TRUE(r.has("标书文件: " + tbs.string())) << r.out;
  ASSERT_TRUE(fs::exists(tbs));

  // The bid forms of the package the generation left beside the document, filled with the
  // bidder's prices, assembled without opening it.
  const fs::path bidPdf = bid.home() / "bid.pdf";
  r = bid.ok("assemble '" + (bid.home() / "交付" / "青龙河投标.QX").string() + "' --out '" + bidPdf.string() + "'");
  EXPECT_TRUE(r.has("\n1 表3-1 封面\n2 表3-2 投标总价\n")) << r.out;
  const std::string bidText = test::runShell("pdftotext -layout '" + bidPdf.string() + "' -").out;
  for (const char* printed : {"投标总价", "土方开挖", "13,000.00", "111,200.00"})
    EXPECT_NE(bidText.find(printed), std::string::npos) << printed;

  r = bid.cli("preflight '" + tbs.string() + "' --tender '" + zbs.string() + "'");
  for (const char* point : {"[通过] 标书文件可打开", "[通过] 金额一致", "投标总价 111200，各单项工程合计 111200.00",
                            "[通过] 与招标文件一致\n    2个单项工程与招标文件一致"})
    EXPECT_TRUE(r.has(point)) << point << "\n" << r.out;
  // The JSON form carries the same points.
  r = bid.cli("preflight '" + tbs.string() + "' --tender '" + tenderPackage.string() + "' --json");
  EXPECT_TRUE(r.has("{\"name\":\"与招标文件一致\",\"passed\":true")) << r.out;

  // A foreign tender: another project, its own identity.
  tender.ok("--answer no close");
  tenderProject(tender, "白马河工程", "{99999999-2222-4333-8444-555555555555}");
  tender.ok("generate");
  const fs::path foreign = tender.home() / "招标文件" / "白马河工程.zbs";
  ASSERT_TRUE(fs::exists(foreign));
  r = bid.cli("preflight '" + tbs.string() + "' --tender '" + foreign.string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("[未通过] 与招标文件一致")) << r.out;
  EXPECT_TRUE(r.has("工程标识不同：投标 {11111111-2222-4333-8444-555555555555}，招标 {99999999-2222-4333-8444-555555555555}"))
      << r.out;
  EXPECT_TRUE(r.has("单项工程[青龙河工程]不在招标文件中")) << r.out;
  // Something that is no tender at all.
  r = bid.cli("preflight '" + tbs.string() + "' --tender '" + tenderFile.string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("招标文件无法打开：")) << r.out;
}

TEST(DocumentCli, PreflightAndBurnSayWhatIsWrong) {
  const Installation inst("tender");
  struct Case {
    std::string args, expected;
  };
  const fs::path missing = inst.home() / "没有.zbs";
  writeBytes(inst.home() / "坏.zbs", "PK\x03\x04 not an archive");
  const Case cases[] = {
      {"preflight '" + missing.string() + "'", "[未通过] 标书文件可打开\n    文件不存在：" + missing.string()},
      {"preflight '" + (inst.home() / "坏.zbs").string() + "'", "[未通过] 标书文件可打开\n    无法打开："},
      {"burn", "请给出要刻录的文件和刻录机(--device)。"},
      {"assemble '" + missing.string() + "' --out x.pdf", "文件 " + missing.string() + " 不存在。"},
      {"burn x.zbs --device stdio:/dev/null/x.iso", "没有打开的工程：请先用 new 或 open。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = inst.cli(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.has(c.expected)) << r.out;
  }
  EXPECT_TRUE(inst.ok("burn --list-devices").has("stdio:映像文件路径"));
}

}  // namespace
}  // namespace varnok
