#pragma once
// 新建工程属性: the project's names and passwords, new or edited. The checks and what is written
// into the attributes are the core's (shell/dialog_rules.h).
#include <QDialog>

#include <array>

#include "shell/dialog_rules.h"

class QLineEdit;

namespace varnok::ui {

class ProjectAttrDialog : public QDialog {
  Q_OBJECT
 public:
  ProjectAttrDialog(ProjectAttrMode mode, TPrjAttri& attri, UiPort& ui, QWidget* parent = nullptr);

  QLineEdit* edit(ProjectAttrField field) const { return edits_[static_cast<size_t>(field)]; }
  ProjectAttrFields fields() const;

 public slots:
  // 确定: the first problem is shown and its field focused; otherwise the attributes are filled.
  void confirm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TPrjAttri& attri_;
  UiPort& ui_;
  std::array<QLineEdit*, 6> edits_{};
};

// Shows the dialog modally; true when it closed with OK (the attributes then hold the fields).
bool runProjectAttrDialog(ProjectAttrMode mode, TPrjAttri& attri, UiPort& ui, QWidget* parent);

}  // namespace varnok::ui
