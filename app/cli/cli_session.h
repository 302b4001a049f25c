#pragma once
// The project the command line has open. It stays in the installation's working folder between
// invocations; each command opens the window on it again and writes back what it changed.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "shell/installation.h"
#include "shell/ui_port.h"
#include "window/project_session.h"

namespace varnok::cli {

bool sessionOpen(const AppContext& ctx);
// Only one project at a time, as in the main frame.
void refuseSecondProject(const AppContext& ctx);

// The window's dialogs answered from the command line: the sub-project name is the one given.
SessionHooks cliHooks(UiPort& ui, std::optional<std::string> subProjectName = std::nullopt);

// A window on the working folder; fileName is the project file name shown and saved under.
std::unique_ptr<TfrmChild> openWindow(AppContext& ctx, UiPort& ui, const TPrjAttri& attri, const std::string& fileName,
                                      bool designMode, SessionHooks hooks);
// The project the command line has open, in a window again, in the design mode it was left in.
std::unique_ptr<TfrmChild> resume(AppContext& ctx, UiPort& ui, SessionHooks hooks);
// Everything the command changed goes into the working folder, ready for the next command.
void keep(TfrmChild& w, AppContext& ctx);

// A sub-project as the user counts them, from 1.
int subProjectNumber(const std::string& text);
NavNode& subProjectNode(TfrmChild& w, int number);

}  // namespace varnok::cli
