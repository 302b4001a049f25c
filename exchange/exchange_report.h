#pragma once
// The accounting of one import or export: what came in, what was applied, what was left out and
// why, so that no row and no amount disappears on the way without the user being told.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct TableAccount {
  std::string table;  // table code, e.g. "JZGC"
  int staged = 0;     // rows read from the staging database (import) or from the list (export)
  int applied = 0;    // rows that changed or created an item (import) or were written (export)
  // Rows left out, counted per reason ("定额行在招标模式下不导入" …), in the order first met.
  std::vector<std::pair<std::string, int>> leftOut;
  int textsCut = 0;        // texts shortened to their field width (import)
  int textsNotWritable = 0;  // texts the interface file cannot hold as they stand (export)
  // Fields the interface file has no place for, with the number of rows whose value stayed behind
  // (export).
  std::vector<std::pair<std::string, int>> fieldsLeftOut;

  void leaveOut(const std::string& reason, int count = 1);
  void leaveOutField(const std::string& caption, int count = 1);
  int leftOutTotal() const;
  // Whether anything of the table did not reach its destination as it stands.
  bool lostAnything() const { return leftOutTotal() > 0 || textsNotWritable > 0 || !fieldsLeftOut.empty(); }
};

struct ExchangeReport {
  std::string direction;  // "导入" or "导出"
  std::string file;
  std::vector<TableAccount> tables;
  // The file's declared project total and the sub-project's total after the exchange.
  std::optional<double> declaredTotal;
  std::optional<double> resultingTotal;

  // The account of a table, created at the end when missing.
  TableAccount& table(const std::string& code);
  // True when the totals are both known and differ by more than half a cent.
  bool totalsDiffer() const;
  // Lines for the CLI, the log and the details of the success message (UTF-8, no trailing newline).
  std::string text() const;
  // One line per thing left behind ("<table>：<reason> n 行"), at most maxLines and then "……";
  // empty when nothing was.
  std::string leftOutSummary(int maxLines) const;
};

// Appends each line of text to the program's log. The log is a record of the exchange, not part of
// it: a log that cannot be written never stops or undoes an import or export.
void logExchangeLines(const std::filesystem::path& exeDir, const std::string& text);

}  // namespace varnok
