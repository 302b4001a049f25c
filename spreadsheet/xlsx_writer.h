#pragma once
// Writes one-sheet .xlsx workbooks with libxlsxwriter. The workbook goes to a temporary file
// beside the target and replaces the target only when it is complete.
#include <filesystem>
#include <string>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;

namespace varnok {

class XlsxWriter {
 public:
  // Raises SpreadsheetError when the workbook cannot be started.
  XlsxWriter(std::filesystem::path target, const std::string& sheetName);
  ~XlsxWriter();  // a workbook not saved leaves the target untouched
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Rows must come in order (the workbook is streamed); row and column are 0-based.
  void setColumnWidth(int column, double width);
  void writeText(int row, int column, const std::string& utf8);
  void writeNumber(int row, int column, double value);
  // Finishes the workbook and puts it in place of the target; raises SpreadsheetError.
  void save();

 private:
  void check(int error, std::string_view what) const;
  void checkCell(int error, int row, int column) const;
  std::filesystem::path target_, temp_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
};

// Width of a column in character units that shows the text whole (a Chinese character takes two).
double textWidth(std::string_view utf8);

}  // namespace varnok
