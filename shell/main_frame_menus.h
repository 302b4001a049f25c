#pragma once
// The main frame's menu bar and toolbar: the profiles of MenuSet.ini, the frame's reactions to
// the project window's notifications, the report sub-menus, the busy rule and the status bar.
// The item trees are the GUI's (or the window layout's); any item type with the members
// name, caption, separator, visible, enabled and items (its sub-menu) will do.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ini_file.h"
#include "shell/ui_port.h"

namespace varnok {

// Notifications the project window sends the frame: (message, wParam, lParam).
inline constexpr int kMenuMessage = 0x500;
inline constexpr int kImportMessage = 0x600;
inline constexpr int kChildCreatedMessage = 0xB01;

// "Zb_initialize", "Zb_New", "Tb_initialize" or "tb_new".
std::string menuProfileName(bool tender, bool projectOpen);

struct MenuItemState {
  std::string caption;
  bool visible = false;
  bool enabled = false;
};
// An item of component name `name` under a profile: caption from [_Caption] name + "Caption"
// (default the present caption), visibility and enabling from [profile] (default false).
MenuItemState menuItemState(const IniFile& menuSet, std::string_view profile, std::string_view name,
                            std::string_view presentCaption);

inline constexpr const char* kInterfaceImportItem = "TspImport";
inline constexpr const char* kSpecialtyImportItem = "TspImportOther";

namespace detail {
template <typename Item>
void applyProfileTo(Item& item, const IniFile& menuSet, std::string_view profile) {
  if (item.name.empty()) return;
  auto s = menuItemState(menuSet, profile, item.name, item.caption);
  item.caption = std::move(s.caption);
  item.visible = s.visible;
  item.enabled = s.enabled;
}
template <typename Item>
void applyProfileToMenu(std::vector<Item>& items, const IniFile& menuSet, std::string_view profile) {
  for (auto& item : items) {
    if (item.separator) continue;
    applyProfileTo(item, menuSet, profile);
    applyProfileToMenu(item.items, menuSet, profile);
  }
}
template <typename Item, typename F>
void forEachItem(std::vector<Item>& items, F&& f) {
  for (auto& item : items) {
    f(item);
    forEachItem(item.items, f);
  }
}
template <typename Item>
Item* findItem(std::vector<Item>& items, std::string_view name) {
  for (auto& item : items) {
    if (item.name == name) return &item;
    if (auto* inner = findItem(item.items, name)) return inner;
  }
  return nullptr;
}
template <typename Item>
void setEnabled(std::vector<Item>& items, std::string_view name, bool on) {
  if (auto* item = findItem(items, name)) item->enabled = on;
}
}  // namespace detail

// Applies a profile to every named item of the menu bar (through the sub-menus) and of the
// toolbar's top level; items the profile does not list end hidden and disabled. With a project
// window open the two import buttons stay disabled until the window says which node has focus.
template <typename Item>
void applyMenuProfile(std::vector<Item>& menuBar, std::vector<Item>& toolbar, const IniFile& menuSet,
                      std::string_view profile, bool projectWindowOpen) {
  detail::applyProfileToMenu(menuBar, menuSet, profile);
  for (auto& item : toolbar)
    if (!item.separator) detail::applyProfileTo(item, menuSet, profile);
  if (projectWindowOpen) {
    detail::setEnabled(toolbar, kInterfaceImportItem, false);
    detail::setEnabled(toolbar, kSpecialtyImportItem, false);
  }
}

// What the frame does on a menu notification ($500).
struct MenuMessageAction {
  enum class Kind { None, DisableProjectCommands, ApplyProfile, ShowEverything };
  Kind kind = Kind::None;
  bool rebuildReportMenus = false;
  std::string profile;  // ApplyProfile
};
MenuMessageAction menuMessageAction(int wParam, int lParam);

// The items that lParam 3 disables (no saving, importing or checking).
inline constexpr std::array<const char*, 6> kProjectCommandItems = {"TspSave",  "TspImport", "TspCalCheck",
                                                                    "TspCheck", "TbxExport", "TbxSave"};

// Carries out a menu notification on both bars; rebuildReportMenus runs before a profile with a
// project or the everything-open state is applied.
template <typename Item>
void handleMenuMessage(std::vector<Item>& menuBar, std::vector<Item>& toolbar, const IniFile& menuSet, int wParam,
                       int lParam, bool projectWindowOpen, const std::function<void()>& rebuildReportMenus) {
  const auto action = menuMessageAction(wParam, lParam);
  if (action.rebuildReportMenus && rebuildReportMenus) rebuildReportMenus();
  switch (action.kind) {
    case MenuMessageAction::Kind::None:
      return;
    case MenuMessageAction::Kind::DisableProjectCommands:
      for (const char* name : kProjectCommandItems) {
        detail::setEnabled(menuBar, name, false);
        detail::setEnabled(toolbar, name, false);
      }
      return;
    case MenuMessageAction::Kind::ApplyProfile:
      applyMenuProfile(menuBar, toolbar, menuSet, action.profile, projectWindowOpen);
      return;
    case MenuMessageAction::Kind::ShowEverything:
      for (auto* bar : {&menuBar, &toolbar})
        detail::forEachItem(*bar, [](Item& item) {
          item.visible = true;
          item.enabled = true;
        });
      return;
  }
}

// The import notification ($600): 0 both imports off, 1 only the specialty import on, 2 only the
// interface import on; other values change nothing.
template <typename Item>
void handleImportMessage(std::vector<Item>& toolbar, int wParam) {
  if (wParam < 0 || wParam > 2) return;
  detail::setEnabled(toolbar, kInterfaceImportItem, wParam == 2);
  detail::setEnabled(toolbar, kSpecialtyImportItem, wParam == 1);
}

// Report sub-menus -----------------------------------------------------------------------------

inline constexpr const char* kTenderReportMenuItem = "SpTBXSubmenuItem1";  // 招标报表
inline constexpr const char* kBidReportMenuItem = "SpTBXSubmenuItem2";     // 投标报表

// The number a report name carries in its 5th and 6th bytes of GB2312 ("表3-12 …" gives 12,
// "表3-1 …" gives 1); -1 when they do not read as an integer.
int reportNumber(std::string_view name);
// One caption per ".fr3" file of the folder (extension in any case), the file name without its
// last four characters, in name order; byNumber sorts them by report number, keeping the name
// order among equal numbers. A missing folder gives none.
std::vector<std::string> reportMenuCaptions(const std::filesystem::path& folder, bool byNumber);

struct ReportMenus {
  std::vector<std::string> tender;  // only in tender mode
  std::vector<std::string> bid;
};
ReportMenus buildReportMenus(const std::filesystem::path& exeDir, bool tender);
// The output mode a report chosen from these menus is printed with.
inline int reportMenuOutputMode(bool showReportPdf) { return showReportPdf ? 2 : 0; }

// Commands -------------------------------------------------------------------------------------

enum class FrameCommand {
  New, Open, Save, Close, GenerateDocument, ExportPackage, ImportPackage, MenuSettings, TabSettings,
  ColumnSettings, Exit, Burn, BatchPrint, Cascade, TileHorizontal, TileVertical, Help, HomePage,
  CheckUpdate, About, NavigationPanel, InterfaceImport, SpecialtyImport, InterfaceExport,
  EvaluationSettings, CalculationCheck, NormativeCheck, BrowsePdf,
};
// The command behind a menu or toolbar item; nothing for sub-menus and items without one.
std::optional<FrameCommand> frameCommandOf(std::string_view itemName);
// The keyboard shortcut of a menu item ("Ctrl+N" and the like); empty for items without one.
std::string_view frameShortcutOf(std::string_view itemName);
// While a check run or repair is under way these commands do nothing.
bool blockedWhileBusy(FrameCommand command);
inline bool mayCloseFrame(bool busy) { return !busy; }

struct FrameState {
  bool busy = false;
  bool projectWindowOpen = false;
  bool designMode = false;
  int generatedDocuments = 0;              // tender/bid documents generated in this run
  std::filesystem::path currentDocumentPdf;  // what 浏览PDF shows
};
// Whether a command may go on in this state; a refusal shows the command's message, if it has one.
bool frameCommandMayRun(FrameCommand command, const FrameState& state, UiPort& ui);

// Open dialog filter of the mode's documents and packages.
std::string openFilter(bool tender);
// How Open treats the chosen file.
enum class OpenKind { TenderDocument, TenderFile, BidDocument, Package, Unsupported };
OpenKind openKind(const std::filesystem::path& file, bool tender);
inline constexpr const char* kCannotOpenMessage = "不能打开此文件！";

// Bid mode at start: the newest ".QX" of "招标文件" (by file date), as a copy in "投标文件"
// (made when missing); nothing when there is none.
std::optional<std::filesystem::path> autoOpenPackage(const std::filesystem::path& tenderFilesDir,
                                                     const std::filesystem::path& bidFilesDir);

// Status bar and messages -------------------------------------------------------------------------

// Panel 3: "当前状态：【招标】" or "当前状态：【投标】".
std::string modeStatusText(bool tender);
// After Save: "工程保存成功！耗时:" and the seconds as a decimal number.
std::string saveDoneMessage(std::int64_t elapsedMilliseconds);
inline constexpr const char* kUnexpectedErrorMessage =
    "软件发生一个异常，请重新尝试。如果问题还存在，请与软件供应商联系！";

}  // namespace varnok
