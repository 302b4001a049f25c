#pragma once
// Cell ranges of a grid as tab-separated text, the form every spreadsheet program copies and
// pastes, and the check a paste must pass before it changes anything.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/grid_model.h"

namespace varnok {

// The visible columns of [firstColumn, lastColumn] of rows [firstRow, lastRow] as tab-separated
// lines; a cell holding a tab, a line break or a quote is quoted the way spreadsheets do.
std::string copyCells(const GridModel& grid, int firstRow, int lastRow, int firstColumn, int lastColumn);

// Tab-separated text as rows of cells: quoted cells may hold tabs, line breaks and doubled
// quotes; "\r\n" and "\n" end rows; a final line break adds no empty row.
std::vector<std::vector<std::string>> parseTabText(std::string_view text);

// Where each pasted value goes: from the anchor cell, down the rows and across the visible
// columns (hidden columns are skipped, as they were when the range was copied).
struct PasteTarget {
  int row = 0;
  int column = 0;
  std::string text;
};
struct PastePlan {
  std::vector<PasteTarget> targets;
  std::string refusal;  // why nothing may be pasted; empty when the paste may go ahead
};
// A paste goes ahead only as a whole: a block that reaches past the last row or the last visible
// column, or meets a cell the grid would not let the user edit, is refused with the reason.
PastePlan planPaste(const GridModel& grid, int anchorRow, int anchorColumn,
                    const std::vector<std::vector<std::string>>& cells);

}  // namespace varnok
