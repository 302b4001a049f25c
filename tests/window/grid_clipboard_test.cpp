/*
 * Tests converting between grid cells and tab-separated clipboard text. Parsing follows
 * spreadsheet quoting, copying leaves out hidden columns and quotes cells as needed, and paste
 * planning either maps every value to a cell or refuses the whole paste with a message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "window/grid_clipboard.h"

namespace varnok {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Four columns, the second hidden, the fourth read-only; row 2 refused by the guard.
std::unique_ptr<GridModel> sampleGrid() {
  std::vector<GridColumn> cols(4);
  for (int i = 0; i < 4; ++i) cols[static_cast<size_t>(i)].name = cols[static_cast<size_t>(i)].caption = "c" + std::to_string(i);
  cols[1].visible = false;
  cols[3].editable = false;
  cols[3].caption = "合计";
  auto g = std::make_unique<GridModel>("g", std::move(cols));
  // Each cell holds its row digit then its column digit; for example, row 1, column 2 holds "12".
  for (int r = 0; r < 3; ++r) {
    g->appendRow();
    for (int c = 0; c < 4; ++c) g->setCell(r, c, std::to_string(r) + std::to_string(c));
  }
  g->editGuard = [](int row, int) { return row != 2; };
  return g;
}

TEST(GridClipboard, ParsesWhatSpreadsheetsCopy) {
  struct Case {
    const char* text;
    Rows rows;
  };
  // CRLF and LF both end a row, and a final row without a newline still counts. Quoted fields keep
  // tabs, newlines and doubled quotes. A lone newline gives one row with one empty cell, and empty
  // text gives no rows.
  const Case cases[] = {
      {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
      {"\"x\ty\"\t\"say \"\"hi\"\"\"\n", {{"x\ty", "say \"hi\""}}},
      {"\"two\nlines\"\tz\n", {{"two\nlines", "z"}}},
      {"a\t\tc\n", {{"a", "", "c"}}},
      {"\n", {{""}}},
      {"", {}},
      {"土方开挖\t1250.5\n", {{"土方开挖", "1250.5"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseTabText(c.text), c.rows) << c.text;
}

TEST(GridClipboard, CopySkipsHiddenColumnsAndRoundTrips) {
  auto g = sampleGrid();
  g->setCell(1, 2, "带\t制表符");
  // Copies rows 0 to 1 over columns 0 to 3. Hidden column 1 is left out, and the cell holding a
  // tab is quoted so parsing restores it.
  const auto text = copyCells(*g, 0, 1, 0, 3);
  EXPECT_EQ(text, "00\t02\t03\n10\t\"带\t制表符\"\t13\n");
  EXPECT_EQ(parseTabText(text), (Rows{{"00", "02", "03"}, {"10", "带\t制表符", "13"}}));
}

TEST(GridClipboard, PasteGoesAheadOnlyAsAWhole) {
  struct Case {
    const char* what;
    int row, column;
    Rows cells;
    std::vector<std::pair<int, int>> targets;  // (row, column) of each value
    std::string refusal;
  };
  // Values skip the hidden column, so a two-column block lands in columns 0 and 2. Refusals give
  // 1-based row numbers and the column caption. From column 2 only columns 2 and 3 are visible, so
  // three values do not fit. Starting at row 1 reaches guarded row 2, reported as row 3.
  const Case cases[] = {
      {"block over the hidden column", 0, 0, {{"a", "b"}, {"c", "d"}}, {{0, 0}, {0, 2}, {1, 0}, {1, 2}}, ""},
      {"meets the read-only column", 0, 2, {{"a", "b"}}, {}, "第1行[合计]不允许修改，未粘贴任何内容。"},
      {"meets the guarded row", 1, 0, {{"a"}, {"b"}}, {}, "第3行[c0]不允许修改，未粘贴任何内容。"},
      {"past the last row", 2, 0, {{"a"}, {"b"}}, {}, "粘贴内容有2行，超出了表格的行数，未粘贴任何内容。"},
      {"past the last column", 0, 2, {{"a", "b", "c"}}, {}, "粘贴内容有3列，超出了表格的列数，未粘贴任何内容。"},
  };
  for (const auto& c : cases) {
    auto g = sampleGrid();
    const auto plan = planPaste(*g, c.row, c.column, c.cells);
    EXPECT_EQ(plan.refusal, c.refusal) << c.what;
    ASSERT_EQ(plan.targets.size(), c.targets.size()) << c.what;
    for (size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_EQ(plan.targets[i].row, c.targets[i].first) << c.what;
      EXPECT_EQ(plan.targets[i].column, c.targets[i].second) << c.what;
    }
  }
}

}  // namespace
}  // namespace varnok
