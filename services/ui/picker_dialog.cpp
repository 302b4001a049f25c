/*
 * Base for the picker dialogs: it lays out a hint, a table and OK/Cancel, and forwards tick
 * changes to the subclass. Each non-spontaneous show reloads from the service and rebuilds the
 * rows.
 */
#include "services/ui/picker_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "services/ui/picker_widgets.h"

namespace varnok::ui {

PickerDialog::PickerDialog(const Layout& layout, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(layout.caption));
  setObjectName(layout.objectName);
  table_ = pickerTable(this, layout.columns);
  const int tickColumn = layout.tickColumn;
  // Only changes in the tick column count, and only when the dialog is not writing the table
  // itself. Any other item edit, and every item that fillRows sets, is ignored here.
  connect(table_, &QTableWidget::itemChanged, this, [this, tickColumn](QTableWidgetItem* item) {
    if (!filling_ && item->column() == tickColumn) tick(item->row(), item->checkState() == Qt::Checked);
  });
  auto* box = new QVBoxLayout(this);
  box->addWidget(hintLabel(this, layout.hintTitle, layout.hint));
  box->addWidget(table_);
  box->addWidget(okCancelButtons(this, [this] { confirm(); }));
  resize(layout.size);
}

void PickerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. They do not reload, so the list and its ticks survive.
  if (event->spontaneous()) return;
  load();
  filling_ = true;
  // Old rows are dropped before filling, so fillRows always starts from an empty table.
  table_->setRowCount(0);
  fillRows();
  filling_ = false;
}

}  // namespace varnok::ui
