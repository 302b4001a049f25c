#pragma once
// The configuration dialogs of the project window and the main frame: 插页设置 (Config.ini),
// 网格列设置 (GridColumns.ini) and 菜单设置 (MenuSet.ini). Each shows the core's rows and writes the
// user's edits back into them on OK; the core writes the files.
#include <QDialog>
#include <string>
#include <vector>

#include "window/window_config.h"

class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace varnok::ui {

// Rows of a tree whose check columns follow their text columns.
class CheckTreeDialog : public QDialog {
  Q_OBJECT
 public:
  QTreeWidget& tree() const { return *tree_; }

 protected:
  CheckTreeDialog(const QString& title, const QStringList& headers, QWidget* parent);
  // Adds a row under the last row of depth - 1 (a top-level row for depth 0).
  void addRow(int depth, const QStringList& texts, const bool* checks, int checkCount, bool editableFirst);
  // The rows in tree order.
  std::vector<QTreeWidgetItem*> rows() const;
  // The edited caption (in captionColumn) and the ticks back into the core's rows, in tree order.
  template <typename Row>
  void takeRows(std::vector<Row>& out, int captionColumn) const {
    const auto items = rows();
    for (size_t i = 0; i < out.size() && i < items.size(); ++i) {
      out[i].caption = itemText(items[i], captionColumn);
      for (size_t c = 0; c < out[i].checks.size(); ++c) out[i].checks[c] = itemChecked(items[i], textColumns_ + static_cast<int>(c));
    }
  }
  static std::string itemText(const QTreeWidgetItem* item, int column);
  static bool itemChecked(const QTreeWidgetItem* item, int column);
  int textColumns_;

 private:
  QTreeWidget* tree_;
  std::vector<QTreeWidgetItem*> parents_;
};

class TabSettingsDialog : public CheckTreeDialog {
  Q_OBJECT
 public:
  TabSettingsDialog(std::vector<TabDialogRow>& rows, QWidget* parent = nullptr);
  void accept() override;

 private:
  std::vector<TabDialogRow>& rows_;
};

class MenuSettingsDialog : public CheckTreeDialog {
  Q_OBJECT
 public:
  MenuSettingsDialog(std::vector<MenuDialogRow>& rows, QWidget* parent = nullptr);
  void accept() override;

 private:
  std::vector<MenuDialogRow>& rows_;
};

class ColumnSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  ColumnSettingsDialog(ColumnDialog& dialog, QWidget* parent = nullptr);
  QTableWidget& table() const { return *table_; }
  void moveUp();
  void moveDown();
  void accept() override;

 private:
  void fill();
  void takeRows();
  ColumnDialog& dialog_;
  QTableWidget* table_;
  QSpinBox *defaultRows_, *detailRows_, *rowHeight_;
};

}  // namespace varnok::ui
