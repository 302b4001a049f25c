// varnok-cli check and eval over a project folder, as a script would run them.
#include <gtest/gtest.h>

#include <cstdio>

#include "data/project_xml.h"
#include "package/working_folder.h"
#include "shell/installation.h"
#include "tests/checks/sample_project.h"
#include "tests/support/shell_run.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using CliRun = test::ShellRun;

// Runs the built CLI with the installation folder as --home. args are pasted in as they are, so
// callers wrap paths in single quotes themselves.
CliRun cli(const std::string& args) {
  return test::runShell(std::string(VARNOK_CLI) + " --home '" + VARNOK_HOME_DIR + "' " + args);
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A project folder with one sub-project carrying the faults asked for (its first bill total
// wrong by default).
struct ProjectFolder {
  test::TempDir dir;
  double total = 0;
  // total holds what writeProjectFolder returns; the summary repair test expects the saved total
  // to equal it.
  explicit ProjectFolder(sample::Faults faults = {.billTotal = true})
      : total(sample::writeProjectFolder(dir.path(), "示例水闸工程", 20, faults)) {}
};

TEST(CheckCommand, FindsRepairsAndPrintsAsJson) {
  ProjectFolder p;
  const std::string folder = "'" + p.dir.path().string() + "'";
  // The --json output is matched as raw substrings, so key order and the comma after the problems
  // count are part of what is checked.
  auto r = cli("check " + folder + " --mode 0 --bid --json");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\"problems\":1,")) << r.out;
  EXPECT_TRUE(contains(r.out, "\"group\":\"示例水闸工程\"")) << r.out;
  EXPECT_TRUE(contains(r.out, "\"checkType\":\"QDJAFHJ\",\"rowId\":3")) << r.out;
  EXPECT_TRUE(contains(r.out, "\"summary\":\"检查完毕。总检查 44 项，其中 1 项有问题。\"")) << r.out;
  // Checking leaves no working-copy file behind in the project folder.
  EXPECT_FALSE(std::filesystem::exists(p.dir / "ATemp1.dat"));

  r = cli("check " + folder + " --mode 0 --bid --repair");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "修正完成，请重新检查!")) << r.out;
  EXPECT_TRUE(contains(r.out, "点击查看错误(异常) 清单建安合价 [QDJAFHJ]")) << r.out;

  // After the repair, the same 44 checks find nothing, so the corrections were written back to the
  // folder's table files.
  r = cli("check " + folder + " --mode 0 --bid");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "检查完毕。总检查 44 项，其中 0 项有问题。")) << r.out;
  EXPECT_TRUE(contains(r.out, "你的工程检查状况为:优")) << r.out;

  r = cli("check " + folder + " --mode 1 --bid");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "规范性检查")) << r.out;
}

// The project summary's total row, found wrong, is repaired to the sum of its lines and saved.
TEST(CheckCommand, RepairSetsTheSummaryTotalToTheSumOfItsLines) {
  ProjectFolder p({.summaryTotal = true});
  const std::string folder = "'" + p.dir.path().string() + "'";
  auto r = cli("check " + folder + " --mode 0 --bid --repair");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "[GCHZHJ]")) << r.out;
  // Reopens the sub-project file from disk to see what the repair saved.
  TVnDataBase db(p.dir / "a.dat");
  db.loadAll();
  const TDataList& summary = db.list(TableId::GCHZ);
  ASSERT_GT(summary.count(), 0);
  EXPECT_EQ(summary.item(0).getText(oounit::Variable), "YSST_GCHZ_HJ");
  EXPECT_DOUBLE_EQ(summary.item(0).getDouble(oounit::Total), p.total);
  r = cli("check " + folder + " --mode 0 --bid");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "其中 0 项有问题。")) << r.out;
}

TEST(CheckCommand, RunsOverAPackageAndRepairsIntoIt) {
  ProjectFolder p;
  test::TempDir out;
  const auto package = out / "工程.QX";
  ASSERT_TRUE(packWorkingFolder(p.dir.path(), package, "", false, Settings{}).ok);
  const std::string file = "'" + package.string() + "'";
  auto r = cli("check " + file + " --mode 0 --bid --repair");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "点击查看错误(异常) 清单建安合价 [QDJAFHJ]")) << r.out;
  // This second check of the same archive finds 0 problems, so the repair was written into the
  // package itself.
  r = cli("check " + file + " --mode 0 --bid --json");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\"problems\":0,")) << r.out;
  // A file that is not an archive must give a non-zero status and the cannot-open message.
  test::writeBytes(out / "bad.QX", "not an archive");
  r = cli("check '" + (out / "bad.QX").string() + "' --mode 0");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contains(r.out, "无法打开工程文件")) << r.out;
}

TEST(CheckCommand, BadInput) {
  struct Case {
    std::string args, message;
  };
  ProjectFolder p;
  const std::string folder = "'" + p.dir.path().string() + "'";
  // Each bad input must exit non-zero and print a message containing its fragment: a path that
  // does not exist, --repair with mode 1, and mode 2, which is outside 0 and 1.
  for (const auto& c : {Case{"check /nonexistent/project --mode 0", "不存在"},
                        Case{"check " + folder + " --mode 1 --repair", "修正只用于计算性检查"},
                        Case{"check " + folder + " --mode 2", "--mode"}}) {
    const auto r = cli(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
  }
}

TEST(EvalCommand, PrintsTheValue) {
  struct Case {
    std::string args, out;
  };
  // [b] takes the value given for B, so names ignore case: 3 × 2 + 1 = 7. ^ groups from the right,
  // 2^(3^2) = 2^9 = 512. A negative base under a fractional power prints 0 and a notice but still
  // exits 0. 1 + 1.13686837721616E-13 prints to 15 significant digits as 1.00000000000011.
  for (const auto& c : {Case{"eval '[A]*2+[b]' --var A=3 --var B=1", "7\n"}, Case{"eval '2^3^2'", "512\n"},
                        Case{"eval '(0-8)^(1/3)'", "0\n运算出错，结果按 0 计。\n"},
                        Case{"eval '[T]+1' --var T=1.13686837721616E-13", "1.00000000000011\n"}}) {
    const auto r = cli(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // A --var without an equals sign is rejected.
  EXPECT_NE(cli("eval 1 --var X").status, 0);
}

}  // namespace
}  // namespace varnok
