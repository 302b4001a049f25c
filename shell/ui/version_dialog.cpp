/*
 * Builds the modal version dialog: two group boxes side by side, one for the main program's
 * version, area and standard and one for the package file's, then a word-wrapped link label and
 * one OK button. runVersionDialog creates the dialog on the stack and blocks in exec until it
 * closes. Every widget and layout has the dialog or a group box as parent, so Qt deletes them with
 * the dialog.
 */
#include "shell/ui/version_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/qt_text.h"

namespace varnok::ui {
namespace {

// Makes one titled box of three label rows. The labels belong to the box and the box to parent, so
// the caller only adds it to a layout.
QGroupBox* versionGroup(const char* title, const std::string& version, const std::string& area,
                        const std::string& standard, QWidget* parent) {
  auto* group = new QGroupBox(QString::fromUtf8(title), parent);
  auto* form = new QFormLayout(group);
  form->addRow(QString::fromUtf8("版 本 号："), new QLabel(qs(version), group));
  form->addRow(QString::fromUtf8("地    区："), new QLabel(qs(area), group));
  form->addRow(QString::fromUtf8("计价规范："), new QLabel(qs(standard), group));
  group->setMinimumWidth(220);
  return group;
}

}  // namespace

VersionDialog::VersionDialog(const VersionDialogText& text, QWidget* parent) : QDialog(parent) {
  setObjectName("frm_UpdateProgram");
  setWindowTitle(qs(text.caption));
  auto* box = new QVBoxLayout(this);
  auto* groups = new QHBoxLayout;
  groups->addWidget(versionGroup("主程序版本", text.programVersion, text.programArea, text.programStandard, this));
  groups->addWidget(versionGroup("文件版本", text.packageVersion, text.packageArea, text.packageStandard, this));
  box->addLayout(groups);
  auto* link = new QLabel(this);
  link->setObjectName("link");
  // Without an address the text is shown plainly; an address turns it into a link.
  if (text.linkUrl.empty()) {
    link->setText(qs(text.link));
  } else {
    // Both the address and the text are HTML-escaped, so a quote or angle bracket in either cannot
    // break the anchor markup.
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(qs(text.linkUrl).toHtmlEscaped(), qs(text.link).toHtmlEscaped()));
    link->setToolTip(qs(text.linkUrl));
    // A click then opens the address in the system's browser without any slot.
    link->setOpenExternalLinks(true);
  }
  link->setWordWrap(true);
  box->addWidget(link);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  box->addWidget(buttons);
}

void runVersionDialog(const VersionDialogText& text, QWidget* parent) {
  VersionDialog dialog(text, parent);
  dialog.exec();
}

}  // namespace varnok::ui
