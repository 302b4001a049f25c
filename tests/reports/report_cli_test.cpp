// End to end: a tender project with two sub-projects and an imported bill, its forms listed, its
// tables printed and the whole document assembled through varnok-cli over the shipped forms.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "shell/folders.h"
#include "shell/ini_file.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

class ReportCli : public ::testing::Test {
 protected:
  test::TempDir home;
  test::TempDir out;

  void SetUp() override {
    ASSERT_TRUE(copyFolderTree(fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default",
                               home.path()));
    ok("make-setinfo '" + (home / "setinfo").string() + "' --mode tender");
    IniFile config(home / "Config.ini");
    config.writeString("Other", "Area", "3201");
    config.save();
    ASSERT_TRUE(fs::exists(fs::path(VARNOK_HOME_DIR) / "VARNOK.so")) << "build the VARNOK target first";
    fs::copy_file(fs::path(VARNOK_HOME_DIR) / "VARNOK.so", home / "VARNOK.so");
    ok("new --name 青龙河堤防加固工程 --company 青龙河管理处 --password 1 --lock-password 2");
    ok("add-subproject 二标段");
    ok("set-basic-info JBXX_GCSX_GCMC 青龙河堤防加固工程");
    const std::string bill = (fs::path(VARNOK_FIXTURES) / "exchange" / "import_tender.xml").string();
    ok("import-interface '" + bill + "' --subproject 1");
  }

  test::ShellRun cli(const std::string& args) {
    const fs::path supp = fs::path(VARNOK_FIXTURES) / "reports" / "lsan.supp";
    // Only what the command prints on its standard output; Qt and the sanitizers talk on stderr.
    const fs::path captured = out / "stdout.txt";
    const fs::path runtime = out / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    auto r = test::runShell("XDG_RUNTIME_DIR='" + runtime.string() + "' QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=" +
                            "print_suppressions=0:suppressions=" + supp.string() + " " + VARNOK_CLI + " --home '" + home.path().string() + "' " + args +
                            " >'" + captured.string() + "' 2>/dev/null");
    r.out = test::readBytes(captured);
    return r;
  }
  test::ShellRun ok(const std::string& args) {
    auto r = cli(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    return r;
  }
};

TEST_F(ReportCli, ListsDataAndAssemblesTheTenderDocument) {
  EXPECT_EQ(ok("report list").out, "招标报表:\n  表2-1 封面\n投标报表:\n  表3-1 封面\n  表3-2 投标总价\n");
  const std::string sub = ok("report list --subproject 2").out;
  EXPECT_EQ(sub.rfind("招标报表:\n  表2-2 填表说明\n  表2-3 总说明\n  表2-4 工程量清单汇总表\n", 0), 0u) << sub;
  EXPECT_NE(sub.find("  表3-18 招标人供应材料价格汇总表\n"), std::string::npos);

  const std::string data = ok("report data '表2-5 建筑工程分类分项工程量清单' --subproject 1 --json").out;
  EXPECT_NE(data.find("\"类别\": \"清\", \"名称\": \"土方开挖\""), std::string::npos) << data;
  EXPECT_NE(data.find("\"frxDatasetDehl\": []"), std::string::npos);
  const std::string empty = ok("report data JZGC --subproject 2 --json").out;
  size_t rows = 0;
  for (size_t at = 0; (at = empty.find("\"类别\": \"清\"", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 12u);
  EXPECT_NE(cli("report data NOPE --subproject 1").status, 0);

  const fs::path pdf = out / "doc.pdf";
  const std::string outline = ok("assemble --out '" + pdf.string() + "' --fixed-date D:20240101000000Z").out;
  EXPECT_EQ(outline.rfind("19 页\n1 表2-1 封面\n2 青龙河堤防加固工程\n  2 表2-4 工程量清单汇总表\n", 0), 0u) << outline;
  EXPECT_NE(outline.find("\n11 二标段\n  11 表2-4 工程量清单汇总表\n"), std::string::npos) << outline;
  const auto page3 = test::runShell("pdftotext -f 3 -l 3 '" + pdf.string() + "' -").out;
  EXPECT_NE(page3.find("建筑工程分类分项工程量清单"), std::string::npos);
  EXPECT_NE(page3.find("土方开挖"), std::string::npos);
  // every font embedded: the column "emb" is the fifth from the end of each font line
  std::istringstream fonts(test::runShell("pdffonts '" + pdf.string() + "'").out);
  std::string line;
  int fontLines = 0;
  for (int n = 0; std::getline(fonts, line); ++n) {
    if (n < 2) continue;
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    ASSERT_GE(w.size(), 5u) << line;
    EXPECT_EQ(w[w.size() - 5], "yes") << line;
    ++fontLines;
  }
  EXPECT_GT(fontLines, 0);
  const auto info = test::runShell("pdfinfo '" + pdf.string() + "'").out;
  EXPECT_NE(info.find("Title:           青龙河堤防加固工程"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          青龙河管理处"), std::string::npos) << info;

  const fs::path again = out / "again.pdf";
  ok("assemble --out '" + again.string() + "' --fixed-date D:20240101000000Z");
  EXPECT_TRUE(test::readBytes(pdf) == test::readBytes(again)) << "the same project gave different bytes";
}

// What a clerk checks on the priced forms: a norm without resource lines still prints in the unit
// price sheet, a resource line shows its own amount, and a large figure is never broken over two
// lines of a narrow column.
TEST_F(ReportCli, PricedFormsPrintEveryNormLineAmountsAndWholeFigures) {
  ok("import-interface '" + (fs::path(VARNOK_FIXTURES) / "exchange" / "import_bid.xml").string() +
     "' --subproject 1 --bid");
  const fs::path sheet = out / "sheet.pdf";
  ok("report run '表3-15 单价计算表' --subproject 1 --out '" + sheet.string() + "'");
  const fs::path materials = out / "materials.json";
  test::writeBytes(materials, R"({"Dataset": [{"序号": "1", "编码": "C006", "材料名称": "柴油", "型号规格": "0#",
      "计量单位": "kg", "数量": 125600.5, "供应单价": 7.2, "供应条件": "工地仓库交货"}]})");
  const fs::path supplied = out / "supplied.pdf";
  ok("render '" + (home / "投标报表" / "表3-18 招标人供应材料价格汇总表.fr3").string() + "' --data '" +
     materials.string() + "' --out '" + supplied.string() + "'");
  struct Case {
    fs::path pdf;
    std::vector<std::string> printed;
  };
  // The unit price sheet: norm 10001 with diesel 8 kg at 7.20, and the norm 围堰 without lines.
  for (const auto& c : {Case{sheet, {"挖掘机挖土", "57.60", "围堰"}}, Case{supplied, {"125,600.50", "7.20"}}}) {
    const std::string text = test::runShell("pdftotext -layout '" + c.pdf.string() + "' -").out;
    for (const auto& p : c.printed) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
  }
}

}  // namespace
}  // namespace varnok
