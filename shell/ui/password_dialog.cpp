/*
 * Asks for a project password in a masked edit, with 确定 accepting and 取消 rejecting the dialog, and
 * places itself at the centre of the primary screen once sized. runPasswordDialog runs it modally
 * and hands back the UTF-8 text only when it was accepted.
 */
#include "shell/ui/password_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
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
  ok_ = ok;
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  box->addWidget(buttons);
  adjustSize();
  // adjustSize above fixes the size so rect().center() centres it; without a screen Qt's own
  // placement stays.
  if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void PasswordDialog::keyPressEvent(QKeyEvent* event) {
  // Enter in the edit moves on to 确定; a second Enter presses it.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == edit_) {
    // Returning before the base class keeps this Enter from pressing a default button; accepting
    // it stops it reaching the parent.
    event->accept();
    ok_->setFocus(Qt::TabFocusReason);
    return;
  }
  QDialog::keyPressEvent(event);
}

std::string PasswordDialog::text() const { return ss(edit_->text()); }

std::optional<std::string> runPasswordDialog(QWidget* parent) {
  PasswordDialog dialog(parent);
  // Escape or closing the window also yields nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.text();
}

}  // namespace varnok::ui
