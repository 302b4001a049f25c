#pragma once
// A grid of the project window on screen, working like a spreadsheet: arrows move, Enter commits
// and moves down, F2 or typing starts an edit, Esc cancels; Ctrl+C copies the selected range as
// tab-separated text, Ctrl+V pastes such text into editable cells, Ctrl+Z / Ctrl+Y undo and redo.
#include <QTableView>
#include <functional>

#include "window/ui/grid_item_model.h"

class QUndoStack;

namespace varnok {
class TfrmChild;
}

namespace varnok::ui {

class GridView : public QTableView {
  Q_OBJECT
 public:
  GridView(TfrmChild& window, GridItemModel& model, QWidget* parent = nullptr);

  GridItemModel& gridModel() const { return model_; }
  bool editing() const { return state() == QAbstractItemView::EditingState; }
  GridModel& grid() const { return model_.grid(); }
  // The undo stack of the grid's scope (the current sub-project, or the project for the
  // project-level grids).
  void setStackProvider(std::function<QUndoStack*()> provider) { stack_ = std::move(provider); }
  QUndoStack* undoStack() const { return stack_ ? stack_() : nullptr; }

  // Widths and visibility of the core's columns.
  void applyColumns();
  // The view's current row follows the core's focused row.
  void followCoreFocus(int row);

  void copySelection();
  void pasteClipboard();
  // Pastes tab-separated text at the selection's top-left cell as one undoable step; false when
  // the core's check refused it (the window's ui port said why).
  bool pasteText(const QString& text);
  // A cell edit through the core's guard and input rules, recorded for undo.
  bool editCell(int row, int column, const std::string& text);
  // Writes an open cell editor's text into the grid (before a save or a command).
  void commitOpenEditor();

 signals:
  void entered();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  void moveDown();

  TfrmChild& window_;
  GridItemModel& model_;
  std::function<QUndoStack*()> stack_;
  bool syncing_ = false;
};

}  // namespace varnok::ui
