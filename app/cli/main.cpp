// varnok-cli: the headless front end over the core.
#include <fmt/format.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "cli_registry.h"
#include "cli_ui.h"
#include "package/setinfo.h"
#include "shell/errors.h"
#include "shell/safe_file.h"
#include "shell/startup.h"

namespace varnok::cli {

std::filesystem::path CliEnv::home() const {
  if (!homeOption.empty()) return std::filesystem::absolute(homeOption);
  if (const char* env = std::getenv("VARNOK_HOME"); env && *env) return std::filesystem::absolute(env);
  return executableFolder();
}

namespace {

// Commands on one installation share its working folder, and so does the windowed program: one at
// a time. A second one waits for the first ($VARNOK_LOCK_WAIT seconds, default 30), then gives up.
void lockInstallation(const std::filesystem::path& dir) {
  static std::unique_ptr<InstanceLock> held;
  if (held) return;
  const char* configured = std::getenv("VARNOK_LOCK_WAIT");
  const auto wait = std::chrono::seconds(configured && *configured ? std::atoi(configured) : 30);
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if ((held = InstanceLock::acquire(dir))) return;
    if (std::chrono::steady_clock::now() >= until)
      throw varnok::VarnokError(fmt::format("安装目录 {} 正被另一个程序使用，请稍后再试。", dir.string()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

AppContext CliEnv::context() const {
  AppContext ctx;
  const auto dir = home();
  lockInstallation(dir);
  // Under the lock no other command writes here: what a killed one left is found and cleared.
  static bool swept = false;
  if (!swept) {
    swept = true;
    for (const auto& file : removeAbandonedFiles(dir))
      fmt::print("{}{}\n", kAbandonedPartRemoved, file.lexically_relative(dir).string());
  }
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
  // Messages and errors reach a pipe in the order they were written.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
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
