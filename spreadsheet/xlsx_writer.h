#pragma once
// Writes one-sheet .xlsx workbooks. The sheet's XML goes straight into the archive's deflate
// stream as cells arrive, so a large grid is never held twice; the archive is built under a
// temporary name beside the target and replaces the target only when it is complete.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class ZipWriter;

class XlsxWriter {
 public:
  // Raises SpreadsheetError when the workbook cannot be started.
  XlsxWriter(std::filesystem::path target, const std::string& sheetName);
  ~XlsxWriter();  // a workbook not saved leaves the target untouched
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Widths come before the first cell. Cells come row by row and, within a row, left to right;
  // row and column are 0-based. Each raises SpreadsheetError naming the cell it cannot take.
  void setColumnWidth(int column, double width);
  void writeText(int row, int column, std::string_view utf8);
  void writeNumber(int row, int column, double value);
  // Finishes the workbook and puts it in place of the target; raises SpreadsheetError.
  void save();

 private:
  [[noreturn]] void fail(std::string_view what) const;
  void startCell(int row, int column);
  void startSheetData();
  void flush(bool force);
  const std::string& letters(int column);

  std::filesystem::path target_;
  std::unique_ptr<ZipWriter> zip_;
  std::string xml_;  // sheet XML not yet handed to the archive
  std::vector<std::pair<int, double>> widths_;
  std::vector<std::string> letters_;  // column letters by column, made once
  bool inSheetData_ = false;
  int row_ = -1;      // the open row, -1 before the first
  int column_ = -1;   // the last column written in the open row
  std::string rowNumber_;
};

// Width of a column in character units that shows the text whole (a Chinese character takes two).
double textWidth(std::string_view utf8);

}  // namespace varnok
