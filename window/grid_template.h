#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/errors.h"
#include "shell/ui_port.h"
#include "window/grid_model.h"

namespace varnok {

// A grid template: every row and every column of a grid, hidden columns included, as UTF-8 text.
// Columns are matched by component name, so moving or renaming captions in GridColumns.ini does
// not break old templates; columns a template lacks stay empty and unknown ones are skipped.
//
//   VARNOK-GRID-TEMPLATE<TAB>1
//   grid<TAB>DataViewgchz
//   columns<TAB>colUID<TAB>colFlagLock<TAB>...
//   row<TAB>cell<TAB>cell...
//
// Cells escape backslash, tab, line feed and carriage return as \\ \t \n \r.
class TemplateError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

std::string gridTemplateText(const GridModel& grid);
// Replaces the grid's rows with the template's; raises TemplateError and leaves the grid as it
// was when the text is not a template of this grid.
void loadGridTemplateText(GridModel& grid, std::string_view text);

void saveGridTemplate(const GridModel& grid, const std::filesystem::path& file);
void loadGridTemplate(GridModel& grid, const std::filesystem::path& file);

// The template buttons of a page: save dialog with overwrite question, open dialog.
void exportTemplate(const GridModel& grid, const std::filesystem::path& folder, const std::string& extension,
                    UiPort& ui);
void importTemplate(GridModel& grid, const std::filesystem::path& folder, const std::string& extension, UiPort& ui);
// Loads a template without dialog or message when the file exists; returns whether it did.
bool loadTemplateQuietly(GridModel& grid, const std::filesystem::path& file);

inline constexpr const char* kTemplateFolder = "模板数据";

// What a new project or sub-project takes from "模板数据".
struct TemplateTargets {
  GridModel* basicInfo = nullptr;
  GridModel* summary = nullptr;
  GridModel* otherItems = nullptr;
  GridModel* sporadicWork = nullptr;
  GridModel* rates = nullptr;
  // Replaces the tender description with an RTF file's content.
  std::function<void(const std::filesystem::path&)> loadTenderDescription;
  // Fills the rate option boxes from 费率设置.ini without restoring the project's choices.
  std::function<void(const std::filesystem::path&)> fillRateOptions;
  std::function<void()> hideRateOptions;
};
void loadTemplates(const TemplateTargets& targets, const std::filesystem::path& exeDir, bool withBasicInfo,
                   bool flszZy);

}  // namespace varnok
