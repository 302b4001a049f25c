#pragma once
// 登陆: user name and masked password; 确定 goes to the sign-in rules, which keep the dialog open
// until the service accepts.
#include <QDialog>
#include <string>

#include "services/sign_in.h"

class QLineEdit;
class QPushButton;

namespace varnok::ui {

class SignInDialog : public QDialog {
  Q_OBJECT
 public:
  SignInDialog(ServiceSettings settings, UiPort& ui, QWidget* parent = nullptr);
  // The accepted user name once the dialog closed with OK.
  const std::string& userName() const { return userName_; }

 private:
  void confirm();

  SignInForm form_;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  std::string userName_;
};

}  // namespace varnok::ui
