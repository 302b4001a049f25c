#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

enum class HAlign { Left = 0, Right = 1, Center = 2 };
enum class VAlign { Top = 0, Bottom = 1, Center = 2 };

struct GridColumn {
  std::string name;           // component name, the key prefix in GridColumns.ini
  std::string designCaption;  // caption the window was designed with
  int designPosition = 0;
  std::string caption;        // caption shown now
  int tag = 0;                // column kind: 0 text, 1 integer, 2 decimal, 3 auto-increment
  bool visible = true;
  bool editable = true;
  int width = 80;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Center;
};

// What a view hangs on a row; the grid owns it and frees it with the row.
class RowData {
 public:
  virtual ~RowData() = default;
};

// Receives the grid's changes; a view repaints from them. Every change of the rows is announced
// before it is made (the "about to" calls, with the rows still as they were) and again after it;
// in update mode the first change announces a reset and the update's end completes it.
class GridObserver {
 public:
  virtual ~GridObserver() = default;
  virtual void rowsAboutToBeReset() {}
  virtual void rowsAboutToBeInserted(int /*first*/, int /*count*/) {}
  virtual void rowsAboutToBeRemoved(int /*first*/, int /*count*/) {}
  virtual void rowsReset() {}
  virtual void rowsInserted(int /*first*/, int /*count*/) {}
  virtual void rowsRemoved(int /*first*/, int /*count*/) {}
  virtual void cellChanged(int /*row*/, int /*column*/) {}
  virtual void columnsChanged() {}
  virtual void focusChanged(int /*row*/) {}
};

// An unbound grid: columns, rows of cell texts in display order, one data object per row,
// the focused row and the selection. Cells are addressed by column position (the index in the
// column list); moving a column moves its cells with it.
class GridModel {
 public:
  GridModel(std::string name, std::vector<GridColumn> columns);
  GridModel(const GridModel&) = delete;
  GridModel& operator=(const GridModel&) = delete;

  const std::string& name() const { return name_; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  int columnCount() const { return static_cast<int>(columns_.size()); }
  const GridColumn& column(int i) const { return columns_.at(static_cast<size_t>(i)); }
  GridColumn& column(int i) { return columns_.at(static_cast<size_t>(i)); }
  // Position of the column with this component name, -1 when none.
  int columnByName(std::string_view name) const;
  // Position of the last column with this present caption, -1 when none.
  int columnByCaption(std::string_view caption) const;
  void moveColumn(int from, int to);

  int rowCount() const {
    ensureRows();
    return static_cast<int>(rows_.size());
  }
  const std::string& cell(int row, int column) const;
  void setCell(int row, int column, std::string text);
  // Fast fill while loading: the row's cells are replaced as a whole.
  std::vector<std::string>& cellsForLoad(int row);
  int appendRow();
  void reserveRows(int count);  // room for that many rows, so that a refill moves none
  int insertRow(int before);
  void removeRow(int row);
  void clearRows();
  RowData* rowData(int row) const {
    ensureRows();
    return rows_.at(static_cast<size_t>(row)).data.get();
  }
  void setRowData(int row, std::unique_ptr<RowData> data);

  int focusedRow() const {
    ensureRows();
    return focused_;
  }
  // Moves the focus (-1: none) and raises the focused-row event when it changes.
  void setFocusedRow(int row);
  bool isSelected(int row) const {
    ensureRows();
    return rows_.at(static_cast<size_t>(row)).selected;
  }
  void setSelected(int row, bool on) {
    ensureRows();
    rows_.at(static_cast<size_t>(row)).selected = on;
  }
  void clearSelection();
  std::vector<int> selectedRows() const;

  // Update mode: notifications wait and a single reset goes out when the last level ends.
  void beginUpdate() { ++updating_; }
  void endUpdate();
  bool updating() const { return updating_ > 0; }

  // Editing from a view: the column must be editable and the guard must agree; then the cell
  // changes and the data-changed event runs. Returns whether the edit was taken.
  bool edit(int row, int column, std::string text);
  bool canEdit(int row, int column) const;

  // A mark the row carries for the user, such as kReviewCaption on an item left to be priced
  // again; empty for none. The binding that knows the rows decides it through rowMarker.
  std::string rowMark(int row) const { return rowMarker && row >= 0 && row < rowCount() ? rowMarker(row) : std::string(); }
  std::function<std::string(int row)> rowMarker;

  std::function<void(int row)> onFocusedRowChanged;
  std::function<void()> onDataChanged;
  std::function<bool(int row, int column)> editGuard;

  void addObserver(GridObserver* o) {
    ensureRows();
    observers_.push_back(o);
  }
  void removeObserver(GridObserver* o);

  // Rows nobody looks at need not be built: the owner (a binding) hands over how to fill them, and
  // the first access to any row, its focus or its selection fills them first. A grid a view
  // observes is filled at once. A later deferral replaces an earlier one.
  void deferRows(const void* owner, std::function<void()> fill);
  // Whether the rows still wait for the fill this owner handed over (so they hold nothing new).
  bool rowsDeferredBy(const void* owner) const { return pendingFill_ && pendingOwner_ == owner; }
  // The owner goes away: a fill it handed over is forgotten.
  void forgetDeferredRows(const void* owner);
  // Runs a deferred fill now; every row accessor does. Callable on a const grid: no grid is const
  // at heart, its rows only wait.
  void ensureRows() const;

 private:
  struct Row {
    std::vector<std::string> cells;
    std::unique_ptr<RowData> data;
    bool selected = false;
  };
  Row newRow() const;
  template <typename F>
  void notify(F&& f);
  // Announces a change before it is made; in update mode only the first one, as a reset.
  template <typename F>
  void announce(F&& f);

  std::string name_;
  int tag_ = 0;
  std::vector<GridColumn> columns_;
  std::vector<Row> rows_;
  int focused_ = -1;
  int updating_ = 0;
  bool pendingReset_ = false;
  std::vector<GridObserver*> observers_;
  mutable std::function<void()> pendingFill_;
  mutable const void* pendingOwner_ = nullptr;
};

// Keeps a grid in update mode for a scope, also when an error leaves it.
class GridUpdate {
 public:
  explicit GridUpdate(GridModel& g) : grid_(g) { grid_.beginUpdate(); }
  ~GridUpdate() { grid_.endUpdate(); }
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  GridModel& grid_;
};

}  // namespace varnok
