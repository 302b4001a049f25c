// check-window
#include <fmt/format.h>

#include "cli_registry.h"
#include "shell/errors.h"
#include "window/column_config.h"
#include "window/data_control.h"
#include "window/window_config.h"

namespace varnok::cli {
namespace {

// Everything the project window reads from the installation, checked in both modes.
std::vector<std::string> checkWindow(const std::filesystem::path& home) {
  // Problems are collected rather than thrown, so one run lists them all. A missing column file is
  // the single exception: that one problem is returned and the Config.ini and MenuSet.ini checks
  // are skipped.
  std::vector<std::string> problems;
  const IniFile columns(home / kGridColumnsFile);
  if (!columns.exists()) return {fmt::format("{} is missing: the project window cannot open", kGridColumnsFile)};
  for (const auto& info : gridCatalog()) {
    for (auto& p : checkGridSection(info, columns)) problems.push_back(std::move(p));
    for (auto mode : {ColumnMode::Tender, ColumnMode::Bid}) {
      // A fresh grid for each mode, so the columns applied in tender mode do not carry into the
      // bid check.
      auto grid = createGrid(info);
      for (auto& p : applyColumns(*grid, {}, columns, mode)) problems.push_back(std::move(p));
    }
  }
  const IniFile config(home / "Config.ini");
  // The TcxPageControl row needs no caption; every other tab row needs its name as a key in
  // [TabCaption].
  for (const auto& row : tabDialogRows(projectWindowLayout(), config))
    if (row.name != "TcxPageControl" && !config.hasKey("TabCaption", row.name))
      problems.push_back(fmt::format("Config.ini [TabCaption] has no caption for {}", row.name));
  const IniFile menus(home / "MenuSet.ini");
  // Each menu and toolbar row must appear as its name plus "Visible" in every profile of
  // kMenuProfiles. Each missing pair is reported on its own.
  for (const auto& row : menuDialogRows(mainMenuBarLayout(), mainToolbarLayout(), menus))
    for (const char* profile : kMenuProfiles)
      if (!menus.hasKey(profile, row.name + "Visible"))
        problems.push_back(fmt::format("MenuSet.ini [{}] does not list {}: it stays hidden", profile, row.name));
  return problems;
}

const RegisterCommands kWindowCommands([](CLI::App& app, CliEnv& env) {
  app.add_subcommand("check-window", "check GridColumns.ini, the tab settings of Config.ini and MenuSet.ini")
      ->callback([&env] {
        const auto problems = checkWindow(env.home());
        for (const auto& p : problems) fmt::print("{}\n", p);
        // The problems are printed before the throw, which turns the run into a failure carrying
        // the count.
        if (!problems.empty()) throw VarnokError(fmt::format("{} problem(s) in the window configuration", problems.size()));
        fmt::print("window configuration: no problems\n");
      });
});

}  // namespace
}  // namespace varnok::cli
