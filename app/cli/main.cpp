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
#include "exchange/interface_import.h"
#include "package/setinfo.h"
#include "shell/errors.h"
#include "shell/safe_file.h"
#include "shell/startup.h"
#include "shell/write_journal.h"

namespace varnok::cli {

std::filesystem::path CliEnv::home() const {
  if (!homeOption.empty()) return std::filesystem::absolute(homeOption);
  if (const char* env = std::getenv("VARNOK_HOME"); env && *env) return std::filesystem::absolute(env);
  return executableFolder();
}

namespace {

std::unique_ptr<varnok::WriteJournal>& commandJournal() {
  static std::unique_ptr<varnok::WriteJournal> journal;
  return journal;
}

void finishCommand() {
  if (auto& journal = commandJournal()) {
    journal->commit();
    journal.reset();
  }
}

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
    const auto undone = recoverInterruptedWrites(dir);
    for (const auto& file : undone)
      fmt::print(stderr, "{}{}\n", kInterruptedWritesUndone, file.lexically_relative(dir).string());
    std::fflush(stderr);
    for (const auto& file : removeAbandonedFiles(dir))
      fmt::print("{}{}\n", kAbandonedPartRemoved, file.lexically_relative(dir).string());
    // The exchange's staging database lives only while an import or export runs.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      const std::string name = std::string(varnok::kStagingFileName) + suffix;
      std::error_code ec;
      if (std::filesystem::remove(dir / name, ec)) fmt::print("{}{}\n", kAbandonedPartRemoved, name);
    }
    // From here the command's writes under the installation stand or fall together.
    commandJournal() = std::make_unique<varnok::WriteJournal>(dir);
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
  int status = 0;
  try {
    app.parse(argc, argv);  // the chosen subcommand runs in its callback
  } catch (const CLI::ParseError& e) {
    status = app.exit(e);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    fmt::print(stderr, "{}\n", e.what());
    status = 1;
  }
  // A command that ended, even with an error, keeps what it wrote, as it always did; only a
  // command that never got here is undone at the next start.
  try {
    finishCommand();
  } catch (const std::exception& e) {
    std::fflush(stdout);
    fmt::print(stderr, "{}\n", e.what());
    status = 1;
  }
  return status;
}
