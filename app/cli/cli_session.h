#pragma once
// The project the command line has open. It stays in the installation's working folder between
// invocations; each command opens the window on it again and writes back what it changed.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "shell/installation.h"
#include "shell/scratch_folder.h"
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

// The window a command works in: the open project, or a project folder or package given on the
// command line, worked on in a scratch copy (its own ProjectDir) and written back on save().
struct CommandProject {
  AppContext ctx;
  std::optional<ScratchFolder> scratch;
  std::filesystem::path source;
  bool sourceIsFolder = false;
  std::unique_ptr<TfrmChild> window;

  // tender/bid: the mode to work in whatever the installation's (neither: the installation's).
  CommandProject(const AppContext& context, const std::string& project, bool tender, bool bid, UiPort& ui);
  void select(int number);
  void save();
};

// A sub-project as the user counts them, from 1.
int subProjectNumber(const std::string& text);
NavNode& subProjectNode(TfrmChild& w, int number);

}  // namespace varnok::cli
