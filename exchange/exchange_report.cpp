/*
 * Keeps per-table tallies of an exchange and turns them into report texts. count() adds to an
 * existing name or appends a new one, so reasons and captions keep the order in which they were
 * first met. table() finds or appends a TableAccount in the same way. text() writes the full
 * report with totals, leftOutSummary() writes a capped list of what was left behind, and
 * logExchangeLines() writes a text to the log line by line.
 */
#include "exchange/exchange_report.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "shell/errors.h"
#include "shell/log.h"
#include "shell/numbers.h"

namespace varnok {

namespace {
// Counts per name, in the order the names were first met.
void count(std::vector<std::pair<std::string, int>>& counts, const std::string& name, int n) {
  // Linear search by exact name; for example, leaving out "A", then "B", then "A" again gives
  // [("A", 2), ("B", 1)].
  for (auto& [known, total] : counts) {
    if (known == name) {
      total += n;
      return;
    }
  }
  counts.emplace_back(name, n);
}
}  // namespace

void TableAccount::leaveOut(const std::string& reason, int n) { count(leftOut, reason, n); }

void TableAccount::leaveOutField(const std::string& caption, int n) { count(fieldsLeftOut, caption, n); }

// Sums only the row counts of leftOut; textsCut, textsNotWritable and fieldsLeftOut are not
// included.
int TableAccount::leftOutTotal() const {
  int total = 0;
  for (const auto& entry : leftOut) total += entry.second;
  return total;
}

TableAccount& ExchangeReport::table(const std::string& code) {
  for (auto& t : tables) {
    if (t.table == code) return t;
  }
  // Appending to the vector can invalidate references returned by earlier calls, so a caller
  // should not hold one across a later call.
  TableAccount account;
  account.table = code;
  tables.push_back(std::move(account));
  return tables.back();
}

bool ExchangeReport::totalsDiffer() const {
  // The gap must exceed 0.005: 100.00 against 100.004 is not flagged, while 100.00 against 100.01
  // is.
  return declaredTotal && resultingTotal && std::fabs(*declaredTotal - *resultingTotal) > 0.005;
}

std::string ExchangeReport::text() const {
  std::string out = direction + "：" + file;
  for (const auto& t : tables) {
    out += "\n" + t.table + "：读入 " + std::to_string(t.staged) + " 行，采用 " + std::to_string(t.applied) +
           " 行，未采用 " + std::to_string(t.leftOutTotal()) + " 行";
    for (const auto& [reason, n] : t.leftOut) out += "\n  " + reason + "：" + std::to_string(n) + " 行";
    if (t.textsCut > 0) out += "\n  文字超出字段长度被截断：" + std::to_string(t.textsCut) + " 处";
    if (t.textsNotWritable > 0)
      out += "\n  文字含有接口文件无法保存的字符：" + std::to_string(t.textsNotWritable) + " 处";
    for (const auto& [caption, n] : t.fieldsLeftOut)
      out += "\n  " + caption + "：接口文件无此项，" + std::to_string(n) + " 行的值未写入";
  }
  // The totals section appears when at least one total is known; a missing one prints as "（无）",
  // and the warning line needs both totals.
  if (declaredTotal || resultingTotal) {
    out += "\n文件中的工程总价：" + (declaredTotal ? formatFixed(*declaredTotal, 2) : std::string("（无）"));
    out += "\n工程中的工程总价：" + (resultingTotal ? formatFixed(*resultingTotal, 2) : std::string("（无）"));
    if (totalsDiffer()) out += "\n注意：两个总价不一致！";
  }
  return out;
}

std::string ExchangeReport::leftOutSummary(int maxLines) const {
  std::vector<std::string> lines;
  for (const auto& t : tables) {
    for (const auto& [reason, n] : t.leftOut) lines.push_back(t.table + "：" + reason + " " + std::to_string(n) + " 行");
    for (const auto& [caption, n] : t.fieldsLeftOut)
      lines.push_back(t.table + "：" + caption + "（接口文件无此项）" + std::to_string(n) + " 行");
    if (t.textsNotWritable > 0)
      lines.push_back(t.table + "：含有接口文件无法保存的字符 " + std::to_string(t.textsNotWritable) + " 处");
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A negative maxLines never matches, so every line is kept; with maxLines 2 and three lines,
    // two lines and then "……" are returned.
    if (static_cast<int>(i) == maxLines) {
      out += "\n……";
      break;
    }
    // Lines are separated by newlines, so there is no leading or trailing newline.
    out += (out.empty() ? "" : "\n") + lines[i];
  }
  return out;
}

void logExchangeLines(const std::filesystem::path& exeDir, const std::string& text) {
  try {
    // The try encloses the whole loop, so the first VarnokError from appendLog ends logging of the
    // remaining lines; other exception types still propagate.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) appendLog(exeDir, line);
  } catch (const VarnokError&) {
  }
}

}  // namespace varnok
