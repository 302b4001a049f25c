#pragma once
// The ui port with Qt: top-most message boxes with the core's captions, file dialogs with the
// core's "描述|*.ext" filters, and the busy and progress windows.
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

#include "shell/ui/busy_window.h"
#include "shell/ui_port.h"

class QFileDialog;
class QWidget;

namespace varnok::ui {

// Qt name filters for a core filter. Patterns Qt's dialog cannot read (non-ASCII extensions) are
// matched by the dialog's proxy instead; the filters then carry "(*)" and hide their details.
struct QtFileFilters {
  QStringList names;
  std::vector<QStringList> patterns;  // per name
  bool needsProxy = false;
};
QtFileFilters qtFileFilters(const std::string& filter);
// Applies a core filter to a (non-native) file dialog.
void applyFileFilter(QFileDialog& dialog, const std::string& filter);

class QtUiPort : public UiPort {
 public:
  explicit QtUiPort(QWidget* owner = nullptr);
  ~QtUiPort() override;
  void setOwner(QWidget* owner) { owner_ = owner; }

  void info(const std::string& text, const std::string& caption) override;
  void warn(const std::string& text, const std::string& caption) override;
  DialogResult askOkCancel(const std::string& text, const std::string& caption) override;
  DialogResult askYesNo(const std::string& text, const std::string& caption) override;
  DialogResult askYesNoCancel(const std::string& text, const std::string& caption) override;

  std::string chooseOpenFile(const std::string& title, const std::string& filter, const std::string& initialDir) override;
  std::string chooseSaveFile(const std::string& title, const std::string& filter, const std::string& initialDir,
                             const std::string& defaultName) override;
  std::string chooseFolder(const std::string& title, const std::string& initialDir) override;

  void busyShow(const std::string& title, int maximum) override;
  void busySetTitle(const std::string& text) override;
  void busyStep(int n) override;
  void busyClose() override;

  void progressCreate(const std::string& caption) override;
  void progressStart(int totalParts) override;
  void progressSetPosition(int n) override;
  void progressSetCaption(const std::string& text) override;
  int progressPosition() const override;
  void progressClose() override;

  void processEvents() override;

  // The windows while they exist (null otherwise).
  BusyWindow* busyWindow() const { return busy_; }
  ProgressWindow* progressWindow() const { return progress_; }

 private:
  // A box or dialog the user must answer stands alone: the busy and progress windows, top-most
  // themselves, would cover it or linger behind it. They stay hidden after it until the work moves
  // them on again, so work that closes them right after its last message never shows them again.
  void setWorkWindowsAside();
  void resumeWorkWindows();
  std::vector<QPointer<QWidget>> setAside_;

  QPointer<QWidget> owner_;
  QPointer<BusyWindow> busy_;
  QPointer<ProgressWindow> progress_;
};

}  // namespace varnok::ui
