// import-spreadsheet and export-spreadsheet on a tender project opened by varnok-cli.
#include <gtest/gtest.h>

#include "shell/folders.h"
#include "spreadsheet/workbook_reader.h"
#include "spreadsheet_test_support.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own home folder, filled from the default installation two folders above the
// fixtures. A tender-mode setinfo and a new project are then made through the CLI.
class SpreadsheetCli : public ::testing::Test {
 protected:
  TempDir home;

  void SetUp() override {
    ASSERT_TRUE(copyFolderTree(fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default",
                               home.path()));
    ASSERT_EQ(cli("make-setinfo " + (home / "setinfo").string() + " --mode tender").status, 0);
    const auto r = cli("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
    ASSERT_EQ(r.status, 0) << r.out;
  }
  ShellRun cli(const std::string& args) {
    // Every call passes --home in single quotes, so the CLI reads and writes only the temporary
    // folder.
    return runShell(std::string(VARNOK_CLI) + " --home '" + home.path().string() + "' " + args);
  }
};

TEST_F(SpreadsheetCli, ImportThenExportThroughTheOpenProject) {
  // Maps the seven fields to columns A to G by their captions.
  const std::string map = "--map 项目编码=A,类别=B,项目名称=C,项目特征=D,单位=E,数量=F,备注=G";
  const std::string bill = "'" + sheetFixture("bill.xlsx").string() + "'";

  // Validation: the message, a failure status, and nothing changed.
  auto r = cli("import-spreadsheet " + bill + " --subproject 1 --page jzgc " + map);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("当前参数设置为空,请选择！")) << r.out;
  r = cli("import-spreadsheet " + bill + " --subproject 1 --page jzgc --sections --bills --map 项目编码=A");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("请指定【类别】对应的列！")) << r.out;

  // --bills alone takes the three bill items of the fixture, at sheet rows 4, 5 and 7.
  r = cli("import-spreadsheet " + bill + " --subproject 1 --page jzgc --bills " + map);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has("3 row(s) imported")) << r.out;

  const fs::path out = home / "导出.xlsx";
  r = cli("export-spreadsheet --subproject 1 --page jzgc --out '" + out.string() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has("数据导出成功！")) << r.out;
  const Sheet s = readWorkbookSheet(out, 0);
  ASSERT_EQ(s.rowCount, 4);  // captions and the three bill items, kept by the session in between
  int code = -1;
  // The code column is found by its caption in the header row rather than by a fixed position.
  for (int c = 0; c < s.columnCount; ++c)
    if (s.text(0, c) == "项目编码") code = c;
  ASSERT_GE(code, 0);
  EXPECT_EQ(s.text(1, code), "500101001001");
  EXPECT_EQ(s.text(2, code), "500101002001");
  EXPECT_EQ(s.text(3, code), "500103001");

  // An existing file is replaced only when the question is answered with OK.
  r = cli("export-spreadsheet --subproject 1 --page jzgc --out '" + out.string() + "'");
  // Without --answer the overwrite question gets no OK, so the command ends with a failure status.
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("文件已存在，是否要履盖?")) << r.out;
  r = cli("--answer ok export-spreadsheet --subproject 1 --page jzgc --out '" + out.string() + "'");
  EXPECT_EQ(r.status, 0) << r.out;

  // A damaged workbook: its message, and the table keeps the three rows.
  const fs::path broken = home / "坏.xlsx";
  fs::copy_file(sheetFixture("bill.xlsx"), broken);
  // Halving the file cuts off its end, where the zip directory lies, so the import fails with the
  // damaged-workbook message.
  fs::resize_file(broken, fs::file_size(broken) / 2);
  r = cli("import-spreadsheet '" + broken.string() + "' --subproject 1 --page jzgc --bills " + map);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("工作簿已损坏")) << r.out;
  // Exporting again with OK shows the failed import left the table at three rows plus the caption
  // row.
  r = cli("--answer ok export-spreadsheet --subproject 1 --page jzgc --out '" + out.string() + "'");
  EXPECT_EQ(readWorkbookSheet(out, 0).rowCount, 4);
}

}  // namespace
}  // namespace varnok::test
