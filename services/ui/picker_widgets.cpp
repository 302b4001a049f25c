/*
 * Builds the widgets shared by the picker dialogs. Items made here are read-only or checkable
 * only, so a column becomes editable only when a dialog sets its own items' flags. The OK button
 * runs the dialog's own handler rather than accepting directly.
 */
#include "services/ui/picker_widgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace varnok::ui {

QTableWidget* pickerTable(QWidget* parent, std::initializer_list<const char*> captions) {
  auto* table = new QTableWidget(parent);
  table->setObjectName("cxGrid");
  // The column count and headers come from the captions in order.
  table->setColumnCount(static_cast<int>(captions.size()));
  QStringList labels;
  for (const char* c : captions) labels << QString::fromUtf8(c);
  table->setHorizontalHeaderLabels(labels);
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->horizontalHeader()->setStretchLastSection(false);
  // The second column takes the spare width, so every table needs at least two captions.
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  return table;
}

QTableWidgetItem* readOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Without ItemIsEditable the cell cannot be edited, even under the dialog's edit triggers.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

QTableWidgetItem* tickItem(bool ticked) {
  auto* item = new QTableWidgetItem;
  // ItemIsUserCheckable is the only way to change this cell; its state changes are what
  // PickerDialog forwards as ticks.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  return item;
}

QLabel* hintLabel(QWidget* parent, const char* title, const char* text) {
  auto* label = new QLabel(parent);
  // Plain text keeps markup-like characters in the hint from being rendered.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(QString::fromUtf8(title) + QString::fromUtf8(text));
  return label;
}

QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk) {
  auto* buttons = new QDialogButtonBox(dialog);
  auto* ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  auto* cancel = buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  // OK has no link to accept(), so the dialog stays open unless onOk closes it.
  QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace varnok::ui
