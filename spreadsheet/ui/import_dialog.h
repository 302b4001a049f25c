#pragma once
// "导入Excel": the widgets of the item-row import. Every rule is the core's (ItemImport); the
// dialog shows its state and forwards the user's actions.
#include <QDialog>

#include "spreadsheet/item_import.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace varnok {
struct SessionHooks;
}

namespace varnok::ui {

class SampleModel;

class ImportDialog : public QDialog {
  Q_OBJECT
 public:
  ImportDialog(UiPort& ui, TVnDataBase& tables, TDataControl& binding, int kind, bool tender, QWidget* parent = nullptr);
  ~ImportDialog() override;

  ItemImport& core() { return core_; }
  // The controls by their names, for the tests and for keyboard users.
  QLineEdit* edtPath = nullptr;
  QComboBox* cbbsheet = nullptr;
  QLineEdit* edtStart = nullptr;
  QLineEdit* edtEnd = nullptr;
  QPushButton* btnOpen = nullptr;
  QTableWidget* CxColumn = nullptr;
  QTableView* CxSheet = nullptr;
  QCheckBox* chkfb = nullptr;
  QCheckBox* chkqd = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void openWorkbook();
  void sheetChosen(int index);
  void sampleClicked(const QModelIndex& index);
  void mappingEdited(int row, int column);
  void okClicked();
  void showCore();

  ItemImport core_;
  TVnDataBase& tables_;
  TDataControl& binding_;
  int kind_;
  bool tender_;
  SampleModel* sample_ = nullptr;
  bool showing_ = false;
};

// The hooks of the project window's 导入EXCEL and 导出EXCEL buttons: the modal dialog, and the
// export with its save dialog and messages through the ui port.
void installSpreadsheetHooks(SessionHooks& hooks, UiPort& ui, bool tender, QWidget* parent);

}  // namespace varnok::ui
