#pragma once
// "批量打印设置": the project's node tree, the tender and bid forms as check lists, the watermark
// colour, preview, print and exit. Every rule is the batch object's; this dialog shows it.
#include <QDialog>

#include "reports/batch_print.h"

class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace varnok::reports::ui {

class BatchPrintDialog : public QDialog {
  Q_OBJECT
 public:
  BatchPrintDialog(TPrintReport& batch, ReportEnvironment& env, QWidget* parent = nullptr);

  TPrintReport& batch() const { return batch_; }
  QTreeWidget& nodeTree() const { return *tree_; }
  QListWidget& tenderList() const { return *tenderList_; }
  QListWidget& bidList() const { return *bidList_; }
  QTabWidget& tabs() const { return *tabs_; }
  QPushButton& previewButton() const { return *preview_; }
  QPushButton& printButton() const { return *print_; }
  QPushButton& colourButton() const { return *colour_; }

  void focusNode(int node);
  void previewSelected();
  void printChecked();
  void setWatermarkColour(Rgb colour);

 private:
  void fillLists();
  void paintNodes();
  void listMenu(QListWidget* list, const QPoint& at);
  void syncChecks(QListWidget* list);
  QListWidget* visibleList() const;

  TPrintReport& batch_;
  ReportEnvironment& env_;
  QTreeWidget* tree_;
  QTabWidget* tabs_;
  QListWidget* tenderList_;
  QListWidget* bidList_;
  QPushButton* colour_;
  QPushButton* preview_;
  QPushButton* print_;
  bool filling_ = false;
};

}  // namespace varnok::reports::ui
