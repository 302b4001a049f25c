#pragma once
// 获取项目经理及资质: managers with their identity numbers, a drop-down of the focused manager's
// qualifications and a tick each; 确定 checks the choice (and the platform, with ZJCX).
#include <QDialog>
#include <string>

#include "services/pickers.h"

class QTableWidget;

namespace varnok::ui {

class ManagerPickerDialog : public QDialog {
  Q_OBJECT
 public:
  ManagerPickerDialog(ServiceSettings settings, bool checkConstruction, UiPort& ui, std::string user,
                      QWidget* parent = nullptr);
  const LookupServices::Manager& choice() const { return choice_; }
  QTableWidget* table() const { return table_; }
  const ManagerPicker& picker() const { return picker_; }

  static constexpr int kQualificationColumn = 3;
  static constexpr int kTickColumn = 4;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend class QualificationDelegate;
  void fill();
  void confirm();
  void chooseQualification(int row, const std::string& qualification);

  ManagerPicker picker_;
  std::string user_;
  QTableWidget* table_ = nullptr;
  LookupServices::Manager choice_;
  bool filling_ = false;
};

}  // namespace varnok::ui
