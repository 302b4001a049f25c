/*
 * Shows a frameless modal progress window while runDocumentArchive writes the archive on the
 * calling thread. Events are pumped from the progress callback so the bar repaints. run returns
 * the worker's result and closes the window with accept or reject.
 */
#include "package/ui/archive_progress_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "package/archive_thread.h"

#include <algorithm>

namespace varnok::ui {

ArchiveProgressDialog::ArchiveProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("FrmFile");
  setWindowTitle(QString::fromUtf8(kDocumentArchiveCaption));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(20, 16, 20, 16);
  frame->addWidget(new QLabel(QString::fromUtf8(kDocumentArchiveLabel), this));
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setMinimumWidth(360);
  frame->addWidget(bar_);
  setStyleSheet(QStringLiteral("QDialog#FrmFile { border: 1px solid palette(dark); }"));
}

bool ArchiveProgressDialog::run(const std::vector<PackItem>& files, const std::filesystem::path& target,
                                const std::string& password, std::string* failure) {
  setModal(true);
  show();
  raise();
  // Paints the window before the archive call blocks the event loop.
  QApplication::processEvents();
  const bool ok = runDocumentArchive(
      files, target, password,
      [this](int p) {
        setPercent(p);
        // Records p as the worker reported it, before clamping.
        shown_.push_back(p);
        // User input is excluded, so clicks and keys wait until the archive is written while paint
        // events still run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      },
      failure);
  if (ok) bar_->setValue(100);
  hide();
  if (ok)
    accept();
  else
    reject();
  return ok;
}

int ArchiveProgressDialog::percent() const { return bar_->value(); }
void ArchiveProgressDialog::setPercent(int percent) { bar_->setValue(std::clamp(percent, 0, 100)); }

}  // namespace varnok::ui
