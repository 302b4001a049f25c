#pragma once
// The pieces both pickers are made of.
#include <QString>
#include <functional>
#include <initializer_list>

class QDialog;
class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QDialogButtonBox;
class QWidget;

namespace varnok::ui {

// A list whose only editable column is the one the dialog makes so.
QTableWidget* pickerTable(QWidget* parent, std::initializer_list<const char*> captions);
QTableWidgetItem* readOnlyItem(const QString& text);
QTableWidgetItem* tickItem(bool ticked);
// The hint above the list, as plain text.
QLabel* hintLabel(QWidget* parent, const char* title, const char* text);
// 确定 (btnOk) runs onOk; 取消 (btnCancel) rejects the dialog.
QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk);

}  // namespace varnok::ui
