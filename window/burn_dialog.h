#pragma once
// The burn dialog (刻录) without its widgets: the recorder box, the checks run when it opens,
// the file to burn, the log, the progress bar and the state of the three buttons.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/disc_burner.h"
#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {

class TfrmChild;

// The burning itself and the recorder list, so that a test or the command line can stand in.
struct BurnServices {
  // Nothing when the recorder cannot be initialised.
  std::function<std::optional<std::vector<std::string>>()> recorders = recorderNames;
  std::function<BurnResult(const BurnJob&, const BurnEvents&)> burn = burnSession;
  // The checks of one mode (1 normative, 0 calculation) over the first sub-project: std::nullopt
  // when the run failed, else the number of findings. Left empty, the standard checks run.
  std::function<std::optional<int>(int mode, const std::function<void(int, int)>& progress)> checks;
};

class TfrmCD {
 public:
  TfrmCD(AppContext& context, UiPort& ui, TfrmChild& window, BurnServices services = {});

  // Showing the dialog: recorders, then the checks with their log lines.
  void show();

  const std::vector<std::string>& recorders() const { return recorders_; }
  // The recorder box also takes an address typed in, such as "stdio:/path/disc.iso".
  void selectRecorder(const std::string& name);
  const std::string& selectedRecorder() const { return selected_; }

  // 添加文件: the open dialog, then addChosenFile.
  void addFile();
  void addChosenFile(const std::filesystem::path& file);
  // 刻录, all in one call: beginBurn, the burn service, then endBurn.
  void burn();
  // 刻录 in steps, for a window that burns in the background: beginBurn gives the job (nothing when
  // no burn may start, after its message); the burn's events go to burnMessage and burnProgress,
  // its result to endBurn. Until endBurn a second burn does not start and the dialog cannot close.
  std::optional<BurnJob> beginBurn();
  void burnMessage(const std::string& text) { message(text); }
  void burnProgress(int sectors, int total);
  void endBurn(const BurnResult& result);
  bool burning() const { return burning_; }
  std::function<BurnResult(const BurnJob&, const BurnEvents&)> burnService() const { return services_.burn; }

  const std::vector<std::string>& log() const { return log_; }
  int progress() const { return progress_; }
  bool burnEnabled() const { return burnEnabled_ && !burning_; }
  bool addEnabled() const { return addEnabled_; }
  bool exitEnabled() const { return exitEnabled_; }
  const std::string& exitCaption() const { return exitCaption_; }
  // Closed with OK: the burn finished without a write error.
  bool closedWithOk() const { return ok_; }
  // The volume label the burn uses.
  std::string volumeLabel() const;
  std::filesystem::path burnFolder() const;

 private:
  void addLog(const std::string& line);
  void message(const std::string& text);
  std::optional<int> runChecks(int mode);

  AppContext& ctx_;
  UiPort& ui_;
  TfrmChild& window_;
  BurnServices services_;
  std::vector<std::string> recorders_;
  std::string selected_;
  std::vector<std::string> log_;
  int progress_ = 0;
  bool allowed_ = false;
  bool burnEnabled_ = false, addEnabled_ = true, exitEnabled_ = true;
  std::string exitCaption_ = "退出";
  bool ok_ = false;
  bool burning_ = false;
};

}  // namespace varnok
