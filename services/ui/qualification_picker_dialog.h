#pragma once
// 获取企业资质: the enterprise's qualifications with a tick each; 确定 returns the single ticked one.
#include <QDialog>
#include <string>

#include "services/pickers.h"

class QTableWidget;

namespace varnok::ui {

class QualificationPickerDialog : public QDialog {
  Q_OBJECT
 public:
  QualificationPickerDialog(ServiceSettings settings, UiPort& ui, std::string user, QWidget* parent = nullptr);
  const std::string& qualification() const { return qualification_; }
  QTableWidget* table() const { return table_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fill();
  void confirm();

  QualificationPicker picker_;
  std::string user_;
  QTableWidget* table_ = nullptr;
  std::string qualification_;
  bool filling_ = false;
};

}  // namespace varnok::ui
