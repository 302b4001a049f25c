/*
 * Saves a grid's column names and cell texts as a line-based template and loads it back into the
 * grid of the same name. gridTemplateText writes a header with magic word and version, a grid
 * line, a columns line and one row line per grid row, fields split by tabs. loadGridTemplateText
 * checks the lines in that order and places cells by column name, so a template still fits after
 * columns are moved, added or removed. The export and import functions wrap this with file dialogs
 * and messages through UiPort. loadTemplates fills a new project's grids from fixed file names in
 * the template folder, logging damaged files.
 */
#include "window/grid_template.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "shell/log.h"
#include "shell/safe_file.h"

namespace varnok {
namespace {

constexpr std::string_view kMagic = "VARNOK-GRID-TEMPLATE";
constexpr std::string_view kVersion = "1";

// Keeps each value on one line and in one tab field: a tab becomes backslash-t and a backslash
// becomes two, so unescape reads back exactly what was written.
void appendEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // A trailing lone backslash or an unknown escape letter is text appendEscaped never writes, so
    // the load stops with TemplateError.
    if (++i == s.size()) throw TemplateError("模板文件格式错误: 单元格以反斜杠结尾");
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: throw TemplateError(fmt::format("模板文件格式错误: 未知的转义 \\{}", s[i]));
    }
  }
  return out;
}

// Always returns at least one field: an empty line gives one empty field, and n tabs give n + 1
// fields, empty ones included.
std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    auto tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return out;
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TemplateError(fmt::format("无法读取模板文件 {}", file.string()));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string withExtension(std::string chosen, const std::string& extension) {
  // Only a name with no extension gets the template's extension; a name with another extension
  // keeps it.
  if (std::filesystem::path(chosen).extension().empty()) chosen += "." + extension;
  return chosen;
}

}  // namespace

// Cells follow the current column order and the columns line names each position, so a column
// moved before saving is placed by name on loading.
std::string gridTemplateText(const GridModel& grid) {
  std::string out;
  out += fmt::format("{}\t{}\n", kMagic, kVersion);
  out += "grid\t";
  appendEscaped(out, grid.name());
  out += "\ncolumns";
  for (int c = 0; c < grid.columnCount(); ++c) {
    out += '\t';
    appendEscaped(out, grid.column(c).name);
  }
  out += '\n';
  for (int r = 0; r < grid.rowCount(); ++r) {
    out += "row";
    for (int c = 0; c < grid.columnCount(); ++c) {
      out += '\t';
      appendEscaped(out, grid.cell(r, c));
    }
    out += '\n';
  }
  return out;
}

void loadGridTemplateText(GridModel& grid, std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    auto line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // A trailing \r is dropped so files with \r\n line ends load too; a final line break adds no
    // line, since the loop ends at the text's end.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  // Header, grid line and columns line are required; a template with no row lines is valid and
  // empties the grid.
  if (lines.size() < 3) throw TemplateError("模板文件格式错误: 文件不完整");
  const auto head = splitTabs(lines[0]);
  if (head.size() != 2 || head[0] != kMagic) throw TemplateError("不是网格模板文件");
  if (head[1] != kVersion) throw TemplateError(fmt::format("不支持的模板版本 {}", head[1]));
  const auto gridLine = splitTabs(lines[1]);
  if (gridLine.size() != 2 || gridLine[0] != "grid") throw TemplateError("模板文件格式错误: 缺少网格名称");
  // A template loads only into the grid it was saved from, compared by component name.
  if (unescape(gridLine[1]) != grid.name())
    throw TemplateError(fmt::format("模板属于网格 {}，不能导入 {}", unescape(gridLine[1]), grid.name()));
  const auto colLine = splitTabs(lines[2]);
  if (colLine.empty() || colLine[0] != "columns") throw TemplateError("模板文件格式错误: 缺少列名");
  std::vector<int> target;  // template column -> grid position, -1 for a column the grid lacks
  // Template columns colA colX colB on a grid without colX give {posA, -1, posB}: colX's values
  // are dropped, and grid columns the template lacks stay empty.
  for (size_t i = 1; i < colLine.size(); ++i) target.push_back(grid.columnByName(unescape(colLine[i])));

  std::vector<std::vector<std::string>> rows;
  for (size_t l = 3; l < lines.size(); ++l) {
    // Blank lines are skipped; any other line must be a row line with one field per template
    // column, or the load is refused before the grid changes.
    if (lines[l].empty()) continue;
    const auto parts = splitTabs(lines[l]);
    if (parts[0] != "row" || parts.size() != target.size() + 1)
      throw TemplateError(fmt::format("模板文件格式错误: 第{}行", l + 1));
    std::vector<std::string> cells(static_cast<size_t>(grid.columnCount()));
    for (size_t i = 0; i < target.size(); ++i)
      if (target[i] >= 0) cells[static_cast<size_t>(target[i])] = unescape(parts[i + 1]);
    rows.push_back(std::move(cells));
  }

  {
    // Everything is parsed first, so a format error leaves the grid as it was; the update turns
    // the clear and all appends into one reset for observers, sent when this block ends.
    GridUpdate update(grid);
    grid.clearRows();
    for (auto& cells : rows) grid.cellsForLoad(grid.appendRow()) = std::move(cells);
  }
  // Focus is set after the update has ended, so focusChanged reaches observers; clearRows inside
  // the update had already set the focus to -1.
  if (grid.rowCount() > 0) grid.setFocusedRow(0);
}

void saveGridTemplate(const GridModel& grid, const std::filesystem::path& file) {
  writeFileSafely(file, gridTemplateText(grid));
}

void loadGridTemplate(GridModel& grid, const std::filesystem::path& file) { loadGridTemplateText(grid, readWhole(file)); }

void exportTemplate(const GridModel& grid, const std::filesystem::path& folder, const std::string& extension,
                    UiPort& ui) {
  // An empty grid has nothing to export, so no dialog opens.
  if (grid.rowCount() == 0) return;
  std::filesystem::create_directories(folder);
  const auto filter = fmt::format("*.{0}|*.{0}", extension);
  auto chosen = ui.chooseSaveFile("", filter, folder.string(), "");
  if (chosen.empty()) return;
  chosen = withExtension(std::move(chosen), extension);
  std::error_code ec;
  // The error_code makes an unreadable path count as absent instead of throwing; only an explicit
  // No cancels the overwrite.
  if (std::filesystem::exists(chosen, ec) && ui.askYesNo("文件已存在，要覆盖吗？", "提示") == DialogResult::No) return;
  saveGridTemplate(grid, chosen);
  ui.info("导出模板成功！");
}

void importTemplate(GridModel& grid, const std::filesystem::path& folder, const std::string& extension, UiPort& ui) {
  std::filesystem::create_directories(folder);
  const auto filter = fmt::format("*.{0}|*.{0}", extension);
  const auto chosen = ui.chooseOpenFile("请选择要打开的模板...", filter, folder.string());
  if (chosen.empty()) return;
  std::error_code ec;
  // A path that is not a regular file gets the same message as a bad template.
  if (!std::filesystem::is_regular_file(chosen, ec)) {
    ui.info("模板导入失败");
    return;
  }
  try {
    loadGridTemplate(grid, chosen);
  } catch (const TemplateError&) {
    // A file that is not a template of this grid leaves the grid as it was.
    ui.info("模板导入失败");
    return;
  }
  ui.info("模板导入成功");
}

// Returns false and loads nothing when the file is absent; a malformed or unreadable file throws
// TemplateError to the caller.
bool loadTemplateQuietly(GridModel& grid, const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  loadGridTemplate(grid, file);
  return true;
}

void loadTemplates(const TemplateTargets& t, const std::filesystem::path& exeDir, bool withBasicInfo, bool flszZy) {
  const auto folder = exeDir / kTemplateFolder;
  std::error_code ec;
  // A damaged template must not stop a project from being created: its grid stays empty and the
  // log says why.
  auto loadTemplateQuietly = [&exeDir](GridModel& grid, const std::filesystem::path& file) {
    try {
      // The lambda shares the free function's name, so the call is qualified with varnok:: to
      // reach the function.
      varnok::loadTemplateQuietly(grid, file);
    } catch (const TemplateError& e) {
      appendLog(exeDir, fmt::format("{}: {}", file.filename().string(), e.what()));
    }
  };
  if (t.loadTenderDescription && std::filesystem::is_regular_file(folder / "招标说明.rtf", ec))
    t.loadTenderDescription(folder / "招标说明.rtf");
  // Basic info is loaded only when the caller asks for it; each other grid is filled when its
  // pointer is set and its file exists.
  if (withBasicInfo && t.basicInfo) loadTemplateQuietly(*t.basicInfo, folder / "基本信息.JBXX");
  if (t.summary) loadTemplateQuietly(*t.summary, folder / "工程汇总.GCHZ");
  if (t.otherItems) loadTemplateQuietly(*t.otherItems, folder / "其他项目.QTXM");
  if (t.sporadicWork) loadTemplateQuietly(*t.sporadicWork, folder / "零星工作项目.LXXM");
  // With flszZy the rate grid gets no template and its options are hidden instead, but the options
  // are still filled from the ini file below when it exists.
  if (flszZy) {
    if (t.hideRateOptions) t.hideRateOptions();
  } else if (t.rates) {
    loadTemplateQuietly(*t.rates, folder / "费率设置.FL");
  }
  // After the rate template, so that a new project shows the option file's rates at once and not
  // only once it is reopened.
  if (t.fillRateOptions && std::filesystem::is_regular_file(exeDir / "费率设置.ini", ec))
    t.fillRateOptions(exeDir / "费率设置.ini");
}

}  // namespace varnok
