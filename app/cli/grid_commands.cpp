// show, locate, set-cell, row, template: the project window's tables one command at a time, with
// the edit rights the window gives in its mode.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "cli_registry.h"
#include "cli_session.h"
#include "cli_ui.h"
#include "grid_access.h"
#include "shell/errors.h"
#include "shell/numbers.h"
#include "shell/text_util.h"
#include "window/table_commands.h"

namespace varnok::cli {

// Puts a table (its code: JZBF, JBXX, ...) of a sub-project on screen as the window's locate does
// and returns its grid. A window opened for this command has no grid in focus until then.
GridModel& locateTable(TfrmChild& w, const std::string& table, const std::string& subProject, int row) {
  std::string code = table;
  // Upper-cased so that jzbf and JZBF name the same table.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // With no --subproject, JBXX means the project's own table (index -1) and any other code means
  // the first sub-project's (index 0). Otherwise the 1-based number becomes an index, so 3 gives
  // 2.
  const int index = subProject.empty() ? (code == "JBXX" ? -1 : 0) : subProjectNumber(subProject) - 1;
  if (index >= 0) subProjectNode(w, index + 1);  // says so when there is no such sub-project
  w.LocateRow(index, code, row);
  // A table the window cannot put on screen leaves no grid in focus, which is how a bad code is
  // detected.
  if (!w.focusedGrid()) throw VarnokError(fmt::format("没有表 {}。", table));
  return *w.focusedGrid();
}

int rowNumber(const std::string& text, const GridModel& g) {
  const auto n = tryParseInt(text);
  // Rows count from 1 up to the grid's row count, so an empty grid rejects every number; the
  // message gives the count.
  if (!n || *n < 1 || *n > g.rowCount())
    throw VarnokError(fmt::format("行号 {} 无效：表中有 {} 行。", text, g.rowCount()));
  return *n;
}

namespace {
// Hidden columns are left out of every listing, so positions in the output are not grid column
// indices.
std::vector<int> visibleColumns(const GridModel& g) {
  std::vector<int> out;
  for (int c = 0; c < g.columnCount(); ++c)
    if (g.column(c).visible) out.push_back(c);
  return out;
}

}  // namespace

void printGrid(const GridModel& g, bool json) {
  const auto columns = visibleColumns(g);
  if (json) {
    // The JSON is built by hand, with jsonQuote applied to every string. Each row is an array of
    // cell texts in the same order as columns.
    std::string out = "{\"grid\":" + jsonQuote(g.name()) + ",\"columns\":[";
    for (std::size_t i = 0; i < columns.size(); ++i)
      out += (i ? "," : "") + jsonQuote(g.column(columns[i]).caption);
    out += "],\"rows\":[";
    for (int r = 0; r < g.rowCount(); ++r) {
      // r chooses the separator, so the first row gets no leading comma.
      out += r ? ",[" : "[";
      for (std::size_t i = 0; i < columns.size(); ++i) out += (i ? "," : "") + jsonQuote(g.cell(r, columns[i]));
      out += "]";
    }
    // In the format string }} is a literal brace, so this closes the rows array and then the
    // object.
    fmt::print("{}]}}\n", out);
    return;
  }
  // Text form: a header that starts with 行 and then the tab-separated captions, followed by one
  // line per row led by its 1-based number.
  std::string line = "行";
  for (int c : columns) line += "\t" + g.column(c).caption;
  fmt::print("{}\n", line);
  for (int r = 0; r < g.rowCount(); ++r) {
    line = std::to_string(r + 1);
    for (int c : columns) line += "\t" + g.cell(r, c);
    fmt::print("{}\n", line);
  }
}

// A column as the window shows it: by caption, else by component name; hidden ones cannot be typed in.
int shownColumn(const GridModel& g, const std::string& name) {
  // Captions are tried first, so a caption equal to another column's component name selects the
  // captioned column.
  int c = g.columnByCaption(name);
  if (c < 0) c = g.columnByName(name);
  // A hidden column is refused even when the name matches it.
  if (c < 0 || !g.column(c).visible) throw VarnokError(fmt::format("表中没有显示列 {}。", name));
  return c;
}

// The button is on screen and usable: it and every panel and page around it.
bool reachable(const Widget& w, std::string_view name) {
  // A hidden or disabled widget cuts off its whole subtree; otherwise the name is searched
  // depth-first.
  if (!w.visible || !w.enabled) return false;
  if (w.name == name) return true;
  return std::any_of(w.children.begin(), w.children.end(), [&](const Widget& c) { return reachable(c, name); });
}

void typeIntoCell(TfrmChild& w, AppContext& ctx, GridModel& g, const std::string& label, const std::string& rowText,
                  const std::string& columnName, const std::string& value) {
  // rowNumber is 1-based and the grid 0-based, so row 2 becomes index 1.
  const int row = rowNumber(rowText, g) - 1;
  const int column = shownColumn(g, columnName);
  // Focus moves to the row before editCell applies the mode's edit rights.
  g.setFocusedRow(row);
  if (!w.editCell(g, row, column, value))
    throw VarnokError(fmt::format("第 {} 行[{}]不能修改。", row + 1, columnName));
  // The change is kept only after a successful edit. The printed value is read back from the grid,
  // so it shows what the cell holds, which may differ from what was typed.
  keep(w, ctx);
  fmt::print("{} 第 {} 行 {} = {}\n", label, row + 1, g.column(column).caption, g.cell(row, column));
}

CommandButton pageButton(TfrmChild& w, const GridModel& g, TableCommand command, const std::string& table,
                         const std::string& label, bool changesGrid) {
  // Takes the first button from commandButtons that runs this command on this grid.
  const auto buttons = commandButtons(w.layout());
  const auto button = std::find_if(buttons.begin(), buttons.end(), [&](const CommandButton& b) {
    return b.grid == g.name() && b.command == command;
  });
  // Refused when no such button exists, when it or anything around it is hidden or disabled, when
  // a grid-changing command meets a grid the window does not let be edited, or when the window
  // disables the command.
  if (button == buttons.end() || !reachable(w.layout(), button->button) || (changesGrid && !w.gridEditable(g.name())) ||
      !commandEnabled(w, *button)) {
    // The error names the button's caption when the button exists, and the user's label otherwise.
    const Widget* shown = button == buttons.end() ? nullptr : w.layout().find(button->button);
    throw VarnokError(fmt::format("表 {} 现在不能{}。", table, shown ? shown->caption : label));
  }
  return *button;
}

namespace {

struct TableArgs {
  std::string table, subProject;
};

// TABLE is required by every table command. --subproject stays empty when absent, which
// locateTable reads as its default.
void addTableOptions(CLI::App& cmd, TableArgs& args) {
  cmd.add_option("TABLE", args.table, "table code: JBXX, JZBF, JDBF, JSBF, LSBF, ZYCL, RCJHZ, JGCL, JGJX, HNTSJPHB, "
                                      "SGJXTB, FLSZ, GCHZ, QTXM, LXGZ")
      ->required();
  cmd.add_option("--subproject", args.subProject, "sub-project (1-based; default: the first, JBXX: the project's)");
}

const RegisterCommands kGridCommands([](CLI::App& app, CliEnv& env) {
  // show
  auto* show = app.add_subcommand("show", "a table's shown columns and rows, as the project window shows them");
  // The args objects are static so that the bound strings still exist when the callback runs after
  // this installer returns.
  static TableArgs showArgs;
  auto* json = &env.keepFlag();
  addTableOptions(*show, showArgs);
  show->add_flag("--json", *json, "as JSON: {grid, columns, rows}");
  show->callback([&env, json] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    // Locating with row 0 only puts the table on screen; show neither edits nor keeps anything.
    printGrid(locateTable(*w, showArgs.table, showArgs.subProject, 0), *json);
  });

  // locate
  auto* locate = app.add_subcommand("locate", "the page, grid and row the window shows for a table's row");
  static TableArgs locateArgs;
  auto* locateRow = &env.keep();
  addTableOptions(*locate, locateArgs);
  locate->add_option("ROW", *locateRow, "row (1-based)")->required();
  locate->callback([&env, locateRow] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    // The first locate yields the grid used for the row range check; the second moves to the
    // requested row within the sub-project the first one put on screen.
    auto& g = locateTable(*w, locateArgs.table, locateArgs.subProject, 0);
    const int row = rowNumber(*locateRow, g);
    w->LocateRow(w->currentSubProject(), locateArgs.table, row);
    // Printed from what the window reports after locating, not from the arguments.
    fmt::print("页: {}\n表格: {}\n行: {}\n", w->activePage(), g.name(), g.focusedRow() + 1);
  });

  // set-cell
  auto* setCell = app.add_subcommand("set-cell", "type a value into a cell, with the mode's edit rights");
  static TableArgs cellArgs;
  auto* cellRow = &env.keep();
  auto* cellColumn = &env.keep();
  auto* cellValue = &env.keep();
  addTableOptions(*setCell, cellArgs);
  setCell->add_option("ROW", *cellRow, "row (1-based)")->required();
  setCell->add_option("COLUMN", *cellColumn, "column caption (or component name)")->required();
  setCell->add_option("VALUE", *cellValue)->required();
  setCell->callback([&env, cellRow, cellColumn, cellValue] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    typeIntoCell(*w, ctx, locateTable(*w, cellArgs.table, cellArgs.subProject, 0), cellArgs.table, *cellRow,
                 *cellColumn, *cellValue);
  });

  // row
  auto* rowCmd = app.add_subcommand("row", "add, insert or delete rows of a table as its buttons do");
  static TableArgs rowArgs;
  auto* action = &env.keep();
  auto* at = &env.keep();
  rowCmd->add_option("ACTION", *action, "add, insert (before ROW), delete (ROW), delete-all")
      ->required()
      ->check(CLI::IsMember({"add", "insert", "delete", "delete-all"}));
  addTableOptions(*rowCmd, rowArgs);
  rowCmd->add_option("ROW", *at, "row (1-based) for insert and delete");
  rowCmd->callback([&env, action, at] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    auto& g = locateTable(*w, rowArgs.table, rowArgs.subProject, 0);
    // IsMember has already limited ACTION to four values, so the last branch is delete-all.
    const TableCommand command = *action == "add"      ? TableCommand::Add
                                 : *action == "insert" ? TableCommand::Insert
                                 : *action == "delete" ? TableCommand::DeleteSelected
                                                       : TableCommand::DeleteAll;
    // Insert and delete act on the selection, so only the given row is selected and focused:
    // delete 3 selects index 2 alone.
    if (command == TableCommand::Insert || command == TableCommand::DeleteSelected) {
      if (at->empty()) throw VarnokError(fmt::format("{} 需要行号。", *action));
      const int row = rowNumber(*at, g) - 1;
      g.setFocusedRow(row);
      g.clearSelection();
      g.setSelected(row, true);
    }
    // Checked before running and throws when the user could not press the button; the returned
    // button is not needed here.
    pageButton(*w, g, command, rowArgs.table, *action, true);
    const int before = g.rowCount();
    runRowCommand(*w, g.name(), command);
    // Success is judged by a changed row count, so a command that runs without changing the count
    // is an error and nothing is kept.
    if (g.rowCount() == before) throw VarnokError(fmt::format("表 {} 的行未改变。", rowArgs.table));
    keep(*w, ctx);
    fmt::print("{} 行数: {} → {}\n", rowArgs.table, before, g.rowCount());
  });

  // template
  auto* tmpl = app.add_subcommand("template", "export a table into a grid template file or import one, as its "
                                              "page's template buttons do");
  static TableArgs tmplArgs;
  auto* tmplAction = &env.keep();
  auto* tmplFile = &env.keep();
  tmpl->add_option("ACTION", *tmplAction, "export or import")->required()->check(CLI::IsMember({"export", "import"}));
  addTableOptions(*tmpl, tmplArgs);
  tmpl->add_option("FILE", *tmplFile, "template file; export adds the table's extension to a name without one "
                                      "(JBXX, FL, GCHZ, QTXM, LXXM)")
      ->required();
  tmpl->callback([&env, tmplAction, tmplFile] {
    const bool exporting = *tmplAction == "export";
    const std::string file = std::filesystem::absolute(*tmplFile).string();
    // On import the open dialog answers with the file, and on export the save dialog does; the
    // other dialog gets an empty answer.
    AnsweringUi ui(env.ui(), {exporting ? "" : file, exporting ? file : "", ""});
    AppContext ctx = env.context();
    // The window is given the answering port, so both its dialogs and its messages pass through
    // it.
    auto w = resume(ctx, ui, cliHooks(ui));
    auto& g = locateTable(*w, tmplArgs.table, tmplArgs.subProject, 0);
    // Export only reads the grid and needs no edit rights, while import changes it and does.
    const auto button = pageButton(*w, g, exporting ? TableCommand::TemplateExport : TableCommand::TemplateImport,
                                   tmplArgs.table, exporting ? "导出模板" : "导入模板", !exporting);
    runCommandButton(*w, button.button);
    // The window tells how it went only in its message.
    if (exporting) {
      if (!ui.showed("导出模板成功！")) throw VarnokError("模板未导出。");
      return;
    }
    if (!ui.showed("模板导入成功")) throw VarnokError("模板未导入。");
    // Only a confirmed import is kept; an export writes nothing back to the project.
    keep(*w, ctx);
    fmt::print("{} 行数: {}\n", tmplArgs.table, g.rowCount());
  });
});

}  // namespace
}  // namespace varnok::cli
