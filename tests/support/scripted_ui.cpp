/*
 * Implements the scripted user. Every port call appends an Event to events_, in call order.
 * Questions and file dialogs then pop their answer from their own queue through take, and an empty
 * queue fails the test but still returns a cancelling answer. Busy and progress calls also track a
 * visible flag and a position that tests can read back. The query methods only filter the recorded
 * events.
 */
#include "support/scripted_ui.h"

#include <gtest/gtest.h>

#include <ostream>

namespace varnok::test {

// The "?" fallback covers values outside the listed enumerators, such as a cast integer.
const char* kindName(ScriptedUi::Kind kind) {
  using K = ScriptedUi::Kind;
  switch (kind) {
    case K::Info: return "info";
    case K::Warning: return "warning";
    case K::AskOkCancel: return "askOkCancel";
    case K::AskYesNo: return "askYesNo";
    case K::AskYesNoCancel: return "askYesNoCancel";
    case K::ChooseOpenFile: return "chooseOpenFile";
    case K::ChooseSaveFile: return "chooseSaveFile";
    case K::ChooseFolder: return "chooseFolder";
    case K::BusyShow: return "busyShow";
    case K::BusySetTitle: return "busySetTitle";
    case K::BusyStep: return "busyStep";
    case K::BusyClose: return "busyClose";
    case K::ProgressCreate: return "progressCreate";
    case K::ProgressStart: return "progressStart";
    case K::ProgressSetPosition: return "progressSetPosition";
    case K::ProgressSetCaption: return "progressSetCaption";
    case K::ProgressClose: return "progressClose";
    case K::ProcessEvents: return "processEvents";
  }
  return "?";
}

// Text is always printed, and the other fields only when set. For example, an Info event with
// caption 提示 prints info("text", "提示").
std::ostream& operator<<(std::ostream& os, const ScriptedUi::Event& e) {
  os << kindName(e.kind) << "(\"" << e.text << "\"";
  if (!e.caption.empty()) os << ", \"" << e.caption << "\"";
  if (!e.dir.empty()) os << ", dir \"" << e.dir << "\"";
  if (!e.name.empty()) os << ", name \"" << e.name << "\"";
  if (e.number != 0) os << ", " << e.number;
  return os << ")";
}

// ADD_FAILURE is non-fatal, so the code under test carries on with the fallback as if the user had
// cancelled. The asked event is already in events_, so the log still shows the unscripted
// question.
template <typename T>
T ScriptedUi::take(std::deque<T>& queue, T fallback, const Event& asked) {
  if (queue.empty()) {
    ADD_FAILURE() << "unscripted " << asked;
    return fallback;
  }
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

// Counts what is left in all six answer queues. clear() empties only the event log, so leftover
// answers stay counted.
std::size_t ScriptedUi::unusedAnswers() const {
  return okCancel_.size() + yesNo_.size() + yesNoCancel_.size() + openFiles_.size() + saveFiles_.size() +
         folders_.size();
}

std::vector<ScriptedUi::Event> ScriptedUi::events(Kind kind) const {
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

// Warnings count as messages too, in the order they were shown together with information boxes.
std::vector<std::string> ScriptedUi::messages() const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.kind == Kind::Info || e.kind == Kind::Warning) out.push_back(e.text);
  return out;
}

std::vector<std::string> ScriptedUi::questions() const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.kind == Kind::AskOkCancel || e.kind == Kind::AskYesNo || e.kind == Kind::AskYesNoCancel)
      out.push_back(e.text);
  return out;
}

void ScriptedUi::info(const std::string& text, const std::string& caption) {
  events_.push_back({Kind::Info, text, caption, {}, {}, 0});
}

void ScriptedUi::warn(const std::string& text, const std::string& caption) {
  events_.push_back({Kind::Warning, text, caption, {}, {}, 0});
}

DialogResult ScriptedUi::askOkCancel(const std::string& text, const std::string& caption) {
  events_.push_back({Kind::AskOkCancel, text, caption, {}, {}, 0});
  // With no scripted answer, OK/Cancel falls back to Cancel.
  return take(okCancel_, DialogResult::Cancel, events_.back());
}

DialogResult ScriptedUi::askYesNo(const std::string& text, const std::string& caption) {
  events_.push_back({Kind::AskYesNo, text, caption, {}, {}, 0});
  // With no scripted answer, Yes/No falls back to No.
  return take(yesNo_, DialogResult::No, events_.back());
}

DialogResult ScriptedUi::askYesNoCancel(const std::string& text, const std::string& caption) {
  events_.push_back({Kind::AskYesNoCancel, text, caption, {}, {}, 0});
  return take(yesNoCancel_, DialogResult::Cancel, events_.back());
}

std::string ScriptedUi::chooseOpenFile(const std::string& title, const std::string& filter,
                                       const std::string& initialDir) {
  // The filter goes in the caption field and the initial folder in dir. An unscripted dialog
  // returns an empty path, as a cancelled file dialog would.
  events_.push_back({Kind::ChooseOpenFile, title, filter, initialDir, {}, 0});
  return take(openFiles_, std::string(), events_.back());
}

std::string ScriptedUi::chooseSaveFile(const std::string& title, const std::string& filter,
                                       const std::string& initialDir, const std::string& defaultName) {
  // The default file name is stored in the name field.
  events_.push_back({Kind::ChooseSaveFile, title, filter, initialDir, defaultName, 0});
  return take(saveFiles_, std::string(), events_.back());
}

std::string ScriptedUi::chooseFolder(const std::string& title, const std::string& initialDir) {
  events_.push_back({Kind::ChooseFolder, title, {}, initialDir, {}, 0});
  return take(folders_, std::string(), events_.back());
}

void ScriptedUi::busyShow(const std::string& title, int maximum) {
  events_.push_back({Kind::BusyShow, title, {}, {}, {}, maximum});
  // The flag stays true until busyClose, so a test can spot a busy box left open.
  busyVisible_ = true;
}

void ScriptedUi::busySetTitle(const std::string& text) { events_.push_back({Kind::BusySetTitle, text, {}, {}, {}, 0}); }

void ScriptedUi::busyStep(int n) { events_.push_back({Kind::BusyStep, {}, {}, {}, {}, n}); }

void ScriptedUi::busyClose() {
  events_.push_back({Kind::BusyClose, {}, {}, {}, {}, 0});
  busyVisible_ = false;
}

void ScriptedUi::progressCreate(const std::string& caption) {
  events_.push_back({Kind::ProgressCreate, caption, {}, {}, {}, 0});
  // Creating and starting a progress box both reset the position to 0.
  progressPosition_ = 0;
}

void ScriptedUi::progressStart(int totalParts) {
  events_.push_back({Kind::ProgressStart, {}, {}, {}, {}, totalParts});
  progressPosition_ = 0;
}

void ScriptedUi::progressSetPosition(int n) {
  events_.push_back({Kind::ProgressSetPosition, {}, {}, {}, {}, n});
  // Positions outside 0 to 100 count as finished. For example, -5 and 120 both read back as 100,
  // while 40 stays 40.
  progressPosition_ = (n < 0 || n > 100) ? 100 : n;
}

void ScriptedUi::progressSetCaption(const std::string& text) {
  events_.push_back({Kind::ProgressSetCaption, text, {}, {}, {}, 0});
}

void ScriptedUi::progressClose() { events_.push_back({Kind::ProgressClose, {}, {}, {}, {}, 0}); }

void ScriptedUi::processEvents() { events_.push_back({Kind::ProcessEvents, {}, {}, {}, {}, 0}); }

}  // namespace varnok::test
