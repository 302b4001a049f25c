/*
 * Finds the table-command buttons in a window layout, ties each to the grid of the page it sits
 * on, and runs row, spreadsheet and template commands against that grid and its binding.
 * collectButtons walks the widget tree recursively, adding a template extension and spreadsheet
 * kind from kGridExtras. commandButtons rebuilds the list on each call, and findCommandButton and
 * runCommandButton use it to dispatch by button name. The file also imports, views and deletes
 * specialty PDFs. These are copied into the working folder under generated names and listed in the
 * project's specialty items through the specialty binding.
 */
#include "window/table_commands.h"

#include <fmt/format.h>

#include <system_error>

#include "data/project_xml.h"
#include "data/records.h"
#include "exchange/interface_commands.h"
#include "shell/dialog_rules.h"
#include "shell/guid.h"
#include "window/grid_template.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// Per-grid extras for the buttons. A grid not listed here gets an empty template extension and
// spreadsheet kind -1.
struct GridExtra {
  std::string_view grid;
  std::string_view templateExtension;
  int spreadsheetKind;
};
constexpr GridExtra kGridExtras[] = {
    {"DataViewjbxx", "JBXX", -1}, {"DataViewflsz", "FL", -1},   {"DataViewgchz", "GCHZ", -1},
    {"DataViewqtxm", "QTXM", -1}, {"DataViewlxxm", "LXXM", -1}, {"DataViewFDJ", "FDJ", -1},
    {"DataViewJZGC", "", 0},      {"DataViewJDGC", "", 1},      {"DataViewJSGC", "", 2},
    {"DataViewCSXM", "", 3},
};

// Any int is cast here. Tags that name none of the listed commands fall through to false.
bool isCommandTag(int tag) {
  switch (static_cast<TableCommand>(tag)) {
    case TableCommand::Add:
    case TableCommand::Insert:
    case TableCommand::DeleteSelected:
    case TableCommand::DeleteAll:
    case TableCommand::SpreadsheetExport:
    case TableCommand::SpreadsheetImport:
    case TableCommand::TemplateExport:
    case TableCommand::TemplateImport:
      return true;
  }
  return false;
}

// A button acts on the grid of the page it sits on; the norm-content and fee-line sub-pages under
// a bill-item grid are pages of their own.
void collectButtons(const Widget& w, std::string pageGrid, std::vector<CommandButton>& out) {
  // Each page resets the grid to its first direct Grid child, or to none. pageGrid is passed by
  // value, so a page only affects its own subtree.
  if (w.kind == WidgetKind::Page) {
    pageGrid.clear();
    for (const auto& c : w.children)
      if (c.kind == WidgetKind::Grid) {
        pageGrid = c.name;
        break;
      }
  }
  // Buttons on a page without a grid are skipped.
  if (w.kind == WidgetKind::Button && isCommandTag(w.tag) && !pageGrid.empty()) {
    CommandButton b{w.name, pageGrid, static_cast<TableCommand>(w.tag), "", -1};
    // There is no break, so the last matching entry would win; the table's grid names are
    // distinct.
    for (const auto& x : kGridExtras)
      if (x.grid == pageGrid) {
        b.templateExtension = std::string(x.templateExtension);
        b.spreadsheetKind = x.spreadsheetKind;
      }
    out.push_back(std::move(b));
  }
  for (const auto& c : w.children) collectButtons(c, pageGrid, out);
}

fs::path templateFolder(TfrmChild& w) { return w.context().folders.exeDir / kTemplateFolder; }

// The text without its last n characters (UTF-8 sequences count as one).
std::string withoutLastChars(std::string text, int n) {
  // Trace of "报告.pdf" with n 4: ".", "p", "d" and "f" go and "报告" is left. When the last byte is a
  // UTF-8 continuation byte (10xxxxxx), k steps back to the lead byte, so a multibyte character is
  // erased whole.
  for (int i = 0; i < n && !text.empty(); ++i) {
    size_t k = text.size() - 1;
    while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    text.erase(k);
  }
  return text;
}

struct SpecialtyRow {
  int row = -1;
  std::string name;
  std::string storedName;
};

std::optional<SpecialtyRow> focusedSpecialtyRow(TfrmChild& w) {
  auto& binding = w.specialtyBinding();
  const GridModel* g = binding.grid();
  // Gives no row when the grid is absent or the focus is outside the rows.
  if (!g || g->focusedRow() < 0 || g->focusedRow() >= g->rowCount()) return std::nullopt;
  auto cell = [&](std::string_view field) {
    const int pos = binding.fieldPosition(field);
    // A field the binding does not place, or a position outside the grid, reads as empty text.
    return pos >= 0 && pos < g->columnCount() ? g->cell(g->focusedRow(), pos) : std::string();
  };
  return SpecialtyRow{g->focusedRow(), cell("名称"), trimmedText(cell("文件名"))};
}

// The stored PDF of a specialty row; the name comes from the project file, so only a plain name
// inside the working folder counts.
std::optional<fs::path> specialtyFile(TfrmChild& w, const std::string& storedName) {
  // Stored names containing folder parts are rejected before joining with the working folder.
  if (!isPlainFileName(storedName)) return std::nullopt;
  const fs::path file = w.workDir() / storedName;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace

std::vector<CommandButton> commandButtons(const Widget& layout) {
  std::vector<CommandButton> out;
  collectButtons(layout, "", out);
  return out;
}

std::optional<CommandButton> findCommandButton(const Widget& layout, std::string_view button) {
  // The button list is rebuilt from the whole layout on every lookup.
  for (auto& b : commandButtons(layout))
    if (b.button == button) return b;
  return std::nullopt;
}

bool commandEnabled(TfrmChild& w, const CommandButton& b) {
  const GridModel& g = w.grid(b.grid);
  const TDataControl* binding = w.bindingOf(b.grid);
  switch (b.command) {
    case TableCommand::Add:
    // Adding needs both a list and a grid on the binding; exports only need rows, and template
    // import is always offered.
    case TableCommand::Insert: return binding && binding->list() && binding->grid();
    case TableCommand::DeleteSelected: return binding && binding->grid() && !g.selectedRows().empty();
    case TableCommand::DeleteAll: return binding && binding->grid() && g.rowCount() > 0;
    case TableCommand::SpreadsheetExport:
    case TableCommand::TemplateExport: return g.rowCount() > 0;
    case TableCommand::SpreadsheetImport: return binding && w.currentSubProject() >= 0;
    case TableCommand::TemplateImport: return true;
  }
  return false;
}

bool runCommandButton(TfrmChild& w, std::string_view button) {
  const auto b = findCommandButton(w.layout(), button);
  // False means the name is no command button. True is returned even when the command then does
  // nothing.
  if (!b) return false;
  switch (b->command) {
    case TableCommand::Add:
    case TableCommand::Insert:
    case TableCommand::DeleteSelected:
    case TableCommand::DeleteAll:
      runRowCommand(w, b->grid, b->command);
      break;
    case TableCommand::SpreadsheetExport:
      exportSpreadsheet(w, b->grid);
      break;
    case TableCommand::SpreadsheetImport:
      importSpreadsheet(w, b->grid, b->spreadsheetKind);
      break;
    case TableCommand::TemplateExport:
      exportGridTemplate(w, b->grid, b->templateExtension);
      break;
    case TableCommand::TemplateImport:
      importGridTemplate(w, b->grid, b->templateExtension);
      break;
  }
  return true;
}

void runRowCommand(TfrmChild& w, std::string_view grid, TableCommand command) {
  TDataControl* binding = w.bindingOf(grid);
  // Grids without a binding, or bindings without a grid, ignore row commands.
  if (!binding || !binding->grid()) return;
  switch (command) {
    case TableCommand::Add: return binding->AddRow();
    case TableCommand::Insert: return binding->InsertRow();
    case TableCommand::DeleteSelected: return binding->DeleteSelected();
    case TableCommand::DeleteAll: return binding->DeleteAll();
    default: return;
  }
}

void exportGridTemplate(TfrmChild& w, std::string_view grid, const std::string& extension) {
  exportTemplate(w.grid(grid), templateFolder(w), extension, w.ui());
}

void importGridTemplate(TfrmChild& w, std::string_view grid, const std::string& extension) {
  importTemplate(w.grid(grid), templateFolder(w), extension, w.ui());
}

void importSpreadsheet(TfrmChild& w, std::string_view grid, int kind) {
  TDataControl* binding = w.bindingOf(grid);
  if (!binding || w.currentSubProject() < 0) return;
  // The commit runs before the hook is checked, so it happens even when no import dialog is
  // installed.
  w.CommitGrids(true, {});
  if (const auto& dialog = w.hooks().spreadsheetImport)
    dialog(w.grid(grid), *binding, w.subProject(w.currentSubProject()).database(), kind);
}

void exportSpreadsheet(TfrmChild& w, std::string_view grid) {
  if (const auto& dialog = w.hooks().spreadsheetExport) dialog(w.grid(grid));
}

std::optional<ExchangeReport> importInterfaceData(TfrmChild& w) { return runImportCommand(w); }

std::optional<ExchangeReport> exportInterfaceData(TfrmChild& w) { return runExportCommand(w); }

void importSpecialtyPdf(TfrmChild& w) {
  // In tender mode, importing is refused before any dialog is shown.
  if (w.tender()) return;
  auto& ui = w.ui();
  const std::string chosen = ui.chooseOpenFile("", "PDF文件(*.pdf)|*.pdf", "");
  if (chosen.empty()) return;
  const fs::path source(chosen);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    ui.info("文件不存在,不能导入!");
    return;
  }
  fs::create_directories(w.workDir());
  // Drops the four characters of ".pdf", so "方案.pdf" becomes the row name "方案".
  const std::string name = withoutLastChars(source.filename().string(), 4);
  // A fresh GUID name with ".PDF" lets the same file be imported twice without the copies
  // overwriting each other.
  const std::string stored = guidToString(newGuid()) + ".PDF";
  fs::copy_file(source, w.workDir() / stored, ec);
  if (ec) {
    ui.info("导入失败!");
    return;
  }
  auto& binding = w.specialtyBinding();
  // The grid is the working copy: its edits go into the list before the list refills it.
  binding.SaveRows();
  auto& list = w.projectXml().specialtyItems();
  auto& item = list.item(list.add());
  item.setText(qtzyxm::Name, name);
  item.setText(qtzyxm::Content, "");
  item.setText(qtzyxm::FileName, stored);
  item.setInt(qtzyxm::Flaglock, 2);
  // Reloading the grid from the list makes the new item appear as a row.
  binding.LoadRows();
  ui.info("导入成功!");
}

void viewSpecialtyPdf(TfrmChild& w) {
  const auto row = focusedSpecialtyRow(w);
  if (!row) return;
  const auto file = specialtyFile(w, row->storedName);
  if (!file) {
    // Reached both when the stored name is not a plain file name and when the file is not a
    // regular file.
    w.ui().info("PDF文件不存在，无法浏览！");
    return;
  }
  if (const auto& show = w.hooks().showPdf) show(*file);
}

bool deleteSpecialtyPdf(TfrmChild& w) {
  const auto row = focusedSpecialtyRow(w);
  if (!row) return false;
  if (w.ui().askOkCancel(fmt::format("您确认要删除 [{}] 吗？", row->name), "提示") != DialogResult::Ok) return false;
  const auto file = specialtyFile(w, row->storedName);
  std::error_code ec;
  // If the file is missing or cannot be removed, the row stays in the grid and the list is
  // unchanged.
  if (!file || !fs::remove(*file, ec) || ec) return false;
  auto& binding = w.specialtyBinding();
  // The row leaves the grid first; SaveRows then writes the grid, now without it, back into the
  // list.
  binding.grid()->removeRow(row->row);
  binding.SaveRows();
  return true;
}

}  // namespace varnok
