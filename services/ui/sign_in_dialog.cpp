/*
 * A modal sign-in form: user name, masked password, OK and Cancel. OK hands both texts to
 * SignInForm, and the dialog closes only when that returns a user name.
 */
#include "services/ui/sign_in_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnok::ui {

SignInDialog::SignInDialog(ServiceSettings settings, UiPort& ui, QWidget* parent)
    : QDialog(parent), form_(std::move(settings), ui) {
  setWindowTitle(QString::fromUtf8(kSignInCaption));
  setObjectName("TfrmLogin");
  user_ = new QLineEdit(this);
  user_->setObjectName("edtUser");
  password_ = new QLineEdit(this);
  password_->setObjectName("edtPassword");
  password_->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8("*用户名："), user_);
  form->addRow(QString::fromUtf8("*密码："), password_);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  // As the default button, OK is pressed by Enter in either field.
  ok->setDefault(true);
  auto* cancel = buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  connect(ok, &QPushButton::clicked, this, &SignInDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// When the form returns nothing, the dialog stays open with both fields as typed, so the user can
// correct them.
void SignInDialog::confirm() {
  auto user = form_.confirm(user_->text().toStdString(), password_->text().toStdString());
  if (!user) return;
  userName_ = std::move(*user);
  password_->clear();  // not kept in the widget once it has served
  accept();
}

}  // namespace varnok::ui
