/*
 * Reads one grid's section of the column INI file in three ways. columnOrder turns each column's
 * _Order into a target position, or falls back to the design positions. applyColumns uses that
 * order to move the columns, then sets caption, each binding's field position, alignment, tag,
 * width, and the visibility and editing of the mode. checkGridSection builds a fresh grid from the
 * catalogue entry and lists everything in the section that is missing, unknown or out of range,
 * without changing anything.
 */
#include "window/column_config.h"

#include <algorithm>
#include <fmt/format.h>
#include <set>

#include "window/data_control.h"

namespace varnok {
namespace {

// Key of a column in its section, e.g. column "colName" with "_Order" gives "colName_Order".
std::string key(const GridColumn& c, const char* suffix) { return c.name + suffix; }

// Lower-cases ASCII letters only; other bytes, such as UTF-8 Chinese text, pass through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace

// A missing _Order reads as the column's present index, so a section without order keys gives the
// identity order and no fallback. Example: n=3 with values 2,0,1 is a permutation; 0,0,2 repeats
// 0, so every target becomes its designPosition.
ColumnOrder columnOrder(const GridModel& grid, const IniFile& ini) {
  ColumnOrder out;
  const int n = grid.columnCount();
  std::vector<bool> seen(static_cast<size_t>(n), false);
  bool permutation = true;
  // The loop keeps reading after a bad value, so target holds every raw value until the fallback
  // replaces them all.
  for (int i = 0; i < n; ++i) {
    const int t = ini.readInteger(grid.name(), key(grid.column(i), colkey::Order), i);
    out.target.push_back(t);
    if (t < 0 || t >= n || seen[static_cast<size_t>(t)])
      permutation = false;
    else
      seen[static_cast<size_t>(t)] = true;
  }
  if (!permutation) {
    out.fellBack = true;
    for (int i = 0; i < n; ++i) out.target[static_cast<size_t>(i)] = grid.column(i).designPosition;
  }
  return out;
}

std::vector<std::string> applyColumns(GridModel& grid, std::span<TDataControl* const> bindings,
                                      const IniFile& ini, ColumnMode mode) {
  std::vector<std::string> problems;
  // Without the file the grid is left as it is and no problem is reported.
  if (!ini.exists()) return problems;
  // The update object lives until return, so every move and setting below falls within one grid
  // update.
  GridUpdate update(grid);
  const auto& section = grid.name();
  const auto order = columnOrder(grid, ini);
  if (order.fellBack)
    problems.push_back(fmt::format("[{}]: the _Order values are not the positions 0 to {} each once; "
                                   "the design order is used",
                                   section, grid.columnCount() - 1));
  // Inverts the order: names[target] is the column that belongs there. Columns A,B,C with targets
  // 2,0,1 give names B,C,A. at() throws when a design position lies outside 0..n-1.
  std::vector<std::string> names(static_cast<size_t>(grid.columnCount()));
  for (int i = 0; i < grid.columnCount(); ++i)
    names.at(static_cast<size_t>(order.target[static_cast<size_t>(i)])) = grid.column(i).name;

  // Placing positions in ascending order leaves the columns left of i final, so each move takes a
  // column from i or beyond; column(i) is then the one just placed.
  for (int i = 0; i < grid.columnCount(); ++i) {
    grid.moveColumn(grid.columnByName(names[static_cast<size_t>(i)]), i);
    auto& c = grid.column(i);
    c.caption = ini.readString(section, key(c, colkey::Caption), c.caption);
    const auto field = ini.readString(section, key(c, colkey::FlagSave));
    // Every binding is offered the field; one that does not know the name ignores it.
    for (auto* b : bindings) b->setFieldPosition(field, i);
    // A missing key means left (0); values outside 0..2 keep the current alignment.
    switch (ini.readInteger(section, key(c, colkey::Alignment), 0)) {
      case 0: c.hAlign = HAlign::Left; break;
      case 1: c.hAlign = HAlign::Right; break;
      case 2: c.hAlign = HAlign::Center; break;
      default: break;
    }
    // Here a missing key means centre (2).
    switch (ini.readInteger(section, key(c, colkey::AlignmentVert), 2)) {
      case 0: c.vAlign = VAlign::Top; break;
      case 1: c.vAlign = VAlign::Bottom; break;
      case 2: c.vAlign = VAlign::Center; break;
      default: break;
    }
    // The tag is the column kind; deleteRow clears the visible columns whose tag is above 0.
    c.tag = ini.readInteger(section, key(c, colkey::Type), 0);
    // A width of 0 or a missing width keeps the design width.
    if (int w = ini.readInteger(section, key(c, colkey::Width), 0); w != 0) c.width = w;
    // Design shows and unlocks every column whatever the keys say. Tender reads the ZB keys and
    // Bid the TB keys: a missing visibility key hides the column, and a missing lock key leaves it
    // editable.
    switch (mode) {
      case ColumnMode::Design:
        c.visible = true;
        c.editable = true;
        break;
      case ColumnMode::Tender:
        c.visible = ini.readBool(section, key(c, colkey::ZBVisibled), false);
        c.editable = !ini.readBool(section, key(c, colkey::ZBLock), false);
        break;
      case ColumnMode::Bid:
        c.visible = ini.readBool(section, key(c, colkey::TBVisibled), false);
        c.editable = !ini.readBool(section, key(c, colkey::TBLock), false);
        break;
    }
  }
  return problems;
}

std::vector<std::string> checkGridSection(const GridInfo& info, const IniFile& ini) {
  std::vector<std::string> out;
  const auto section = std::string(info.name);
  // A missing section is reported alone; no key checks follow.
  if (!ini.hasSection(section)) {
    out.push_back(fmt::format("[{}] is missing", section));
    return out;
  }
  // The fresh grid has its columns in design order, under their design names.
  auto grid = createGrid(info);
  const char* required[] = {colkey::Order, colkey::FlagSave, colkey::ZBVisibled, colkey::TBVisibled};
  std::set<std::string> known;
  // The row settings of the section are allowed besides the column keys; all known keys are
  // lower-cased so the later lookup ignores ASCII case.
  for (const char* k : {"DefaultRows", "DetailDefaultRows", "DefaultRowHeight"}) known.insert(lower(k));
  const char* suffixes[] = {colkey::Order, colkey::Caption, colkey::FlagSave, colkey::Alignment,
                            colkey::AlignmentVert, colkey::Type, colkey::Width, colkey::ZBVisibled,
                            colkey::TBVisibled, colkey::ZBLock, colkey::TBLock};
  for (int i = 0; i < grid->columnCount(); ++i) {
    const auto& c = grid->column(i);
    for (const char* s : suffixes) known.insert(lower(key(c, s)));
    for (const char* s : required)
      if (!ini.hasKey(section, key(c, s))) out.push_back(fmt::format("[{}] {} is missing", section, key(c, s)));
    const auto field = ini.readString(section, key(c, colkey::FlagSave));
    // The specialty grid's dialog offers no names, yet its binding knows its three fields.
    const bool recognised = field.empty() || field == "GUID" || field == "FlagLock" || findBoundField(info.kind, field);
    if (!recognised)
      out.push_back(fmt::format("[{}] {}={} is not a field of this grid", section, key(c, colkey::FlagSave), field));
    const bool hiddenColumn = c.designCaption == kUidCaption || c.designCaption == kFlagLockCaption;
    if (hiddenColumn && (ini.readBool(section, key(c, colkey::ZBVisibled), false) ||
                         ini.readBool(section, key(c, colkey::TBVisibled), false)))
      out.push_back(fmt::format("[{}] {} is shown", section, c.name));
    const int type = ini.readInteger(section, key(c, colkey::Type), 0);
    const int align = ini.readInteger(section, key(c, colkey::Alignment), 0);
    // Unlike applyColumns, a missing vertical key reads as 0 here; only the range is checked.
    const int valign = ini.readInteger(section, key(c, colkey::AlignmentVert), 0);
    if (type < 0 || type > 3 || align < 0 || align > 2 || valign < 0 || valign > 2)
      out.push_back(fmt::format("[{}] {} has a kind or alignment outside its choices", section, c.name));
  }
  for (const auto& k : ini.keys(section))
    if (!known.count(lower(k))) out.push_back(fmt::format("[{}] {} names no column of the grid", section, k));
  // On the fresh grid the present index is the design index, so this checks the file's own order.
  if (columnOrder(*grid, ini).fellBack)
    out.push_back(fmt::format("[{}] the _Order values are not a permutation", section));
  if (info.kind == BindingKind::Specialty) {
    // A missing key reads as -1 and so fails the fixed-position check.
    auto at = [&](const char* name) { return ini.readInteger(section, std::string(name) + colkey::Order, -1); };
    if (at("colName") != 0 || at("colFileName") != 2)
      out.push_back(fmt::format("[{}] 名称 must be at position 0 and 文件名 at 2", section));
  }
  return out;
}

}  // namespace varnok
