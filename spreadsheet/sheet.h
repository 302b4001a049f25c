#pragma once
// A worksheet as the import sees it: the text each cell shows, rows and columns counted from A1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/errors.h"

namespace varnok {

// A workbook that cannot be read; the message says why and names the file where it helps.
class SpreadsheetError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

// Bounds that keep a hostile or damaged workbook from taking the machine's memory.
struct SheetLimits {
  int maxColumns = 16384;                            // cells right of this are not kept
  std::uint64_t maxPartBytes = 100ull << 20;         // one unpacked XML part of an .xlsx
  std::uint64_t maxRows = 1048576;                   // the largest sheet a spreadsheet program makes
  std::uint64_t maxTextBytes = 512ull << 20;         // all kept cell texts together
  // Cell slots of all rows together (a row holds slots up to its last kept value): a few values
  // far right in many rows must not make every row wide.
  std::uint64_t maxCellSlots = 8ull << 20;
};

struct Sheet {
  std::string name;
  // The used range from A1: the last row and last column that hold a value (0 for an empty sheet).
  int rowCount = 0;
  int columnCount = 0;
  // rows[r][c] is the text of sheet cell (r + 1, c + 1); a row holds no more cells than its last
  // value needs, so empty rows cost nothing but their slot.
  std::vector<std::vector<std::string>> rows;
  std::uint64_t cellSlots = 0;  // cells the rows hold, empty ones included

  const std::string& text(int row, int column) const;  // 0-based; empty outside
  void set(int row, int column, std::string text);     // grows rows as needed
  // A value that is not kept (right of the columns kept) still widens the used range.
  void note(int row, int column);
};

inline constexpr const char* kPasswordProtectedMessage =
    "工作簿设有密码保护，无法读取；请在表格程序中取消密码后再导入";

// Letters of a 1-based column number ("A", "Z", "AA", …, "XFD").
std::string columnLetters(int column);

}  // namespace varnok
