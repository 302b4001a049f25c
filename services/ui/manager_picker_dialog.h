#pragma once
// 获取项目经理及资质: managers with their identity numbers, a drop-down of the focused manager's
// qualifications and a tick each; 确定 checks the choice (and the platform, with ZJCX).
#include <string>

#include "services/pickers.h"
#include "services/ui/picker_dialog.h"

namespace varnok::ui {

class ManagerPickerDialog : public PickerDialog {
  Q_OBJECT
 public:
  ManagerPickerDialog(ServiceSettings settings, bool checkConstruction, UiPort& ui, std::string user,
                      QWidget* parent = nullptr);
  const LookupServices::Manager& choice() const { return choice_; }
  const ManagerPicker& picker() const { return picker_; }

  static constexpr int kQualificationColumn = 3;
  static constexpr int kTickColumn = 4;

 private:
  friend class QualificationDelegate;
  void load() override { picker_.load(user_); }
  void fillRows() override;
  void tick(int row, bool on) override { picker_.tick(row, on); }
  void confirm() override;
  void chooseQualification(int row, const std::string& qualification);

  ManagerPicker picker_;
  std::string user_;
  LookupServices::Manager choice_;
};

}  // namespace varnok::ui
