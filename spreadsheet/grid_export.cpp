/*
 * Writes a grid's visible columns to a new .xlsx workbook and runs the export command around it.
 * The chosen save name becomes an .xlsx target, and an existing file needs the user's OK. Then the
 * workbook is written, and a success or error message goes through the UI port.
 */
#include "spreadsheet/grid_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "shell/numbers.h"
#include "spreadsheet/sheet.h"
#include "spreadsheet/xlsx_writer.h"

namespace varnok {
namespace {

// Compares the tail after lowering each byte through unsigned char, so "Book.XLSX" matches
// ".xlsx"; a name shorter than the tail never matches.
bool endsWithNoCase(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

bool numberColumn(const GridColumn& c) { return c.tag == 1 || c.tag == 2 || c.tag == 3; }

}  // namespace

void writeGridWorkbook(const GridModel& grid, const std::filesystem::path& target) {
  XlsxWriter out(target, "Sheet1");
  const int columns = grid.columnCount();
  for (int j = 0; j < columns; ++j) {
    const auto& c = grid.column(j);
    if (!c.visible) continue;
    // Hidden columns keep their index j, so the sheet leaves a gap where they were instead of
    // shifting later columns left; widths come from the caption alone, never below 8.43.
    out.setColumnWidth(j, std::max(8.43, textWidth(c.caption) + 2));
  }
  for (int j = 0; j < columns; ++j)
    if (grid.column(j).visible && !grid.column(j).caption.empty()) out.writeText(0, j, grid.column(j).caption);
  for (int r = 0; r < grid.rowCount(); ++r) {
    for (int j = 0; j < columns; ++j) {
      const auto& c = grid.column(j);
      if (!c.visible) continue;
      const std::string& text = grid.cell(r, j);
      if (text.empty()) continue;
      // Text that does not parse, or parses to infinity or NaN, falls through to a text cell, so
      // no value of a number column is dropped.
      if (numberColumn(c))
        if (const auto v = tryParseDecimal(text); v && std::isfinite(*v)) {
          out.writeNumber(r + 1, j, *v);
          continue;
        }
      out.writeText(r + 1, j, text);
    }
  }
  out.save();
}

std::filesystem::path exportTarget(const std::string& chosen) {
  if (endsWithNoCase(chosen, ".xlsx")) return chosen;
  // Example: "Book.XLS" becomes "Book.XLSx"; the case of the chosen name is kept.
  if (endsWithNoCase(chosen, ".xls")) return chosen + "x";
  return chosen + ".xlsx";
}

bool exportGridTo(const GridModel& grid, const std::string& chosen, UiPort& ui) {
  if (chosen.empty()) return false;
  const auto target = exportTarget(chosen);
  std::error_code ec;
  // An error while checking existence counts as no file, so no question is asked.
  if (std::filesystem::exists(target, ec) &&
      ui.askOkCancel("文件已存在，是否要履盖?", "提示") != DialogResult::Ok)
    return false;
  try {
    writeGridWorkbook(grid, target);
  } catch (const SpreadsheetError& e) {
    ui.info(e.what());
    return false;
  }
  ui.info("数据导出成功！", "Excel导出");
  return true;
}

bool exportGrid(const GridModel& grid, UiPort& ui) {
  return exportGridTo(grid, ui.chooseSaveFile("保存Excel", "Excel(*.xlsx;*.xls)|*.xlsx;*.xls", "", ""), ui);
}

}  // namespace varnok
