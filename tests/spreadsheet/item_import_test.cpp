/*
 * Tests ItemImport. It reads a sheet from a workbook or from given cells, shows a sample, lets
 * each field be mapped to a sample column by clicking, and on accept replaces a bill-item table's
 * rows with the rows it takes. takenRows picks rows by start row, end row, the section and bill
 * boxes, and the mapped code and type. accept writes those rows and refills the grid from the
 * table. Each case builds a fresh BillTable and checks messages through ScriptedUi, including that
 * failed validation or a damaged file leaves the dialog and table as they were.
 */
#include <gtest/gtest.h>

#include "crafted_workbook.h"
#include "data/records.h"
#include "import_fixture.h"
#include "shell/encoding.h"
#include "spreadsheet/item_import.h"
#include "spreadsheet_test_support.h"

namespace varnok::test {
namespace {

// The LibreOffice bill: A 项目编码, B 类别, C 项目名称, D 项目特征, E 单位, F 数量, G 备注.
void mapBill(ItemImport& imp) {
  // Clicking sample column i for field i maps the seven fields to A through G, in the order of the
  // comment above.
  for (int i = 0; i < 7; ++i) imp.clickSample(i, i);
}

// Collects the code field of every row in table order, so whole tables can be compared in one
// expectation.
std::vector<std::string> codes(const TDataList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i).getText(fbfx::Code));
  return out;
}

// A sheet whose rows all are sections, coded by their row number.
void writeSections(const std::filesystem::path& file, int rows) {
  // Each row puts its number in A and 部 in B, so with A as code and B as type every row is a
  // section. Row selection can then be checked against plain row numbers.
  std::string xml;
  for (int r = 1; r <= rows; ++r)
    xml += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>" + std::to_string(r) +
           "</t></is></c><c t=\"inlineStr\"><is><t>部</t></is></c></row>";
  // Only the sheet part is replaced; the other parts keep their defaults.
  writeCraftedXlsx(file, {{"xl/worksheets/sheet1.xml", sheetXml(xml)}});
}

TEST(ItemImport, DialogOpensWithItsDefaults) {
  ScriptedUi ui;
  ItemImport imp(ui);
  // The row boxes hold text. Start row 2 skips one header row, and end row 0 reaches the last used
  // row, as StartAndEndRows traces.
  EXPECT_EQ(imp.startRow, "2");
  EXPECT_EQ(imp.endRow, "0");
  EXPECT_EQ(imp.sheetIndex(), -1);
  for (const auto& m : imp.mapping) EXPECT_EQ(m, "");
  EXPECT_EQ(sampleColumnCaption(0), "A");
  EXPECT_EQ(sampleColumnCaption(25), "Z");
  // Captions run A to Z for 0 to 25, then a letter plus a digit, so 26 is A1 and 33 is A8. A
  // two-letter caption such as AA names no column.
  EXPECT_EQ(sampleColumnCaption(26), "A1");
  EXPECT_EQ(sampleColumnCaption(33), "A8");
  EXPECT_EQ(sampleColumnByCaption("A8"), 33);
  EXPECT_EQ(sampleColumnByCaption("AA"), -1);
  EXPECT_EQ(sampleColumnByCaption(""), -1);
  // Only digits, backspace (8) and carriage return (13) are let into the row boxes; letters,
  // signs, dots, spaces and CJK characters are not.
  for (char32_t k : {U'0', U'9', char32_t(8), char32_t(13)}) EXPECT_TRUE(rowBoxAcceptsKey(k));
  for (char32_t k : {U'a', U'-', U'.', U' ', U'二'}) EXPECT_FALSE(rowBoxAcceptsKey(k));
}

TEST(ItemImport, OpenFillsSheetsAndSampleAndClickMaps) {
  ScriptedUi ui;
  ItemImport imp(ui);
  ui.answerOpenFile(sheetFixture("bill.xlsx").string());
  ASSERT_TRUE(imp.open());
  const auto dialogs = ui.events(ScriptedUi::Kind::ChooseOpenFile);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "打开Excel");
  EXPECT_EQ(dialogs[0].caption, "Excel(*.xls)|*.xls|Excel(*.xlsx)|*.xlsx");
  EXPECT_EQ(imp.sheetNames(), (std::vector<std::string>{"分部分项", "空表", "措施项目"}));
  EXPECT_EQ(imp.sheetIndex(), 0);
  // The first sheet of bill.xlsx has 8 used rows, and text(3, 0) is cell A4.
  EXPECT_EQ(imp.sampleRowCount(), 8);
  EXPECT_EQ(imp.sample().text(3, 0), "500101001001");
  // Column 27 has caption A2, so field 2 maps to A2. A click on the row-number column (-1) leaves
  // that mapping unchanged.
  imp.clickSample(2, 27);
  EXPECT_EQ(imp.mapping[2], "A2");
  imp.clickSample(2, -1);  // the row-number column
  EXPECT_EQ(imp.mapping[2], "A2");
  ASSERT_TRUE(imp.chooseSheet("措施项目"));
  EXPECT_EQ(imp.sampleRowCount(), 2);
  // 措施项目 spans 37 columns, but the sample keeps at most kSampleColumns of them.
  EXPECT_LE(imp.sample().rows[0].size(), static_cast<std::size_t>(kSampleColumns));
  ASSERT_TRUE(imp.chooseSheet(1));
  EXPECT_EQ(imp.sampleRowCount(), 0);
}

TEST(ItemImport, EveryValidationKeepsTheDialogAndTheTable) {
  struct Case {
    const char* says;
    // Each state sets the dialog up just far enough to trip one check; the commas chain the calls
    // into a single expression.
    std::function<void(ItemImport&)> state;
  } const cases[] = {
      {"请指定工作表!", [](ItemImport&) {}},
      {"请指定起始行", [](ItemImport& i) { i.openFile(sheetFixture("bill.xlsx")), mapBill(i), i.startRow = ""; }},
      {"请指定末尾行", [](ItemImport& i) { i.openFile(sheetFixture("bill.xlsx")), mapBill(i), i.endRow = ""; }},
      {"请指定【项目编码】对应的列！", [](ItemImport& i) { i.openFile(sheetFixture("bill.xlsx")); }},
      {"请指定【单位】对应的列！", [](ItemImport& i) { i.openFile(sheetFixture("bill.xlsx")), mapBill(i), i.mapping[4] = ""; }},
      {"请指定【备注】对应的列！", [](ItemImport& i) { i.openFile(sheetFixture("bill.xlsx")), mapBill(i), i.mapping[6] = "AA"; }},
      {"当前参数设置为空,请选择！",
       [](ItemImport& i) { i.openFile(sheetFixture("bill.xlsx")), mapBill(i), i.sections = i.bills = false; }},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh table seeded with one row, so any change to the table would show.
    BillTable t;
    t.list().add();
    t.list().item(0).setText(fbfx::Code, "原有");
    ItemImport imp(t.ui);
    c.state(imp);
    t.ui.clear();
    // Each failed accept must show one info box captioned 提示 with its message, and the seeded row
    // 原有 must remain.
    EXPECT_FALSE(imp.accept(t.tables, t.bill, 0, true)) << c.says;
    EXPECT_EQ(t.ui.messages(), std::vector<std::string>{c.says});
    const auto boxes = t.ui.events(ScriptedUi::Kind::Info);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(codes(t.list()), std::vector<std::string>{"原有"}) << c.says;
  }
}

TEST(ItemImport, RowsTakenByTheBoxesAndTheCodeLengths) {
  struct Case {
    bool sections, bills;
    std::vector<int> rows;
    std::vector<std::string> codes;
  } const cases[] = {
      // Codes of 9 or 12 characters are bill items when typed 清 or 8 (not 9); the others are
      // sections when typed 部 or 1 to 6.
      {true, true, {3, 4, 5, 7, 8}, {"1", "500101001001", "500101002001", "500103001", "2"}},
      {false, true, {4, 5, 7}, {"500101001001", "500101002001", "500103001"}},
      {true, false, {3, 8}, {"1", "2"}},
  };
  // The .xls copy of the bill must yield the same rows and codes as the .xlsx.
  for (const char* file : {"bill.xlsx", "bill.xls"}) {
    for (const auto& c : cases) {
      BillTable t;
      ItemImport imp(t.ui);
      ASSERT_TRUE(imp.openFile(sheetFixture(file)));
      mapBill(imp);
      imp.sections = c.sections;
      imp.bills = c.bills;
      EXPECT_EQ(imp.takenRows(), c.rows);
      ASSERT_TRUE(imp.accept(t.tables, t.bill, 0, true));
      EXPECT_EQ(codes(t.list()), c.codes) << file;
      EXPECT_EQ(t.grid->rowCount(), static_cast<int>(c.codes.size()));
      EXPECT_TRUE(t.ui.messages().empty());
    }
  }
}

TEST(ItemImport, StartAndEndRows) {
  BillTable t;
  writeSections(t.dir / "ten.xlsx", 10);
  struct Case {
    const char *start, *end;
    int first, last;
  } const cases[] = {{"3", "0", 3, 10}, {"3", "4", 3, 8}, {"2", "0", 2, 10}, {"0", "0", 1, 10},
                     {"1", "2", 1, 10}, {"1", "3", 1, 9}, {"9", "5", 0, 0},  {"99999999999999999999", "0", 0, 0}};
  for (const auto& c : cases) {
    ItemImport imp(t.ui);
    ASSERT_TRUE(imp.openFile(t.dir / "ten.xlsx"));
    imp.clickSample(0, 0);
    imp.clickSample(1, 1);
    // Fields 2 to 6 all point at column C, which every row leaves empty, so only code and type
    // decide which rows are taken.
    for (int i = 2; i < 7; ++i) imp.clickSample(i, 2);
    imp.startRow = c.start;
    imp.endRow = c.end;
    std::vector<int> expected;
    // A case with first set to 0 expects no rows at all.
    for (int r = c.first; c.first > 0 && r <= c.last; ++r) expected.push_back(r);
    EXPECT_EQ(imp.takenRows(), expected) << c.start << " " << c.end;
  }
}

TEST(ItemImport, FieldsAndTheDefaultsOfANewRow) {
  for (const bool tender : {true, false}) {
    BillTable t(tender);
    ItemImport imp(t.ui);
    ASSERT_TRUE(imp.openFile(sheetFixture("bill.xlsx")));
    mapBill(imp);
    ASSERT_TRUE(imp.accept(t.tables, t.bill, 0, tender));
    ASSERT_EQ(t.list().count(), 5);
    // The rows taken are 3, 4, 5, 7 and 8, so item(1) is sheet row 4.
    const TDataItem& item = t.list().item(1);  // sheet row 4
    EXPECT_EQ(item.getText(fbfx::Code), "500101001001");
    EXPECT_EQ(item.getText(fbfx::Type), "清");
    EXPECT_EQ(item.getText(fbfx::Name), "一般土方开挖");
    EXPECT_EQ(item.getText(fbfx::Attr), "三类土，运距1km");
    EXPECT_EQ(item.getDouble(fbfx::Quantity), 1250.5);
    // G4 holds a date, and the remark takes the text its format shows.
    EXPECT_EQ(item.getText(fbfx::Remark), "2024-03-05");
    EXPECT_EQ(item.flaglock(), tender ? 8 : 11);
    EXPECT_EQ(t.list().item(2).getDouble(fbfx::Quantity), 36.2);  // number stored as text
    EXPECT_EQ(t.list().item(2).getText(fbfx::Type), "8");
    EXPECT_EQ(t.list().item(0).getDouble(fbfx::Quantity), 0.0);  // empty cell
    for (const auto* f : {&fbfx::Ratio, &fbfx::Rate, &fbfx::Total, &fbfx::Labor, &fbfx::Taxes, &fbfx::LaborReserve})
      EXPECT_EQ(item.getDouble(*f), 0.0) << f->name;
    EXPECT_EQ(item.getInt(fbfx::DEID), 0);
    EXPECT_EQ(item.getInt(fbfx::RateClass), 0);
    // Each row written gets its own uid.
    EXPECT_NE(item.uid(), t.list().item(0).uid());
    // The grid was refilled from the table.
    EXPECT_EQ(t.grid->cell(1, t.grid->columnByCaption("项目编码")), "500101001001");
  }
}

// Cells read from another kind of file take the same rules as a workbook's: the sample keeps
// the 34 value columns, and the rows, fields and grid come out as from the workbook.
TEST(ItemImport, CellsReadElsewhereImportAsTheWorkbookDoes) {
  BillTable fromBook, fromCells;
  ItemImport book(fromBook.ui), cells(fromCells.ui);
  ASSERT_TRUE(book.openFile(sheetFixture("bill.xlsx")));
  Sheet copy = book.sample();
  // The set at column 40 lands past the sample. openCells then makes row 1 exactly kSampleColumns
  // long, and cellSlots moves by the same difference. If row 1 held 7 cells, cellSlots grows by 34
  // - 7 = 27.
  copy.set(1, 40, "beyond the sample");
  cells.openCells("bill.csv", copy);
  EXPECT_EQ(cells.path(), "bill.csv");
  EXPECT_EQ(cells.sheetIndex(), 0);
  EXPECT_EQ(cells.sample().rows[1].size(), static_cast<std::size_t>(kSampleColumns));
  EXPECT_EQ(cells.sample().cellSlots, book.sample().cellSlots + kSampleColumns - book.sample().rows[1].size());
  for (ItemImport* imp : {&book, &cells}) mapBill(*imp);
  EXPECT_EQ(cells.takenRows(), book.takenRows());
  ASSERT_TRUE(book.accept(fromBook.tables, fromBook.bill, 0, true));
  ASSERT_TRUE(cells.accept(fromCells.tables, fromCells.bill, 0, true));
  EXPECT_EQ(codes(fromCells.list()), codes(fromBook.list()));
  ASSERT_EQ(fromCells.grid->rowCount(), fromBook.grid->rowCount());
  const int name = fromBook.grid->columnByCaption("项目名称");
  for (int r = 0; r < fromBook.grid->rowCount(); ++r) EXPECT_EQ(fromCells.grid->cell(r, name), fromBook.grid->cell(r, name));
}

TEST(ItemImport, FieldsAreCutByTheirBytesInGbk) {
  BillTable t;
  // 40 digits go in, and the code field keeps 30.
  const std::string longCode(40, '9');
  std::string name;
  // Each 工 is three bytes in UTF-8 but two in GBK, so the name needs 3000 GBK bytes.
  for (int i = 0; i < 1500; ++i) name += "工";
  // The seven cells, in order, hold a 40-digit code, a type that is not 部 and the long name. Then
  // come a one-character attribute, a 12-character unit (24 GBK bytes), a quantity that is not a
  // number and a 300-byte remark.
  const std::string cells[] = {longCode, "部部部部部部部部部部部", name, "特", "立方米立方米立方米立方米", "十二点五", std::string(300, 'r')};
  std::string row = "<row r=\"2\">";
  for (const auto& c : cells) row += "<c t=\"inlineStr\"><is><t>" + c + "</t></is></c>";
  writeCraftedXlsx(t.dir / "long.xlsx", {{"xl/worksheets/sheet1.xml", sheetXml(row + "</row>")}});
  ItemImport imp(t.ui);
  ASSERT_TRUE(imp.openFile(t.dir / "long.xlsx"));
  mapBill(imp);
  imp.bills = false;
  imp.sections = true;
  // The type "部部…" is not 部: nothing is taken, and the table is emptied all the same.
  t.list().add();
  ASSERT_TRUE(imp.accept(t.tables, t.bill, 0, true));
  EXPECT_EQ(t.list().count(), 0);
  imp.mapping[kFieldType] = "D";  // 特 is no type either; take type from a cell that says 部
  writeCraftedXlsx(t.dir / "long.xlsx",
                   {{"xl/worksheets/sheet1.xml", sheetXml(row + "<c t=\"inlineStr\"><is><t>部</t></is></c></row>")}});
  // The file now has an eighth cell 部 in H, and after reopening the type is mapped to H.
  ASSERT_TRUE(imp.openFile(t.dir / "long.xlsx"));
  imp.mapping[kFieldType] = "H";
  ASSERT_TRUE(imp.accept(t.tables, t.bill, 0, true));
  ASSERT_EQ(t.list().count(), 1);
  const TDataItem& item = t.list().item(0);
  EXPECT_EQ(item.getText(fbfx::Code), std::string(30, '9'));
  // The name field holds 2047 bytes and a terminator: 1023 whole characters.
  EXPECT_EQ(item.getText(fbfx::Name), name.substr(0, 1023 * 3));
  // Compared in GBK: the unit is cut to ten characters, or 20 GBK bytes.
  EXPECT_EQ(utf8ToGbk(item.getText(fbfx::Unit)), utf8ToGbk("立方米立方米立方米立"));
  EXPECT_EQ(item.getText(fbfx::Remark), std::string(255, 'r'));
  EXPECT_EQ(item.getDouble(fbfx::Quantity), 0.0);  // not a number
}

TEST(ItemImport, AWorkbookThatFailsLeavesDialogAndTableAsTheyWere) {
  BillTable t;
  ItemImport imp(t.ui);
  ASSERT_TRUE(imp.openFile(sheetFixture("bill.xlsx")));
  mapBill(imp);
  const std::string bill = readBytes(sheetFixture("bill.xlsx"));
  // Dropping the last 100 bytes removes the tail of the zip, where its central directory lies, so
  // the open fails.
  writeBytes(t.dir / "broken.xlsx", bill.substr(0, bill.size() - 100));
  t.list().add();
  EXPECT_FALSE(imp.openFile(t.dir / "broken.xlsx"));
  ASSERT_EQ(t.ui.messages().size(), 1u);
  EXPECT_NE(t.ui.messages()[0].find("工作簿已损坏"), std::string::npos);
  // The failed open keeps the earlier path and sample and leaves the table alone. accept then
  // still imports from bill.xlsx, replacing the one row with five.
  EXPECT_EQ(imp.path(), sheetFixture("bill.xlsx").string());
  EXPECT_EQ(imp.sampleRowCount(), 8);
  EXPECT_EQ(t.list().count(), 1);
  EXPECT_TRUE(imp.accept(t.tables, t.bill, 0, true));
  EXPECT_EQ(t.list().count(), 5);
}

}  // namespace
}  // namespace varnok::test
