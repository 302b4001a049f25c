#pragma once
// 关于: the application title, the About text's three lines and the program's version.
#include <QDialog>

#include "shell/dialog_rules.h"

namespace varnok::ui {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(const AboutBoxText& text, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The program file's version numbers.
std::array<int, 4> programVersion();

}  // namespace varnok::ui
