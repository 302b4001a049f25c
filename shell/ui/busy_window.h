#pragma once
// The busy window: borderless, centred on the main window, an info-coloured panel with the title
// line, "请稍候...." and a bar that a timer keeps moving while long work runs.
#include <QFrame>
#include <QTimer>

class QLabel;
class QProgressBar;

namespace varnok::ui {

class BusyWindow : public QFrame {
  Q_OBJECT
 public:
  explicit BusyWindow(QWidget* owner);
  void start(const QString& title, int maximum);
  void setTitle(const QString& title);
  void step(int n);
  void stop();

  QString title() const;
  int position() const;

 private:
  QWidget* owner_;
  QLabel* title_;
  QProgressBar* bar_;
  QTimer timer_;
};

// The progress window: an optional caption line over a bar set by position.
class ProgressWindow : public QFrame {
  Q_OBJECT
 public:
  ProgressWindow(const QString& caption, QWidget* owner);
  void start(int totalParts);
  void setPosition(int n);
  void setCaption(const QString& text);
  int position() const;
  QString caption() const;

 private:
  QWidget* owner_;
  QLabel* caption_;
  QProgressBar* bar_;
};

}  // namespace varnok::ui
