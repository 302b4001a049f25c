#pragma once
// The Qt face of a core grid: an index is (row, column) of the GridModel, data() reads its cell,
// and the grid's own change notices become the model's signals. Nothing is copied.
#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "window/grid_model.h"

namespace varnok {
class TDataControl;
}

namespace varnok::ui {

class GridItemModel : public QAbstractTableModel, private GridObserver {
  Q_OBJECT
 public:
  // An edit from the view; returns whether the core took it. Left empty, GridModel::edit is used.
  using Editor = std::function<bool(int row, int column, const std::string& text)>;

  explicit GridItemModel(GridModel& grid, QObject* parent = nullptr);
  ~GridItemModel() override;

  GridModel& grid() const { return grid_; }
  void setEditor(Editor editor) { editor_ = std::move(editor); }
  // Which columns show check boxes, from the binding's field positions.
  void setBinding(const TDataControl* binding);
  bool isCheckColumn(int column) const;
  // A grid without a binding names its check-box columns itself.
  void setCheckColumns(std::vector<int> columns) { extraChecks_ = std::move(columns); }
  // Columns' captions and kinds changed in the core behind the model (window configuration).
  void reloadColumns();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // For the benchmark: how often the view asked for a cell's text, and which rows it asked for.
  struct Counters {
    long long displayCalls = 0;
    int minRow = -1, maxRow = -1;
    void reset() { *this = {}; }
  };
  Counters& counters() const { return counters_; }

 signals:
  // The core moved the focused row (a row command, a refill).
  void coreFocusChanged(int row);

 private:
  void rowsAboutToBeReset() override;
  void rowsAboutToBeInserted(int first, int count) override;
  void rowsAboutToBeRemoved(int first, int count) override;
  void rowsReset() override;
  void rowsInserted(int first, int count) override;
  void rowsRemoved(int first, int count) override;
  void cellChanged(int row, int column) override;
  void columnsChanged() override;
  void focusChanged(int row) override;

  GridModel& grid_;
  Editor editor_;
  std::vector<bool> checkColumns_;
  std::vector<int> extraChecks_;
  int kindColumn_ = -1;  // bill items: the row kind, sections shown bold
  const TDataControl* binding_ = nullptr;
  bool resetting_ = false;
  mutable Counters counters_;
};

}  // namespace varnok::ui
