/*
 * Records and replays grid changes for a QUndoStack. A StepRecorder is built before an action and
 * copies the rows the caller names, plus the UID list when rows may be added. After the action,
 * finish() compares those copies with the grid and fills a GridStep with cell changes, removed
 * rows and inserted rows, all keyed by UID. GridStep::apply replays that record backwards or
 * forwards, first refocusing the owning bill item for sub-grids through locate(). For imports,
 * GridSnapshotStep swaps whole-grid snapshots taken by snapshotOf and written back by
 * restoreSnapshot. Both kinds of step skip their first redo.
 */
#include "window/ui/grid_undo.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "window/data_control.h"
#include "window/project_session.h"

namespace varnok::ui {
namespace {

// Maps each sub-grid's name to the grid that owns it; a grid not listed here gets no owner in
// placeOf.
constexpr std::pair<std::string_view, std::string_view> kOwners[] = {
    {"DataViewJZ_DEHL", "DataViewJZGC"}, {"DataViewJZ_DEQF", "DataViewJZGC"}, {"DataViewJD_DEHL", "DataViewJDGC"},
    {"DataViewJD_DEQF", "DataViewJDGC"}, {"DataViewJS_DEHL", "DataViewJSGC"}, {"DataViewJS_DEQF", "DataViewJSGC"},
    {"DataViewCS_DEHL", "DataViewCSXM"}, {"DataViewCS_DEQF", "DataViewCSXM"},
};

// Returns -1 when the grid has no binding or its UID position lies outside the grid, which makes
// recorders and steps on that grid do nothing.
int uidColumnOf(TfrmChild& w, const std::string& grid) {
  const auto* b = w.bindingOf(grid);
  const int pos = b ? b->uidPosition() : -1;
  return pos >= 0 && pos < w.grid(grid).columnCount() ? pos : -1;
}

// Linear scan where the first match wins; -1 when the UID is gone.
int rowOf(const GridModel& g, int uidColumn, const std::string& uid) {
  for (int r = 0; r < g.rowCount(); ++r)
    if (g.cell(r, uidColumn) == uid) return r;
  return -1;
}

// Copies the row's norm contents and fee lines into a new record, so the step keeps them after the
// row's own record is replaced or removed; a row whose data is not a TZMRecord gives null.
std::shared_ptr<const TZMRecord> holderCopy(const GridModel& g, int row) {
  auto* h = dynamic_cast<TZMRecord*>(g.rowData(row));
  if (!h) return nullptr;
  auto copy = std::make_shared<TZMRecord>();
  copy->normContents().assign(h->normContents());
  copy->feeLines().assign(h->feeLines());
  return copy;
}

// Builds a fresh record for each insertion from the shared copy, so one stored copy can be put
// back by any number of undo and redo cycles.
std::unique_ptr<TZMRecord> holderFrom(const std::shared_ptr<const TZMRecord>& h) {
  if (!h) return nullptr;
  auto made = std::make_unique<TZMRecord>();
  auto& src = const_cast<TZMRecord&>(*h);
  made->normContents().assign(src.normContents());
  made->feeLines().assign(src.feeLines());
  return made;
}

}  // namespace

// For a listed sub-grid, stores the UID of the owner's focused row at recording time; with no
// focused row or no UID column, ownerUid stays empty.
GridPlace placeOf(TfrmChild& w, const std::string& grid) {
  GridPlace p{grid, {}, {}};
  for (const auto& [sub, owner] : kOwners)
    if (sub == grid) {
      p.ownerGrid = owner;
      const auto& g = w.grid(owner);
      const int uid = uidColumnOf(w, p.ownerGrid);
      if (uid >= 0 && g.focusedRow() >= 0) p.ownerUid = g.cell(g.focusedRow(), uid);
    }
  return p;
}

GridStep::GridStep(TfrmChild& window, GridPlace place, QString text)
    : QUndoCommand(std::move(text)), window_(window), place_(std::move(place)) {}

// Returns null when the owner grid no longer has a row with ownerUid, and apply then does nothing.
GridModel* GridStep::locate() {
  if (!place_.ownerGrid.empty()) {
    // The sub-grid shows the focused bill item's holder: bring that item back into focus.
    auto& owner = window_.grid(place_.ownerGrid);
    const int uid = uidColumnOf(window_, place_.ownerGrid);
    const int row = uid >= 0 ? rowOf(owner, uid, place_.ownerUid) : -1;
    if (row < 0) return nullptr;
    if (owner.focusedRow() != row) {
      owner.setFocusedRow(row);
      owner.clearSelection();
      owner.setSelected(row, true);
    }
  }
  return &window_.grid(place_.grid);
}

void GridStep::redo() {
  // QUndoStack::push calls redo on a change that is already made, so the first call only clears
  // done_ and every later redo replays.
  if (done_) {
    done_ = false;
    return;
  }
  apply(true);
}

void GridStep::undo() { apply(false); }

void GridStep::apply(bool forward) {
  GridModel* g = locate();
  const int uid = uidColumnOf(window_, place_.grid);
  if (!g || uid < 0) return;
  auto& gone = forward ? removed_ : inserted_;   // rows this direction takes away
  auto& back = forward ? inserted_ : removed_;   // rows it puts back
  // Many rows at once repaint as one reset rather than one notice each.
  const bool bulk = gone.size() + back.size() > 64;
  std::unique_ptr<GridUpdate> update;
  if (bulk) update = std::make_unique<GridUpdate>(*g);
  int focus = -1;
  // Undo puts cells back first and redo sets them last, so each direction runs the other in
  // reverse; cells are found by UID, so a cell whose row is missing is skipped.
  if (!forward)
    for (const auto& c : cells_)
      if (int r = rowOf(*g, uid, c.uid); r >= 0) g->setCell(r, c.column, c.before);
  // Removes from the back of the list, and focus lands on the row now at the removed place, or on
  // the last row; for example, removing row 9 of 10 leaves focus on row 8.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it)
    if (int r = rowOf(*g, uid, it->uid); r >= 0) {
      g->removeRow(r);
      focus = std::min(r, g->rowCount() - 1);
    }
  for (const auto& row : back) {
    // Removed rows are sorted by old index, so earlier insertions restore the places of later
    // ones; a recorded index of 12 in a grid now holding 10 rows is clamped to 10, the end.
    const int at = std::clamp(row.index, 0, g->rowCount());
    g->insertRow(at);
    if (bulk) {
      // In bulk mode the whole cell vector is assigned at once; otherwise only non-empty cells are
      // set, one notice each.
      g->cellsForLoad(at) = row.cells;
    } else {
      for (int c = 0; c < g->columnCount() && c < static_cast<int>(row.cells.size()); ++c)
        if (!row.cells[static_cast<size_t>(c)].empty()) g->setCell(at, c, row.cells[static_cast<size_t>(c)]);
    }
    g->setRowData(at, holderFrom(row.holder));
    focus = at;
  }
  if (forward)
    for (const auto& c : cells_)
      if (int r = rowOf(*g, uid, c.uid); r >= 0) g->setCell(r, c.column, c.after);
  update.reset();
  // When no row came or went, focus goes to the row of the first changed cell.
  if (focus < 0 && !cells_.empty()) focus = rowOf(*g, uid, cells_.front().uid);
  if (focus >= 0 && focus < g->rowCount()) {
    g->setFocusedRow(focus);
    g->clearSelection();
    g->setSelected(focus, true);
  }
  // What the grid's data-changed event does after a user's change (the sub-grids write their
  // holder list, the basic information takes over the project name) follows an undo as well.
  if (g->onDataChanged) g->onDataChanged();
}

StepRecorder::StepRecorder(TfrmChild& window, const std::string& grid, QString text, bool rowsMayBeAdded)
    : window_(window), grid_(window.grid(grid)), uidColumn_(uidColumnOf(window, grid)), rowsMayBeAdded_(rowsMayBeAdded) {
  if (uidColumn_ < 0) return;
  step_ = std::make_unique<GridStep>(window, placeOf(window, grid), std::move(text));
  if (!rowsMayBeAdded_) return;
  uidsBefore_.reserve(static_cast<size_t>(grid_.rowCount()));
  // The UIDs before the action, from which finish detects new rows; they are taken only when rows
  // may be added.
  for (int r = 0; r < grid_.rowCount(); ++r) uidsBefore_.push_back(grid_.cell(r, uidColumn_));
}

void StepRecorder::watchRows(const std::vector<int>& rows) {
  if (!step_) return;
  for (int r : rows)
    if (r >= 0 && r < grid_.rowCount()) {
      std::vector<std::string> cells;
      for (int c = 0; c < grid_.columnCount(); ++c) cells.push_back(grid_.cell(r, c));
      // Each watched row keeps its UID, position, every cell and a holder copy, so it can be
      // reinserted if the action removes it.
      watched_.push_back({grid_.cell(r, uidColumn_), r, std::move(cells), holderCopy(grid_, r)});
    }
}

void StepRecorder::watchAll() {
  std::vector<int> all(static_cast<size_t>(grid_.rowCount()));
  for (int r = 0; r < grid_.rowCount(); ++r) all[static_cast<size_t>(r)] = r;
  watchRows(all);
}

std::unique_ptr<GridStep> StepRecorder::finish() {
  if (!step_) return nullptr;
  // A cell edit leaves its row in place; only when rows moved is every row looked at.
  std::unordered_map<std::string, int> after;
  auto rowNow = [&](const RowCopy& w) {
    // Fast path: the row still sits at its old index with the same UID; otherwise the current
    // UID-to-row map is built once, on first need, and reused for every later watched row.
    if (w.index < grid_.rowCount() && grid_.cell(w.index, uidColumn_) == w.uid) return w.index;
    if (after.empty())
      for (int r = 0; r < grid_.rowCount(); ++r) after.emplace(grid_.cell(r, uidColumn_), r);
    const auto found = after.find(w.uid);
    return found == after.end() ? -1 : found->second;
  };
  for (auto& w : watched_) {
    const int row = rowNow(w);
    // A watched row whose UID is gone counts as removed, and its copy from before the action goes
    // into the step unchanged.
    if (row < 0) {
      step_->removed().push_back(std::move(w));
      continue;
    }
    // Each differing cell becomes one change holding the old and new text; for example, a paste
    // over 3 columns of 2 rows can give up to 6 changes.
    for (int c = 0; c < grid_.columnCount() && c < static_cast<int>(w.cells.size()); ++c)
      if (grid_.cell(row, c) != w.cells[static_cast<size_t>(c)])
        step_->cells().push_back({w.uid, c, w.cells[static_cast<size_t>(c)], grid_.cell(row, c)});
  }
  // The set views strings held in uidsBefore_, which lives as long as the recorder; any current
  // row whose UID is not in it is recorded as inserted at its present index.
  std::unordered_set<std::string_view> before(uidsBefore_.begin(), uidsBefore_.end());
  for (int r = 0; rowsMayBeAdded_ && r < grid_.rowCount(); ++r)
    if (!before.count(grid_.cell(r, uidColumn_))) {
      std::vector<std::string> cells;
      for (int c = 0; c < grid_.columnCount(); ++c) cells.push_back(grid_.cell(r, c));
      step_->inserted().push_back({grid_.cell(r, uidColumn_), r, std::move(cells), holderCopy(grid_, r)});
    }
  // Removed rows go back in ascending order of their old places.
  std::sort(step_->removed().begin(), step_->removed().end(), [](const RowCopy& a, const RowCopy& b) { return a.index < b.index; });
  // An action that changed nothing yields null, so no empty step reaches the undo stack.
  if (step_->empty()) return nullptr;
  return std::move(step_);
}

GridSnapshot snapshotOf(const GridModel& grid) {
  GridSnapshot s;
  // Columns are stored by component name, so restoreSnapshot can match cells even when the grid's
  // column order differs.
  for (int c = 0; c < grid.columnCount(); ++c) s.columns.push_back(grid.column(c).name);
  s.rows.reserve(static_cast<size_t>(grid.rowCount()));
  for (int r = 0; r < grid.rowCount(); ++r) {
    std::vector<std::string> cells;
    cells.reserve(s.columns.size());
    for (int c = 0; c < grid.columnCount(); ++c) cells.push_back(grid.cell(r, c));
    s.rows.push_back(std::move(cells));
    s.holders.push_back(holderCopy(grid, r));
  }
  s.focusedRow = grid.focusedRow();
  return s;
}

void restoreSnapshot(GridModel& grid, const GridSnapshot& s) {
  std::vector<int> target;  // snapshot column -> grid position
  // A negative columnByName result drops that snapshot column's cells.
  for (const auto& name : s.columns) target.push_back(grid.columnByName(name));
  {
    GridUpdate update(grid);
    // The grid is rebuilt inside one GridUpdate, with every row starting as empty cells at the
    // grid's current column count.
    grid.clearRows();
    for (size_t r = 0; r < s.rows.size(); ++r) {
      const int at = grid.appendRow();
      auto& cells = grid.cellsForLoad(at);
      cells.assign(static_cast<size_t>(grid.columnCount()), std::string());
      for (size_t c = 0; c < target.size() && c < s.rows[r].size(); ++c)
        if (target[c] >= 0) cells[static_cast<size_t>(target[c])] = s.rows[r][c];
      grid.setRowData(at, holderFrom(s.holders[r]));
    }
  }
  // Focus is clamped to the new row count; for example, focus 7 restored into 5 rows goes to row
  // 4, while into zero rows it stays cleared.
  const int focus = std::min(s.focusedRow, grid.rowCount() - 1);
  grid.setFocusedRow(-1);
  if (focus >= 0) {
    grid.setFocusedRow(focus);
    grid.clearSelection();
    grid.setSelected(focus, true);
  }
  if (grid.onDataChanged) grid.onDataChanged();
}

GridSnapshotStep::GridSnapshotStep(TfrmChild& window, GridPlace place, QString text, GridSnapshot before)
    : QUndoCommand(std::move(text)), window_(window), place_(std::move(place)), before_(std::move(before)) {}

void GridSnapshotStep::undo() {
  GridModel& g = window_.grid(place_.grid);
  // The current grid is captured as after_ before before_ is restored, so a later redo returns to
  // exactly what this undo found.
  after_ = snapshotOf(g);
  restoreSnapshot(g, before_);
}

void GridSnapshotStep::redo() {
  if (done_) {
    done_ = false;
    return;
  }
  GridModel& g = window_.grid(place_.grid);
  // Likewise refreshes before_ from the grid, so a later undo returns to the state this redo
  // found.
  before_ = snapshotOf(g);
  restoreSnapshot(g, after_);
}

}  // namespace varnok::ui
