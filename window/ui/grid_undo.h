#pragma once
// Undo and redo of what the user does in a grid: cell edits, pastes and the row commands. A step
// is recorded after the core made the change and addresses rows by their UID, so it still finds
// its rows after the grids were refilled (a sub-project switch, a commit). A norm-content or
// fee-line step first focuses its bill item again.
#include <QUndoCommand>
#include <memory>
#include <string>
#include <vector>

#include "window/grid_model.h"

namespace varnok {
class TfrmChild;
class TZMRecord;
}

namespace varnok::ui {

// One grid of the window as a step finds it again.
struct GridPlace {
  std::string grid;       // component name
  std::string ownerGrid;  // norm-content and fee-line grids: their bill-item grid
  std::string ownerUid;   // and the bill item whose holder they showed
};
// Where the grid of a sub-grid sits; empty owner for the others.
GridPlace placeOf(TfrmChild& window, const std::string& grid);

struct RowCopy {
  std::string uid;
  int index = 0;  // position before the step (removed rows) or after it (inserted rows)
  std::vector<std::string> cells;
  std::shared_ptr<const TZMRecord> holder;  // bill rows: norm contents and fee lines
};
struct CellChange {
  std::string uid;
  int column = 0;
  std::string before, after;
};

class GridStep : public QUndoCommand {
 public:
  GridStep(TfrmChild& window, GridPlace place, QString text);
  void undo() override;
  void redo() override;
  bool empty() const { return cells_.empty() && removed_.empty() && inserted_.empty(); }

  std::vector<CellChange>& cells() { return cells_; }
  std::vector<RowCopy>& removed() { return removed_; }
  std::vector<RowCopy>& inserted() { return inserted_; }

 private:
  GridModel* locate();
  void apply(bool forward);

  TfrmChild& window_;
  GridPlace place_;
  std::vector<CellChange> cells_;
  std::vector<RowCopy> removed_, inserted_;
  bool done_ = true;  // recorded after the change: the first redo has nothing to do
};

// Watches one action on a grid and turns what it changed into a step. Rows the action may change
// or remove are named beforehand; rows it adds are found by their new UIDs.
class StepRecorder {
 public:
  // rowsMayBeAdded: the action may add rows (a row command), which are then looked for.
  StepRecorder(TfrmChild& window, const std::string& grid, QString text, bool rowsMayBeAdded = false);
  // Rows the action may change or remove (all rows: every = true).
  void watchRows(const std::vector<int>& rows);
  void watchAll();
  // The step, or null when the action changed nothing (or the grid has no UID column).
  std::unique_ptr<GridStep> finish();

 private:
  TfrmChild& window_;
  GridModel& grid_;
  int uidColumn_ = -1;
  std::unique_ptr<GridStep> step_;
  bool rowsMayBeAdded_;
  std::vector<std::string> uidsBefore_;
  std::vector<RowCopy> watched_;
};

// A whole grid as it stands: what a template or spreadsheet import replaces at once. Rows from a
// template carry no UID yet, so such a step restores the grid as a whole rather than row by row.
struct GridSnapshot {
  std::vector<std::string> columns;  // component names, so a moved column finds its cells
  std::vector<std::vector<std::string>> rows;
  std::vector<std::shared_ptr<const TZMRecord>> holders;
  int focusedRow = -1;
};
GridSnapshot snapshotOf(const GridModel& grid);
void restoreSnapshot(GridModel& grid, const GridSnapshot& snapshot);

// One import as one step. The state after the import is taken when the step is undone, so that
// UIDs a commit gave the imported rows in between survive a redo.
class GridSnapshotStep : public QUndoCommand {
 public:
  GridSnapshotStep(TfrmChild& window, GridPlace place, QString text, GridSnapshot before);
  void undo() override;
  void redo() override;

 private:
  TfrmChild& window_;
  GridPlace place_;
  GridSnapshot before_, after_;
  bool done_ = true;
};

// Tells whether a grid changed while it was watched (any row or cell notice).
class GridChangeWatch : private GridObserver {
 public:
  explicit GridChangeWatch(GridModel& grid) : grid_(grid) { grid_.addObserver(this); }
  ~GridChangeWatch() override { grid_.removeObserver(this); }
  GridChangeWatch(const GridChangeWatch&) = delete;
  GridChangeWatch& operator=(const GridChangeWatch&) = delete;
  bool changed() const { return changed_; }

 private:
  void rowsReset() override { changed_ = true; }
  void rowsInserted(int, int) override { changed_ = true; }
  void rowsRemoved(int, int) override { changed_ = true; }
  void cellChanged(int, int) override { changed_ = true; }
  GridModel& grid_;
  bool changed_ = false;
};

}  // namespace varnok::ui
