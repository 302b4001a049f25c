#pragma once
// 设置评审项目: the project's sub-projects in a tree, the five pages of bill items and main
// materials with their ticks. The core object keeps the copies and writes them back on OK.
#include <QDialog>
#include <array>
#include <memory>

#include "window/evaluation.h"

class QTabWidget;
class QTableView;
class QTreeWidget;

namespace varnok::ui {

class GridItemModel;

class EvaluationDialog : public QDialog {
  Q_OBJECT
 public:
  EvaluationDialog(TEvaluationSettings& settings, QWidget* parent = nullptr);
  ~EvaluationDialog() override;

  QTreeWidget& tree() const { return *tree_; }
  QTabWidget& pages() const { return *pages_; }
  QTableView& table(EvaluationPage page) const { return *tables_[static_cast<size_t>(page)]; }
  void accept() override;

 private:
  TEvaluationSettings& settings_;
  QTreeWidget* tree_;
  QTabWidget* pages_;
  std::array<std::unique_ptr<GridItemModel>, kEvaluationPageCount> models_;
  std::array<QTableView*, kEvaluationPageCount> tables_{};
};

}  // namespace varnok::ui
