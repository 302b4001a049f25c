/*
 * Turns grid cell ranges into tab-separated text and back, and checks a paste against the grid
 * before anything changes. copyCells writes the visible cells row by row through quoted, and
 * parseTabText splits clipboard text into rows of cells, undoing that quoting. planPaste maps the
 * parsed block onto the visible columns from the anchor and returns either the target of each
 * pasted value or a refusal with no targets. It only reads the grid; the caller applies the
 * targets.
 */
#include "window/grid_clipboard.h"

#include <fmt/format.h>

namespace varnok {
namespace {

// Only a cell holding a tab, line break or quote is wrapped in quotes, with each inner quote
// doubled: a"b becomes "a""b".
std::string quoted(const std::string& cell) {
  if (cell.find_first_of("\t\r\n\"") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Paste value j of a row goes to the j-th position listed here, so hidden columns are stepped
// over. A negative first starts at column 0.
std::vector<int> visibleColumnsFrom(const GridModel& grid, int first) {
  std::vector<int> out;
  for (int c = std::max(first, 0); c < grid.columnCount(); ++c)
    if (grid.column(c).visible) out.push_back(c);
  return out;
}

}  // namespace

// Rows and columns outside the grid are clipped, not refused. Each row ends with a line break, the
// last one too, and parseTabText adds no row for that final break.
std::string copyCells(const GridModel& grid, int firstRow, int lastRow, int firstColumn, int lastColumn) {
  std::string out;
  for (int r = std::max(firstRow, 0); r <= lastRow && r < grid.rowCount(); ++r) {
    bool first = true;
    for (int c = std::max(firstColumn, 0); c <= lastColumn && c < grid.columnCount(); ++c) {
      if (!grid.column(c).visible) continue;
      if (!first) out += '\t';
      first = false;
      out += quoted(grid.cell(r, c));
    }
    out += '\n';
  }
  return out;
}

std::vector<std::vector<std::string>> parseTabText(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  // cellStarted marks that the current cell has content, so a quote opens quoting only as a cell's
  // first character; a quote later in the cell is kept as text.
  bool inQuotes = false, cellStarted = false;
  auto endCell = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    cellStarted = false;
  };
  auto endRow = [&] {
    endCell();
    rows.push_back(std::move(row));
    row.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuotes) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        inQuotes = false;
      } else {
        cell += c;
      }
      continue;
    }
    if (c == '"' && !cellStarted) {
      inQuotes = cellStarted = true;
    } else if (c == '\t') {
      endCell();
    } else if (c == '\n' || c == '\r') {
      // A \r\n pair ends one row, not two; a lone \r also ends a row.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
    } else {
      cell += c;
      cellStarted = true;
    }
  }
  // Text without a final line break still yields its last row. After a final break the cell and
  // row are empty, so "a\tb\n" gives the single row {a, b}.
  if (cellStarted || !cell.empty() || !row.empty()) endRow();
  return rows;
}

PastePlan planPaste(const GridModel& grid, int anchorRow, int anchorColumn,
                    const std::vector<std::vector<std::string>>& cells) {
  PastePlan plan;
  if (cells.empty()) return plan;
  const auto columns = visibleColumnsFrom(grid, anchorColumn);
  size_t width = 0;
  for (const auto& r : cells) width = std::max(width, r.size());
  // With 10 grid rows, 3 pasted rows at anchor 8 would need rows 8 to 10, so 8 + 3 > 10 refuses
  // them.
  if (anchorRow < 0 || anchorRow + static_cast<int>(cells.size()) > grid.rowCount()) {
    plan.refusal = fmt::format("粘贴内容有{}行，超出了表格的行数，未粘贴任何内容。", cells.size());
    return plan;
  }
  if (width > columns.size()) {
    plan.refusal = fmt::format("粘贴内容有{}列，超出了表格的列数，未粘贴任何内容。", width);
    return plan;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    const int row = anchorRow + static_cast<int>(i);
    for (size_t j = 0; j < cells[i].size(); ++j) {
      const int column = columns[j];
      if (!grid.canEdit(row, column)) {
        // One uneditable target empties the whole plan, so a paste is all or nothing.
        plan.targets.clear();
        plan.refusal = fmt::format("第{}行[{}]不允许修改，未粘贴任何内容。", row + 1, grid.column(column).caption);
        return plan;
      }
      plan.targets.push_back({row, column, cells[i][j]});
    }
  }
  return plan;
}

}  // namespace varnok
