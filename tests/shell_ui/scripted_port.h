#pragma once
// The user of the GUI tests: every message is recorded, questions take queued answers, and a
// question nobody scripted is recorded as such (and answered as a cancelling user would).
#include <deque>
#include <string>
#include <vector>

#include "shell/silent_ui.h"

namespace varnok::test {

class ScriptedPort : public SilentUi {
 public:
  struct Message {
    std::string text, caption;
  };
  std::vector<Message> messages;   // information and warning boxes
  std::vector<Message> questions;  // every question asked
  std::vector<std::string> unscripted;
  std::deque<DialogResult> answers;
  std::deque<std::string> files;  // answers of the file dialogs

  void info(const std::string& text, const std::string& caption) override { messages.push_back({text, caption}); }
  void warn(const std::string& text, const std::string& caption) override { messages.push_back({text, caption}); }
  DialogResult askOkCancel(const std::string& t, const std::string& c) override { return answer(t, c, DialogResult::Cancel); }
  DialogResult askYesNo(const std::string& t, const std::string& c) override { return answer(t, c, DialogResult::No); }
  DialogResult askYesNoCancel(const std::string& t, const std::string& c) override {
    return answer(t, c, DialogResult::Cancel);
  }
  std::string chooseOpenFile(const std::string& title, const std::string&, const std::string&) override {
    return file(title);
  }
  std::string chooseSaveFile(const std::string& title, const std::string&, const std::string&,
                             const std::string&) override {
    return file(title);
  }

 private:
  DialogResult answer(const std::string& text, const std::string& caption, DialogResult fallback) {
    questions.push_back({text, caption});
    if (answers.empty()) {
      unscripted.push_back(text);
      return fallback;
    }
    const auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string file(const std::string& title) {
    if (files.empty()) {
      unscripted.push_back(title);
      return {};
    }
    auto f = files.front();
    files.pop_front();
    return f;
  }
};

}  // namespace varnok::test
