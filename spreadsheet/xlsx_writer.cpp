#include "spreadsheet/xlsx_writer.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <fmt/format.h>

#include "spreadsheet/sheet.h"
#include "shell/fault_point.h"

namespace varnok {

XlsxWriter::XlsxWriter(std::filesystem::path target, const std::string& sheetName) : target_(std::move(target)) {
  temp_ = target_.parent_path() / fmt::format(".{}.{}.tmp", target_.filename().string(), ::getpid());
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
  book_ = workbook_new_opt(temp_.c_str(), &options);
  if (!book_) throw SpreadsheetError("无法创建工作簿：" + target_.string());
  sheet_ = workbook_add_worksheet(book_, sheetName.c_str());
  if (!sheet_) {
    workbook_close(book_);
    book_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    throw SpreadsheetError("无法创建工作簿：" + target_.string());
  }
}

XlsxWriter::~XlsxWriter() {
  if (!book_) return;
  workbook_close(book_);
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
}

void XlsxWriter::check(int error, std::string_view what) const {
  if (error == LXW_NO_ERROR) return;
  throw SpreadsheetError(fmt::format("写入工作簿失败（{}：{}）：{}", what, lxw_strerror(static_cast<lxw_error>(error)),
                                     target_.string()));
}

// The cell's name is only spelled out for the message of a failure: formatting it for every
// cell written cost as much as writing the cell.
void XlsxWriter::checkCell(int error, int row, int column) const {
  if (error == LXW_NO_ERROR) return;
  check(error, fmt::format("单元格 {}{}", columnLetters(column + 1), row + 1));
}

void XlsxWriter::setColumnWidth(int column, double width) {
  check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr),
        "列宽");
}

void XlsxWriter::writeText(int row, int column, const std::string& utf8) {
  checkCell(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), utf8.c_str(), nullptr),
            row, column);
}

void XlsxWriter::writeNumber(int row, int column, double value) {
  checkCell(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value, nullptr),
            row, column);
}

void XlsxWriter::save() {
  lxw_workbook* book = book_;
  book_ = nullptr;
  const lxw_error rc = workbook_close(book);
  std::error_code ec;
  if (rc != LXW_NO_ERROR) {
    std::filesystem::remove(temp_, ec);
    throw SpreadsheetError(fmt::format("写入工作簿失败（{}）：{}", lxw_strerror(rc), target_.string()));
  }
  faultPoint("rename");
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    std::filesystem::remove(temp_, ec);
    throw SpreadsheetError("无法保存文件：" + target_.string());
  }
}

double textWidth(std::string_view utf8) {
  double units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) units += 1;
    else if (c >= 0xC0) units += c >= 0xE0 ? 2 : 1;  // lead bytes only; CJK is three-byte UTF-8
  }
  return units;
}

}  // namespace varnok
