/*
 * Edits a project's name, unit and two password pairs in six line edits held in edits_, whose
 * order is shared by the field table, the value pointers and the ProjectAttrField indices that
 * edit() uses. The edits start from projectAttrFields for the given mode, and 确定 or Enter on the
 * last field runs confirm, which hands the collected fields, the attributes and the ui port to
 * confirmProjectAttributes; only when it names no field does the dialog accept.
 */
#include "shell/ui/project_attr_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/qt_text.h"

#include <algorithm>

namespace varnok::ui {

ProjectAttrDialog::ProjectAttrDialog(ProjectAttrMode mode, TPrjAttri& attri, UiPort& ui, QWidget* parent)
    : QDialog(parent), attri_(attri), ui_(ui) {
  setObjectName("frmPrjAttr");
  setWindowTitle(qs(kProjectAttrCaption));
  auto* box = new QVBoxLayout(this);
  auto* note = new QLabel(QString::fromUtf8(
                              "说明：以下各项均须填写。工程密码随招标光盘交给投标人，用于打开电子招标文件；"
                              "清单锁定密码随书面修改通知交给投标人。"),
                          this);
  note->setWordWrap(true);
  note->setMinimumWidth(380);
  box->addWidget(note);

  auto* form = new QFormLayout;
  const std::pair<const char*, const char*> fields[] = {
      {"edtName", "工程名称："},       {"edtUnit", "建设单位："},         {"edtPassword", "工程密码："},
      {"edtRePass", "重复工程密码："}, {"edtLockPass", "清单锁定密码："}, {"edtRepLockPass", "重复锁定密码："}};
  for (size_t i = 0; i < edits_.size(); ++i) {
    auto* e = new QLineEdit(this);
    e->setObjectName(fields[i].first);
    // Each edit from the Password field's index onward is masked, which relies on the passwords
    // coming last in the table.
    if (i >= static_cast<size_t>(ProjectAttrField::Password)) e->setEchoMode(QLineEdit::Password);
    form->addRow(QString::fromUtf8(fields[i].second), e);
    edits_[i] = e;
  }
  box->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  // Neither button is auto-default, so Enter never presses one; stepping through fields and
  // confirming on Enter are left to keyPressEvent.
  ok->setAutoDefault(false);
  auto* cancel = buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  cancel->setAutoDefault(false);
  // 确定 goes to confirm rather than accept, so the fields are checked first.
  connect(ok, &QPushButton::clicked, this, &ProjectAttrDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  box->addWidget(buttons);

  const auto shown = projectAttrFields(mode, attri);
  const std::string* values[] = {&shown.name,        &shown.unit,         &shown.password,
                                 &shown.rePassword, &shown.lockPassword, &shown.reLockPassword};
  for (size_t i = 0; i < edits_.size(); ++i) edits_[i]->setText(qs(*values[i]));
}

void ProjectAttrDialog::keyPressEvent(QKeyEvent* event) {
  // Enter moves on to the next field, as the dialog's users are used to; on the last it confirms.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Example: Enter in edtUnit, the second edit, moves focus to edtPassword; Enter in
    // edtRepLockPass, the last, runs confirm. With focus outside the edits, Enter goes to the base
    // class.
    const auto it = std::find(edits_.begin(), edits_.end(), focusWidget());
    if (it != edits_.end()) {
      event->accept();
      if (it + 1 != edits_.end())
        (*(it + 1))->setFocus(Qt::TabFocusReason);
      else
        confirm();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

ProjectAttrFields ProjectAttrDialog::fields() const {
  ProjectAttrFields f;
  std::string* values[] = {&f.name, &f.unit, &f.password, &f.rePassword, &f.lockPassword, &f.reLockPassword};
  for (size_t i = 0; i < edits_.size(); ++i) *values[i] = ss(edits_[i]->text());
  return f;
}

void ProjectAttrDialog::confirm() {
  if (const auto focus = confirmProjectAttributes(fields(), attri_, ui_)) {
    // The dialog stays open, with focus on the field confirmProjectAttributes returned.
    edit(*focus)->setFocus();
    return;
  }
  accept();
}

bool runProjectAttrDialog(ProjectAttrMode mode, TPrjAttri& attri, UiPort& ui, QWidget* parent) {
  ProjectAttrDialog dialog(mode, attri, ui, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace varnok::ui
