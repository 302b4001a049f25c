/*
 * A QTableView over a GridItemModel that keeps the view's current cell and the core grid's focused
 * row in step in both directions, with syncing_ breaking the loop between them. The constructor
 * points the model's editor callback at editCell, so every edit committed in the view becomes one
 * undo step. Cell edits and pastes go through TfrmChild and a StepRecorder, and finished steps are
 * pushed to the widget's undoStack when there is one. After a model reset, the column layout is
 * applied again and the view follows the grid's focus.
 */
#include "window/ui/grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QUndoStack>

#include "window/grid_clipboard.h"
#include "window/project_session.h"
#include "window/ui/grid_undo.h"

namespace varnok::ui {

GridView::GridView(TfrmChild& window, GridItemModel& model, QWidget* parent)
    : QTableView(parent), window_(window), model_(model) {
  // The object name is the grid's component name, the same name editCell passes to StepRecorder to
  // find the grid again.
  setObjectName(QString::fromStdString(model.grid().name()));
  setModel(&model_);
  setAlternatingRowColors(true);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  // Fixed row heights: with tens of thousands of rows nothing may ask every row for its size.
  auto* vh = verticalHeader();
  vh->setSectionResizeMode(QHeaderView::Fixed);
  // Row height is the font height plus 8 pixels; for example, 16-pixel text gives 24-pixel rows.
  vh->setDefaultSectionSize(fontMetrics().height() + 8);
  vh->setMinimumSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  model_.setEditor([this](int row, int column, const std::string& text) { return editCell(row, column, text); });
  connect(&model_, &GridItemModel::coreFocusChanged, this, &GridView::followCoreFocus);
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    applyColumns();
    // A reset discards the current index, so the view takes up the grid's focused row again.
    followCoreFocus(grid().focusedRow());
  });
  applyColumns();
}

void GridView::applyColumns() {
  const auto& g = grid();
  auto* header = horizontalHeader();
  for (int c = 0; c < g.columnCount(); ++c) {
    const auto& col = g.column(c);
    setColumnHidden(c, !col.visible);
    if (!col.visible) continue;
    // A caption wider than the configured width would be cut off in the header.
    const int captionWidth = header->fontMetrics().horizontalAdvance(QString::fromStdString(col.caption)) + 16;
    // The width is the configured one, or 80 when none is set, but never narrower than the caption
    // plus 16 pixels; for example, width 50 with a 70-pixel caption gives 86.
    setColumnWidth(c, std::max(col.width > 0 ? col.width : 80, captionWidth));
  }
}

void GridView::followCoreFocus(int row) {
  // syncing_ keeps the currentChanged override from writing this move back to the grid.
  if (syncing_) return;
  syncing_ = true;
  if (row < 0 || row >= model_.rowCount()) {
    selectionModel()->clearCurrentIndex();
  } else {
    // Keeps the cursor's column when it has one that is visible, otherwise takes the first visible
    // column; with every column hidden, nothing is selected.
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column))
      for (int c = 0; c < model_.columnCount(); ++c)
        if (!isColumnHidden(c)) {
          column = c;
          break;
        }
    if (column >= 0) {
      const auto i = model_.index(row, column);
      selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
      scrollTo(i);
    }
  }
  syncing_ = false;
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Moves made by followCoreFocus stop here, since the grid already holds that focus.
  if (syncing_) return;
  const int row = current.isValid() ? current.row() : -1;
  auto& g = grid();
  // The grids select one row at a time, the one the user put the cursor on; the bill-item grid
  // refills its sub-grids when that row is another one.
  if (row >= 0 && g.isSelected(row) && row == g.focusedRow()) return;
  syncing_ = true;
  g.setFocusedRow(row);
  g.clearSelection();
  if (row >= 0) g.setSelected(row, true);
  syncing_ = false;
}

void GridView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // The window learns that this grid is active before listeners to entered react.
  window_.enterGrid(grid());
  emit entered();
}

bool GridView::editCell(int row, int column, const std::string& text) {
  // The row is watched before the core edit so the recorder holds the old cells; if the core
  // refuses, the recorder is dropped and no step is made.
  StepRecorder rec(window_, grid().name(), tr("修改单元格"));
  rec.watchRows({row});
  if (!window_.editCell(grid(), row, column, text)) return false;
  // Without an undo stack the step is discarded, but the edit itself stays.
  if (auto step = rec.finish(); step && undoStack()) undoStack()->push(step.release());
  return true;
}

void GridView::commitOpenEditor() {
  if (state() != QAbstractItemView::EditingState) return;
  // Commits the visible direct child of the viewport, the open editor, then closes it with NoHint
  // so the cursor does not move.
  for (auto* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (editor->isVisible()) {
      commitData(editor);
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      return;
    }
}

void GridView::copySelection() {
  const auto ranges = selectionModel()->selection();
  // With nothing selected, only the current cell is copied; otherwise only the first range is
  // copied.
  if (ranges.isEmpty()) {
    if (!currentIndex().isValid()) return;
    const auto i = currentIndex();
    QApplication::clipboard()->setText(QString::fromStdString(copyCells(grid(), i.row(), i.row(), i.column(), i.column())));
    return;
  }
  const auto& r = ranges.first();
  QApplication::clipboard()->setText(
      QString::fromStdString(copyCells(grid(), r.top(), r.bottom(), r.left(), r.right())));
}

void GridView::pasteClipboard() { pasteText(QApplication::clipboard()->text()); }

bool GridView::pasteText(const QString& text) {
  // Pasting starts at the top-left of the first selected range, otherwise at the current cell.
  int row = currentIndex().row(), column = currentIndex().column();
  const auto ranges = selectionModel()->selection();
  if (!ranges.isEmpty()) {
    row = ranges.first().top();
    column = ranges.first().left();
  }
  if (row < 0 || column < 0) return false;
  const auto plan = planPaste(grid(), row, column, parseTabText(text.toStdString()));
  // planPaste may refuse the whole paste; the refusal is shown as a message and nothing is
  // written.
  if (!plan.refusal.empty()) {
    window_.ui().info(plan.refusal, "提示");
    return false;
  }
  if (plan.targets.empty()) return false;
  std::vector<int> rows;
  // A row is added only when it differs from the previous target's row, so targets listed row by
  // row give each row once.
  for (const auto& t : plan.targets)
    if (rows.empty() || rows.back() != t.row) rows.push_back(t.row);
  StepRecorder rec(window_, grid().name(), tr("粘贴"));
  rec.watchRows(rows);
  for (const auto& t : plan.targets)
    if (grid().cell(t.row, t.column) != t.text) window_.editCell(grid(), t.row, t.column, t.text);
  if (auto step = rec.finish(); step && undoStack()) undoStack()->push(step.release());
  const auto& last = plan.targets.back();
  // The pasted block, from the start cell to the last target, is left selected.
  selectionModel()->select(QItemSelection(model_.index(row, column), model_.index(last.row, last.column)),
                           QItemSelectionModel::ClearAndSelect);
  return true;
}

void GridView::moveDown() {
  const auto i = currentIndex();
  if (i.isValid() && i.row() + 1 < model_.rowCount())
    selectionModel()->setCurrentIndex(model_.index(i.row() + 1, i.column()), QItemSelectionModel::ClearAndSelect);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Enter commits (the delegate's SubmitModelCache) and moves down, as in a spreadsheet.
  const bool down = hint == QAbstractItemDelegate::SubmitModelCache;
  // The base class gets NoHint instead, so it does not move by itself; moveDown then moves exactly
  // one row.
  QTableView::closeEditor(editor, down ? QAbstractItemDelegate::NoHint : hint);
  if (down) moveDown();
}

void GridView::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    if (event->matches(QKeySequence::Copy)) return copySelection();
    if (event->matches(QKeySequence::Paste)) return pasteClipboard();
    // Exactly Ctrl, with no other modifier held.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    if (event->matches(QKeySequence::Undo)) {
      if (auto* s = undoStack()) s->undo();
      return;
    }
    // Ctrl+Y is taken as redo alongside the platform's redo key.
    if (event->matches(QKeySequence::Redo) || (ctrl && event->key() == Qt::Key_Y)) {
      if (auto* s = undoStack()) s->redo();
      return;
    }
    // Outside editing, Enter moves down just as it does after an edit.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return moveDown();
  }
  // While a cell is being edited, none of the shortcuts above are handled here.
  QTableView::keyPressEvent(event);
}

}  // namespace varnok::ui
