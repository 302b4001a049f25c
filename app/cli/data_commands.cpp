// dump-tables
#include <fmt/format.h>

#include "cli_registry.h"
#include "data/table_dump.h"
#include "data/vn_database.h"

namespace varnok::cli {
namespace {

// The option targets come from env.keep and keepFlag, so they are still valid when the callback
// runs after parsing, long after this installer returns.
const RegisterCommands kDataCommands([](CLI::App& app, CliEnv& env) {
  auto* dump = app.add_subcommand("dump-tables", "print the records of a table file");
  auto* file = &env.keep();
  auto* table = &env.keep();
  auto* json = &env.keepFlag();
  dump->add_option("FILE", *file, "table file")->required();
  dump->add_option("--table", *table, "only this table (code such as JZGC)");
  dump->add_flag("--json", *json, "JSON output, one object keyed by table code");
  dump->callback([file, table, json] {
    std::optional<TableId> only;
    // The table code is checked before the file, so an unknown code fails even for a missing file.
    // With no --table, every table is dumped.
    if (!table->empty()) {
      only = tableByCode(*table);
      if (!only) throw VarnokError(fmt::format("没有代码为 {} 的表。", *table));
    }
    if (!std::filesystem::exists(*file)) throw VarnokError(fmt::format("文件 {} 不存在。", *file));
    TVnDataBase db(*file);
    // All tables are loaded even when only one is printed.
    db.loadAll();
    fmt::print("{}", dumpTables(db, only, *json));
  });
});

}  // namespace
}  // namespace varnok::cli
