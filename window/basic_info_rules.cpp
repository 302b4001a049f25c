/*
 * Applies the rules of the basic-information page. Columns come from the grid binding, and rows
 * are found by a case-insensitive match on 引用号. Edits of 内容 must pass acceptBasicInfoContent
 * before they reach the grid. Tab visibility comes from Settings and the tender flag and is
 * applied to widgets by name. AttachmentPages holds, for each Attachment, a viewer pointer and a
 * first-show flag indexed by the enum's value. Import copies a PDF to a fixed name in the project
 * folder, clear deletes that file, and pageShown opens an existing file once.
 */
#include "window/basic_info_rules.h"

#include <strings.h>

#include <system_error>

#include "shell/encoding.h"
#include "shell/log.h"
#include "shell/numbers.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// The stored 内容 holds 255 bytes; these rows refuse what would not fit with room to spare.
constexpr std::size_t kLongTextLimit = 255;

// Maps the binding's kUnbound to -1, the "no column" value BasicInfoColumns uses.
int boundColumn(const TDataControl& binding, std::string_view field) {
  const int pos = binding.fieldPosition(field);
  return pos == TDataControl::kUnbound ? -1 : pos;
}

// Does nothing when the row or the 内容 column is missing, so a look-up can fill only the rows that
// exist.
void setContent(GridModel& grid, const BasicInfoColumns& columns, std::string_view ref, const std::string& value) {
  const int row = findRowByReference(grid, columns, ref);
  if (row >= 0 && columns.content >= 0) grid.setCell(row, columns.content, value);
}

// An empty string means nobody is signed in; a cancelled sign-in leaves it empty, so the next
// look-up asks again.
bool ensureSignedIn(std::string& signedInUser, LookupServices& services) {
  if (!signedInUser.empty()) return true;
  auto user = services.signIn();
  if (!user) return false;
  signedInUser = std::move(*user);
  return true;
}

// Unknown widget names are ignored, as in setEnabled.
void setVisible(Widget& layout, std::string_view name, bool on) {
  if (auto* w = layout.find(name)) w->visible = on;
}
void setEnabled(Widget& layout, std::string_view name, bool on) {
  if (auto* w = layout.find(name)) w->enabled = on;
}

}  // namespace

BasicInfoColumns basicInfoColumns(const TDataControl& binding) {
  return {boundColumn(binding, "引用号"), boundColumn(binding, "内容")};
}

bool acceptBasicInfoContent(std::string_view reference, std::string_view text, UiPort& ui) {
  // Whitespace-only or empty text is accepted, so the bond can be cleared; other text must parse
  // as a decimal, and a refusal shows no message.
  if (reference == kBidBondRef)
    return tryParseDecimal(text).has_value() || text.find_first_not_of(" \t") == std::string_view::npos;
  if (reference == kBidPeriodRef || reference == kQualityTargetRef) {
    // Length is counted in GBK bytes, where a Chinese character takes two: 127 Chinese characters
    // (254 bytes) pass, and 128 (256 bytes) are refused.
    if (utf8ToGbk(text).size() < kLongTextLimit) return true;
    ui.info("该行最多输入255个字符！");
    return false;
  }
  return true;
}

bool editBasicInfoCell(GridModel& grid, const BasicInfoColumns& columns, int row, int column, std::string text,
                       UiPort& ui) {
  // Only 内容 edits are checked, and only when the 引用号 column is known; the rule is chosen by the
  // row's stored 引用号.
  if (column == columns.content && columns.reference >= 0 &&
      !acceptBasicInfoContent(grid.cell(row, columns.reference), text, ui))
    return false;
  return grid.edit(row, column, std::move(text));
}

int findRowByReference(const GridModel& grid, const BasicInfoColumns& columns, std::string_view ref) {
  if (columns.reference < 0) return -1;
  const std::string wanted(ref);
  for (int row = 0; row < grid.rowCount(); ++row)
    if (strcasecmp(grid.cell(row, columns.reference).c_str(), wanted.c_str()) == 0) return row;
  return -1;
}

BasicInfoTabState basicInfoTabState(const Settings& settings, bool tender) {
  BasicInfoTabState s;
  s.lookupPanelVisible = settings.NeedGetByWeb;
  s.descriptionPagesVisible = settings.BZSM;
  s.appendixPageVisible = settings.TBHFL;
  // Look-ups and the bid attachment buttons work only in bid mode; the tender description buttons
  // work only in tender mode.
  s.lookupsEnabled = !tender;
  s.tenderDescriptionButtons = tender;
  s.bidAttachmentButtons = !tender;
  return s;
}

void applyBasicInfoTabState(Widget& layout, const BasicInfoTabState& s) {
  setVisible(layout, "Panel2", s.lookupPanelVisible);
  // The pages only ever hide here: whether a page shows at all is the window configuration's, which
  // runs again and again (new sub-project, design mode, tab dialog) and this after it each time.
  if (!s.descriptionPagesVisible) {
    setVisible(layout, "CxTSZBDirections", false);
    setVisible(layout, "CxTSTBStatment", false);
  }
  if (!s.appendixPageVisible) setVisible(layout, "CXTSTBHFL", false);
  setEnabled(layout, "CxBtnGetManagerFromPT", s.lookupsEnabled);
  setEnabled(layout, "CxBtnGetQualificationFormPT", s.lookupsEnabled);
  for (Attachment a : kAttachments) {
    const auto& info = attachmentInfo(a);
    // TenderDescription follows tenderDescriptionButtons, and the other two follow
    // bidAttachmentButtons.
    const bool on = info.tenderMode ? s.tenderDescriptionButtons : s.bidAttachmentButtons;
    setEnabled(layout, info.importButton, on);
    setEnabled(layout, info.clearButton, on);
  }
}

bool getManagerFromPlatform(GridModel& grid, const BasicInfoColumns& columns, std::string& signedInUser,
                            LookupServices& services) {
  if (!ensureSignedIn(signedInUser, services)) return false;
  const auto manager = services.pickManager(signedInUser);
  if (!manager) return false;
  setContent(grid, columns, kManagerRef, manager->name);
  setContent(grid, columns, kManagerQualificationRef, manager->qualification);
  return true;
}

bool getQualificationFromPlatform(GridModel& grid, const BasicInfoColumns& columns, std::string& signedInUser,
                                  LookupServices& services) {
  if (!ensureSignedIn(signedInUser, services)) return false;
  const auto qualification = services.pickQualification(signedInUser);
  if (!qualification) return false;
  setContent(grid, columns, kEnterpriseQualificationRef, *qualification);
  return true;
}

const AttachmentInfo& attachmentInfo(Attachment a) {
  // Rows must stay in the order of the Attachment values 0, 1, 2, because the lookup indexes this
  // array by the cast.
  static const AttachmentInfo kInfo[] = {
      {"招标说明.pdf", 1, true, "非招标状态不能导入招标说明", "CxTSZBDirections", "CxBtnImportZBSM", "CxBtnClearZBSM"},
      {"投标说明.pdf", 2, false, "非投标状态不能导入投标说明", "CxTSTBStatment", "CxBtnImportTBSM", "CxBtnClearTBSM"},
      {"投标函附录.pdf", 3, false, "非投标状态不能导入投标函附录", "CXTSTBHFL", "CxBtnImportTBHFL", "CxBtnClearTBHFL"},
  };
  return kInfo[static_cast<std::size_t>(a)];
}

AttachmentPages::AttachmentPages(fs::path projectDir, fs::path exeDir, bool tender, UiPort& ui)
    : projectDir_(std::move(projectDir)), exeDir_(std::move(exeDir)), tender_(tender), ui_(ui) {}

// Import overwrites and clear deletes the same fixed path directly under projectDir_.
fs::path AttachmentPages::file(Attachment a) const { return projectDir_ / attachmentInfo(a).fileName; }

// Failures to write the log are swallowed, so logging never throws out of importFile or show.
void AttachmentPages::log(std::string_view message) const {
  try {
    appendLog(exeDir_, message);
  } catch (const std::exception&) {
    // Nothing is shown for these errors; without a log they are lost.
  }
}

void AttachmentPages::importFile(Attachment a) {
  const auto& info = attachmentInfo(a);
  if (info.tenderMode != tender_) {
    ui_.info(info.wrongMode);
    return;
  }
  // Buttons are re-enabled after the dialog whether or not a file was chosen.
  if (onButtonsEnabled) onButtonsEnabled(a, false);
  const std::string chosen = ui_.chooseOpenFile("导入文件", "文件(*.pdf)|*.pdf", "");
  if (onButtonsEnabled) onButtonsEnabled(a, true);
  if (chosen.empty()) return;

  auto* viewer = viewers_[index(a)];
  if (viewer) viewer->closeDocument();
  // Once a file is chosen, the page is closed and its first show is used up before any check. A
  // later pageShown therefore does not reopen the old file, even if this file is refused.
  firstShow_[index(a)] = false;
  const fs::path source(chosen);
  std::error_code ec;
  // The tender description's two messages have always differed from the others': warnings, and
  // worded apart.
  if (!fs::is_regular_file(source, ec)) {
    if (info.tenderMode)
      ui_.warn("文件【" + chosen + "不存在");
    else
      ui_.info("文件【" + chosen + "】不存在。");
    return;
  }
  // Compared without case, so "a.PDF" passes; a name without an extension gives "" and is refused.
  if (strcasecmp(source.extension().c_str(), ".pdf") != 0) {
    if (info.tenderMode)
      ui_.warn("不支持的文件格式，请导入PDF文件");
    else
      ui_.info("不支持的文件格式，请导入PDF文件。");
    return;
  }
  const fs::path target = file(a);
  try {
    // Choosing the page's own file again only shows it.
    if (!fs::equivalent(source, target, ec)) {
      fs::create_directories(projectDir_);
      fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }
    if (viewer) viewer->openDocument(target);
  } catch (const std::exception& e) {
    log(e.what());
  }
}

void AttachmentPages::clear(Attachment a) {
  if (auto* viewer = viewers_[index(a)]) viewer->closeDocument();
  std::error_code ec;
  // Errors are ignored, so clearing a page with no file is harmless; the first-show flag is not
  // reset.
  fs::remove(file(a), ec);
}

void AttachmentPages::pageShown(int pageIndex) {
  for (Attachment a : kAttachments)
    if (attachmentInfo(a).pageIndex == pageIndex) show(a);
}

void AttachmentPages::show(Attachment a) {
  std::error_code ec;
  // A missing file leaves the flag set, so the page is shown once the file later exists.
  if (!firstShow_[index(a)] || !fs::is_regular_file(file(a), ec)) return;
  // Cleared before opening, so a document that fails to open is not retried on the next show.
  firstShow_[index(a)] = false;
  auto* viewer = viewers_[index(a)];
  if (!viewer) return;
  try {
    viewer->closeDocument();
    viewer->openDocument(file(a));
  } catch (const std::exception& e) {
    log(std::string(attachmentInfo(a).pageName) + "Show-" + e.what());
  }
}

}  // namespace varnok
