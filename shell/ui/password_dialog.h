#pragma once
// The password prompt of an opened project (提示 / 请输入密码：), centred on the desktop.
#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace varnok::ui {

class PasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PasswordDialog(QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  std::string text() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit* edit_;
  QPushButton* ok_ = nullptr;
};

// The typed text on 确定, nothing on 取消.
std::optional<std::string> runPasswordDialog(QWidget* parent);

}  // namespace varnok::ui
