#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell/ui_port.h"

namespace varnok::cli {

// Messages go to standard output ("caption: text"); questions take the answer given with
// --answer (ok, cancel, yes, no) and otherwise the safe one (Cancel, No); file dialogs cancel.
class CliUi : public UiPort {
 public:
  explicit CliUi(std::string answer) : answer_(std::move(answer)) {}
  void info(const std::string& text, const std::string& caption) override;
  DialogResult askOkCancel(const std::string& text, const std::string& caption) override;
  DialogResult askYesNo(const std::string& text, const std::string& caption) override;
  DialogResult askYesNoCancel(const std::string& text, const std::string& caption) override;
  std::string chooseOpenFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string chooseSaveFile(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
  void busyShow(const std::string& title, int) override;
  void busySetTitle(const std::string& text) override;
  void busyStep(int) override {}
  void busyClose() override {}
  void progressCreate(const std::string&) override {}
  void progressStart(int) override { position_ = 0; }
  void progressSetPosition(int n) override { position_ = (n < 0 || n > 100) ? 100 : n; }
  void progressSetCaption(const std::string&) override {}
  int progressPosition() const override { return position_; }
  void progressClose() override {}
  void processEvents() override {}

 private:
  std::string answer_;
  int position_ = 0;
};

// Another port with the file dialogs answered by the paths a command was given: the open and
// folder dialogs by what is to be read, the save dialog by what is to be written (empty: cancel).
class AnsweringUi : public UiPort {
 public:
  struct Answers {
    std::string openFile, saveFile, folder;
  };
  AnsweringUi(UiPort& inner, Answers answers) : inner_(inner), answers_(std::move(answers)) {}
  void info(const std::string& t, const std::string& c) override {
    shown_.push_back(t);
    inner_.info(t, c);
  }
  void warn(const std::string& t, const std::string& c) override {
    shown_.push_back(t);
    inner_.warn(t, c);
  }
  // The messages shown through this port, in order: a window action tells its outcome only so.
  const std::vector<std::string>& shown() const { return shown_; }
  bool showed(const std::string& text) const {
    return std::find(shown_.begin(), shown_.end(), text) != shown_.end();
  }
  DialogResult askOkCancel(const std::string& t, const std::string& c) override { return inner_.askOkCancel(t, c); }
  DialogResult askYesNo(const std::string& t, const std::string& c) override { return inner_.askYesNo(t, c); }
  DialogResult askYesNoCancel(const std::string& t, const std::string& c) override {
    return inner_.askYesNoCancel(t, c);
  }
  std::string chooseOpenFile(const std::string&, const std::string&, const std::string&) override {
    return answers_.openFile;
  }
  std::string chooseSaveFile(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
    return answers_.saveFile;
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return answers_.folder; }
  void busyShow(const std::string& t, int m) override { inner_.busyShow(t, m); }
  void busySetTitle(const std::string& t) override { inner_.busySetTitle(t); }
  void busyStep(int n) override { inner_.busyStep(n); }
  void busyClose() override { inner_.busyClose(); }
  void progressCreate(const std::string& c) override { inner_.progressCreate(c); }
  void progressStart(int n) override { inner_.progressStart(n); }
  void progressSetPosition(int n) override { inner_.progressSetPosition(n); }
  void progressSetCaption(const std::string& t) override { inner_.progressSetCaption(t); }
  int progressPosition() const override { return inner_.progressPosition(); }
  void progressClose() override { inner_.progressClose(); }
  void processEvents() override { inner_.processEvents(); }

 private:
  UiPort& inner_;
  Answers answers_;
  std::vector<std::string> shown_;
};

}  // namespace varnok::cli
