#include "spreadsheet/xls_reader.h"

#include <freexl.h>
#include <fmt/format.h>

#include "spreadsheet/cell_format.h"

namespace varnok {
namespace {

[[noreturn]] void fail(int code) {
  if (code == FREEXL_INSUFFICIENT_MEMORY) throw SpreadsheetError("工作簿过大，内存不足，无法读取");
  throw SpreadsheetError(fmt::format("工作簿已损坏，无法读取（Excel 97-2003 格式错误 {}）", code));
}

}  // namespace

XlsReader::XlsReader(const std::filesystem::path& file, SheetLimits limits) : limits_(limits) {
  const int rc = freexl_open(file.c_str(), &handle_);
  if (rc != FREEXL_OK) {
    if (handle_) freexl_close(handle_);
    handle_ = nullptr;
    if (rc == FREEXL_FILE_NOT_FOUND) throw SpreadsheetError("文件不存在或无法打开");
    fail(rc);
  }
  unsigned int info = 0;
  if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle_);
    handle_ = nullptr;
    throw SpreadsheetError(kPasswordProtectedMessage);
  }
  unsigned int count = 0;
  if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
  for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) break;
    names_.emplace_back(name ? name : "");
  }
}

XlsReader::~XlsReader() {
  if (handle_) freexl_close(handle_);
}

Sheet XlsReader::readSheet(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size())
    throw SpreadsheetError(fmt::format("工作簿中没有第 {} 个工作表", index + 1));
  Sheet sheet;
  sheet.name = names_[static_cast<std::size_t>(index)];
  if (const int rc = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)); rc != FREEXL_OK) fail(rc);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (const int rc = freexl_worksheet_dimensions(handle_, &rows, &columns); rc != FREEXL_OK) fail(rc);
  const auto keptColumns = static_cast<unsigned int>(std::max(limits_.maxColumns, 0));
  std::uint64_t textBytes = 0;
  for (unsigned int r = 0; r < rows && r < limits_.maxRows; ++r) {
    for (unsigned int c = 0; c < columns; ++c) {
      FreeXL_CellValue v{};
      if (freexl_get_cell_value(handle_, r, static_cast<unsigned short>(c), &v) != FREEXL_OK) continue;
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: text = formatCellNumber(v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (v.value.text_value) text = v.value.text_value;
          break;
        default: break;
      }
      if (text.empty()) continue;
      if (c >= keptColumns) {
        sheet.note(static_cast<int>(r), static_cast<int>(c));
        continue;
      }
      textBytes += text.size();
      if (textBytes > limits_.maxTextBytes)
        throw SpreadsheetError(fmt::format("工作表“{}”的内容过多，无法读取（超过 {} MB）", sheet.name, limits_.maxTextBytes >> 20));
      sheet.set(static_cast<int>(r), static_cast<int>(c), std::move(text));
      if (sheet.cellSlots > limits_.maxCellSlots)
        throw SpreadsheetError(fmt::format("工作表“{}”过大，无法读取（超过 {} 个单元格）", sheet.name, limits_.maxCellSlots));
    }
  }
  return sheet;
}

}  // namespace varnok
