/*
 * Reads the design access code from the installation's Config.ini and flips the design-mode flag
 * only when a prompted code matches it, then has the host re-apply permissions, notify the main
 * frame and re-apply configuration, in that order.
 */
#include "window/design_mode.h"

#include "shell/ini_file.h"
#include "shell/main_frame_menus.h"
#include "shell/ui_port.h"

namespace varnok {

std::string designAccessCode(const std::filesystem::path& exeDir) {
  // The empty default means an installation without this key has no code, which toggleDesignMode
  // refuses.
  return IniFile(exeDir / "Config.ini").readString("Design", "AccessCode", "");
}

bool toggleDesignMode(bool& designMode, bool tender, const std::string& accessCode, const PasswordPrompt& prompt,
                      DesignModeHost& host, UiPort& ui) {
  // An empty code would open design mode to anyone who presses OK on an empty prompt.
  if (trimmedText(accessCode).empty()) {
    ui.info(kNoDesignAccessCodeMessage, "提示");
    return false;
  }
  // A null prompt counts as cancelled.
  const auto typed = prompt ? prompt() : std::nullopt;
  if (!typed || trimmedText(*typed) != accessCode) return false;
  designMode = !designMode;
  host.applyEditingPermissions();
  if (designMode)
    host.notifyMainFrame(kMenuMessage, 0, 2);
  else
    host.notifyMainFrame(kMenuMessage, 1, tender ? 0 : 1);
  host.applyWindowConfiguration();
  return true;
}

}  // namespace varnok
