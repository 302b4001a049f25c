#pragma once
// 文件版本提示: the program's and the package's versions side by side, and the download link.
#include <QDialog>

#include "shell/dialog_rules.h"

namespace varnok::ui {

class VersionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit VersionDialog(const VersionDialogText& text, QWidget* parent = nullptr);
};

void runVersionDialog(const VersionDialogText& text, QWidget* parent);

}  // namespace varnok::ui
