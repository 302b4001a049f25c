#pragma once
#include <string>
#include <vector>

namespace varnok {

// The busy window's bar: n steps on from position, back to 0 on reaching the maximum.
inline int busyBarAdvance(int position, int n, int maximum) {
  const int next = position + n;
  return maximum <= 0 || next >= maximum ? 0 : next;
}
inline constexpr int kBusyTickMilliseconds = 500;
inline constexpr int kBusyTickStep = 5;
// The progress window's position: below 0 or above 100 becomes 100.
inline int progressBarPosition(int n) { return n < 0 || n > 100 ? 100 : n; }

// One choice of a file dialog's filter "描述|*.ext;*.ext2|描述2|*.x": the description and its patterns.
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.ext"
};
std::vector<FileFilter> parseFileFilter(const std::string& filter);

// Button ids of the question boxes, as the program's dialogs return them.
enum class DialogResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// Every message, question, file choice and progress display of the core goes through this
// port. The GUI implements it with widgets, the CLI from its flags, the tests with a script.
class UiPort {
 public:
  virtual ~UiPort() = default;

  // Information box, top-most, OK only.
  virtual void info(const std::string& text, const std::string& caption = "提示") = 0;
  // Warning box, top-most, OK only; a port without one shows an information box.
  virtual void warn(const std::string& text, const std::string& caption = "提示") { info(text, caption); }
  virtual DialogResult askOkCancel(const std::string& text, const std::string& caption = "提示") = 0;
  virtual DialogResult askYesNo(const std::string& text, const std::string& caption = "提示") = 0;
  virtual DialogResult askYesNoCancel(const std::string& text, const std::string& caption = "提示") = 0;

  // File dialogs; an empty result means the user cancelled. filter is "描述|*.ext|…".
  virtual std::string chooseOpenFile(const std::string& title, const std::string& filter,
                                     const std::string& initialDir) = 0;
  virtual std::string chooseSaveFile(const std::string& title, const std::string& filter,
                                     const std::string& initialDir, const std::string& defaultName) = 0;
  virtual std::string chooseFolder(const std::string& title, const std::string& initialDir) = 0;

  // Busy window: title line, "请稍候....", a bar a 500 ms timer advances by 5.
  virtual void busyShow(const std::string& title, int maximum) = 0;
  virtual void busySetTitle(const std::string& text) = 0;
  virtual void busyStep(int n) = 0;
  virtual void busyClose() = 0;

  // Progress window: an optional caption line and a bar set by position.
  virtual void progressCreate(const std::string& caption) = 0;
  virtual void progressStart(int totalParts) = 0;
  virtual void progressSetPosition(int n) = 0;  // below 0 or above 100 becomes 100
  virtual void progressSetCaption(const std::string& text) = 0;
  virtual int progressPosition() const = 0;
  virtual void progressClose() = 0;

  // Lets waiting window messages run during long work.
  virtual void processEvents() = 0;
};

}  // namespace varnok
