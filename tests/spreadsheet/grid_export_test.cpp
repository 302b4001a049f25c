/*
 * Tests the grid export. writeGridWorkbook turns a GridModel into an .xlsx whose first row holds
 * the column captions. The file is then read back through the workbook reader, searched as raw
 * sheet XML, and converted to CSV by LibreOffice when soffice is installed. Other tests cover
 * XlsxWriter's cell-order rules and sheet-name escaping, and how exportTarget completes file
 * names. They also cover the dialogs, overwrite question and failure message of exportGrid and
 * exportGridTo, driven through ScriptedUi with canned answers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "package/zip_reader.h"
#include "spreadsheet/grid_export.h"
#include "spreadsheet/workbook_reader.h"
#include "spreadsheet/xlsx_writer.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

// 序号 (text), a hidden 项目编码, 项目名称 (text), 数量 (decimal), 定额ID (integer).
std::unique_ptr<GridModel> smallGrid() {
  // The tags line up with the kinds in the comment above: 0 on the text columns, 2 on the decimal
  // 数量 and 1 on the integer 定额ID.
  std::vector<GridColumn> columns(5);
  const char* captions[] = {"序号", "项目编码", "项目名称", "数量", "定额ID"};
  const int tags[] = {0, 0, 0, 2, 1};
  for (int i = 0; i < 5; ++i) {
    columns[static_cast<std::size_t>(i)].name = std::string("col") + std::to_string(i);
    columns[static_cast<std::size_t>(i)].caption = captions[i];
    columns[static_cast<std::size_t>(i)].tag = tags[i];
  }
  // The hidden column keeps its slot, so the export leaves that column empty in every row, caption
  // included.
  columns[1].visible = false;
  auto grid = std::make_unique<GridModel>("DataViewJZGC", std::move(columns));
  // The first row leaves the number columns empty, and the second has a zero-padded 序号 and real
  // numbers. The third puts a comma and a quote in a text cell and a non-number in the decimal
  // column.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "隐藏的编码", "土方开挖工程", "", ""},
      {"001", "500101001001", "一般土方开挖", "1250.5", "12"},
      {"2", "", "含,逗号\"引号", "不是数字", ""},
  };
  for (const auto& r : rows) {
    const int row = grid->appendRow();
    for (int j = 0; j < 5; ++j) grid->setCell(row, j, r[static_cast<std::size_t>(j)]);
  }
  return grid;
}

bool haveLibreOffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// dir/<stem>.xlsx as LibreOffice saves it in CSV (UTF-8, comma, double quotes); empty on failure.
std::string libreOfficeCsv(const TempDir& dir, const std::string& stem) {
  // HOME and -env:UserInstallation point LibreOffice at a profile inside the temporary folder, so
  // every run starts from a fresh profile and leaves the user's own alone. The filter options
  // carry the CSV settings named in the comment above.
  const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                              "' soffice -env:UserInstallation=file://" + dir.path().string() +
                              "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' " + stem +
                              ".xlsx >/dev/null 2>&1";
  // A failing shell command returns an empty string at once, without looking for the CSV file.
  if (std::system(command.c_str()) != 0) return {};
  // Without --outdir, soffice writes <stem>.csv into the current directory, which is why the
  // command changes into dir first.
  return readBytes(dir / (stem + ".csv"));
}

TEST(GridExport, CaptionsThenRowsHiddenColumnsLeftEmpty) {
  TempDir dir;
  const auto grid = smallGrid();
  writeGridWorkbook(*grid, dir / "out.xlsx");
  const Sheet s = readWorkbookSheet(dir / "out.xlsx", 0);
  // Rows read back stop at their last non-empty cell. Row 1 therefore has three entries and row 3
  // has four, while the hidden column still reads as an empty string.
  const std::vector<std::vector<std::string>> expected = {
      {"序号", "", "项目名称", "数量", "定额ID"},
      {"1", "", "土方开挖工程"},
      {"001", "", "一般土方开挖", "1250.5", "12"},
      {"2", "", "含,逗号\"引号", "不是数字"},
  };
  EXPECT_EQ(s.rows, expected);
  // Numbers of number columns are numbers; text columns stay text ("001" keeps its zeros).
  const ZipReader zip(dir / "out.xlsx", kStandardZipSignatures);
  const std::string xml = zip.read(zip.find("xl/worksheets/sheet1.xml"));
  // D3 is sheet row 3, the second data row. 1250.5 in a number column is written as a bare value
  // with no type attribute, and the integer 12 in E3 likewise.
  EXPECT_NE(xml.find(R"(<c r="D3"><v>1250.5</v></c>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<c r="E3"><v>12</v></c>)"), std::string::npos);
  // Text columns use inline strings, so 001 in A3 keeps its zeros. The non-number 不是数字 in the
  // decimal column D4 also falls back to text.
  EXPECT_NE(xml.find(R"(<c r="A3" t="inlineStr")"), std::string::npos);
  EXPECT_NE(xml.find(R"(<c r="D4" t="inlineStr")"), std::string::npos);
  // A col entry for column 3 (项目名称) shows that the export sets a width for that column.
  EXPECT_NE(xml.find("<col min=\"3\" max=\"3\" width=\""), std::string::npos);
}

// Texts XML cannot carry as they are come back as they were written, through our reader and
// through LibreOffice.
TEST(GridExport, AwkwardTextsComeBackUnchanged) {
  // Each text tests one rule: outer spaces, XML metacharacters, a CR LF pair, a literal shaped
  // like an _xHHHH_ escape, a tab, and the control characters 0x01 and 0x1F, which XML 1.0 cannot
  // carry raw.
  const std::vector<std::string> texts = {" 前后空格 ", "a<b>&c\"d'", "行1\r\n行2", "_x0041_ 不是转义", "制表\t符", "控\x01制\x1F符"};
  std::vector<GridColumn> columns(1);
  columns[0].name = "col0";
  columns[0].caption = "文字";
  GridModel grid("DataViewJZGC", columns);
  for (const auto& t : texts) grid.setCell(grid.appendRow(), 0, t);
  TempDir dir;
  writeGridWorkbook(grid, dir / "awkward.xlsx");
  const Sheet s = readWorkbookSheet(dir / "awkward.xlsx", 0);
  // One caption row plus one row per text gives seven rows for six texts, and text i sits in row i
  // + 1.
  ASSERT_EQ(s.rowCount, static_cast<int>(texts.size()) + 1);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(s.text(static_cast<int>(i) + 1, 0), texts[i]) << i;

  // The part below needs soffice. Without it the reader round trip above still counts, and the
  // test is reported as skipped.
  if (!haveLibreOffice()) GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  const std::string csv = libreOfficeCsv(dir, "awkward");
  // LibreOffice keeps a line break in a cell as a line feed alone.
  EXPECT_EQ(csv,
            "文字\n"
            " 前后空格 \n"
            "\"a<b>&c\"\"d'\"\n"
            "\"行1\n行2\"\n"
            "_x0041_ 不是转义\n"
            "制表\t符\n"
            "控\x01制\x1F符\n");
}

TEST(XlsxWriterTest, SheetNameAndCellsOutOfOrder) {
  TempDir dir;
  // The sheet name holds a quote, an ampersand and angle brackets. These must be escaped in the
  // workbook XML and still come back exactly as written.
  XlsxWriter out(dir / "named.xlsx", "甲\"乙&<丙>");
  out.writeNumber(0, 1, 2.5);
  // After a cell at row 0, column 1, a cell further left in the same row is refused. The refused
  // calls leave the writer usable, as save and the read-back below show.
  EXPECT_THROW(out.writeText(0, 0, "left of the last cell"), SpreadsheetError);
  EXPECT_THROW(out.setColumnWidth(0, 10), SpreadsheetError);  // widths come before the cells
  out.save();
  const auto book = openWorkbook(dir / "named.xlsx");
  EXPECT_EQ(book->sheetNames(), std::vector<std::string>{"甲\"乙&<丙>"});
  EXPECT_EQ(book->readSheet(0).text(0, 1), "2.5");
}

TEST(GridExport, TargetNames) {
  // An .xlsx suffix is kept in either case, .xls is replaced, and any other suffix or none gets
  // .xlsx appended, so 清单.csv becomes 清单.csv.xlsx.
  EXPECT_EQ(exportTarget("/a/清单.xlsx"), "/a/清单.xlsx");
  EXPECT_EQ(exportTarget("/a/清单.XLSX"), "/a/清单.XLSX");
  EXPECT_EQ(exportTarget("/a/清单.xls"), "/a/清单.xlsx");
  EXPECT_EQ(exportTarget("/a/清单"), "/a/清单.xlsx");
  EXPECT_EQ(exportTarget("/a/清单.csv"), "/a/清单.csv.xlsx");
}

TEST(GridExport, OverwriteQuestionAndSuccessMessage) {
  TempDir dir;
  const auto grid = smallGrid();
  writeBytes(dir / "old.xlsx", "old");
  ScriptedUi ui;
  // The save dialog returns a path without a suffix. exportTarget completes it to old.xlsx, which
  // already exists, so the overwrite question is raised.
  ui.answerSaveFile((dir / "old").string());
  // Cancel must leave old.xlsx byte for byte as it was and show no message box.
  ui.answerOkCancel(DialogResult::Cancel);
  EXPECT_FALSE(exportGrid(*grid, ui));
  EXPECT_EQ(readBytes(dir / "old.xlsx"), "old");
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"文件已存在，是否要履盖?"});
  EXPECT_TRUE(ui.messages().empty());
  const auto dialog = ui.events(ScriptedUi::Kind::ChooseSaveFile);
  ASSERT_EQ(dialog.size(), 1u);
  EXPECT_EQ(dialog[0].text, "保存Excel");
  // The filter lists both suffixes, although exportTarget always turns .xls into .xlsx.
  EXPECT_EQ(dialog[0].caption, "Excel(*.xlsx;*.xls)|*.xlsx;*.xls");

  // clear drops what was recorded so far, so the counts below cover only this phase.
  ui.clear();
  ui.answerOkCancel(DialogResult::Ok);
  // exportGridTo skips the save dialog and goes straight to the overwrite check for the given
  // path.
  EXPECT_TRUE(exportGridTo(*grid, (dir / "old.xlsx").string(), ui));
  EXPECT_EQ(readWorkbookSheet(dir / "old.xlsx", 0).text(0, 0), "序号");
  const auto boxes = ui.events(ScriptedUi::Kind::Info);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "数据导出成功！");
  EXPECT_EQ(boxes[0].caption, "Excel导出");

  ui.clear();
  // The path without a suffix is still completed, so new.xlsx is the file created.
  EXPECT_TRUE(exportGridTo(*grid, (dir / "new").string(), ui));  // no question for a new file
  EXPECT_TRUE(ui.questions().empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "new.xlsx"));
}

TEST(GridExport, AFailedWriteSaysSoAndLeavesNoFile) {
  TempDir dir;
  ScriptedUi ui;
  // The parent folder does not exist, so writing fails. Exactly one message must name the failure,
  // and the folder must not be created as a side effect.
  EXPECT_FALSE(exportGridTo(*smallGrid(), (dir / "无此目录" / "x.xlsx").string(), ui));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("写入工作簿失败"), std::string::npos) << ui.messages()[0];
  EXPECT_FALSE(std::filesystem::exists(dir / "无此目录"));
}

// The workbook opened by another program: LibreOffice turns it into CSV, compared cell by cell.
TEST(GridExport, LibreOfficeReadsTheExportBack) {
  if (!haveLibreOffice()) GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  TempDir dir;
  writeGridWorkbook(*smallGrid(), dir / "grid.xlsx");
  const std::string csv = libreOfficeCsv(dir, "grid");
  // The hidden column comes out as empty fields and 001 keeps its zeros. The field with a comma
  // and a quote is enclosed in quotes with the inner quote doubled.
  EXPECT_EQ(csv,
            "序号,,项目名称,数量,定额ID\n"
            "1,,土方开挖工程,,\n"
            "001,,一般土方开挖,1250.5,12\n"
            "2,,\"含,逗号\"\"引号\",不是数字,\n");
}

}  // namespace
}  // namespace varnok::test
