/*
 * Implements the project window. open checks for the column file, puts the project's attributes
 * into the shared context and constructs the window over the working folder's project XML and
 * sub-projects. One set of grids serves all sub-projects: makeCurrent rebinds them to the current
 * sub-project's bindings, and focusing a navigation-tree node commits the grids before switching.
 * Saving commits the grids, writes the working folder and packs it; close asks whether to save,
 * clears the project folder and marks the window closed. ctx_.prjAttri is set on open and reset
 * when opening throws or when a closed window is destroyed.
 */
#include "window/project_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "package/attribute_file.h"
#include "package/working_folder.h"
#include "shell/dialog_rules.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/main_frame_menus.h"
#include "shell/rich_text.h"
#include "shell/safe_file.h"
#include "shell/write_journal.h"
#include "window/column_config.h"
#include "window/grid_catalog.h"
#include "window/grid_template.h"
#include "window/window_config.h"

namespace varnok {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBasicInfoGrid = "DataViewjbxx";
constexpr std::string_view kSpecialtyGrid = "DataViewqtzyxm";
constexpr std::string_view kRateGrid = "DataViewflsz";
constexpr std::string_view kBasicInfoPages = "CxPCjbxx";

// Blank as the editors see it: nothing but spaces and control characters.
bool blank(std::string_view s) { return trimmedText(s).empty(); }

// Folds only A to Z; every other byte, including multibyte text, must match exactly. Used for
// comparing UIDs.
bool sameAsciiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Reads the whole file as raw bytes; throws VarnokError when the file cannot be opened.
std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw VarnokError(fmt::format("无法读取文件 {}", file.string()));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing source, or an error while checking for it, copies nothing and raises nothing.
void copyIfExists(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_regular_file(from, ec)) writeFileIfChanged(to, fileBytes(from));
}

// Where LocateRow takes a table code: the main page, the sub-page of its page control, the grid.
struct LocateTarget {
  std::string_view code, page, pageControl, subPage, grid;
};
// An empty page control and sub-page means the grid sits directly on its main page, so LocateRow
// activates no sub-page.
constexpr LocateTarget kLocateTargets[] = {
    {"JZBF", "CxTSfbfx", "CxPCfbfx", "CxTSJZGC", "DataViewJZGC"},
    {"JDBF", "CxTSfbfx", "CxPCfbfx", "CxTSJDGC", "DataViewJDGC"},
    {"JSBF", "CxTSfbfx", "CxPCfbfx", "CxTSJSGC", "DataViewJSGC"},
    {"LSBF", "CxTCSXM", "", "", "DataViewCSXM"},
    {"ZYCL", "CxTSrcj", "CxPCrcj", "CxTSzycl", "DataViewRcjzycl"},
    {"RCJHZ", "CxTSrcj", "CxPCrcj", "CxTScjhz", "DataViewRcjhz"},
    {"JGCL", "CxTSrcj", "CxPCrcj", "CxTSjgcl", "DataViewRcjjgcl"},
    {"JGJX", "CxTSrcj", "CxPCrcj", "CxTSjgjx", "DataViewRcjjgjx"},
    {"HNTSJPHB", "CxTSrcj", "CxPCrcj", "CxTSphb", "DataViewRcjphb"},
    {"SGJXTB", "CxTSrcj", "CxPCrcj", "CxTSjxtb", "DataViewRcjjxtb"},
    {"JBXX", "CxTSjbxx", "CxPCjbxx", "CxTSjbxxInfo", "DataViewjbxx"},
    {"FLSZ", "CxTSflsz", "", "", "DataViewflsz"},
    {"GCHZ", "CxTSgchz", "", "", "DataViewgchz"},
    {"QTXM", "CxTSqtxm", "", "", "DataViewqtxm"},
    {"LXGZ", "CxTSlxxm", "", "", "DataViewlxxm"},
};

}  // namespace

// Control characters and the characters listed here become underscores; other bytes, multibyte
// text included, pass through. Example: "A/B:1" gives "A_B_1.QX".
std::string packageFileName(std::string_view projectName) {
  std::string name;
  for (char c : projectName) {
    const bool bad = static_cast<unsigned char>(c) < ' ' || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    name += bad ? '_' : c;
  }
  return name + ".QX";
}

// --- Opening and construction

std::unique_ptr<TfrmChild> TfrmChild::open(AppContext& context, UiPort& ui, const OpenProject& project,
                                           bool designMode, MainFrameLink link, SessionHooks hooks) {
  // A missing column file is reported and gives null without throwing, before the context is
  // touched.
  std::error_code ec;
  if (!fs::is_regular_file(context.folders.exeDir / kGridColumnsFile, ec)) {
    ui.info("列配置文件不存在,无法打开....", "提示");
    return nullptr;
  }
  // The attributes go into the shared context before the window exists; from here on any exception
  // resets them in the catch below.
  context.prjAttri = project.attributes;
  try {
    std::unique_ptr<TfrmChild> w(new TfrmChild(context, ui, designMode, std::move(link), std::move(hooks)));
    // The order matters: created builds the tree and the editing guards that openNew's focusNode
    // and commits rely on, and the file name reported below is set only by openNew or
    // openExisting.
    w->construct();
    w->caption_ = w->attributes().ProjectName;
    w->created();
    if (project.isNew)
      w->openNew();
    else
      w->openExisting(project.fileName);
    if (w->link_.currentFileNameChanged) w->link_.currentFileNameChanged(w->fileName_);
    return w;
  } catch (...) {
    // No window, no open project: the attributes go with it.
    context.prjAttri.reset();
    throw;
  }
}

// Every grid of the catalog is created once here and shared by all sub-projects; the column file
// is read from the program folder.
TfrmChild::TfrmChild(AppContext& context, UiPort& ui, bool designMode, MainFrameLink link, SessionHooks hooks)
    : ctx_(context),
      ui_(ui),
      link_(std::move(link)),
      hooks_(std::move(hooks)),
      layout_(projectWindowLayout()),
      attachments_(context.folders.projectDir, context.folders.exeDir, context.setInfo.IsTender, ui) {
  mode_.tender = ctx_.setInfo.IsTender;
  mode_.design = designMode;
  gridColumns_ = IniFile(ctx_.folders.exeDir / kGridColumnsFile);
  for (const auto& info : gridCatalog()) grids_.push_back(createGrid(info));
}

// A window destroyed without close() leaves the attributes in the context; when open throws, this
// runs with closed_ false and the catch in open resets them.
TfrmChild::~TfrmChild() {
  // The attributes belong to the open project; a closed window takes them along.
  if (closed_) ctx_.prjAttri.reset();
}

// Each sub-project gets its bindings and is made current once so that the window configuration is
// applied with its bindings; sub-project 0 is current afterwards.
void TfrmChild::construct() {
  fs::create_directories(workDir());
  xml_ = std::make_unique<TVnXmlDataBase>(workDir() / kProjectXmlName);
  // A project saved before the basic information moved into ATemp.xml takes it from its first
  // sub-project below.
  projectSetLoaded_ = xml_->loadAll();
  projectBasicInfo_ = createBinding(BindingKind::BasicInfo, &xml_->basicInfo(), ui_, mode_);
  projectBasicInfo_->Bind(grid(kBasicInfoGrid), gridColumns_);
  specialty_ = createBinding(BindingKind::Specialty, &xml_->specialtyItems(), ui_, mode_);
  specialty_->Bind(grid(kSpecialtyGrid), gridColumns_);

  sprjs_ = openSubProjects(*this, attributes().ProjectName);
  for (size_t i = 0; i < sprjs_.size(); ++i) {
    addBindings(*sprjs_[i]);
    makeCurrent(static_cast<int>(i));
    applyWindowConfiguration();
  }
  makeCurrent(0);
  // When loadAll reports that the project set did not load, the project-level basic information is
  // copied from the first sub-project.
  if (!projectSetLoaded_ && !sprjs_.empty()) xml_->basicInfo().assign(sprjs_.front()->database().basicInfo());
}

void TfrmChild::addBindings(TSPrjData& sprj) {
  // The review marks are read from the project XML only once and the same index is shared by every
  // sub-project's bindings.
  bindings_.push_back(std::make_unique<SubProjectBindings>(sprj.database(), ui_, mode_));
  // Items a carried-forward bid left to price again show as such in every bill grid.
  if (!reviewMarks_)
    reviewMarks_ = std::make_shared<const ReviewMarkIndex>(indexReviewMarks(readReviewMarks(workDir() / kProjectXmlName)));
  bindings_.back()->setReviewMarks(reviewMarks_);
  bindings_.back()->bindAll([this](std::string_view name) -> GridModel& { return grid(name); }, gridColumns_);
}

// Configuration comes before the tree is built; followPages does nothing on the still empty tree,
// and the tree is then built from the configured pages.
void TfrmChild::created() {
  applyWindowConfiguration();

  rebuildTree();
  notifyMainFrame(kChildCreatedMessage, 1, 0);
  lastEnteredGrid_ = nullptr;
  for (auto& g : grids_) {
    installEditingGuard(*g, mode_);
    auto rowRule = std::move(g->editGuard);
    // A cell is editable only when the grid is editable in the present mode and the row rule that
    // installEditingGuard set also allows it.
    g->editGuard = [this, name = g->name(), rowRule](int row, int column) {
      return gridEditable(name) && rowRule(row, column);
    };
  }
  grid(kBasicInfoGrid).onDataChanged = [this] { basicInfoChanged(); };
  applyEditingPermissions();
}

// The rate options are either hidden (FLSZ_ZY) or filled from the option file, and only then are
// the project's chosen texts read from the working folder.
void TfrmChild::openExisting(const std::string& fileName) {
  warnUnpackedSpecialtyFiles();
  loadDescriptions();
  RefreshGrids();
  if (ctx_.settings.FLSZ_ZY)
    hideRateOptions();
  else
    fillRateOptions();
  // The texts only: the rate grid keeps the measure-fee and tax rates the project was saved with.
  // They are the project's own, kept even where the installation offers no options to pick from.
  const auto chosen = readRateChoices(workDir());
  rate_.nature = chosen.nature;
  rate_.category = chosen.category;
  rate_.area = chosen.area;
  fileName_ = fileName;
}

// Loads the templates with basic information; in tender mode every basic-information row whose
// item name contains 工程名称 gets the project name as its content. The file name stays the project
// name until the project is saved elsewhere.
void TfrmChild::openNew() {
  loadTemplates(true);
  if (mode_.tender) {
    auto& g = grid(kBasicInfoGrid);
    const int content = projectBasicInfo_->fieldPosition("内容");
    for (int r = 0; r < g.rowCount(); ++r)
      if (content < g.columnCount() && basicInfoCell(r, "项目名称").find("工程名称") != std::string::npos)
        g.setCell(r, content, attributes().ProjectName);
  }
  CommitGrids(false, {});
  if (auto* p = tree_.projectNode()) p->expanded = true;
  focusNode(tree_.basicInfoNode());
  fileName_ = attributes().ProjectName;
}

// Every specialty file name that fails isPlainFileName is collected into one warning, joined with
// 、.
void TfrmChild::warnUnpackedSpecialtyFiles() {
  std::string names;
  for (const auto& name : specialtyFileNames(workDir() / kProjectXmlName))
    if (!isPlainFileName(name)) names += (names.empty() ? "" : "、") + name;
  if (!names.empty())
    ui_.warn(fmt::format("其他专业项目的文件名“{}”含有文件夹，保存工程时不会打包这些文件。", names), "提示");
}

// Descriptions come from ATemp.zb and ATemp.tb when present; attachments are copied from the
// working folder into the project folder, the reverse of what writeWorkingFolder does.
void TfrmChild::loadDescriptions() {
  std::error_code ec;
  if (fs::is_regular_file(workDir() / "ATemp.zb", ec)) setTenderDescription(fileBytes(workDir() / "ATemp.zb"));
  if (fs::is_regular_file(workDir() / "ATemp.tb", ec)) setBidDescription(fileBytes(workDir() / "ATemp.tb"));
  for (Attachment a : kAttachments) {
    const char* name = attachmentInfo(a).fileName;
    copyIfExists(workDir() / name, ctx_.folders.projectDir / name);
  }
}

void TfrmChild::loadTemplates(bool withBasicInfo) {
  TemplateTargets t;
  t.basicInfo = &grid(kBasicInfoGrid);
  t.summary = &grid("DataViewgchz");
  t.otherItems = &grid("DataViewqtxm");
  t.sporadicWork = &grid("DataViewlxxm");
  t.rates = &grid("DataViewflsz");
  t.loadTenderDescription = [this](const fs::path& file) { setTenderDescription(fileBytes(file)); };
  // A fillRateOptions hook, when given, takes the place of the window's own filling.
  t.fillRateOptions = [this](const fs::path& file) {
    if (hooks_.fillRateOptions)
      hooks_.fillRateOptions(*this, file);
    else
      fillRateOptionsFrom(file);
  };
  t.hideRateOptions = [this] { hideRateOptions(); };
  varnok::loadTemplates(t, ctx_.folders.exeDir, withBasicInfo, ctx_.settings.FLSZ_ZY);
}

void TfrmChild::hideRateOptions() {
  if (auto* panel = layout_.find("pnlflszt")) panel->visible = false;
}

// Without the option file in the program folder the option lists stay as they are.
void TfrmChild::fillRateOptions() {
  const fs::path optionFile = ctx_.folders.exeDir / kRateOptionFile;
  std::error_code ec;
  if (!fs::is_regular_file(optionFile, ec)) return;
  if (hooks_.fillRateOptions)
    hooks_.fillRateOptions(*this, optionFile);
  else
    fillRateOptionsFrom(optionFile);
}

// Taken from the current sub-project's rate binding; empty columns when there are no sub-projects
// or no such binding.
RateColumns TfrmChild::rateColumns() const {
  const auto* binding = sprjs_.empty() ? nullptr : bindings_.at(static_cast<size_t>(current_))->find(kRateGrid);
  return binding ? varnok::rateColumns(*binding) : RateColumns{};
}

// The present choice lists are copied in, filled from the file, then moved back into rate_.
void TfrmChild::fillRateOptionsFrom(const fs::path& optionFile) {
  RateChoiceLists boxes{rate_.natureChoices, rate_.categoryChoices, rate_.areaChoices};
  varnok::fillRateOptions(boxes, grid(kRateGrid), rateColumns(), optionFile);
  rate_.natureChoices = std::move(boxes.natures);
  rate_.categoryChoices = std::move(boxes.categories);
  rate_.areaChoices = std::move(boxes.areas);
}

// The choice is recorded first, then the grid's rates are applied from the option file;
// setConstructionArea below works the same way.
void TfrmChild::setProjectNature(const std::string& text) {
  rate_.nature = text;
  applyProjectNature(grid(kRateGrid), rateColumns(), IniFile(ctx_.folders.exeDir / kRateOptionFile), text);
}

void TfrmChild::setConstructionArea(const std::string& text) {
  rate_.area = text;
  applyConstructionArea(grid(kRateGrid), rateColumns(), IniFile(ctx_.folders.exeDir / kRateOptionFile), text);
}

// --- Basic information

bool TfrmChild::editCell(GridModel& g, int row, int column, std::string text) {
  // Grids other than basic information edit directly; basic information must pass canEdit and then
  // goes through its column-aware editor.
  if (&g != &grid(kBasicInfoGrid)) return g.edit(row, column, std::move(text));
  if (!g.canEdit(row, column)) return false;
  return editBasicInfoCell(g, basicInfoColumns(*projectBasicInfo_), row, column, std::move(text), ui_);
}

bool TfrmChild::getManagerFromPlatform(LookupServices& services) {
  return varnok::getManagerFromPlatform(grid(kBasicInfoGrid), basicInfoColumns(*projectBasicInfo_), signedInUser_,
                                        services);
}

bool TfrmChild::getQualificationFromPlatform(LookupServices& services) {
  return varnok::getQualificationFromPlatform(grid(kBasicInfoGrid), basicInfoColumns(*projectBasicInfo_),
                                              signedInUser_, services);
}

// Without lookup services the user is told so and nothing changes; lookUpQualification below works
// the same way.
bool TfrmChild::lookUpManager() {
  if (!hooks_.lookups) {
    ui_.info(kServicesNotConfiguredMessage, "提示");
    return false;
  }
  return getManagerFromPlatform(*hooks_.lookups);
}

bool TfrmChild::lookUpQualification() {
  if (!hooks_.lookups) {
    ui_.info(kServicesNotConfiguredMessage, "提示");
    return false;
  }
  return getQualificationFromPlatform(*hooks_.lookups);
}

bool TfrmChild::toggleDesignModeByPrompt() {
  // Without an access-code prompt the mode stays as it is.
  if (!hooks_.askAccessCode) return false;
  return toggleDesignMode(mode_.design, mode_.tender, designAccessCode(ctx_.folders.exeDir), hooks_.askAccessCode,
                          *this, ui_);
}

bool TfrmChild::openDescriptionFile(bool bid) {
  const std::string chosen = ui_.chooseOpenFile("请选择要打开的文件...", "*.rtf|*.rtf", "");
  // An empty choice means the dialog was cancelled; the file's bytes become the description
  // unchanged.
  if (chosen.empty()) return false;
  std::ifstream in(fs::path(chosen), std::ios::binary);
  if (!in) {
    ui_.info("文件不存在！", "提示");
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bid)
    setBidDescription(std::move(bytes));
  else
    setTenderDescription(std::move(bytes));
  return true;
}

bool TfrmChild::saveDescriptionFile(bool bid) {
  std::string chosen = ui_.chooseSaveFile("请选择要保存的文件...", "*.rtf|*.rtf", "", "");
  if (chosen.empty()) return false;
  // An extension is added only when there is none: "notes" becomes "notes.rtf", while "notes.txt"
  // is kept as is. An empty description is written as an empty RTF document.
  if (fs::path(chosen).extension().empty()) chosen += ".rtf";
  const std::string& rtf = bid ? bidRtf_ : tenderRtf_;
  writeFileSafely(chosen, rtf.empty() ? writeRtf(RichText{}) : rtf);
  return true;
}

bool TfrmChild::columnSettings(const std::function<bool(ColumnDialog&)>& show) {
  // Works on the last grid entered on the present page; a grid without a binding opens the dialog
  // as the Specialty kind.
  GridModel* g = lastEnteredGrid_;
  if (!g || !show) return false;
  IniFile ini(ctx_.folders.exeDir / kGridColumnsFile);
  const TDataControl* binding = bindingOf(g->name());
  auto dialog = openColumnDialog(*g, binding ? binding->kind() : BindingKind::Specialty, ini, kDefaultGridRowHeight);
  if (!show(dialog)) return false;
  writeColumnDialog(dialog, ini);
  ini.save();
  // The whole configuration again: the grid's columns take the new keys in the window's mode.
  applyWindowConfiguration();
  return true;
}

// --- Configuration and permissions

void TfrmChild::applyWindowConfiguration() {
  // The column file is read anew. The mode is chosen with design first, then tender, then bid.
  gridColumns_ = IniFile(ctx_.folders.exeDir / kGridColumnsFile);
  const auto columnMode = mode_.design ? ColumnMode::Design : mode_.tender ? ColumnMode::Tender : ColumnMode::Bid;
  for (auto& g : grids_) {
    std::vector<TDataControl*> bindings;
    // Each grid gets the current sub-project's binding, and the two project-level grids also get
    // their own.
    if (auto* b = sprjs_.empty() ? nullptr : current().find(g->name())) bindings.push_back(b);
    if (g->name() == kBasicInfoGrid) bindings.push_back(projectBasicInfo_.get());
    if (g->name() == kSpecialtyGrid) bindings.push_back(specialty_.get());
    applyColumns(*g, bindings, gridColumns_, columnMode);
  }
  applyWindowConfig(layout_, IniFile(ctx_.folders.exeDir / "Config.ini"), mode_);
  applyBasicInfoTabState(layout_, basicInfoTabState(ctx_.settings, mode_.tender));
  // The tree shows the pages as now configured; a focused node whose page went hands the focus on.
  if (NavNode* heir = tree_.followPages(layout_)) focusNode(heir);
}

// With a non-blank generating mark, every grid except basic information and specialty needs design
// mode and the descriptions become read-only; otherwise only the three listed grids need design
// mode.
void TfrmChild::applyEditingPermissions() {
  const bool generated = !blank(attributes().GeneratingMark);
  for (const auto& g : grids_) {
    const auto& name = g->name();
    designOnly_[name] = generated ? name != kBasicInfoGrid && name != kSpecialtyGrid
                                  : name == "DataViewqtxm" || name == "DataViewlxxm" || name == "DataViewgchz";
  }
  descriptionsReadOnly_ = generated;
}

bool TfrmChild::gridEditable(std::string_view gridName) const {
  const auto found = designOnly_.find(gridName);
  // A grid missing from the map stays editable, and design mode can edit every grid.
  return mode_.design || found == designOnly_.end() || !found->second;
}

// Switching on sends (0, 2); switching off sends (1, 0) in tender or (1, 1) in bid mode, which
// notifyMainFrame turns into designModeChanged(false, tender).
void TfrmChild::setDesignMode(bool on) {
  mode_.design = on;
  applyEditingPermissions();
  if (on)
    notifyMainFrame(kMenuMessage, 0, 2);
  else
    notifyMainFrame(kMenuMessage, 1, mode_.tender ? 0 : 1);
  applyWindowConfiguration();
}

void TfrmChild::notifyMainFrame(int message, int wParam, int lParam) {
  // The raw message goes out first, then the matching typed callback. Example: kMenuMessage with
  // wParam 0 and lParam 1 calls windowClosing(false); lParam 2 calls designModeChanged(true,
  // tender) whatever wParam is; kImportMessage passes wParam 0 to 2 as a TreeFocus.
  if (link_.message) link_.message(message, wParam, lParam);
  switch (message) {
    case kChildCreatedMessage:
      if (link_.windowCreated) link_.windowCreated();
      return;
    case kImportMessage:
      if (link_.treeFocusChanged && wParam >= 0 && wParam <= 2) link_.treeFocusChanged(static_cast<TreeFocus>(wParam));
      return;
    case kMenuMessage:
      if (lParam == 2) {
        if (link_.designModeChanged) link_.designModeChanged(true, mode_.tender);
      } else if (lParam == 0 || lParam == 1) {
        if (wParam == 0 && link_.windowClosing) link_.windowClosing(lParam == 0);
        if (wParam == 1 && link_.designModeChanged) link_.designModeChanged(false, lParam == 0);
      }
      return;
    default:
      return;
  }
}

// --- Controls

GridModel& TfrmChild::grid(std::string_view name) const {
  // Linear search by name; an unknown name throws logic_error.
  for (const auto& g : grids_)
    if (g->name() == name) return *g;
  throw std::logic_error("the project window has no grid " + std::string(name));
}

// The two project-level grids map to their own bindings; any other grid maps to the current
// sub-project's binding, or null when there is none.
TDataControl* TfrmChild::bindingOf(std::string_view gridName) {
  if (gridName == kBasicInfoGrid) return projectBasicInfo_.get();
  if (gridName == kSpecialtyGrid) return specialty_.get();
  return sprjs_.empty() ? nullptr : current().find(gridName);
}

void TfrmChild::activatePage(std::string_view page) {
  // A page change forgets the last entered grid, so column settings never act on a grid of another
  // page.
  if (activePage_ != page) lastEnteredGrid_ = nullptr;
  activePage_ = std::string(page);
}

std::string TfrmChild::activeSubPage(std::string_view pageControl) const {
  const auto found = activeSubPages_.find(pageControl);
  return found == activeSubPages_.end() ? std::string() : found->second;
}

void TfrmChild::activateSubPage(std::string_view pageControl, std::string_view page) {
  auto& active = activeSubPages_[std::string(pageControl)];
  if (active == page) return;
  active = std::string(page);
  // Only the basic-information page control notifies the attachments, by the page's index among
  // its children.
  if (pageControl != kBasicInfoPages) return;
  // The attachment pages show their file the first time they come up.
  if (const auto* control = layout_.find(kBasicInfoPages))
    for (size_t i = 0; i < control->children.size(); ++i)
      if (control->children[i].name == page) attachments_.pageShown(static_cast<int>(i));
}

void TfrmChild::enterGrid(GridModel& g) {
  focusedGrid_ = &g;
  lastEnteredGrid_ = &g;
}

// --- Sub-projects and the navigation tree

void TfrmChild::makeCurrent(int index) {
  // current_ is set first so that current() already means the new sub-project when the shared
  // grids are rebound.
  current_ = index;
  current().bindAll([this](std::string_view name) -> GridModel& { return grid(name); }, gridColumns_);
}

void TfrmChild::rebuildTree() {
  std::vector<std::string> names;
  for (const auto& s : sprjs_) names.push_back(s->name());
  tree_.build(layout_, attributes().ProjectName, names);
}

void TfrmChild::focusNode(NavNode* node) {
  // Ignored while the tree is rebuilt and for a node not in the tree. Grids are committed unless
  // the focus moves from a statement or project node to a node outside every sub-project.
  if (tree_.rebuilding() || (node && !tree_.contains(node))) return;
  NavNode* old = tree_.focused();
  if (old == node) return;
  const int sprj = tree_.subProjectOf(node);
  // The grids stay editable while the project or a description node has the focus, so what they
  // hold is committed before another sub-project's rows replace it.
  if (!old || old->kind == NavNodeKind::BasicInfo || tree_.subProjectOf(old) >= 0 || sprj >= 0)
    CommitGrids(false, {});
  // Example: moving from a page of sub-project 0 to a page of sub-project 1 commits the grids,
  // makes 1 current and reloads the grids with its rows.
  if (sprj >= 0) {
    makeCurrent(sprj);
    RefreshGrids();
  }
  tree_.setFocused(node);
  if (node) {
    const Widget* match = nullptr;
    // The page is found by caption against the node's text; with several matches the last one
    // wins.
    for (const auto& page : layout_.children)
      if (page.kind == WidgetKind::Page && page.caption == node->text) match = &page;
    if (match) activatePage(match->name);
  }
  const auto focus = !node ? TreeFocus::NoNode
                     : node->kind == NavNodeKind::SubProject ? TreeFocus::SubProjectNode
                                                             : TreeFocus::OtherNode;
  notifyMainFrame(kImportMessage, static_cast<int>(focus), 0);
}

PopupMenuState TfrmChild::popupMenu() const {
  // Each item takes a mode value and a focus condition; the two interface items take true for the
  // first value in both modes.
  PopupMenuState m;
  const NavNode* f = tree_.focused();
  const bool onSubProject = f && f->kind == NavNodeKind::SubProject;
  m.newSubProject = {mode_.tender, f && f->kind == NavNodeKind::Project};
  m.deleteSubProject = {mode_.tender, onSubProject};
  m.rename = {mode_.tender, onSubProject};
  m.importInterface = {true, onSubProject};
  m.exportInterface = {true, true};
  m.projectAttributes = {mode_.tender, f && f == tree_.first()};
  return m;
}

// The current grids are committed before the new sub-project exists. After the node is focused,
// the templates load without basic information and are committed into the new sub-project.
bool TfrmChild::newSubProject() {
  if (!popupMenu().newSubProject.usable() || !hooks_.askSubProjectName) return false;
  const auto name = hooks_.askSubProjectName(attributes().ProjectName);
  if (!name) return false;
  CommitGrids(false, {});
  // The new sub-project's index is its position at the end of the list, and it gets a fresh GUID.
  sprjs_.push_back(std::make_unique<TSPrjData>(this, true, static_cast<int>(sprjs_.size()), fs::path(), *name, "",
                                               guidToString(newGuid())));
  addBindings(*sprjs_.back());
  makeCurrent(static_cast<int>(sprjs_.size()) - 1);
  RefreshGrids();  // the grids now show the new, empty sub-project, which the focus change commits
  applyWindowConfiguration();
  auto& node = tree_.addSubProject(layout_, *name);
  tree_.projectNode()->expanded = node.expanded = true;
  focusNode(node.children.empty() ? &node : node.children.front().get());
  loadTemplates(false);
  CommitGrids(false, {});
  return true;
}

// The last sub-project cannot be deleted. Example with three sub-projects: deleting 0 makes 1
// current, and after the erase that one sits at index 0, matching current_ = 0; deleting 2 leaves
// 0 current.
bool TfrmChild::deleteSubProject() {
  if (!popupMenu().deleteSubProject.usable()) return false;
  if (tree_.subProjectCount() == 1) {
    ui_.info("必须保留一个单项工程！", "提示");
    return false;
  }
  const NavNode* node = tree_.focused();
  const int index = node->indexInParent();
  if (ui_.askOkCancel(fmt::format("您确认要删除单项工程[{}]吗？", node->text), "提示") == DialogResult::Cancel)
    return false;
  tree_.removeSubProject(index);
  // The shared grids' events must not reach the bindings about to be freed.
  makeCurrent(index == 0 ? 1 : 0);
  bindings_.erase(bindings_.begin() + index);
  sprjs_.erase(sprjs_.begin() + index);
  current_ = 0;
  RefreshGrids();
  focusNode(tree_.projectNode());
  return true;
}

bool TfrmChild::renameSubProject() {
  if (!popupMenu().rename.usable() || !hooks_.askSubProjectName) return false;
  NavNode* node = tree_.focused();
  // The node and its sub-project data are renamed together, by the node's index.
  const auto name = hooks_.askSubProjectName(node->text);
  if (!name) return false;
  node->text = *name;
  sprjs_.at(static_cast<size_t>(node->indexInParent()))->setName(*name);
  return true;
}

bool TfrmChild::editProjectAttributes() {
  if (!popupMenu().projectAttributes.usable() || !hooks_.editProjectAttributes) return false;
  // The message shows only when the dialog is confirmed.
  if (!hooks_.editProjectAttributes(attributes())) return false;
  ui_.info("工程属性修改成功!", "提示");
  return true;
}

// --- Grids and tables

void TfrmChild::CommitGrids(bool save, const ChildProgressFn& progress) {
  // Without save, only the grid rows go back into the bindings. With save, the project XML is
  // written, then the first sub-project's basic-information binding, then each sub-project
  // database saves its changes.
  projectBasicInfo_->SaveRows();
  for (auto* b : current().committed()) b->SaveRows();
  specialty_->SaveRows();
  if (!save) return;
  xml_->saveAll(progress);
  bindings_.front()->at(kBasicInfoGrid).SaveRows();
  for (auto& s : sprjs_) s->database().saveChanged(progress);
}

// Always returns 0.
int TfrmChild::RefreshGrids() {
  projectBasicInfo_->LoadRows();
  for (auto* b : current().refreshed()) b->LoadRows();
  specialty_->LoadRows();
  return 0;
}

void TfrmChild::refreshBasicInfo() { projectBasicInfo_->LoadRows(); }

// Empty when the field is unknown or its position lies outside the grid's columns.
std::string TfrmChild::basicInfoCell(int row, std::string_view field) const {
  const auto& g = grid(kBasicInfoGrid);
  const int pos = projectBasicInfo_->fieldPosition(field);
  return pos >= 0 && pos < g.columnCount() ? g.cell(row, pos) : std::string();
}

// The last matching row wins: with two rows whose names contain the part, the second one's content
// is returned.
std::string TfrmChild::lastContentWhereNameHas(std::string_view part) const {
  std::string out;
  const auto& g = grid(kBasicInfoGrid);
  for (int r = 0; r < g.rowCount(); ++r)
    if (basicInfoCell(r, "项目名称").find(part) != std::string::npos) out = basicInfoCell(r, "内容");
  return out;
}

std::string TfrmChild::GetProjectName() { return lastContentWhereNameHas("工程名称"); }

std::string TfrmChild::GetBidderName() { return mode_.tender ? std::string() : lastContentWhereNameHas("投标人名称"); }

void TfrmChild::basicInfoChanged() {
  // An emptied name row keeps the project's name: it is also the file name of its package.
  const auto name = GetProjectName();
  if (name.empty() || name == attributes().ProjectName) return;
  attributes().ProjectName = name;
  if (auto* p = tree_.projectNode()) p->text = name;
}

bool TfrmChild::CheckRequiredInfo() {
  // Required rows are those whose 必填项 equals the present side; only the first blank one is named.
  const std::string_view side = mode_.tender ? "招标" : "投标";
  const auto& g = grid(kBasicInfoGrid);
  for (int r = 0; r < g.rowCount(); ++r)
    if (basicInfoCell(r, "必填项") == side && blank(basicInfoCell(r, "内容"))) {
      ui_.info("必须填写[" + basicInfoCell(r, "项目名称") + "]！", "提示");
      return false;
    }
  return true;
}

bool TfrmChild::CheckFeeChoices() {
  auto content = [this](std::string_view reference) {
    const auto& g = grid(kBasicInfoGrid);
    for (int r = 0; r < g.rowCount(); ++r)
      if (basicInfoCell(r, "引用号") == reference) return basicInfoCell(r, "内容");
    return std::string();
  };
  struct Pair {
    const char *amount, *rate, *neither, *both;
  };
  static constexpr Pair kPairs[] = {
      {"JBXX_ZB_YQXFY", "JBXX_ZB_YQXFL", "请填写工程一切险-费用或工程一切险-费率", "工程一切险-费用、工程一切险-费率填写一种即可"},
      {"JBXX_ZB_AQFY", "JBXX_ZB_AQFL", "请填写安全施工费-费用或安全施工费-费率", "安全施工费-费用、安全施工费-费率填写一种即可"},
  };
  // Exactly one of each pair must be filled: amount filled with rate blank passes, both filled
  // shows the "both" message, neither filled shows the "neither" message.
  for (const auto& p : kPairs) {
    const bool amount = !blank(content(p.amount)), rate = !blank(content(p.rate));
    if (amount == rate) {
      ui_.info(amount ? p.both : p.neither, "提示");
      return false;
    }
  }
  return true;
}

int TfrmChild::LocateRow(int subProjectIndex, const std::string& tableCode, int rowNumber) {
  // An empty or unknown table code returns 0 and changes nothing.
  if (tableCode.empty()) return 0;
  const auto* t = std::find_if(std::begin(kLocateTargets), std::end(kLocateTargets),
                               [&](const LocateTarget& x) { return x.code == tableCode; });
  if (t == std::end(kLocateTargets)) return 0;
  const bool basicInfo = t->code == "JBXX";
  activatePage(t->page);
  // For basic information the sub-page is activated only when the BZSM setting is on.
  if (!t->subPage.empty() && (!basicInfo || ctx_.settings.BZSM)) activateSubPage(t->pageControl, t->subPage);
  // Nodes are looked up by their page, so a configuration that hides pages moves nothing.
  if (subProjectIndex == -1 && basicInfo) {
    focusNode(tree_.basicInfoNode());
  } else if (subProjectIndex >= 0 && subProjectIndex < subProjectCount()) {
    NavNode* page = tree_.pageNode(subProjectIndex, t->page);
    focusNode(page ? page : tree_.subProjectNode(subProjectIndex));
  }
  auto& g = grid(t->grid);
  enterGrid(g);
  // rowNumber counts from 1: row 3 focuses and selects row index 2; numbers outside the grid leave
  // the selection alone. The result is always 0.
  if (rowNumber >= 1 && rowNumber <= g.rowCount()) {
    g.setFocusedRow(rowNumber - 1);
    g.clearSelection();
    g.setSelected(rowNumber - 1, true);
  }
  return 0;
}

void TfrmChild::setMainItem(std::string_view gridName, const std::string& uid, bool value) {
  auto& g = grid(gridName);
  // A caption the grid lacks falls back to column 0.
  auto column = [&g](std::string_view caption) { return std::max(g.columnByCaption(caption), 0); };
  const int kind = column("类别"), id = column("UID"), mark = column("主要清单");
  for (int r = 0; r < g.rowCount(); ++r)
    if (sameAsciiNoCase(g.cell(r, id), uid) && (g.cell(r, kind) == "8" || g.cell(r, kind) == "9")) {
      g.setCell(r, mark, boolCellText(value));
      return;
    }
}

void TfrmChild::SetJZGCMainItem(const std::string& uid, bool value) { setMainItem("DataViewJZGC", uid, value); }
void TfrmChild::SetJDGCMainItem(const std::string& uid, bool value) { setMainItem("DataViewJDGC", uid, value); }
void TfrmChild::SetJSGCMainItem(const std::string& uid, bool value) { setMainItem("DataViewJSGC", uid, value); }
void TfrmChild::SetCSXMMainItem(const std::string& uid, bool value) { setMainItem("DataViewCSXM", uid, value); }

void TfrmChild::SetZYCLEvaluated(const std::string& uid, bool value) {
  auto& g = grid("DataViewRcjzycl");
  const int id = std::max(g.columnByCaption("UID"), 0);
  const int mark = std::max(g.columnByCaption("参与评审的材料或设备"), 0);
  // The same UID match as setMainItem without a kind filter; the first matching row is marked.
  for (int r = 0; r < g.rowCount(); ++r)
    if (sameAsciiNoCase(g.cell(r, id), uid)) {
      g.setCell(r, mark, boolCellText(value));
      return;
    }
}

// --- Descriptions

std::string TfrmChild::asRtf(std::string text) const {
  // Text that parses as RTF is returned unchanged.
  if (text.empty()) return text;
  try {
    parseRtf(text);
    return text;
  } catch (const VarnokError&) {
    // The editor opens a file that is not RTF as plain text and saves it as RTF.
    RichText plain;
    std::string utf8 = gbkToUtf8(text);
    size_t start = 0;
    // Splits at each newline and drops a trailing carriage return. Example: "a\r\nb" gives
    // paragraphs "a" and "b"; "a\n" gives "a" and an empty paragraph, since start reaches the
    // text's size once more.
    while (start <= utf8.size()) {
      size_t end = utf8.find('\n', start);
      if (end == std::string::npos) end = utf8.size();
      std::string line = utf8.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      RichParagraph p;
      if (!line.empty()) {
        RichRun run;
        run.text = std::move(line);
        p.runs.push_back(std::move(run));
      }
      plain.paragraphs.push_back(std::move(p));
      start = end + 1;
    }
    return writeRtf(plain);
  }
}

namespace {
std::string statement(const std::string& rtf, bool asText) {
  // With asText the RTF is parsed into plain text; an empty description gives empty text.
  if (!asText) return rtf;
  return rtf.empty() ? std::string() : parseRtf(rtf).plainText();
}
}  // namespace

std::string TfrmChild::GetBidStatement(bool asText) { return statement(bidRtf_, asText); }
std::string TfrmChild::GetTenderStatement(bool asText) { return statement(tenderRtf_, asText); }

// --- Saving and closing

void TfrmChild::writeWorkingFolder() {
  fs::create_directories(workDir());
  // A pending cell edit is posted before the commit so that it is saved too; the name from basic
  // information then goes into the attributes before the attribute file is written.
  if (hooks_.postPendingEdit) hooks_.postPendingEdit();
  CommitGrids(true, {});

  if (auto name = GetProjectName(); !name.empty()) {
    attributes().ProjectName = name;
    if (auto* p = tree_.projectNode()) p->text = name;
  }
  saveSubProjectList(workDir(), sprjs_);

  const RichText empty;
  for (const auto& [file, rtf] : {std::pair{"ATemp.zb", &tenderRtf_}, std::pair{"ATemp.tb", &bidRtf_}}) {
    // An empty description is still written, as an empty RTF document.
    writeFileIfChanged(workDir() / file, rtf->empty() ? writeRtf(empty) : *rtf);
  }

  writeRateChoices(workDir(), {rate_.nature, rate_.category, rate_.area});

  auto& attri = attributes();
  recordMachineStamp(attri, mode_.tender, mode_.design, ctx_.folders.exeDir, hooks_.machineSources);
  writeAttributeFile(workDir() / kAttributeFileName, attri);
  writeInfoIni(workDir(), attri);

  for (Attachment a : kAttachments)
    if (a == Attachment::TenderDescription || !mode_.tender) {
      const char* name = attachmentInfo(a).fileName;
      std::error_code ec;
      // An attachment cleared since the project was opened leaves the package too; the copy the
      // working folder got at opening would otherwise bring it back.
      if (fs::is_regular_file(ctx_.folders.projectDir / name, ec))
        copyIfExists(ctx_.folders.projectDir / name, workDir() / name);
      else
        removeFileJournaled(workDir() / name);
    }
  copyIfExists(ctx_.folders.exeDir / "Version.ini", workDir() / "Version.ini");
}

PackageResult TfrmChild::PendingPackage::pack() const { return packWorkingFolder(workDir, package, "", tender, settings); }

// Missing required information stops the save before anything is written; otherwise a temporary
// package left from earlier is removed before packing.
std::optional<TfrmChild::PendingPackage> TfrmChild::beginSave() {
  if (!CheckRequiredInfo()) return std::nullopt;
  writeWorkingFolder();
  PendingPackage pending{workDir(), ctx_.folders.projectDir / kPackageTempName, mode_.tender, ctx_.settings};
  removeFileJournaled(pending.package);
  return pending;
}

bool TfrmChild::packed(const PackageResult& result) {
  if (result.ok) return true;
  ui_.info("压缩文件失败", "提示");
  return false;
}

// False when required information is missing or packing fails.
bool TfrmChild::saveWorkingFolder() {
  const auto pending = beginSave();
  return pending && packed(pending->pack());
}

// The package goes into the tender or bid files folder under the project name made usable as a
// file name: "X:1" is stored as "X_1.QX".
bool TfrmChild::saveIntoDocumentFolder() {
  // Without a package (packing failed) nothing was saved, so the window stays open.
  if (!saveWorkingFolder()) return false;
  const fs::path package = ctx_.folders.projectDir / kPackageTempName;
  const fs::path folder = mode_.tender ? ctx_.folders.tenderFilesDir : ctx_.folders.bidFilesDir;
  fs::create_directories(folder);
  copyFileSafely(package, folder / packageFileName(attributes().ProjectName));
  removeFileJournaled(package);
  ui_.info("工程保存成功！", "提示");
  return true;
}

// A window already closed reports success. Cancel, or Yes with a failed save, keeps the window
// open; No discards the changes. closed_ is set only after the folders are cleared and
// projectClosed has been called.
bool TfrmChild::close() {
  if (closed_) return true;
  const auto answer = ui_.askYesNoCancel("是否保存 [" + caption_ + "] 工程？", "提示");
  if (answer == DialogResult::Cancel) return false;
  if (answer == DialogResult::Yes && !saveIntoDocumentFolder()) return false;
  notifyMainFrame(kMenuMessage, 0, mode_.tender ? 0 : 1);
  clearFolder(ctx_.folders.projectDir);
  std::error_code ec;
  if (fs::is_directory(ctx_.folders.scratchDir, ec)) deleteFolderTree(ctx_.folders.scratchDir);
  if (link_.projectClosed) link_.projectClosed();
  closed_ = true;
  return true;
}

}  // namespace varnok
