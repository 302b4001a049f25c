#pragma once
// The command buttons of the project window's table pages (row commands, grid templates,
// spreadsheet hand-over), the specialty PDFs and the window's interface-data exchange. Each
// command works on the open window and talks to the user through its ui port.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_report.h"
#include "window/project_session.h"

namespace varnok {

enum class TableCommand {
  Add = 101,
  Insert = 102,
  DeleteSelected = 103,
  DeleteAll = 104,
  SpreadsheetExport = 201,
  SpreadsheetImport = 202,
  TemplateExport = 301,
  TemplateImport = 302,
};

// One command button: what it does and to which grid. The button's tag is its command.
struct CommandButton {
  std::string button;
  std::string grid;
  TableCommand command;
  std::string templateExtension;  // template buttons: the files' extension
  int spreadsheetKind = -1;       // spreadsheet buttons: 0 建筑工程, 1 机电, 2 金属结构, 3 措施项目
};

// Every command button of the window's layout, each with the grid of its page.
std::vector<CommandButton> commandButtons(const Widget& layout);
std::optional<CommandButton> findCommandButton(const Widget& layout, std::string_view button);

// Whether a button has anything to act on now: a row command needs a list behind its grid (a
// norm-content or fee-line grid has one only while a bill item is focused), 删除 a selected row,
// 删除全部 and the exports at least one row. A button that may run and would do nothing is
// disabled rather than silent.
bool commandEnabled(TfrmChild& window, const CommandButton& button);

// Runs a button's command; false when the window has no such command button.
bool runCommandButton(TfrmChild& window, std::string_view button);

// The row commands go to the grid's binding. The basic-information grid, shared by the project's
// and the current sub-project's binding, is reached through the project's alone, so each command
// acts once; the commit writes the grid into both lists.
void runRowCommand(TfrmChild& window, std::string_view grid, TableCommand command);

// Template buttons, on the installation's "模板数据" folder.
void exportGridTemplate(TfrmChild& window, std::string_view grid, const std::string& extension);
void importGridTemplate(TfrmChild& window, std::string_view grid, const std::string& extension);

// 导入EXCEL writes the grids into the table files first, then hands the grid, its binding, the
// current table set and the kind to the spreadsheet dialog; 导出EXCEL hands over the grid.
void importSpreadsheet(TfrmChild& window, std::string_view grid, int kind);
void exportSpreadsheet(TfrmChild& window, std::string_view grid);

// 导入标准接口数据 and 导出标准接口数据.
std::optional<ExchangeReport> importInterfaceData(TfrmChild& window);
std::optional<ExchangeReport> exportInterfaceData(TfrmChild& window);

// The specialty PDFs (bid mode only): a chosen PDF is copied into the working folder under a new
// GUID name and listed under its file name without the extension.
void importSpecialtyPdf(TfrmChild& window);
// The two buttons of the specialty grid's 内容 cell, on its focused row: view the PDF; delete it
// and its row after a question. Delete returns whether the row went.
void viewSpecialtyPdf(TfrmChild& window);
bool deleteSpecialtyPdf(TfrmChild& window);

}  // namespace varnok
