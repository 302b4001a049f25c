#include <gtest/gtest.h>

#include "spreadsheet/workbook_reader.h"
#include "spreadsheet_test_support.h"

namespace varnok::test {
namespace {

struct CellCase {
  const char* ref;  // "F4"
  const char* xlsx;
  const char* xls;  // freexl leaves formula cells empty and gives dates in ISO form
};

int rowOf(std::string_view ref) { return std::stoi(std::string(ref.substr(1))) - 1; }
int columnOf(std::string_view ref) { return ref[0] - 'A'; }

// Both files were written by LibreOffice from bill.fods (see fixtures/spreadsheet/README.md).
class LibreOfficeBill : public ::testing::TestWithParam<const char*> {};

TEST_P(LibreOfficeBill, SheetsInOrderWithTheirUsedRanges) {
  const auto book = openWorkbook(sheetFixture(GetParam()));
  EXPECT_EQ(book->sheetNames(), (std::vector<std::string>{"分部分项", "空表", "措施项目"}));
  const Sheet bill = book->readSheet(0);
  EXPECT_EQ(bill.name, "分部分项");
  EXPECT_EQ(bill.rowCount, 8);
  EXPECT_EQ(bill.columnCount, 7);
  const Sheet empty = book->readSheet(1);
  EXPECT_EQ(empty.rowCount, 0);
  EXPECT_EQ(empty.columnCount, 0);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_THROW(book->readSheet(3), SpreadsheetError);
}

TEST_P(LibreOfficeBill, CellsShowWhatTheSpreadsheetShows) {
  const bool xls = std::string_view(GetParam()).ends_with(".xls");
  const CellCase cases[] = {
      {"A1", "建筑工程工程量清单", "建筑工程工程量清单"},  // merged title: value in the top-left cell
      {"B1", "", ""},                                      // the rest of the merge is empty
      {"C2", "项目名称", "项目名称"},
      {"A4", "500101001001", "500101001001"},              // code stored as text
      {"A5", "500101002001", "500101002001"},              // code stored as a number
      {"B5", "8", "8"},
      {"F4", "1250.5", "1250.5"},                          // number in its shortest form
      {"F5", "36.20", "36.20"},                            // number stored as text keeps its zeros
      {"F6", "0.125", "0.125"},                            // a 0.000 format does not change the value
      {"D4", "三类土，运距1km", "三类土，运距1km"},        // rich text runs joined
      {"G4", "2024-03-05", "2024-03-05"},                  // date as its format shows it
      {"F7", "2501", ""},                                  // formula: its cached value
      {"G8", "合计行", ""},                                // text formula
      {"D5", "", ""},
  };
  const Sheet s = openWorkbook(sheetFixture(GetParam()))->readSheet(0);
  for (const auto& c : cases)
    EXPECT_EQ(s.text(rowOf(c.ref), columnOf(c.ref)), xls ? c.xls : c.xlsx) << c.ref;
}

TEST_P(LibreOfficeBill, ColumnsBeyondTheLimitWidenTheRangeButAreNotKept) {
  SheetLimits limits;
  limits.maxColumns = 34;
  const Sheet s = openWorkbook(sheetFixture(GetParam()), limits)->readSheet(2);
  EXPECT_EQ(s.rowCount, 2);
  EXPECT_EQ(s.columnCount, 37);
  EXPECT_EQ(s.text(0, 0), "措施项目清单");
  EXPECT_LE(s.rows[0].size(), 34u);
  EXPECT_EQ(s.text(1, 2), "施工导流");
  EXPECT_EQ(s.text(1, 3), "1");  // the writer stores a boolean as the number 1
  EXPECT_EQ(s.text(1, 4), "-0.000012");
  EXPECT_EQ(openWorkbook(sheetFixture(GetParam()))->readSheet(2).text(0, 36), "第37列");
}

INSTANTIATE_TEST_SUITE_P(Files, LibreOfficeBill, ::testing::Values("bill.xlsx", "bill.xls"));

TEST(WorkbookReader, KnowsAFileByItsBytesNotItsName) {
  const auto book = openWorkbook(sheetFixture("bill_xlsx_named.xls"));
  EXPECT_EQ(book->sheetNames().size(), 3u);
  EXPECT_EQ(book->readSheet(0).text(0, 0), "建筑工程工程量清单");
}

}  // namespace
}  // namespace varnok::test
