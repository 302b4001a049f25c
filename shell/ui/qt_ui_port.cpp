/*
 * Implements UiPort with Qt: message boxes through ask, file and folder choice through non-native
 * QFileDialogs filtered by the core's filter strings, and the busy and progress windows, created
 * on demand and held through QPointers that fall to null when the windows are deleted. Every
 * question or file dialog first hides whichever work window is visible and records it, and the
 * next busy, progress or processEvents call shows those again. Filters pass through
 * parseFileFilter, qtFileFilters and applyFileFilter, which adds a PatternProxy when a pattern is
 * beyond Qt's own matching.
 */
#include "shell/ui/qt_ui_port.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include "shell/ui/qt_text.h"

namespace varnok::ui {
namespace {

// True for an empty list; one pattern with any character outside the class, such as a non-ASCII
// letter, makes the whole list false.
bool qtCanReadPatterns(const QStringList& patterns) {
  // Qt's dialogs take patterns of ASCII letters, digits and a few marks only.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.*?\\-\\[\\]]+$"));
  for (const auto& p : patterns)
    if (!plain.match(p).hasMatch()) return false;
  return true;
}

// Lists folders and the files matching the chosen filter's patterns.
class PatternProxy : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setPatterns(const QStringList& patterns) {
    expressions_.clear();
    for (const auto& p : patterns)
      expressions_.push_back(QRegularExpression::fromWildcard(p, Qt::CaseInsensitive));
    invalidateFilter();
  }

 protected:
  // Folders always pass so the user can still browse into them; with no file model as source or no
  // patterns every row passes. Names match case-insensitively against any one of the wildcards.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!fs || expressions_.isEmpty()) return true;
    const QModelIndex index = fs->index(row, 0, parent);
    if (fs->isDir(index)) return true;
    const QString name = fs->fileName(index);
    for (const auto& e : expressions_)
      if (e.match(name).hasMatch()) return true;
    return false;
  }

 private:
  QList<QRegularExpression> expressions_;
};

QMessageBox::StandardButton ask(QWidget* owner, QMessageBox::Icon icon, const std::string& text,
                                const std::string& caption, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, qs(caption), qs(text), buttons, owner);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // The program's own button texts, whatever translation Qt has.
  const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
      {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是(&Y)"}, {QMessageBox::No, "否(&N)"}};
  for (const auto& [b, t] : texts)
    if (auto* button = box.button(b)) button->setText(QString::fromUtf8(t));
  // askYesNo passes NoButton and so leaves the choice of default to QMessageBox.
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // A short text gives a box too narrow for its caption beside the title bar's buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(260, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  box.exec();
  auto* clicked = box.clickedButton();
  // With no clicked button recorded, the answer is Cancel when the box had one, otherwise No.
  if (!clicked) return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
  return box.standardButton(clicked);
}

DialogResult resultOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok: return DialogResult::Ok;
    case QMessageBox::Yes: return DialogResult::Yes;
    case QMessageBox::No: return DialogResult::No;
    // Any other button, including the Cancel that ask may return, maps to Cancel.
    default: return DialogResult::Cancel;
  }
}

}  // namespace

QtFileFilters qtFileFilters(const std::string& filter) {
  QtFileFilters out;
  const auto parsed = parseFileFilter(filter);
  for (const auto& f : parsed) {
    QStringList patterns;
    for (const auto& p : f.patterns) patterns << qs(p);
    // One filter with an unreadable pattern sets needsProxy for the whole set.
    if (!qtCanReadPatterns(patterns)) out.needsProxy = true;
    out.patterns.push_back(patterns);
  }
  // A second pass is needed because every name depends on needsProxy from all filters. Example:
  // description Text with *.txt and *.log gives Text (*.txt *.log); with needsProxy set it gives
  // Text (*).
  for (size_t i = 0; i < parsed.size(); ++i) {
    const QString description = qs(parsed[i].description);
    out.names << (out.needsProxy ? description + QStringLiteral(" (*)")
                                 : description + QStringLiteral(" (") + out.patterns[i].join(' ') + QStringLiteral(")"));
  }
  return out;
}

// Qt's own dialog opens too narrow for Chinese names, sizes and dates; its type column holds the
// system's English type names.
void fitFileDialog(QFileDialog& dialog) {
  dialog.resize(880, 520);
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    // On a QFileSystemModel the columns are name, size, type and date modified, so this hides the
    // type column.
    details->setColumnHidden(2, true);
    details->header()->resizeSection(0, 460);
    details->header()->resizeSection(1, 100);
    details->header()->resizeSection(3, 170);
  }
}

// Sets the Qt names and, when needsProxy is set, a PatternProxy parented to the dialog and so
// deleted with it. For the default suffix, a first pattern *.txt gives txt, while *.* and * give
// none.
void applyFileFilter(QFileDialog& dialog, const std::string& filter) {
  const auto filters = qtFileFilters(filter);
  // A filter string that parses to no filters leaves the dialog unfiltered.
  if (filters.names.isEmpty()) return;
  dialog.setNameFilters(filters.names);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // A save dialog completes a bare name with the first filter's extension.
  if (const QStringList& first = filters.patterns.front();
      !first.isEmpty() && first.front().startsWith("*.") && first.front().indexOf('*', 1) < 0)
    dialog.setDefaultSuffix(first.front().mid(2));
  if (!filters.needsProxy) return;
  auto* proxy = new PatternProxy(&dialog);
  dialog.setProxyModel(proxy);
  // The proxy starts on the first filter's patterns, the filter setNameFilters leaves selected;
  // the lambda keeps its own copy of filters and maps a chosen name back to its pattern list by
  // position.
  proxy->setPatterns(filters.patterns.front());
  QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, [proxy, filters](const QString& name) {
    const auto i = filters.names.indexOf(name);
    if (i >= 0) proxy->setPatterns(filters.patterns[static_cast<size_t>(i)]);
  });
}

void QtUiPort::setWorkWindowsAside() {
  // Only visible windows are hidden and recorded, so a second call before any resume adds no
  // duplicates.
  for (QWidget* w : {static_cast<QWidget*>(busy_.data()), static_cast<QWidget*>(progress_.data())})
    if (w && w->isVisible()) {
      w->hide();
      setAside_.emplace_back(w);
    }
}

void QtUiPort::resumeWorkWindows() {
  // A window deleted since it was set aside reads as null through its QPointer and is skipped.
  for (const auto& w : setAside_)
    if (w) w->show();
  setAside_.clear();
}

QtUiPort::QtUiPort(QWidget* owner) : owner_(owner) {}
// Deleting a null QPointer does nothing, so windows already closed, or destroyed with their owner,
// are not deleted twice.
QtUiPort::~QtUiPort() {
  delete busy_;
  delete progress_;
}

void QtUiPort::info(const std::string& text, const std::string& caption) {
  setWorkWindowsAside();
  ask(owner_, QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}
void QtUiPort::warn(const std::string& text, const std::string& caption) {
  setWorkWindowsAside();
  ask(owner_, QMessageBox::Warning, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}
DialogResult QtUiPort::askOkCancel(const std::string& text, const std::string& caption) {
  setWorkWindowsAside();
  return resultOf(ask(owner_, QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Ok));
}
DialogResult QtUiPort::askYesNo(const std::string& text, const std::string& caption) {
  setWorkWindowsAside();
  return resultOf(ask(owner_, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::NoButton));
}
DialogResult QtUiPort::askYesNoCancel(const std::string& text, const std::string& caption) {
  setWorkWindowsAside();
  return resultOf(ask(owner_, QMessageBox::Question, text, caption,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
}

std::string QtUiPort::chooseOpenFile(const std::string& title, const std::string& filter, const std::string& initialDir) {
  setWorkWindowsAside();
  QFileDialog dialog(owner_, qs(title), qs(initialDir));
  // The non-native dialog is the one whose tree view fitFileDialog adjusts and whose model the
  // proxy can filter.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  fitFileDialog(dialog);
  applyFileFilter(dialog, filter);
  // Clears any default suffix applyFileFilter set, so an opened name is taken as chosen.
  dialog.setDefaultSuffix({});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return ss(dialog.selectedFiles().front());
}

std::string QtUiPort::chooseSaveFile(const std::string& title, const std::string& filter, const std::string& initialDir,
                                     const std::string& defaultName) {
  setWorkWindowsAside();
  QFileDialog dialog(owner_, qs(title), qs(initialDir));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The core asks its own overwrite question where it has one.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  fitFileDialog(dialog);
  applyFileFilter(dialog, filter);
  // Preselects defaultName; on accepting, the default suffix from the first filter is added when
  // the name has no extension.
  if (!defaultName.empty()) dialog.selectFile(qs(defaultName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return ss(dialog.selectedFiles().front());
}

std::string QtUiPort::chooseFolder(const std::string& title, const std::string& initialDir) {
  setWorkWindowsAside();
  // getExistingDirectory gives an empty string on cancel, which becomes an empty std::string.
  return ss(QFileDialog::getExistingDirectory(owner_, qs(title), qs(initialDir),
                                              QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog));
}

void QtUiPort::busyShow(const std::string& title, int maximum) {
  resumeWorkWindows();
  // One BusyWindow is kept until busyClose; a later busyShow reuses it and restarts its bar at
  // zero.
  if (!busy_) busy_ = new BusyWindow(owner_);
  busy_->start(qs(title), maximum);
}
void QtUiPort::busySetTitle(const std::string& text) {
  resumeWorkWindows();
  if (busy_) busy_->setTitle(qs(text));
}
void QtUiPort::busyStep(int n) {
  resumeWorkWindows();
  if (busy_) busy_->step(n);
}
void QtUiPort::busyClose() {
  if (!busy_) return;
  busy_->stop();
  // The QPointer then reads null, so later busy calls other than busyShow do nothing.
  delete busy_;
}

void QtUiPort::progressCreate(const std::string& caption) {
  // Each create replaces any previous window, and the new one stays hidden until progressStart.
  delete progress_;
  progress_ = new ProgressWindow(qs(caption), owner_);
}
void QtUiPort::progressStart(int totalParts) {
  resumeWorkWindows();
  if (progress_) progress_->start(totalParts);
}
void QtUiPort::progressSetPosition(int n) {
  resumeWorkWindows();
  if (progress_) progress_->setPosition(n);
}
void QtUiPort::progressSetCaption(const std::string& text) {
  resumeWorkWindows();
  if (progress_) progress_->setCaption(qs(text));
}
int QtUiPort::progressPosition() const { return progress_ ? progress_->position() : 0; }
void QtUiPort::progressClose() { delete progress_; }

void QtUiPort::processEvents() {
  // Brings back set-aside work windows before pumping events, as every busy and progress update
  // does.
  resumeWorkWindows();
  QApplication::processEvents();
}

}  // namespace varnok::ui
