#pragma once
// Each subsystem adds its own varnok-cli subcommands from a file of its own in app/cli/.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok::cli {

// What every command needs; filled once the command line is parsed.
struct CliEnv {
  std::string homeOption;  // --home
  std::string answer;      // --answer: how questions are answered without a user
  // The installation folder: --home, else $VARNOK_HOME, else the program's folder.
  std::filesystem::path home() const;
  // An application context over that installation (settings read, folders derived).
  AppContext context() const;
  // The ui port of the command line: prints messages, answers questions from --answer.
  UiPort& ui();
  // A string that outlives parsing, for the options of a subcommand.
  std::string& keep() { return kept_.emplace_back(); }
  bool& keepFlag() { return flags_.emplace_back(false); }

 private:
  std::list<std::string> kept_;
  std::list<bool> flags_;
};

using CommandInstaller = std::function<void(CLI::App& app, CliEnv& env)>;

std::vector<CommandInstaller>& commandInstallers();

struct RegisterCommands {
  explicit RegisterCommands(CommandInstaller installer) { commandInstallers().push_back(std::move(installer)); }
};

}  // namespace varnok::cli
