#pragma once
#include <string>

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

}  // namespace varnok::cli
