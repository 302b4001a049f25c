// info, rmb, rmb2, roundto
#include <fmt/format.h>

#include "cli_registry.h"
#include "shell/money.h"
#include "shell/numbers.h"

namespace varnok::cli {
namespace {

// Copies the context, prints the mode, the title and the six folders one per line, then one line
// per row from describeSettings in the form file [section] key=value, in the order the rows come
// back.
void printInfo(const CliEnv& env) {
  const AppContext ctx = env.context();
  fmt::print("mode: {}\n", ctx.setInfo.IsTender ? "tender (招标)" : "bid (投标)");
  fmt::print("title: {}\n", ctx.appTitle);
  fmt::print("ExeDir: {}\n", ctx.folders.exeDir.string());
  fmt::print("ProjectDir: {}\n", ctx.folders.projectDir.string());
  fmt::print("WorkDir: {}\n", ctx.folders.workDir.string());
  fmt::print("tender files: {}\n", ctx.folders.tenderFilesDir.string());
  fmt::print("bid files: {}\n", ctx.folders.bidFilesDir.string());
  fmt::print("scratch: {}\n", ctx.folders.scratchDir.string());
  for (const auto& row : describeSettings(ctx.settings, ctx.folders.exeDir))
    fmt::print("{} [{}] {}={}\n", row.file, row.section, row.key, row.value);
}

const RegisterCommands kShellCommands([](CLI::App& app, CliEnv& env) {
  app.add_subcommand("info", "mode, title, folders and every setting with its effective value")
      ->callback([&env] { printInfo(env); });

  auto* rmb = app.add_subcommand("rmb", "amount in Chinese capital numerals, with 整");
  // The option writes into storage from env.keep() when the line is parsed, and the callback reads
  // it later through the captured pointer. The storage therefore has to stay alive until the
  // callback runs, which a local variable here would not.
  auto* amount = &env.keep();
  rmb->add_option("AMOUNT", *amount)->required();
  // rmb turns its text into a decimal with parseDecimal before RMB formats it. rmb2 hands its text
  // to RMB2 unchanged.
  rmb->callback([amount] { fmt::print("{}\n", RMB(parseDecimal(*amount))); });

  auto* rmb2 = app.add_subcommand("rmb2", "amount given as text in Chinese capital numerals, without 整");
  auto* text = &env.keep();
  rmb2->add_option("TEXT", *text)->required();
  rmb2->callback([text] { fmt::print("{}\n", RMB2(*text)); });

  auto* roundto = app.add_subcommand("roundto", "round to a power of ten, halves to even");
  auto* value = &env.keep();
  auto* digits = &env.keep();
  roundto->add_option("VALUE", *value)->required();
  roundto->add_option("DIGITS", *digits)->required();
  // VALUE and DIGITS both reach RoundTo exactly as typed; nothing converts them here.
  roundto->callback([value, digits] { fmt::print("{}\n", RoundTo(*value, *digits)); });
});

}  // namespace
}  // namespace varnok::cli
