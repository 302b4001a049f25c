#pragma once
// Design mode (二次开发): the process-wide switch that opens every column, row, panel and button
// of the project window for the people who prepare an installation. The project window toggles
// it through a hidden prompt guarded by an access code.
#include <filesystem>
#include <string>

#include "shell/dialog_rules.h"

namespace varnok {

class UiPort;

// The access code guards an installation's configuration: Config.ini [Design] AccessCode, empty
// when the installation sets none. The code is never logged or shown.
std::string designAccessCode(const std::filesystem::path& exeDir);
inline constexpr const char* kNoDesignAccessCodeMessage =
    "本系统未设置二次开发访问码（Config.ini [Design] AccessCode），不能进入或退出设计模式。";

// What the project window does after design mode changed; the project session implements it.
class DesignModeHost {
 public:
  virtual ~DesignModeHost() = default;
  // The editing permissions of the grids and description editors, again.
  virtual void applyEditingPermissions() = 0;
  // A notification to the main frame (message, wParam, lParam).
  virtual void notifyMainFrame(int message, int wParam, int lParam) = 0;
  // Grid columns, tabs, design-mode panels, rate boxes and buttons, again.
  virtual void applyWindowConfiguration() = 0;
};

// The hot key's prompt: cancelled, or a text other than the access code (after trimming), changes
// nothing and says nothing. The right code flips designMode, then the window re-applies its
// permissions, tells the main frame (0, 2 when now on; 1, 0 in tender and 1, 1 in bid mode when
// now off) and re-applies its configuration. Without an access code nothing can match: the user is
// told so and the prompt is not shown. Returns whether design mode changed.
bool toggleDesignMode(bool& designMode, bool tender, const std::string& accessCode, const PasswordPrompt& prompt,
                      DesignModeHost& host, UiPort& ui);

}  // namespace varnok
