// varnok-cli: the headless front end over the core.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "data/table_dump.h"
#include "data/vn_database.h"
#include "shell/errors.h"
#include "shell/installation.h"
#include "shell/money.h"
#include "shell/numbers.h"

namespace {

using namespace varnok;

std::filesystem::path resolveHome(const std::string& option) {
  if (!option.empty()) return std::filesystem::absolute(option);
  if (const char* env = std::getenv("VARNOK_HOME"); env && *env) return std::filesystem::absolute(env);
  return executableFolder();
}

void printInfo(const std::filesystem::path& home) {
  AppContext ctx;
  ctx.folders = Folders::under(home);
  ctx.settings = readSettings(home);
  ctx.appTitle = composeTitle(ctx.setInfo, readVersionIni(home));
  fmt::print("mode: {}\n", ctx.setInfo.IsTender ? "tender (招标)" : "bid (投标)");
  fmt::print("title: {}\n", ctx.appTitle);
  fmt::print("ExeDir: {}\n", ctx.folders.exeDir.string());
  fmt::print("ProjectDir: {}\n", ctx.folders.projectDir.string());
  fmt::print("WorkDir: {}\n", ctx.folders.workDir.string());
  fmt::print("tender files: {}\n", ctx.folders.tenderFilesDir.string());
  fmt::print("bid files: {}\n", ctx.folders.bidFilesDir.string());
  fmt::print("scratch: {}\n", ctx.folders.scratchDir.string());
  for (const auto& row : describeSettings(ctx.settings, home))
    fmt::print("{} [{}] {}={}\n", row.file, row.section, row.key, row.value);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  CLI::App app{"varnok-cli: tender and bid documents of water-conservancy projects, without the windows"};
  app.require_subcommand(1);
  std::string home;
  app.add_option("--home", home, "installation folder (default: the program's folder, or $VARNOK_HOME)");

  auto* info = app.add_subcommand("info", "mode, title, folders and every setting with its effective value");

  auto* dump = app.add_subcommand("dump-tables", "print the records of a table file");
  std::string dumpFile, dumpTable;
  bool dumpJson = false;
  dump->add_option("FILE", dumpFile, "table file")->required();
  dump->add_option("--table", dumpTable, "only this table (code such as JZGC)");
  dump->add_flag("--json", dumpJson, "JSON output, one object keyed by table code");

  auto* rmb = app.add_subcommand("rmb", "amount in Chinese capital numerals, with 整");
  std::string rmbAmount;
  rmb->add_option("AMOUNT", rmbAmount)->required();
  auto* rmb2 = app.add_subcommand("rmb2", "amount given as text in Chinese capital numerals, without 整");
  std::string rmb2Text;
  rmb2->add_option("TEXT", rmb2Text)->required();
  auto* roundto = app.add_subcommand("roundto", "round to a power of ten, halves to even");
  std::string roundValue, roundDigits;
  roundto->add_option("VALUE", roundValue)->required();
  roundto->add_option("DIGITS", roundDigits)->required();

  CLI11_PARSE(app, argc, argv);

  try {
    const auto homeDir = resolveHome(home);
    if (*info) {
      printInfo(homeDir);
    } else if (*dump) {
      std::optional<TableId> only;
      if (!dumpTable.empty()) {
        only = tableByCode(dumpTable);
        if (!only) throw VarnokError(fmt::format("没有代码为 {} 的表。", dumpTable));
      }
      if (!std::filesystem::exists(dumpFile)) throw VarnokError(fmt::format("文件 {} 不存在。", dumpFile));
      TVnDataBase db(dumpFile);
      db.loadAll();
      fmt::print("{}", dumpTables(db, only, dumpJson));
    } else if (*rmb) {
      fmt::print("{}\n", RMB(parseDecimal(rmbAmount)));
    } else if (*rmb2) {
      fmt::print("{}\n", RMB2(rmb2Text));
    } else if (*roundto) {
      fmt::print("{}\n", RoundTo(roundValue, roundDigits));
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    fmt::print(stderr, "{}\n", e.what());
    return 1;
  }
  return 0;
}
