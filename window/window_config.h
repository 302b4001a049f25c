#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/ini_file.h"
#include "window/edit_rights.h"
#include "window/grid_catalog.h"
#include "window/grid_model.h"
#include "shell/ini_file.h"
#include "window/window_layout.h"

namespace varnok {

// Tab captions and visibility from Config.ini, recursively over the page controls on pages.
void applyTabConfig(Widget& mainPages, const IniFile& config, bool tender);

// Parts of the window that only design mode opens: the norm-content and fee-line areas with
// their splitters, the rate option boxes and the sub-grids' button bars.
void applyDesignParts(Widget& mainPages, const EditMode& mode);

// Visibility of every command button and of the bars that hold them.
void applyButtonConfig(Widget& mainPages, const IniFile& config, const EditMode& mode);

// The window's part of applying the configuration, after the grid columns: tab captions and
// visibility, the design-mode parts, then the command buttons.
void applyWindowConfig(Widget& mainPages, const IniFile& config, const EditMode& mode);

// The Config.ini section that decides a button of this tag in this mode; empty for tags that
// only design mode shows.
std::string buttonSection(int tag, bool tender);

// 插页设置: one row per page, nested page controls as child rows, below a first row for the
// window itself.
struct TabDialogRow {
  std::string caption;  // 插页标题, editable
  std::string name;     // 插页名称
  int depth = 0;
  // ZbVisibel, TbVisibel, then Zb and Tb of Add, Insert, Del, DelAll, Import, Export.
  std::array<bool, 14> checks{};
};
inline constexpr std::array<const char*, 14> kTabDialogSections = {
    "ZbVisibel", "TbVisibel", "ZbAdd", "ZbInsert", "ZbDel", "ZbDelALL", "ZbImport", "ZbExport",
    "TbAdd",     "TbInsert",  "TbDel", "TbDelALL", "TbImport", "TbExport"};
std::vector<TabDialogRow> tabDialogRows(const Widget& mainPages, const IniFile& config);
void writeTabDialog(const std::vector<TabDialogRow>& rows, IniFile& config);
// The dialog over Config.ini: show edits the rows; on OK the file is written. True on OK.
bool runTabSettings(const Widget& mainPages, const std::filesystem::path& configFile,
                    const std::function<bool(std::vector<TabDialogRow>&)>& show);

// 网格列设置 for one grid.
struct ColumnDialogRow {
  std::string name;     // hidden: component name
  std::string caption;  // 列标题
  bool zbVisible = false, zbLock = false, tbVisible = false, tbLock = false;
  std::string type;     // 类型
  int width = 0;        // 宽度
  std::string hAlign;   // 水平对齐
  std::string vAlign;   // 垂直对齐
  std::string field;    // 对应字段
};
struct ColumnDialog {
  std::string section;
  std::vector<ColumnDialogRow> rows;
  std::vector<std::string> fieldChoices;
  int defaultRows = 0, detailDefaultRows = 0, rowHeight = 0;
  // Moves a row one place; returns the row's new index.
  int moveUp(int row);
  int moveDown(int row);
};
inline constexpr std::array<const char*, 4> kTypeChoices = {"0-字符型", "1-整型", "2-浮点型", "3-自动增长"};
inline constexpr std::array<const char*, 3> kHAlignChoices = {"左对齐", "右对齐", "居中"};
inline constexpr std::array<const char*, 3> kVAlignChoices = {"上对齐", "下对齐", "居中"};
ColumnDialog openColumnDialog(const GridModel& grid, BindingKind kind, const IniFile& gridColumns,
                              int defaultRowHeight);
// OK: every row's keys, "_Order" from the row's place, then the grid-level values. A kind or
// alignment stored outside its choices is shown as its number and written back unchanged.
void writeColumnDialog(const ColumnDialog& dialog, IniFile& gridColumns);

// The menu dialog: menu-bar items with their sub-menu items as children, then the toolbar.
inline constexpr std::array<const char*, 4> kMenuProfiles = {"Zb_initialize", "Zb_New", "Tb_initialize", "tb_new"};
struct MenuDialogRow {
  std::string name;
  std::string caption;  // 标题, editable
  int depth = 0;
  std::array<bool, 8> checks{};  // 可见 and 可用 of each profile in the order above
};
std::vector<MenuDialogRow> menuDialogRows(const std::vector<MenuItem>& menuBar, const std::vector<MenuItem>& toolbar,
                                          const IniFile& menuSet);
void writeMenuDialog(const std::vector<MenuDialogRow>& rows, IniFile& menuSet);
// The dialog over MenuSet.ini: show edits the rows; on OK the file is written. True on OK.
bool runMenuSettings(const std::vector<MenuItem>& menuBar, const std::vector<MenuItem>& toolbar,
                     const std::filesystem::path& menuSetFile,
                     const std::function<bool(std::vector<MenuDialogRow>&)>& show);

}  // namespace varnok
