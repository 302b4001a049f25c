#pragma once
// Export of a grid to a new .xlsx workbook: what the grid shows, captions first.
#include <filesystem>
#include <string>

#include "shell/ui_port.h"
#include "window/grid_model.h"

namespace varnok {

// Row 1 holds the caption of each visible column j in spreadsheet column j + 1 (hidden columns
// leave theirs empty); from row 2 one row per grid row in the grid's order. Cells of number
// columns (integer, decimal, auto-increment) that hold a number are written as numbers, all
// others as text. Raises SpreadsheetError; the target is replaced only by a complete workbook.
void writeGridWorkbook(const GridModel& grid, const std::filesystem::path& target);

// The file a chosen name is written to: the name itself when it ends in ".xlsx", with ".xls"
// turned into ".xlsx" (the workbook written is always .xlsx), otherwise the name + ".xlsx".
std::filesystem::path exportTarget(const std::string& chosen);

// 导出EXCEL after the save dialog: the overwrite question when the target exists, the workbook,
// then "数据导出成功！". Returns whether the workbook was written; failures show their message.
bool exportGridTo(const GridModel& grid, const std::string& chosen, UiPort& ui);

// The whole command: save dialog "保存Excel", then exportGridTo.
bool exportGrid(const GridModel& grid, UiPort& ui);

}  // namespace varnok
