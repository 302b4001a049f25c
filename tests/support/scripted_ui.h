#pragma once
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/ui_port.h"

namespace varnok::test {

// The user as a test script: every call to the port is recorded in order, and questions and
// dialogs take their answers from queues filled beforehand. A question or dialog nobody scripted
// fails the test and answers as a cancelling user would.
class ScriptedUi : public UiPort {
 public:
  enum class Kind {
    Info,
    Warning,
    AskOkCancel,
    AskYesNo,
    AskYesNoCancel,
    ChooseOpenFile,
    ChooseSaveFile,
    ChooseFolder,
    BusyShow,
    BusySetTitle,
    BusyStep,
    BusyClose,
    ProgressCreate,
    ProgressStart,
    ProgressSetPosition,
    ProgressSetCaption,
    ProgressClose,
    ProcessEvents,
  };

  struct Event {
    Kind kind;
    std::string text;     // message, title or caption line
    std::string caption;  // box caption, or the file dialog's filter
    std::string dir;      // initial folder of a file dialog
    std::string name;     // default name of the save dialog
    int number = 0;       // maximum, step, total or position
    bool operator==(const Event&) const = default;
  };

  // Answers, consumed in order per kind.
  void answerOkCancel(DialogResult r) { okCancel_.push_back(r); }
  void answerYesNo(DialogResult r) { yesNo_.push_back(r); }
  void answerYesNoCancel(DialogResult r) { yesNoCancel_.push_back(r); }
  void answerOpenFile(std::string path) { openFiles_.push_back(std::move(path)); }
  void answerSaveFile(std::string path) { saveFiles_.push_back(std::move(path)); }
  void answerFolder(std::string path) { folders_.push_back(std::move(path)); }
  // Answers queued but never asked for.
  std::size_t unusedAnswers() const;

  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> events(Kind kind) const;
  // Texts of the information boxes, in order.
  std::vector<std::string> messages() const;
  // Texts of the three question boxes, in order.
  std::vector<std::string> questions() const;
  bool busyVisible() const { return busyVisible_; }
  void clear() { events_.clear(); }

  void info(const std::string& text, const std::string& caption = "提示") override;
  void warn(const std::string& text, const std::string& caption = "提示") override;
  DialogResult askOkCancel(const std::string& text, const std::string& caption = "提示") override;
  DialogResult askYesNo(const std::string& text, const std::string& caption = "提示") override;
  DialogResult askYesNoCancel(const std::string& text, const std::string& caption = "提示") override;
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
  int progressPosition() const override { return progressPosition_; }
  void progressClose() override;
  void processEvents() override;

 private:
  template <typename T>
  T take(std::deque<T>& queue, T fallback, const Event& asked);

  std::vector<Event> events_;
  std::deque<DialogResult> okCancel_, yesNo_, yesNoCancel_;
  std::deque<std::string> openFiles_, saveFiles_, folders_;
  bool busyVisible_ = false;
  int progressPosition_ = 0;
};

const char* kindName(ScriptedUi::Kind kind);
std::ostream& operator<<(std::ostream& os, const ScriptedUi::Event& e);

}  // namespace varnok::test
