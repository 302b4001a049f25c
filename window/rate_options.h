#pragma once
// The rate page's three option boxes (工程性质, 工程类别, 计税施工地区) and the rate grid columns they
// fill from the installation's "费率设置.ini"; the project's choices are kept in "FLSZ.ini".
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ini_file.h"
#include "window/data_control.h"
#include "window/grid_model.h"

namespace varnok {

inline constexpr const char* kRateOptionFile = "费率设置.ini";  // in ExeDir
inline constexpr const char* kRateChoicesFile = "FLSZ.ini";     // in WorkDir

// Where the rate grid shows each rate; -1 when no column does.
struct RateColumns {
  int rateId = -1;         // 费率ID, the key into every section
  int measuresUpper = -1;  // 措施费上限
  int measuresLower = -1;  // 措施费下限
  int management = -1;     // 管理费
  int fees = -1;           // 规费
  int profit = -1;         // 利润
  int tax = -1;            // 税金
};
RateColumns rateColumns(const TDataControl& rateBinding);

// A [FlszItems] value: every choice is followed by a comma; what follows the last comma is no
// choice ("a,b," and "a,b,c" both give a and b).
std::vector<std::string> rateOptionChoices(std::string_view value);

struct RateChoiceLists {
  std::vector<std::string> natures;     // 工程性质
  std::vector<std::string> categories;  // 工程类别
  std::vector<std::string> areas;       // 计税施工地区
};
RateChoiceLists readRateChoiceLists(const IniFile& optionFile);

// Fill rate options, without the project's choices: the three lists become the file's choices,
// and the 管理费, 规费 and 利润 of every rate row whose 费率ID the sections of those names hold come
// from there; other rows keep theirs. A missing option file changes nothing.
void fillRateOptions(RateChoiceLists& boxes, GridModel& rateGrid, const RateColumns& columns,
                     const std::filesystem::path& optionFile);

// 工程性质 changed to a non-empty text: 措施费上限 and 措施费下限 of every row the sections
// text + "(上)" and text + "(下)" name.
void applyProjectNature(GridModel& rateGrid, const RateColumns& columns, const IniFile& optionFile,
                        std::string_view nature);
// 计税施工地区 changed to a non-empty text: 税金 of every row the section of that area names.
void applyConstructionArea(GridModel& rateGrid, const RateColumns& columns, const IniFile& optionFile,
                           std::string_view area);

// The project's choices, FLSZ.ini [费率设置] 工程性质, 工程类别 and 施工地区.
struct RateChoices {
  std::string nature, category, area;
};
RateChoices readRateChoices(const std::filesystem::path& workDir);
void writeRateChoices(const std::filesystem::path& workDir, const RateChoices& choices);

}  // namespace varnok
