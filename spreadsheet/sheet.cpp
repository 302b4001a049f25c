/*
 * Keeps worksheet cells row by row, each row only as wide as its last value, with the used range
 * and slot count updated on every write.
 */
#include "spreadsheet/sheet.h"

#include <algorithm>

namespace varnok {

const std::string& Sheet::text(int row, int column) const {
  static const std::string empty;
  // Outside the rows a reference to one static empty string comes back, so reads past the data
  // copy nothing.
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows.size()) return empty;
  const auto& r = rows[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < r.size() ? r[static_cast<std::size_t>(column)] : empty;
}

void Sheet::set(int row, int column, std::string text) {
  // Empty text is dropped before anything grows, so it never widens a row or the used range.
  if (text.empty() || row < 0 || column < 0) return;
  if (static_cast<std::size_t>(row) >= rows.size()) rows.resize(static_cast<std::size_t>(row) + 1);
  auto& r = rows[static_cast<std::size_t>(row)];
  // Rows of a sheet are mostly as wide as the one before: one allocation instead of a doubling per row.
  if (r.empty() && row > 0)
    r.reserve(std::max(rows[static_cast<std::size_t>(row) - 1].size(), static_cast<std::size_t>(column) + 1));
  if (static_cast<std::size_t>(column) >= r.size()) {
    cellSlots += static_cast<std::size_t>(column) + 1 - r.size();
    r.resize(static_cast<std::size_t>(column) + 1);
  }
  r[static_cast<std::size_t>(column)] = std::move(text);
  note(row, column);
}

void Sheet::note(int row, int column) {
  if (row + 1 > rowCount) rowCount = row + 1;
  if (column + 1 > columnCount) columnCount = column + 1;
}

std::string columnLetters(int column) {
  std::string s;
  // Bijective base 26: 28 gives "AB" (28 → 'B', then 1 → 'A'); 0 or less gives "".
  for (int n = column; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

}  // namespace varnok
