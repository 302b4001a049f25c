/*
 * Keeps a grid's columns, rows, focus and selection, and tells observers of each change in two
 * steps: announce before it, notify after. In update mode the first announcement sends one
 * rowsAboutToBeReset, notifications are held back, and the outermost endUpdate sends the rowsReset
 * that completes it. Row accessors call ensureRows first, which runs a fill handed over by
 * deferRows, so rows are built only when something reads them. Focus changes reach observers
 * through focusChanged and the owner through onFocusedRowChanged.
 */
#include "window/grid_model.h"

#include <algorithm>
#include <stdexcept>

namespace varnok {

GridModel::GridModel(std::string name, std::vector<GridColumn> columns)
    : name_(std::move(name)), columns_(std::move(columns)) {}

int GridModel::columnByName(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Searches from the end, so when two columns carry the same caption the later position wins.
int GridModel::columnByCaption(std::string_view caption) const {
  for (size_t i = columns_.size(); i-- > 0;)
    if (columns_[i].caption == caption) return static_cast<int>(i);
  return -1;
}

// Rotates the column list and every row's cells the same way, so cells stay with their column.
// From 1 to 3 on A B C D gives A C D B; from 3 to 1 gives A D B C.
void GridModel::moveColumn(int from, int to) {
  ensureRows();
  const int n = columnCount();
  if (from < 0 || from >= n || to < 0 || to >= n) throw std::out_of_range("column position");
  if (from == to) return;
  auto rotate = [from, to](auto& v) {
    auto f = v.begin() + from, t = v.begin() + to;
    if (from < to)
      std::rotate(f, f + 1, t + 1);
    else
      std::rotate(t, f, f + 1);
  };
  // Announced as a reset, since every row's cells move.
  announce([](GridObserver& o) { o.rowsAboutToBeReset(); });
  rotate(columns_);
  for (auto& r : rows_) rotate(r.cells);
  // Outside update mode the columns' move is a reset of their own.
  if (!updating()) {
    for (auto* o : observers_) o->rowsReset();
    notify([](GridObserver& o) { o.columnsChanged(); });
  }
}

const std::string& GridModel::cell(int row, int column) const {
  ensureRows();
  return rows_.at(static_cast<size_t>(row)).cells.at(static_cast<size_t>(column));
}

void GridModel::setCell(int row, int column, std::string text) {
  ensureRows();
  // An empty announcement sends nothing outside update mode, but in update mode it starts the
  // pending reset, which cellChanged alone would not.
  announce([](GridObserver&) {});
  rows_.at(static_cast<size_t>(row)).cells.at(static_cast<size_t>(column)) = std::move(text);
  notify([&](GridObserver& o) { o.cellChanged(row, column); });
}

std::vector<std::string>& GridModel::cellsForLoad(int row) {
  ensureRows();
  auto& cells = rows_.at(static_cast<size_t>(row)).cells;
  // Announced before the caller writes the returned cells. Those writes send no cellChanged, so
  // outside update mode observers hear nothing; inside one, this starts the reset that endUpdate
  // completes, as loadGridTemplateText does.
  announce([](GridObserver&) {});
  return cells;
}

GridModel::Row GridModel::newRow() const {
  Row r;
  // One empty cell per column, so cell(r, c) is valid at every column position of a new row.
  r.cells.resize(columns_.size());
  return r;
}

int GridModel::appendRow() {
  ensureRows();
  const int at = rowCount();
  announce([at](GridObserver& o) { o.rowsAboutToBeInserted(at, 1); });
  rows_.push_back(newRow());
  const int i = rowCount() - 1;
  notify([&](GridObserver& o) { o.rowsInserted(i, 1); });
  return i;
}

void GridModel::reserveRows(int count) {
  if (count > 0) rows_.reserve(static_cast<size_t>(count));
}

int GridModel::insertRow(int before) {
  ensureRows();
  if (before < 0 || before > rowCount()) throw std::out_of_range("row position");
  announce([before](GridObserver& o) { o.rowsAboutToBeInserted(before, 1); });
  rows_.insert(rows_.begin() + before, newRow());
  // The focus follows its row: inserting at or above it moves the index down by one, with no
  // focusChanged since the same row stays focused.
  if (focused_ >= before) ++focused_;
  notify([&](GridObserver& o) { o.rowsInserted(before, 1); });
  return before;
}

void GridModel::removeRow(int row) {
  ensureRows();
  if (row < 0 || row >= rowCount()) throw std::out_of_range("row position");
  announce([row](GridObserver& o) { o.rowsAboutToBeRemoved(row, 1); });
  rows_.erase(rows_.begin() + row);
  notify([&](GridObserver& o) { o.rowsRemoved(row, 1); });
  // A focused row below the removed one moves up with it, and listeners are not told.
  if (focused_ > row) {
    --focused_;
  } else if (focused_ == row) {
    // The focus passes to the row that took the place, or the one above at the end; listeners
    // hear of it even when the index stays, since the row behind it is another one.
    focused_ = std::min(row, rowCount() - 1);
    notify([&](GridObserver& o) { o.focusChanged(focused_); });
    if (onFocusedRowChanged) onFocusedRowChanged(focused_);
  }
}

void GridModel::clearRows() {
  ensureRows();
  announce([](GridObserver& o) { o.rowsAboutToBeReset(); });
  rows_.clear();
  notify([](GridObserver& o) { o.rowsReset(); });
  // Whoever followed the focused row's data object must let go of it.
  if (focused_ != -1) {
    focused_ = -1;
    notify([](GridObserver& o) { o.focusChanged(-1); });
    if (onFocusedRowChanged) onFocusedRowChanged(-1);
  }
}

void GridModel::setRowData(int row, std::unique_ptr<RowData> data) {
  ensureRows();
  rows_.at(static_cast<size_t>(row)).data = std::move(data);
}

void GridModel::setFocusedRow(int row) {
  ensureRows();
  // -1 is accepted and means no focus; setting the row already focused sends nothing.
  if (row < -1 || row >= rowCount()) throw std::out_of_range("row position");
  if (row == focused_) return;
  focused_ = row;
  notify([&](GridObserver& o) { o.focusChanged(row); });
  if (onFocusedRowChanged) onFocusedRowChanged(row);
}

void GridModel::clearSelection() {
  ensureRows();
  for (auto& r : rows_) r.selected = false;
}

std::vector<int> GridModel::selectedRows() const {
  ensureRows();
  std::vector<int> out;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].selected) out.push_back(static_cast<int>(i));
  return out;
}

void GridModel::endUpdate() {
  // An extra endUpdate is ignored; only the outermost one sends rowsReset, and only when a change
  // announced a reset meanwhile.
  if (updating_ == 0) return;
  if (--updating_ == 0 && pendingReset_) {
    pendingReset_ = false;
    for (auto* o : observers_) o->rowsReset();
  }
}

bool GridModel::canEdit(int row, int column) const {
  // Out-of-range cells are never editable; with no editGuard set, the column's editable flag alone
  // decides.
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  if (!columns_[static_cast<size_t>(column)].editable) return false;
  return !editGuard || editGuard(row, column);
}

bool GridModel::edit(int row, int column, std::string text) {
  if (!canEdit(row, column)) return false;
  setCell(row, column, std::move(text));
  if (onDataChanged) onDataChanged();
  return true;
}

void GridModel::deferRows(const void* owner, std::function<void()> fill) {
  pendingFill_ = std::move(fill);
  // The owner pointer is only compared, in rowsDeferredBy and forgetDeferredRows, never
  // dereferenced.
  pendingOwner_ = owner;
  if (!observers_.empty()) ensureRows();
}

void GridModel::forgetDeferredRows(const void* owner) {
  // A later deferral by another owner replaced this one's, so it is left alone.
  if (pendingOwner_ != owner) return;
  pendingFill_ = nullptr;
  pendingOwner_ = nullptr;
}

void GridModel::ensureRows() const {
  // A fill may hand over another one (a sub-grid waiting for its bill-item grid): run until none is left.
  while (pendingFill_) {
    // The fill is moved out and its slot cleared before it runs, so the fill's own row accessors
    // do not run it again, and a deferral made inside the fill is picked up by the loop.
    auto fill = std::move(pendingFill_);
    pendingFill_ = nullptr;
    pendingOwner_ = nullptr;
    fill();
  }
}

void GridModel::removeObserver(GridObserver* o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

template <typename F>
void GridModel::announce(F&& f) {
  // With no observers nothing is announced and no reset becomes pending, so endUpdate has nothing
  // to send.
  if (observers_.empty()) return;
  if (updating_ > 0) {
    if (pendingReset_) return;
    pendingReset_ = true;
    // Later changes in the same update return early above, so observers get one rowsAboutToBeReset
    // per update.
    for (auto* o : observers_) o->rowsAboutToBeReset();
    return;
  }
  for (auto* o : observers_) f(*o);
}

template <typename F>
void GridModel::notify(F&& f) {
  if (observers_.empty()) return;
  if (updating_ > 0) return;  // the reset announced by announce() covers it
  for (auto* o : observers_) f(*o);
}

}  // namespace varnok
