#pragma once
// 请输入单项工程名称: the name of a new or renamed sub-project.
#include <QDialog>

#include <optional>
#include <string>

#include "shell/ui_port.h"

class QLineEdit;

namespace varnok::ui {

class SubProjectNameDialog : public QDialog {
  Q_OBJECT
 public:
  SubProjectNameDialog(const std::string& initial, UiPort& ui, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  std::string name() const;

 public slots:
  // 确定 keeps the dialog open while the name is empty.
  void confirm();

 private:
  UiPort& ui_;
  QLineEdit* edit_;
};

// The trimmed name on 确定, nothing on 取消.
std::optional<std::string> runSubProjectNameDialog(const std::string& initial, UiPort& ui, QWidget* parent);

}  // namespace varnok::ui
