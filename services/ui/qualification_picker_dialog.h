#pragma once
// 获取企业资质: the enterprise's qualifications with a tick each; 确定 returns the single ticked one.
#include <string>

#include "services/pickers.h"
#include "services/ui/picker_dialog.h"

namespace varnok::ui {

class QualificationPickerDialog : public PickerDialog {
  Q_OBJECT
 public:
  QualificationPickerDialog(ServiceSettings settings, UiPort& ui, std::string user, QWidget* parent = nullptr);
  const std::string& qualification() const { return qualification_; }

 private:
  void load() override { picker_.load(user_); }
  void fillRows() override;
  void tick(int row, bool on) override { picker_.tick(row, on); }
  void confirm() override;

  QualificationPicker picker_;
  std::string user_;
  std::string qualification_;
};

}  // namespace varnok::ui
