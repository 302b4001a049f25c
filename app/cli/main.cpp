// varnok-cli: the headless front end over the core.
#include <fmt/format.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli_registry.h"
#include "cli_ui.h"
#include "package/setinfo.h"

namespace varnok::cli {

std::filesystem::path CliEnv::home() const {
  if (!homeOption.empty()) return std::filesystem::absolute(homeOption);
  if (const char* env = std::getenv("VARNOK_HOME"); env && *env) return std::filesystem::absolute(env);
  return executableFolder();
}

AppContext CliEnv::context() const {
  AppContext ctx;
  const auto dir = home();
  ctx.folders = Folders::under(dir);
  ctx.settings = readSettings(dir);
  ctx.setInfo = readInstallationSetInfo(dir);
  ctx.appTitle = composeTitle(ctx.setInfo, readVersionIni(dir));
  return ctx;
}

UiPort& CliEnv::ui() {
  static std::unique_ptr<CliUi> port;
  if (!port) port = std::make_unique<CliUi>(answer);
  return *port;
}

std::vector<CommandInstaller>& commandInstallers() {
  static std::vector<CommandInstaller> all;
  return all;
}

}  // namespace varnok::cli

int main(int argc, char** argv) {
  using namespace varnok::cli;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  CLI::App app{"varnok-cli: tender and bid documents of water-conservancy projects, without the windows"};
  app.require_subcommand(1);
  CliEnv env;
  app.add_option("--home", env.homeOption, "installation folder (default: the program's folder, or $VARNOK_HOME)");
  app.add_option("--answer", env.answer, "answer to every question: ok, cancel, yes or no (default: cancel/no)")
      ->check(CLI::IsMember({"ok", "cancel", "yes", "no"}));
  for (const auto& install : commandInstallers()) install(app, env);
  try {
    app.parse(argc, argv);  // the chosen subcommand runs in its callback
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    fmt::print(stderr, "{}\n", e.what());
    return 1;
  }
  return 0;
}
