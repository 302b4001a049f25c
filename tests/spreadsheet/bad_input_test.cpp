/*
 * Checks that the workbook reader turns hand-built and damaged files into the expected sheet or a
 * readable error. `failureOf` reads sheet 0 and returns the `SpreadsheetError` text, or a fixed
 * sentence when the read succeeds. `writeCraftedXlsx` and `sheetXml` build small workbooks from
 * chosen parts. The last tests pass `SheetLimits` to show that size limits refuse a file, and that
 * raising or narrowing a limit lets the same file through.
 */
#include <gtest/gtest.h>

#include "crafted_workbook.h"
#include "spreadsheet/workbook_reader.h"
#include "spreadsheet_test_support.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

// Only `SpreadsheetError` is caught: any other exception escapes and fails the calling test, so a
// crash path cannot pass as a message.
std::string failureOf(const std::filesystem::path& file, SheetLimits limits = {}) {
  try {
    (void)readWorkbookSheet(file, 0, limits);
  } catch (const SpreadsheetError& e) {
    return e.what();
  }
  // Tests compare against this exact sentence to assert that a read succeeded.
  return "(read without error)";
}

// Row 2 mixes cells without `r`, placed one after another from column A (A to G), with an explicit
// `J2`. H2 and I2 are never written and come back empty.
TEST(CraftedXlsx, EveryKindOfCellAndMissingReferences) {
  TempDir dir;
  writeCraftedXlsx(dir / "cells.xlsx",
                   {{"xl/worksheets/sheet1.xml",
                     sheetXml(R"(<dimension ref="A1:XFD1048576"/>)"
                              R"(<row r="2"><c t="s"><v>1</v></c><c t="inlineStr"><is><t>行内</t></is></c>)"
                              R"(<c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="e"><v>#DIV/0!</v></c>)"
                              R"(<c t="str"><f>A1</f><v>公式文字</v></c><c><v>3.50</v></c><c r="J2"><f>1+1</f><v>2</v></c></row>)"
                              R"(<row><c r="B3"><v>1E+15</v></c></row>)")}});
  const Sheet s = openWorkbook(dir / "cells.xlsx")->readSheet(0);
  // The declared dimension promises a full sheet; the used range is what holds values.
  EXPECT_EQ(s.rowCount, 3);
  // J is the tenth column, so the explicit `J2` sets the width. The huge declared dimension does
  // not.
  EXPECT_EQ(s.columnCount, 10);
  // Booleans become TRUE/FALSE, formula cells keep their cached value, and "3.50" loses its
  // trailing zero.
  const std::vector<std::string> row2 = {"乙 丙", "行内", "TRUE", "FALSE", "#DIV/0!", "公式文字", "3.5", "", "", "2"};
  EXPECT_EQ(s.rows.at(1), row2);
  // Row index 2, column 1 is B3. Its "1E+15" is expected back as "1E15".
  EXPECT_EQ(s.text(2, 1), "1E15");
}

// Elements carry an `x:` prefix bound to the spreadsheet namespace, and the sheet has no
// unprefixed root. Cell C1 must still resolve its shared string.
TEST(CraftedXlsx, PrefixedElementsAndAbsoluteTargets) {
  TempDir dir;
  writeCraftedXlsx(dir / "prefixed.xlsx",
                   {{"xl/worksheets/sheet1.xml",
                     R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
                     R"(<x:row r="1"><x:c r="C1" t="s"><x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>)"}});
  EXPECT_EQ(openWorkbook(dir / "prefixed.xlsx")->readSheet(0).text(0, 2), "甲");
}

// Each case must both contain its phrase and name the file, so a user can tell which workbook
// failed.
TEST(BadWorkbook, ClearMessageForEachKindOfDamage) {
  TempDir dir;
  const std::string bill = readBytes(sheetFixture("bill.xlsx"));
  writeBytes(dir / "truncated.xlsx", bill.substr(0, bill.size() / 2));
  writeBytes(dir / "garbage.xlsx", "这不是一个工作簿，只是一些文字。");
  writeBytes(dir / "empty.xlsx", "");
  // An Office Open XML workbook with an opening password is a compound document holding an
  // encrypted package.
  std::string encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Zeros pad the first block out to 512 bytes, then the stream name follows with a zero byte
  // after each character.
  encrypted += std::string(504, '\0');
  for (char c : std::string("EncryptedPackage")) encrypted += c, encrypted += '\0';
  encrypted += std::string(1024, '\0');
  writeBytes(dir / "password.xlsx", encrypted);
  writeCraftedXlsx(dir / "sst.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)")}});
  // 1048577 is one row past the 1048576 rows a sheet can hold. XFE, one column past XFD, is
  // refused the same way.
  writeCraftedXlsx(dir / "row.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(R"(<row r="1048577"><c><v>1</v></c></row>)")}});
  writeCraftedXlsx(dir / "column.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")}});
  writeCraftedXlsx(dir / "xml.xlsx", {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});
  writeCraftedXlsx(dir / "nosheet.xlsx", {{"xl/_rels/workbook.xml.rels", "<Relationships/>"}});
  // A mutation of bill.xls on which the .xls parser writes past a buffer on its stack: the parser's
  // process ends, ours gets a message.
  writeBytes(dir / "overflow.xls", readBytes(sheetFixture("stack_overflow.xls")));
  const std::string xls = readBytes(sheetFixture("bill.xls"));
  writeBytes(dir / "truncated.xls", xls.substr(0, xls.size() / 2));
  struct Case {
    const char* file;
    // missing.xlsx is never written, so its case covers a file that does not exist.
    const char* says;
  } const cases[] = {
      {"truncated.xlsx", "工作簿已损坏"},
      {"garbage.xlsx", "不是Excel工作簿"},
      {"empty.xlsx", "文件是空的"},
      {"password.xlsx", "密码保护"},
      {"sst.xlsx", "单元格 A1 引用的共享字符串 7 不存在"},
      {"row.xlsx", "行号 1048577 超出范围"},
      {"column.xlsx", "单元格位置 XFE1 无效"},
      {"xml.xlsx", "工作簿已损坏"},
      {"nosheet.xlsx", "工作表“Sheet1”没有内容"},
      {"missing.xlsx", "文件不存在"},
      {"overflow.xls", "工作簿已损坏"},
      {"truncated.xls", "工作簿已损坏"},
  };
  // Reading each damaged file must not end this process. The .xls case expects only the message.
  for (const auto& c : cases) {
    const std::string message = failureOf(dir / c.file);
    EXPECT_NE(message.find(c.says), std::string::npos) << c.file << ": " << message;
    EXPECT_NE(message.find(c.file), std::string::npos) << "the message names the file: " << message;
  }
}

// The limit must trip while inflating the part, with the part's name in the message, rather than
// after 64 MB is in memory.
TEST(BadWorkbook, ZipBombIsRefusedBeforeItIsInflated) {
  TempDir dir;
  // 64 MB of one repeated row packs into a few hundred KB.
  std::string rows;
  const std::string row = R"(<row><c t="inlineStr"><is><t>炸弹</t></is></c></row>)";
  // 64u << 20 is 67108864 bytes. With the repeated row, the loop stops at the first size at or
  // past that.
  rows.reserve(64u << 20);
  while (rows.size() < (64u << 20)) rows += row;
  // The trailing 9 goes to `writeCraftedXlsx` with the bomb. The packed file must stay under 1
  // MiB.
  writeCraftedXlsx(dir / "bomb.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(rows)}}, 9);
  // The text is freed before reading so that only the reader's own inflation uses memory.
  rows.clear();
  rows.shrink_to_fit();
  EXPECT_LT(std::filesystem::file_size(dir / "bomb.xlsx"), 1u << 20);
  SheetLimits limits;
  // 16 MiB is a quarter of the unpacked part, so the read must fail.
  limits.maxPartBytes = 16u << 20;
  const std::string message = failureOf(dir / "bomb.xlsx", limits);
  EXPECT_NE(message.find("工作簿内容过大"), std::string::npos) << message;
  EXPECT_NE(message.find("xl/worksheets/sheet1.xml"), std::string::npos) << message;
}

// 200 rows of 100 characters hold 20000 bytes of text. A limit of 10000 refuses the sheet, and
// 30000 reads it.
TEST(BadWorkbook, TooMuchTextIsRefused) {
  TempDir dir;
  std::string rows;
  for (int i = 1; i <= 200; ++i) rows += "<row r=\"" + std::to_string(i) + "\"><c t=\"inlineStr\"><is><t>" + std::string(100, 'x') + "</t></is></c></row>";
  writeCraftedXlsx(dir / "text.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
  SheetLimits limits;
  limits.maxTextBytes = 10000;
  EXPECT_NE(failureOf(dir / "text.xlsx", limits).find("内容过多"), std::string::npos);
  limits.maxTextBytes = 30000;
  EXPECT_EQ(failureOf(dir / "text.xlsx", limits), "(read without error)");
}

// ZZ is column 702 (26 + 26 × 26). 300 rows × 702 columns gives 210600 slots, past the 100000
// limit.
TEST(BadWorkbook, FarRightValuesInManyRowsAreRefused) {
  TempDir dir;
  std::string rows;
  for (int i = 1; i <= 300; ++i) rows += "<row r=\"" + std::to_string(i) + "\"><c r=\"ZZ" + std::to_string(i) + "\"><v>1</v></c></row>";
  writeCraftedXlsx(dir / "wide.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
  SheetLimits limits;
  limits.maxCellSlots = 100000;
  EXPECT_NE(failureOf(dir / "wide.xlsx", limits).find("过大"), std::string::npos);
  // The same file now reads without error. It still reports 702 columns, but no cell slots are
  // expected.
  limits.maxColumns = 34;  // the import's sample keeps 34 columns: the same sheet is small
  const Sheet s = readWorkbookSheet(dir / "wide.xlsx", 0, limits);
  EXPECT_EQ(s.rowCount, 300);
  EXPECT_EQ(s.columnCount, 702);
  EXPECT_EQ(s.cellSlots, 0u);
}


}  // namespace
}  // namespace varnok::test
