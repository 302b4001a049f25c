// import-spreadsheet, export-spreadsheet: the 导入EXCEL and 导出EXCEL buttons of the four bill-item
// pages on the open project, answered from the flags.
#include <fmt/format.h>

#include <algorithm>

#include "cli_registry.h"
#include "cli_session.h"
#include "shell/errors.h"
#include "spreadsheet/grid_export.h"
#include "spreadsheet/item_import.h"
#include "window/table_commands.h"

namespace varnok::cli {
namespace {

// Ties a --page key to the name of its grid and to the kind number that importSpreadsheet
// receives.
struct BillPage {
  const char* key;
  const char* grid;
  int kind;
};
constexpr BillPage kBillPages[] = {
    {"jzgc", "DataViewJZGC", 0}, {"jdgc", "DataViewJDGC", 1}, {"jsgc", "DataViewJSGC", 2}, {"csxm", "DataViewCSXM", 3}};

// Searches the four pages in order. An unknown key throws here, and both commands call this before
// the project is opened.
const BillPage& billPage(const std::string& key) {
  for (const auto& p : kBillPages)
    if (key == p.key) return p;
  throw VarnokError(fmt::format("--page {}: expected jzgc, jdgc, jsgc or csxm", key));
}

// "项目编码=A,类别=B,…" into the mapping rows.
void applyMap(const std::string& map, ItemImport& imp) {
  // The pairs are split on commas. For the last pair find returns npos, which is clamped to
  // map.size(), so start moves past the end and the loop stops. Empty pairs from ",," or a
  // trailing comma are skipped. Example: "项目编码=A,,单位=E" yields 项目编码=A, then an empty pair that is
  // skipped, then 单位=E.
  std::size_t start = 0;
  while (start < map.size()) {
    const auto comma = std::min(map.find(',', start), map.size());
    const std::string pair = map.substr(start, comma - start);
    start = comma + 1;
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    // A pair without '=' counts as an unknown field. Otherwise the text before the first '=' must
    // equal one of kImportFields exactly, and that field's position picks the mapping slot.
    const auto* field = eq == std::string::npos
                            ? kImportFields.end()
                            : std::find(kImportFields.begin(), kImportFields.end(), std::string_view(pair).substr(0, eq));
    if (field == kImportFields.end())
      throw VarnokError(fmt::format("--map {}: expected 名称=列 with 名称 one of 项目编码, 类别, 项目名称, 项目特征, 单位, 数量, 备注", pair));
    // The column is everything after the first '=', kept as written and possibly empty. A field
    // given twice keeps the last column given.
    imp.mapping[static_cast<std::size_t>(field - kImportFields.begin())] = pair.substr(eq + 1);
  }
}

// Every byte must pass rowBoxAcceptsKey, otherwise the whole option is rejected. The text comes
// back unchanged, not converted to a number.
std::string rowBox(const std::string& text, const char* option) {
  for (const char c : text)
    if (!rowBoxAcceptsKey(static_cast<unsigned char>(c))) throw VarnokError(fmt::format("{} {}: digits only", option, text));
  return text;
}

// The sub-project the command works on becomes the window's current one.
std::unique_ptr<TfrmChild> openOn(AppContext& ctx, UiPort& ui, SessionHooks hooks, const std::string& subProject) {
  // resume opens the project with these hooks. A number above subProjectCount throws before
  // subProjectNode is reached.
  auto w = resume(ctx, ui, std::move(hooks));
  const int number = subProjectNumber(subProject);
  if (number > w->subProjectCount()) throw VarnokError(fmt::format("没有第 {} 个单项工程。", number));
  w->focusNode(&subProjectNode(*w, number));
  return w;
}

const RegisterCommands kSpreadsheetCommands([](CLI::App& app, CliEnv& env) {
  auto* imp = app.add_subcommand("import-spreadsheet",
                                 "fill a bill-item page of a sub-project of the open project from a worksheet (导入EXCEL)");
  auto* file = &env.keep();
  auto* subProject = &env.keep();
  auto* page = &env.keep();
  auto* sheet = &env.keep();
  auto* start = &env.keep();
  auto* end = &env.keep();
  auto* map = &env.keep();
  // Flag storage from keepFlag, captured by pointer like the strings above.
  auto* sections = &env.keepFlag();
  auto* bills = &env.keepFlag();
  imp->add_option("file", *file, ".xlsx or .xls workbook")->required();
  imp->add_option("--subproject", *subProject, "sub-project (1-based)")->required();
  imp->add_option("--page", *page, "jzgc, jdgc, jsgc or csxm")->required();
  imp->add_option("--sheet", *sheet, "worksheet name (default: the first)");
  imp->add_option("--start", *start, "起始行 (default 2)");
  imp->add_option("--end", *end, "末尾行 (default 0)");
  imp->add_option("--map", *map, "对应列 of each field: 项目编码=A,类别=B,项目名称=C,…; columns A…Z, A1…A8")->required();
  imp->add_flag("--sections", *sections, "take section rows (分部)");
  imp->add_flag("--bills", *bills, "take bill-item rows (清单)");
  // accepted is set only inside the hook. If importSpreadsheet never calls the hook, or the hook
  // returns early, the command fails below with the table unchanged.
  imp->callback([&env, file, subProject, page, sheet, start, end, map, sections, bills] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    const BillPage& p = billPage(*page);
    bool accepted = false;
    SessionHooks hooks = cliHooks(ui);
    hooks.spreadsheetImport = [&](GridModel&, TDataControl& binding, TVnDataBase& tables, int kind) {
      ItemImport dialog(ui);
      // A file that does not open, or a named sheet that cannot be chosen, leaves the hook with
      // accepted still false.
      if (!dialog.openFile(*file)) return;
      if (!sheet->empty() && !dialog.chooseSheet(*sheet)) return;
      // Start and end rows keep the dialog's own values unless the option is given.
      if (!start->empty()) dialog.startRow = rowBox(*start, "--start");
      if (!end->empty()) dialog.endRow = rowBox(*end, "--end");
      applyMap(*map, dialog);
      dialog.sections = *sections;
      dialog.bills = *bills;
      accepted = dialog.accept(tables, binding, kind, ctx.setInfo.IsTender);
      // The printed count is the bound grid's whole row count at that moment, or 0 when no grid is
      // bound.
      if (accepted) fmt::print("{} row(s) imported\n", binding.grid() ? binding.grid()->rowCount() : 0);
    };
    auto w = openOn(ctx, ui, std::move(hooks), *subProject);
    importSpreadsheet(*w, p.grid, p.kind);
    if (!accepted) throw VarnokError("nothing imported; the table is unchanged");
    // Reached only after an accepted import, because every failure above throws first.
    keep(*w, ctx);
  });

  auto* exp = app.add_subcommand("export-spreadsheet",
                                 "write a bill-item page of a sub-project of the open project to an .xlsx workbook (导出EXCEL)");
  auto* expSubProject = &env.keep();
  auto* expPage = &env.keep();
  auto* out = &env.keep();
  exp->add_option("--subproject", *expSubProject, "sub-project (1-based)")->required();
  exp->add_option("--page", *expPage, "jzgc, jdgc, jsgc or csxm")->required();
  exp->add_option("--out", *out, "workbook to write (.xlsx); an existing one is replaced when --answer says yes/ok")->required();
  exp->callback([&env, expSubProject, expPage, out] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    const BillPage& p = billPage(*expPage);
    bool written = false;
    SessionHooks hooks = cliHooks(ui);
    // written becomes true only when the export hook runs and exportGridTo reports success.
    // exportGridTo gets ui, so any question it asks is answered there.
    hooks.spreadsheetExport = [&](GridModel& grid) { written = exportGridTo(grid, *out, ui); };
    auto w = openOn(ctx, ui, std::move(hooks), *expSubProject);
    exportSpreadsheet(*w, p.grid);
    // Unlike the import, the export never calls keep on the window.
    if (!written) throw VarnokError("nothing exported");
  });
});

}  // namespace
}  // namespace varnok::cli
