#pragma once
// 对比招标补遗: the addendum's changes against the open bid project as a list, filtered by kind,
// with the totals per table; a double-click shows the item in the project window.
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "addenda/comparison_list.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QTabWidget;

namespace varnok::addenda::ui {

struct AddendumDialogHooks {
  // The project window shows the row; left empty, rows are not located.
  std::function<void(const ProjectLocation&)> locate;
};

class AddendumDialog : public QDialog {
  Q_OBJECT
 public:
  AddendumDialog(std::unique_ptr<AddendumComparison> addendum, AddendumDialogHooks hooks, QWidget* parent = nullptr);
  ~AddendumDialog() override;

  QTableWidget& list() const { return *list_; }
  QTableWidget& totals() const { return *totals_; }
  QCheckBox& kindBox(ChangeKind kind) const { return *kinds_[static_cast<size_t>(kind)]; }
  QLabel& summary() const { return *summary_; }
  QLabel& status() const { return *status_; }
  QTabWidget& tabs() const { return *tabs_; }
  // The list's rows the filter lets through.
  int shownRowCount() const;
  // Double-click on a list row: the project window shows the item, or the status line says why not.
  void locate(int listRow);

 private:
  void fillList();
  void fillTotals();
  void applyFilter();

  std::unique_ptr<AddendumComparison> addendum_;
  AddendumDialogHooks hooks_;
  std::vector<ComparisonListRow> rows_;
  std::array<QCheckBox*, kChangeKindCount> kinds_{};
  QLabel* summary_ = nullptr;
  QLabel* status_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTableWidget* list_ = nullptr;
  QTableWidget* totals_ = nullptr;
};

}  // namespace varnok::addenda::ui
