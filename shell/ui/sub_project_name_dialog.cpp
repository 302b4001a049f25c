/*
 * Asks for a sub-project name in one edit prefilled with the trimmed initial text. 确定 is the
 * default button, so Enter also runs confirm, which accepts only when acceptSubProjectName
 * approves the edit's untrimmed text; runSubProjectNameDialog then returns the trimmed name, and
 * nothing when the dialog is rejected.
 */
#include "shell/ui/sub_project_name_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialog_rules.h"
#include "shell/ui/qt_text.h"

namespace varnok::ui {

SubProjectNameDialog::SubProjectNameDialog(const std::string& initial, UiPort& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
  setObjectName("frmInputSPrjName");
  setWindowTitle(qs(kSubProjectNameCaption));
  auto* box = new QVBoxLayout(this);
  edit_ = new QLineEdit(qs(trimmedText(initial)), this);
  edit_->setObjectName("edtSPrjName");
  edit_->setMinimumWidth(300);
  box->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QString::fromUtf8("确定(&O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = buttons->addButton(QString::fromUtf8("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &SubProjectNameDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  box->addWidget(buttons);
}

std::string SubProjectNameDialog::name() const { return trimmedText(ss(edit_->text())); }

void SubProjectNameDialog::confirm() {
  // A refusal leaves the dialog open with the text as typed.
  if (acceptSubProjectName(ss(edit_->text()), ui_)) accept();
}

std::optional<std::string> runSubProjectNameDialog(const std::string& initial, UiPort& ui, QWidget* parent) {
  SubProjectNameDialog dialog(initial, ui, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // name() trims again, so spaces typed around the name after opening are dropped.
  return dialog.name();
}

}  // namespace varnok::ui
