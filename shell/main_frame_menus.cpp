/*
 * Decision helpers for the main frame's menus and commands; the caller does the widget work. They
 * pick the menu profile for a mode and message, and read item captions and flags from a menu
 * profile file. They list report templates for the report menus and map item names to FrameCommand
 * values and shortcuts. frameCommandMayRun decides whether a command may run, given FrameState,
 * and reports refusals through UiPort. The file-opening helpers classify a chosen file and copy
 * the newest tender package into the bid folder.
 */
#include "shell/main_frame_menus.h"

#include <strings.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "shell/dialog_rules.h"
#include "shell/encoding.h"
#include "shell/numbers.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// ASCII letters match in any case. ext must include the leading dot, as path::extension returns
// it.
bool hasExtension(const fs::path& file, const char* ext) {
  return strcasecmp(file.extension().c_str(), ext) == 0;
}

}  // namespace

std::string menuProfileName(bool tender, bool projectOpen) {
  if (tender) return projectOpen ? "Zb_New" : "Zb_initialize";
  return projectOpen ? "tb_new" : "Tb_initialize";
}

MenuItemState menuItemState(const IniFile& menuSet, std::string_view profile, std::string_view name,
                            std::string_view presentCaption) {
  const std::string n(name);
  MenuItemState s;
  // The caption comes from the shared _Caption section and defaults to the item's present caption.
  // Visible and enabled come from the profile and default to false, so an item the profile omits
  // is hidden and disabled.
  s.caption = menuSet.readString("_Caption", n + "Caption", presentCaption);
  s.visible = menuSet.readBool(profile, n + "Visible", false);
  s.enabled = menuSet.readBool(profile, n + "Enabled", false);
  return s;
}

MenuMessageAction menuMessageAction(int wParam, int lParam) {
  using Kind = MenuMessageAction::Kind;
  MenuMessageAction a;
  // lParam 3 and 2 ignore wParam. For lParam 0 (tender) and 1 (bid), wParam 0 or 2 selects the
  // no-project profile, and wParam 1 selects the project profile plus report menus. Example:
  // wParam 1 with lParam 0 gives Zb_New. Any other pair returns the action as default-constructed.
  if (lParam == 3) {
    a.kind = Kind::DisableProjectCommands;
  } else if (lParam == 2) {
    a.kind = Kind::ShowEverything;
    a.rebuildReportMenus = true;
  } else if (lParam == 0 || lParam == 1) {
    const bool tender = lParam == 0;
    if (wParam == 0 || wParam == 2) {
      a.kind = Kind::ApplyProfile;
      a.profile = menuProfileName(tender, false);
    } else if (wParam == 1) {
      a.kind = Kind::ApplyProfile;
      a.profile = menuProfileName(tender, true);
      a.rebuildReportMenus = true;
    }
  }
  return a;
}

int reportNumber(std::string_view name) {
  // Offsets count GBK bytes, and each Chinese character takes two, so bytes 4 and 5 follow two
  // such characters. A name shorter than 5 bytes, or with no integer at that spot, gives -1.
  const std::string gbk = utf8ToGbk(name);
  if (gbk.size() < 5) return -1;
  return tryParseInt(trimmedText(std::string_view(gbk).substr(4, 2))).value_or(-1);
}

std::vector<std::string> reportMenuCaptions(const fs::path& folder, bool byNumber) {
  std::vector<std::string> names;
  std::error_code ec;
  // Any directory error, including a missing folder, ends the listing with whatever has been
  // gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || !hasExtension(it->path(), ".fr3")) continue;
    names.push_back(it->path().filename().string());
  }
  // Sorting by bytes first makes the order independent of directory order. The stable_sort by
  // number keeps that order among equal numbers, and names with no number (-1) come first.
  std::sort(names.begin(), names.end());
  // Removes the four characters of ".fr3", the extension just matched.
  for (auto& n : names) n.resize(n.size() - 4);
  if (byNumber)
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return reportNumber(a) < reportNumber(b); });
  return names;
}

ReportMenus buildReportMenus(const fs::path& exeDir, bool tender) {
  ReportMenus m;
  // The tender list is filled only in tender mode and stays in name order; the bid list is always
  // built and ordered by report number.
  if (tender) m.tender = reportMenuCaptions(exeDir / "招标报表", false);
  m.bid = reportMenuCaptions(exeDir / "投标报表", true);
  return m;
}

std::optional<FrameCommand> frameCommandOf(std::string_view itemName) {
  using C = FrameCommand;
  static const std::pair<std::string_view, C> kItems[] = {
      {"TspNew", C::New},           {"TbxNew", C::New},
      {"TspOpen", C::Open},         {"TbxOpen", C::Open},
      {"TbxMeunSet", C::MenuSettings}, {"TbxFrmSet", C::TabSettings},
      {"TbxRowSet", C::ColumnSettings}, {"TspSave", C::Save},
      {"TbxSave", C::Save},         {"TbxSaveF", C::Save},
      {"TspColse", C::Close},       {"TbxClose", C::Close},
      {"TspFile", C::GenerateDocument}, {"TBXBS", C::GenerateDocument},
      {"TbxExport", C::ExportPackage}, {"TbxImport", C::ImportPackage},
      {"TspExit", C::Exit},         {"TbxExit", C::Exit},
      {"TspKL", C::Burn},           {"TbxWrite", C::Burn},
      {"TspReport", C::BatchPrint}, {"Tbxcascade", C::Cascade},
      {"TbxHorizontal", C::TileHorizontal}, {"TbxVertical", C::TileVertical},
      {"TbxHelp", C::Help},         {"TbxHomePage", C::HomePage},
      {"TbxUpdate", C::CheckUpdate}, {"bx6", C::About},
      {"TspDH", C::NavigationPanel}, {"TspImport", C::InterfaceImport},
      {"TspImportOther", C::SpecialtyImport}, {"TspExport", C::InterfaceExport},
      {"TspSetPS", C::EvaluationSettings}, {"TspCalCheck", C::CalculationCheck},
      {"TspCheck", C::NormativeCheck}, {"TspBrowserPDF", C::BrowsePdf},
  };
  // Several item names map to the same command; an unknown name gives nullopt.
  for (const auto& [name, command] : kItems)
    if (name == itemName) return command;
  return std::nullopt;
}

std::string_view frameShortcutOf(std::string_view itemName) {
  static const std::pair<std::string_view, std::string_view> kShortcuts[] = {
      {"TbxNew", "Ctrl+N"},  {"TbxOpen", "Ctrl+O"},     {"TbxSave", "Ctrl+S"}, {"TbxExit", "Ctrl+Q"},
      {"TbxHelp", "F1"},     {"TbxHomePage", "Ctrl+H"}, {"bx6", "Ctrl+A"},
  };
  for (const auto& [name, keys] : kShortcuts)
    if (name == itemName) return keys;
  return {};
}

bool blockedWhileBusy(FrameCommand command) {
  switch (command) {
    case FrameCommand::New:
    case FrameCommand::Open:
    case FrameCommand::Save:
    case FrameCommand::Close:
    case FrameCommand::Exit:
    case FrameCommand::Burn:
    case FrameCommand::CalculationCheck:
    case FrameCommand::NormativeCheck:
    case FrameCommand::BatchPrint:
    case FrameCommand::InterfaceImport:
    case FrameCommand::SpecialtyImport:
    case FrameCommand::EvaluationSettings:
    case FrameCommand::InterfaceExport:
      return true;
    default:
      return false;
  }
}

bool frameCommandMayRun(FrameCommand command, const FrameState& state, UiPort& ui) {
  using C = FrameCommand;
  // The busy check comes first and refuses without a message.
  if (state.busy && blockedWhileBusy(command)) return false;
  const bool open = state.projectWindowOpen;
  const auto refuse = [&ui](const char* message, const char* caption = "提示") {
    ui.info(message, caption);
    return false;
  };
  // Some refusals show a message. TabSettings and Burn without a project, and the project-only
  // group below, return false silently.
  switch (command) {
    case C::New:
    case C::Open:
      return open ? refuse("只能对一个工程进行操作！") : true;
    case C::ImportPackage:
      return open ? refuse("请关闭当前工程后，再导入标书") : true;
    case C::CalculationCheck:
    case C::NormativeCheck:
      return open ? true : refuse("请首先打开工程项目，才能进行检查!");
    case C::EvaluationSettings:
      return open ? true : refuse("请首先打开工程项目，才能进行详细评审设置");
    case C::TabSettings:
      if (!open) return false;
      return state.designMode ? true : refuse("不处于二次开发状态下，不能进行列设置！");
    case C::Burn:
      if (!open) return false;
      if (state.generatedDocuments >= 1) return true;
      ui.warn("请检查是否已经生成标书！", "警告");
      return false;
    case C::BrowsePdf: {
      std::error_code ec;
      // An empty path, a missing file and a failed status check all count as missing.
      const bool exists = !state.currentDocumentPdf.empty() && fs::is_regular_file(state.currentDocumentPdf, ec);
      return exists ? true : refuse("PDF文件不存在！");
    }
    case C::Save:
    case C::Close:
    case C::GenerateDocument:
    case C::ExportPackage:
    case C::ColumnSettings:
    case C::BatchPrint:
    case C::NavigationPanel:
    case C::InterfaceImport:
    case C::SpecialtyImport:
    case C::InterfaceExport:
      return open;
    default:
      return true;
  }
}

std::string openFilter(bool tender) {
  return tender ? "QX文件（*.zbs;*.QX）|*.zbs;*.QX" : "QX文件（*.tbs;*.QX）|*.tbs;*.QX";
}

OpenKind openKind(const fs::path& file, bool tender) {
  // The dialog's patterns match in any case, so the extensions do too.
  if (hasExtension(file, ".qx")) return OpenKind::Package;
  // In tender mode, .zbs is the only extension accepted besides .qx.
  if (tender) return hasExtension(file, ".zbs") ? OpenKind::TenderDocument : OpenKind::Unsupported;
  if (hasExtension(file, ".tbs")) return OpenKind::BidDocument;
  if (hasExtension(file, ".招标文件") || hasExtension(file, ".补充文件")) return OpenKind::TenderFile;
  return OpenKind::Unsupported;
}

std::optional<fs::path> autoOpenPackage(const fs::path& tenderFilesDir, const fs::path& bidFilesDir) {
  std::optional<fs::path> newest;
  fs::file_time_type newestTime{};
  std::error_code ec;
  for (fs::directory_iterator it(tenderFilesDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // Unlike openKind, this test is exact, so only an upper-case .QX counts.
    if (!it->is_regular_file(entryError) || it->path().extension() != ".QX") continue;
    const auto t = it->last_write_time(entryError);
    if (entryError) continue;
    if (!newest || t > newestTime) {
      newest = it->path();
      newestTime = t;
    }
  }
  if (!newest) return std::nullopt;
  const fs::path copy = bidFilesDir / newest->filename();
  // ec may still hold an iteration error, so it is cleared before being reused. exists() with an
  // error code returns false on failure.
  ec.clear();
  // If a file of that name already exists, it is returned without copying again. A failed copy
  // gives nullopt.
  if (!fs::exists(copy, ec)) {
    fs::create_directories(bidFilesDir, ec);
    fs::copy_file(*newest, copy, ec);
    if (ec) return std::nullopt;
  }
  return copy;
}

std::string modeStatusText(bool tender) { return tender ? "当前状态：【招标】" : "当前状态：【投标】"; }

std::string saveDoneMessage(std::int64_t elapsedMilliseconds) {
  // Example: 1500 ms passes 1.5 to formatGeneral.
  return "工程保存成功！耗时:" + formatGeneral(static_cast<double>(elapsedMilliseconds) / 1000.0);
}

}  // namespace varnok
