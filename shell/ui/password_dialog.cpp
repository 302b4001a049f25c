#include "shell/ui/password_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/dialog_rules.h"
#include "shell/ui/qt_text.h"

namespace varnok::ui {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInput");
  setWindowTitle(qs(kPasswordPromptCaption));
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(qs(kPasswordPromptLabel), this));
  edit_ = new QLineEdit(this);
  edit_->setObjectName("edtPsw");
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMinimumWidth(260);
  box->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  auto* cancel = buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter moves on to 确定, a second Enter presses it.
  connect(edit_, &QLineEdit::returnPressed, ok, [ok] { ok->setFocus(); });
  box->addWidget(buttons);
  adjustSize();
  if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

std::string PasswordDialog::text() const { return ss(edit_->text()); }

std::optional<std::string> runPasswordDialog(QWidget* parent) {
  PasswordDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.text();
}

}  // namespace varnok::ui
