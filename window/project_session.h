#pragma once
// The project window without its widgets: the one open project with its sub-projects, the grids
// that are their working copy, the bindings between the two, the navigation tree, the two
// description texts and the rate option boxes. Every rule of the window lives here; a view shows
// this object and forwards the user's actions to it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/project_xml.h"
#include "data/sub_project.h"
#include "exchange/exchange_host.h"
#include "package/working_folder.h"
#include "shell/ini_file.h"
#include "shell/installation.h"
#include "shell/ui_port.h"
#include "window/basic_info_rules.h"
#include "window/data_control.h"
#include "window/design_mode.h"
#include "window/edit_rights.h"
#include "window/grid_model.h"
#include "data/ichild_d.h"
#include "window/machine_identity.h"
#include "window/navigation_tree.h"
#include "window/rate_options.h"
#include "window/sub_project_bindings.h"
#include "window/window_config.h"
#include "window/window_layout.h"

namespace varnok {

class TfrmChild;

// What the main frame learns from the window: its three window messages and the frame state the
// window changes. Callbacks left empty are skipped.
enum class TreeFocus { OtherNode = 0, NoNode = 1, SubProjectNode = 2 };  // WParam of $600
struct MainFrameLink {
  std::function<void()> windowCreated;                               // $B01 (1, 0)
  std::function<void(TreeFocus)> treeFocusChanged;                   // $600
  std::function<void(bool tender)> windowClosing;                    // $500 (0, 0) / (0, 1)
  std::function<void(bool designOn, bool tender)> designModeChanged;  // $500 (0, 2) / (1, 0) / (1, 1)
  std::function<void(const std::string&)> currentFileNameChanged;    // the frame's current project file name
  std::function<void()> projectClosed;  // forget the document PDF and tender file paths
  // Every window message as sent, for a frame that handles the raw (message, wParam, lParam).
  std::function<void(int message, int wParam, int lParam)> message;
};

// Dialogs and services the window uses but does not own. Each may be left empty: a missing dialog
// counts as cancelled, a missing service does nothing.
struct SessionHooks {
  // 请输入单项工程名称, pre-filled with the text given: the trimmed, non-empty name on OK.
  std::function<std::optional<std::string>(const std::string& initial)> askSubProjectName;
  // The project-attribute dialog in edit mode; true on OK (the attributes then changed).
  std::function<bool(TPrjAttri&)> editProjectAttributes;
  // Fills the rate option boxes and the rate grid's fee columns from the rate option file; left
  // empty, the window's own fillRateOptionsFrom does it.
  std::function<void(TfrmChild&, const std::filesystem::path& optionFile)> fillRateOptions;
  // The spreadsheet dialogs of the bill-item pages: import into (grid, its binding, the current
  // table set, kind 0..3) and export of a grid.
  std::function<void(GridModel&, TDataControl&, TVnDataBase&, int kind)> spreadsheetImport;
  std::function<void(GridModel&)> spreadsheetExport;
  // The program's PDF viewer window (the specialty grid's view button).
  std::function<void(const std::filesystem::path&)> showPdf;
  // Where a bid-mode save reads the computer identification (systemMachineSources() in the
  // program). Readers left empty give the values of failed queries.
  MachineSources machineSources;
  // Lets an open cell editor write its text into the grid before a save.
  std::function<void()> postPendingEdit;
  // The online look-ups (sign-in and pickers); without them the look-up buttons say the service
  // is not configured.
  std::shared_ptr<LookupServices> lookups;
  // The design-mode prompt (the password prompt); without it the hot key does nothing.
  PasswordPrompt askAccessCode;
};

// The row height the column dialog shows for a grid without "DefaultRowHeight".
inline constexpr int kDefaultGridRowHeight = 22;
inline constexpr const char* kServicesNotConfiguredMessage = "网上服务未配置，不能获取。";

// The three option boxes of the rate page; the chosen texts are kept in the project's FLSZ.ini.
struct RateOptionBoxes {
  std::vector<std::string> natureChoices, categoryChoices, areaChoices;
  std::string nature;    // 工程性质
  std::string category;  // 工程类别
  std::string area;      // 计税施工地区
};

// What the navigation tree's popup menu offers for the focused node.
struct PopupMenuState {
  struct Item {
    bool visible = false;
    bool enabled = false;
    bool usable() const { return visible && enabled; }
  };
  Item newSubProject, deleteSubProject, rename, importInterface, exportInterface, projectAttributes;
};

// The name a project's package gets in a document folder: the project name with ".QX", every
// character that would make it a path (folder separators, drive colon, wildcards) replaced by "_".
std::string packageFileName(std::string_view projectName);

// The project to open, as the main frame hands it over.
struct OpenProject {
  TPrjAttri attributes;
  std::string fileName;  // existing project: the main frame's current project file name
  bool isNew = false;    // new: templates are loaded; existing: the working folder is read
};

// The project window. At most one exists; its owner destroys it after close() returned true.
class TfrmChild : public IChildD, public SubProjectHost, public ExchangeHost, public DesignModeHost {
 public:
  // Opens the window on the working folder of the context. Null (after the message) when the
  // installation has no GridColumns.ini. The project attributes go into context.prjAttri.
  static std::unique_ptr<TfrmChild> open(AppContext& context, UiPort& ui, const OpenProject& project,
                                         bool designMode, MainFrameLink link = {}, SessionHooks hooks = {});
  ~TfrmChild() override;
  TfrmChild(const TfrmChild&) = delete;
  TfrmChild& operator=(const TfrmChild&) = delete;

  // --- IChildD
  void CommitGrids(bool save, const ChildProgressFn& progress) override;
  int RefreshGrids() override;
  std::string GetBidStatement(bool asText) override;
  std::string GetTenderStatement(bool asText) override;
  std::string GetConstructionArea() override { return rate_.area; }
  std::string GetProjectCategory() override { return rate_.category; }
  std::string GetProjectNature() override { return rate_.nature; }
  std::string GetBidderName() override;
  std::string GetProjectName() override;
  bool CheckRequiredInfo() override;
  int LocateRow(int subProjectIndex, const std::string& tableCode, int rowNumber) override;
  void SetJZGCMainItem(const std::string& uid, bool value) override;
  void SetJDGCMainItem(const std::string& uid, bool value) override;
  void SetJSGCMainItem(const std::string& uid, bool value) override;
  void SetCSXMMainItem(const std::string& uid, bool value) override;
  void SetZYCLEvaluated(const std::string& uid, bool value) override;
  bool CheckFeeChoices() override;

  // --- SubProjectHost
  std::filesystem::path workDir() const override { return ctx_.folders.workDir; }
  std::string defaultSubProjectName() const override { return attributes().ProjectName; }

  // --- ExchangeHost
  AppContext& context() override { return ctx_; }
  UiPort& ui() override { return ui_; }
  IChildD& window() override { return *this; }
  int subProjectCount() const override { return static_cast<int>(sprjs_.size()); }
  TSPrjData& subProject(int index) override { return *sprjs_.at(static_cast<size_t>(index)); }
  int currentSubProject() const override { return sprjs_.empty() ? -1 : current_; }
  TVnXmlDataBase& projectXml() override { return *xml_; }
  void refreshBasicInfo() override;

  // --- The window
  const std::string& caption() const { return caption_; }
  const std::string& fileName() const { return fileName_; }
  bool tender() const { return mode_.tender; }
  const EditMode& editMode() const { return mode_; }
  TPrjAttri& attributes() { return *ctx_.prjAttri; }
  const TPrjAttri& attributes() const { return *ctx_.prjAttri; }
  // The sub-projects in list order; callers may change their tables, never the list itself.
  std::vector<std::unique_ptr<TSPrjData>>& subProjects() { return sprjs_; }
  SubProjectBindings& bindingsOf(int subProject) { return *bindings_.at(static_cast<size_t>(subProject)); }
  TDataControl& projectBasicInfoBinding() { return *projectBasicInfo_; }
  TDataControl& specialtyBinding() { return *specialty_; }
  // The binding the grid's commands go to: the current sub-project's, or a project-level one.
  TDataControl* bindingOf(std::string_view gridName);

  // Design mode. The toggle (toggleDesignMode) flips designModeFlag() with the window as its
  // host; setDesignMode does the same without the prompt.
  bool& designModeFlag() { return mode_.design; }
  void setDesignMode(bool on);
  // --- DesignModeHost
  // The editing rules of the generation mark and design mode, per grid and for the descriptions.
  void applyEditingPermissions() override;
  // Window messages to the main frame ($500, $600, $B01) become the link's callbacks.
  void notifyMainFrame(int message, int wParam, int lParam) override;
  bool gridEditable(std::string_view gridName) const;
  bool descriptionsReadOnly() const { return descriptionsReadOnly_ && !mode_.design; }
  // Columns of every grid, then the tab, panel and button configuration; the navigation tree's
  // nodes follow the pages shown (a focused node whose page went hands the focus to its parent's).
  void applyWindowConfiguration() override;

  // Controls: the grids (in the window's order) and the pages, panels and buttons.
  GridModel& grid(std::string_view name) const;
  const std::vector<std::unique_ptr<GridModel>>& grids() const { return grids_; }
  Widget& layout() { return layout_; }
  const Widget& layout() const { return layout_; }
  const std::string& activePage() const { return activePage_; }
  void activatePage(std::string_view page);
  std::string activeSubPage(std::string_view pageControl) const;
  void activateSubPage(std::string_view pageControl, std::string_view page);
  // The grid with the input focus, and the grid that last received it (cleared by a page change).
  GridModel* focusedGrid() const { return focusedGrid_; }
  GridModel* lastEnteredGrid() const { return lastEnteredGrid_; }
  void enterGrid(GridModel& grid);

  // Navigation tree, in a panel the main frame's 项目导航栏 shows and hides.
  NavigationTree& tree() { return tree_; }
  bool navigationPanelVisible() const { return navigationVisible_; }
  void setNavigationPanelVisible(bool visible) { navigationVisible_ = visible; }
  void rebuildTree();
  // Moves the focus (null: no node), committing and switching the current sub-project as the
  // nodes require, activating the page of the node's caption and telling the main frame.
  void focusNode(NavNode* node);
  PopupMenuState popupMenu() const;
  // The popup commands on the focused node; each returns whether it changed anything.
  bool newSubProject();
  bool deleteSubProject();
  bool renameSubProject();
  bool editProjectAttributes();

  // The basic-information grid changed: a new project name is taken over.
  void basicInfoChanged();

  // The description editors' content as RTF.
  const std::string& tenderDescription() const { return tenderRtf_; }
  const std::string& bidDescription() const { return bidRtf_; }
  // Takes an editor's content; text that is not RTF is taken as plain GBK text.
  void setTenderDescription(std::string rtf) { tenderRtf_ = asRtf(std::move(rtf)); }
  void setBidDescription(std::string rtf) { bidRtf_ = asRtf(std::move(rtf)); }

  RateOptionBoxes& rateOptions() { return rate_; }
  // The rate option file's choices appended to the boxes and the fee columns of the rate grid.
  void fillRateOptionsFrom(const std::filesystem::path& optionFile);
  // The user picks in the option boxes: 工程性质 and 计税施工地区 refill their rate columns from the
  // rate option file; 工程类别 only changes the text.
  void setProjectNature(const std::string& text);
  void setProjectCategory(const std::string& text) { rate_.category = text; }
  void setConstructionArea(const std::string& text);

  // An edit of a cell from a view; the basic-information grid's rows apply their input rules.
  // Returns whether the grid took the text.
  bool editCell(GridModel& grid, int row, int column, std::string text);
  // The online look-ups of the basic-information page (sign-in first when nobody is signed in).
  bool getManagerFromPlatform(LookupServices& services);
  bool getQualificationFromPlatform(LookupServices& services);
  // The look-up buttons: through the hooks' services, or the message that there are none.
  bool lookUpManager();
  bool lookUpQualification();

  // The design-mode hot key: the prompt of the hooks, then the toggle. True when it changed.
  bool toggleDesignModeByPrompt();

  // The description toolbars' 打开 and 保存 (bid: 投标说明, else 招标说明). Open replaces the text
  // with an ".rtf" file's (a file that is not RTF is taken as plain text); true when it did.
  bool openDescriptionFile(bool bid);
  bool saveDescriptionFile(bool bid);

  // 网格列设置 for the grid last entered: show edits the rows; on OK GridColumns.ini is written
  // and the grid's columns applied again. False when there is no grid or it was cancelled.
  bool columnSettings(const std::function<bool(ColumnDialog&)>& show);
  // The three PDF attachment pages of the basic-information tab.
  AttachmentPages& attachments() { return attachments_; }
  const SessionHooks& hooks() const { return hooks_; }
  // User name of the last sign-in (empty until one succeeded).
  const std::string& signedInUser() const { return signedInUser_; }
  void setSignedInUser(std::string user) { signedInUser_ = std::move(user); }

  // Save working folder: checks the required basic information, writes the working folder and
  // packs it into ProjectDir/"ATemp.vip". False when required information is missing or the
  // package could not be made (after the message).
  bool saveWorkingFolder();
  // The same without the check and without packing: everything written into the working folder.
  void writeWorkingFolder();

  // The packing of a written working folder into ProjectDir/"ATemp.vip". It holds copies of what
  // it needs and touches nothing of the window, so it may run on another thread while the window
  // is only read on its own.
  struct PendingPackage {
    std::filesystem::path workDir, package;
    bool tender = false;
    Settings settings;
    PackageResult pack() const;
  };
  // saveWorkingFolder in two steps for a caller with other work to do while the package is made:
  // the check and the working folder written here, on the caller's thread (std::nullopt when
  // required information is missing, after the message); then, on the same thread, what the
  // packing gave goes to packed(), which says when it failed and returns whether it succeeded.
  std::optional<PendingPackage> beginSave();
  bool packed(const PackageResult& result);

  // Close query and close: asks whether to save, saves into the mode's document folder on Yes,
  // and closes (ProjectDir cleared, the main frame told). True when the window closed.
  bool close();
  bool closed() const { return closed_; }

  static constexpr const char* kPackageTempName = "ATemp.vip";

 private:
  TfrmChild(AppContext& context, UiPort& ui, bool designMode, MainFrameLink link, SessionHooks hooks);
  void construct();
  void created();
  void openExisting(const std::string& fileName);
  // Specialty items whose file name has a folder part are left out of every package; said once.
  void warnUnpackedSpecialtyFiles();
  void openNew();
  void makeCurrent(int index);
  SubProjectBindings& current() { return *bindings_.at(static_cast<size_t>(current_)); }
  void addBindings(TSPrjData& sprj);
  void loadTemplates(bool withBasicInfo);
  void loadDescriptions();
  void hideRateOptions();
  void fillRateOptions();
  RateColumns rateColumns() const;
  bool saveIntoDocumentFolder();
  void setMainItem(std::string_view gridName, const std::string& uid, bool value);
  // Cells of the basic-information grid by field name; empty when no column shows the field.
  std::string basicInfoCell(int row, std::string_view field) const;
  std::string lastContentWhereNameHas(std::string_view part) const;
  std::string asRtf(std::string text) const;

  AppContext& ctx_;
  UiPort& ui_;
  MainFrameLink link_;
  SessionHooks hooks_;
  EditMode mode_;
  std::string caption_;
  std::string fileName_;
  IniFile gridColumns_;
  Widget layout_;
  std::vector<std::unique_ptr<GridModel>> grids_;
  std::map<std::string, bool, std::less<>> designOnly_;  // grids editable only in design mode
  bool descriptionsReadOnly_ = false;

  std::unique_ptr<TVnXmlDataBase> xml_;
  bool projectSetLoaded_ = false;
  std::unique_ptr<TDataControl> projectBasicInfo_;
  std::unique_ptr<TDataControl> specialty_;
  std::vector<std::unique_ptr<TSPrjData>> sprjs_;
  std::vector<std::unique_ptr<SubProjectBindings>> bindings_;  // parallel to sprjs_
  std::shared_ptr<const ReviewMarkIndex> reviewMarks_;
  int current_ = 0;

  NavigationTree tree_;
  bool navigationVisible_ = true;
  std::string activePage_;
  std::map<std::string, std::string, std::less<>> activeSubPages_;
  GridModel* focusedGrid_ = nullptr;
  GridModel* lastEnteredGrid_ = nullptr;
  std::string tenderRtf_, bidRtf_;
  RateOptionBoxes rate_;
  std::string signedInUser_;
  AttachmentPages attachments_;
  bool closed_ = false;
};

}  // namespace varnok
