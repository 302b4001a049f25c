#pragma once
#include <string>

#include "shell/ui_port.h"

namespace varnok {

// A ui port that shows nothing: messages are dropped, questions take the affirmative answer, file
// dialogs cancel. For headless runs (benchmarks, fuzzing) and as a base for ports that show a part.
class SilentUi : public UiPort {
 public:
  void info(const std::string&, const std::string&) override {}
  DialogResult askOkCancel(const std::string&, const std::string&) override { return DialogResult::Ok; }
  DialogResult askYesNo(const std::string&, const std::string&) override { return DialogResult::Yes; }
  DialogResult askYesNoCancel(const std::string&, const std::string&) override { return DialogResult::Yes; }
  std::string chooseOpenFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string chooseSaveFile(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
  void busyShow(const std::string&, int) override {}
  void busySetTitle(const std::string&) override {}
  void busyStep(int) override {}
  void busyClose() override {}
  void progressCreate(const std::string&) override {}
  void progressStart(int) override {}
  void progressSetPosition(int) override {}
  void progressSetCaption(const std::string&) override {}
  int progressPosition() const override { return 0; }
  void progressClose() override {}
  void processEvents() override {}
};

}  // namespace varnok
