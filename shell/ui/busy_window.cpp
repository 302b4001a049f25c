/*
 * Provides two frameless, stay-on-top tool windows for long work, each laid out once and centred
 * on its owner when started. BusyWindow moves its bar on its own: start shows it and runs a timer
 * whose every tick advances the bar through busyBarAdvance, and stop halts the timer and hides the
 * window. ProgressWindow moves only when setPosition is called, clamped to the range start set.
 * Updates call repaint so a change is painted at once rather than when the event loop next runs.
 */
#include "shell/ui/busy_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/ui_port.h"

namespace varnok::ui {
namespace {

// adjustSize comes first so rect() is the final size. Example: an owner frame at (100,100) sized
// 800×600 has centre (499,399); a 360×120 window has rect centre (179,59), so it moves to
// (320,340).
void centreOn(QWidget* w, QWidget* owner) {
  w->adjustSize();
  // Falls back to the primary screen's free area when the owner is absent or hidden, and to a
  // fixed 1024×768 area when there is no screen.
  QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                                           : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                                            : QRect(0, 0, 1024, 768));
  w->move(area.center() - w->rect().center());
}

QFrame::Shape panelShape() { return QFrame::Box; }

}  // namespace

BusyWindow::BusyWindow(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
  setObjectName("frmProgress");
  setFrameShape(panelShape());
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));  // the info colour
  setPalette(p);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(18, 14, 18, 14);
  title_ = new QLabel(this);
  title_->setObjectName("title");
  auto* wait = new QLabel(QString::fromUtf8("请稍候...."), this);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(320);
  box->addWidget(title_);
  box->addWidget(wait);
  box->addWidget(bar_);
  timer_.setInterval(kBusyTickMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { step(kBusyTickStep); });
}

void BusyWindow::start(const QString& title, int maximum) {
  title_->setText(title);
  // A maximum of 0 or less still gives the range 0..1, so the bar never has an empty range.
  bar_->setRange(0, std::max(maximum, 1));
  bar_->setValue(0);
  centreOn(this, owner_);
  show();
  raise();
  timer_.start();
}

void BusyWindow::setTitle(const QString& title) {
  title_->setText(title);
  repaint();
}

void BusyWindow::step(int n) {
  bar_->setValue(busyBarAdvance(bar_->value(), n, bar_->maximum()));
  repaint();
}

void BusyWindow::stop() {
  timer_.stop();
  hide();
}

QString BusyWindow::title() const { return title_->text(); }
int BusyWindow::position() const { return bar_->value(); }

ProgressWindow::ProgressWindow(const QString& caption, QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
  setObjectName("ProcessBar");
  setFrameShape(panelShape());
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(18, 14, 18, 14);
  caption_ = new QLabel(caption, this);
  caption_->setVisible(!caption.isEmpty());
  bar_ = new QProgressBar(this);
  bar_->setMinimumWidth(360);
  box->addWidget(caption_);
  box->addWidget(bar_);
}

void ProgressWindow::start(int totalParts) {
  bar_->setRange(0, std::max(totalParts, 1));
  bar_->setValue(0);
  centreOn(this, owner_);
  show();
  raise();
  // Lets the just-shown window paint before the caller's work starts.
  QApplication::processEvents();
}

void ProgressWindow::setPosition(int n) {
  bar_->setValue(std::min(progressBarPosition(n), bar_->maximum()));
  repaint();
}

void ProgressWindow::setCaption(const QString& text) {
  // Only a window created with a non-empty caption shows captions; isVisibleTo checks the label's
  // own state, not whether the window is on screen, so the others drop every later text.
  if (caption_->isVisibleTo(this)) caption_->setText(text);
}

int ProgressWindow::position() const { return bar_->value(); }
QString ProgressWindow::caption() const { return caption_->text(); }

}  // namespace varnok::ui
