#pragma once
// The main frame without its widgets: the one open project window, the frame's state and status
// bar, and every command of the menu bar and toolbar. The GUI shows this object, applies the menu
// notifications it passes on and supplies the dialogs and services that live elsewhere.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "package/tender_intake.h"
#include "shell/dialog_rules.h"
#include "shell/installation.h"
#include "shell/main_frame_menus.h"
#include "shell/ui_port.h"
#include "window/document_generation.h"
#include "window/evaluation.h"
#include "window/project_checks.h"
#include "window/project_session.h"

namespace varnok {

// Dialogs and services of other subsystems the frame calls. Each may be left empty: a missing
// dialog counts as cancelled, a missing service does nothing.
struct MainFrameServices {
  // 新建工程属性 in new mode; true on OK with the attributes filled.
  std::function<bool(TPrjAttri&)> newProjectAttributes;
  // The password prompt of an opened project.
  PasswordPrompt askPassword;
  // 新建投标工程 (bid mode's New); true when it closed with OK (confirm() passed).
  std::function<bool(TenderIntake&, TPrjAttri&)> tenderIntake;
  // 文件版本提示; without it the link text is shown in an information box.
  std::function<void(const VersionDialogText&)> showVersion;
  // 设置评审项目; true on OK.
  std::function<bool(TEvaluationSettings&)> evaluationDialog;
  // The tab-settings dialog; true when confirmed.
  std::function<bool(TfrmChild&)> tabSettings;
  // Shows the check window opened on the project window (non-modal; it stays valid until the
  // next check command or until the project window goes).
  std::function<void(TCheckWindowModel&)> showChecks;
  // Batch printing with the documents generated in this run.
  std::function<void(TfrmChild&, int generatedDocuments)> batchPrint;
  // One report of a report sub-menu; tenderSet names the menu, outputMode as the settings say.
  std::function<void(TfrmChild&, const std::string& report, bool tenderSet, int outputMode)> printReport;
  // The report assembly's document PDF for document generation; without it no document is made.
  DocumentAssemblyFn assembleDocument;
  std::function<void(TfrmChild&)> burn;
  std::function<void(const std::filesystem::path& pdf)> showPdf;
  // Every notification for the menus, the frame's own and the window's: (message, wParam, lParam).
  std::function<void(int message, int wParam, int lParam)> menuMessage;
  // The project was saved into the file the user chose: its present state is the clean one.
  std::function<void()> projectSaved;
  // The project window's own dialogs and services.
  SessionHooks sessionHooks;
};

class MainFrame {
 public:
  MainFrame(AppContext& context, UiPort& ui, MainFrameServices services = {});
  ~MainFrame();
  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  // Creation: the initialize profile of the mode and, in bid mode, the package to open at once.
  void create();
  // Showing: opens the auto-open package; false when that failed (the program then ends).
  bool show();

  // Runs a command unless the busy flag blocks it; messages and failures go to the ui port.
  void run(FrameCommand command);

  // --- The commands (run() calls these after the busy rule)
  void newProject();
  void open();
  void save();
  void closeProject();
  void importPackage();
  void exportPackage();
  void exportInterfaceFolder();
  void check(bool calculation);
  void batchPrint();
  void printReport(const std::string& report, bool tenderSet);
  void evaluationSettings();
  void tabSettings();
  void generateDocument();
  void burn();
  void browsePdf();
  void toggleNavigationPanel();

  // The package-import steps of Open for a package already chosen: unpacked through the scratch
  // folder into the working folder, checked, its attributes accepted, shown in a window.
  bool openPackage(const std::filesystem::path& package, bool fromTenderFile = false);
  // Open's branch for a project package (.QX): the package import, then in bid mode the tender
  // record the package carries goes into BusConf.xml.
  bool openProjectPackage(const std::filesystem::path& package);

  // Closing the main window: refused while busy; frees the project window and clears ProjectDir.
  bool closeFrame();

  // --- State
  TfrmChild* child() const { return child_ && !child_->closed() ? child_.get() : nullptr; }
  FrameState state() const;
  bool designMode() const { return designMode_; }
  int generatedDocuments() const { return generated_; }
  const std::filesystem::path& currentDocumentPdf() const { return documentPdf_; }
  const std::filesystem::path& currentTenderFile() const { return tenderFile_; }
  const std::optional<std::filesystem::path>& autoOpen() const { return autoOpen_; }
  // Status bar panels 2 (the current file) and 3 (the mode).
  const std::string& statusPath() const { return statusPath_; }
  std::string statusMode() const { return modeStatusText(tender()); }

 private:
  bool tender() const { return ctx_.setInfo.IsTender; }
  std::filesystem::path documentFolder() const;
  void send(int message, int wParam, int lParam);
  MainFrameLink link();
  void dropClosedWindow();
  void freshProjectDir();
  std::optional<std::filesystem::path> unpackDocument(const std::filesystem::path& document,
                                                      const std::filesystem::path& folder);
  bool versionAccepted();
  bool acceptAttributeFile(TPrjAttri& attri);
  bool openWindow(const TPrjAttri& attri, const std::string& fileName, bool isNew);
  bool openUnpacked(TPrjAttri attri, const std::filesystem::path& package, bool fromTenderFile, bool alwaysBid);
  void refreshBusConfFromPackage();

  AppContext& ctx_;
  UiPort& ui_;
  MainFrameServices services_;
  std::unique_ptr<TfrmChild> child_;
  std::unique_ptr<ProjectChecks> checks_;  // bound to child_: goes with it
  bool designMode_ = false;
  int generated_ = 0;
  std::filesystem::path documentPdf_;
  std::filesystem::path tenderFile_;
  std::optional<std::filesystem::path> autoOpen_;
  std::string statusPath_;
  std::string currentFileName_;
};

}  // namespace varnok
