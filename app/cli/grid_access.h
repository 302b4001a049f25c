#pragma once
// What the commands on the project window's pages share: tables put on screen as the window's
// locate does, rows and columns as the user names them, and the buttons the user could press.
#include <string>
#include <vector>

#include "window/project_session.h"
#include "window/table_commands.h"

namespace varnok::cli {

// A table (its code: JZBF, JBXX, ...) of a sub-project on screen; returns its grid.
GridModel& locateTable(TfrmChild& w, const std::string& table, const std::string& subProject, int row);
// A 1-based row number of the grid, or the error that names how many rows it has.
int rowNumber(const std::string& text, const GridModel& g);
// A column the window shows, by caption or component name.
int shownColumn(const GridModel& g, const std::string& name);
// The grid's shown columns and rows, as text or as JSON {grid, columns, rows}.
void printGrid(const GridModel& g, bool json);
// Types a value into a cell with the window's edit rights and keeps the change; prints the cell.
void typeIntoCell(TfrmChild& w, AppContext& ctx, GridModel& g, const std::string& label, const std::string& rowText,
                  const std::string& columnName, const std::string& value);
// The widget is on screen and usable: it and every panel and page around it.
bool reachable(const Widget& w, std::string_view name);
// The command button of the grid's page that the user could press now, or the error that says
// the table cannot do that now (label: what the user asked for, when the page has no such button).
CommandButton pageButton(TfrmChild& w, const GridModel& g, TableCommand command, const std::string& table,
                         const std::string& label, bool changesGrid);

}  // namespace varnok::cli
