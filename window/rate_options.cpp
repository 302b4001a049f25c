/*
 * Reads rate choice lists and rate values from an option INI file into rate-grid columns, and
 * reads and writes the project's three chosen options in a per-project INI file. rateColumns
 * resolves the grid positions once from a binding. fillRateOptions, applyProjectNature and
 * applyConstructionArea then each write one or more columns through fillColumn, which matches rows
 * by the text in their 费率ID cell against the keys of one section. Each batch of cell writes runs
 * inside a GridUpdate scope on the rate grid.
 */
#include "window/rate_options.h"

#include <system_error>

namespace varnok {
namespace fs = std::filesystem;
namespace {

constexpr const char* kChoicesSection = "费率设置";

// Turns the binding's unbound marker into -1, so callers only test for a negative column.
int boundColumn(const TDataControl& binding, std::string_view field) {
  const int pos = binding.fieldPosition(field);
  return pos == TDataControl::kUnbound ? -1 : pos;
}

// The cell in `column` of every row whose 费率ID the section names := that value. Rows the file does
// not know (rates imported from an interface file have no 费率ID) keep their own rates.
void fillColumn(GridModel& grid, const RateColumns& columns, int column, const IniFile& optionFile,
                const std::string& section) {
  // Without a target column or an ID column, no row can be matched, so nothing is written.
  if (column < 0 || columns.rateId < 0) return;
  for (int row = 0; row < grid.rowCount(); ++row) {
    const std::string& id = grid.cell(row, columns.rateId);
    // A row with an empty ID, or an ID the section lacks, keeps its current cell text.
    if (!id.empty() && optionFile.hasKey(section, id)) grid.setCell(row, column, optionFile.readString(section, id));
  }
}

}  // namespace

RateColumns rateColumns(const TDataControl& b) {
  return {boundColumn(b, "费率ID"), boundColumn(b, "措施费上限"), boundColumn(b, "措施费下限"), boundColumn(b, "管理费"),
          boundColumn(b, "规费"),   boundColumn(b, "利润"),       boundColumn(b, "税金")};
}

std::vector<std::string> rateOptionChoices(std::string_view value) {
  std::vector<std::string> choices;
  // Trace of "a,b,c": a comma at 1 gives "a" and leaves "b,c", then "b" is taken and "c" remains.
  // With no comma left, the loop ends and "c" is dropped. An empty value gives an empty list.
  for (auto comma = value.find(','); comma != std::string_view::npos; comma = value.find(',')) {
    choices.emplace_back(value.substr(0, comma));
    value.remove_prefix(comma + 1);
  }
  return choices;
}

RateChoiceLists readRateChoiceLists(const IniFile& optionFile) {
  return {rateOptionChoices(optionFile.readString("FlszItems", "工程性质")),
          rateOptionChoices(optionFile.readString("FlszItems", "工程类别")),
          rateOptionChoices(optionFile.readString("FlszItems", "计税施工地区"))};
}

void fillRateOptions(RateChoiceLists& boxes, GridModel& rateGrid, const RateColumns& columns,
                     const fs::path& optionFile) {
  const IniFile options(optionFile);
  // When the file is absent, both the boxes and the grid stay as they were.
  if (!options.exists()) return;
  // The boxes offer the file's choices once, however often the file is applied.
  boxes = readRateChoiceLists(options);
  // The update object lives until return, so all three column fills share one scope.
  GridUpdate update(rateGrid);
  fillColumn(rateGrid, columns, columns.management, options, "管理费");
  fillColumn(rateGrid, columns, columns.fees, options, "规费");
  fillColumn(rateGrid, columns, columns.profit, options, "利润");
}

void applyProjectNature(GridModel& rateGrid, const RateColumns& columns, const IniFile& optionFile,
                        std::string_view nature) {
  if (nature.empty()) return;
  GridUpdate update(rateGrid);
  // For a nature "X", rows are read from sections "X(上)" and "X(下)", keyed by each row's 费率ID.
  fillColumn(rateGrid, columns, columns.measuresUpper, optionFile, std::string(nature) + "(上)");
  fillColumn(rateGrid, columns, columns.measuresLower, optionFile, std::string(nature) + "(下)");
}

void applyConstructionArea(GridModel& rateGrid, const RateColumns& columns, const IniFile& optionFile,
                           std::string_view area) {
  if (area.empty()) return;
  GridUpdate update(rateGrid);
  // The area text itself is the section name for the 税金 column.
  fillColumn(rateGrid, columns, columns.tax, optionFile, std::string(area));
}

RateChoices readRateChoices(const fs::path& workDir) {
  const IniFile ini(workDir / kRateChoicesFile);
  return {ini.readString(kChoicesSection, "工程性质"), ini.readString(kChoicesSection, "工程类别"),
          ini.readString(kChoicesSection, "施工地区")};
}

void writeRateChoices(const fs::path& workDir, const RateChoices& choices) {
  IniFile ini(workDir / kRateChoicesFile);
  // All three keys are written on every call, so an empty choice is stored as an empty value.
  ini.writeString(kChoicesSection, "工程性质", choices.nature);
  ini.writeString(kChoicesSection, "工程类别", choices.category);
  ini.writeString(kChoicesSection, "施工地区", choices.area);
  ini.save();
}

}  // namespace varnok
