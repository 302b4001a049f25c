#pragma once
// The main window over the core main frame: menu bar and toolbar from the component names and
// MenuSet.ini's profiles, the status bar, the one project window maximised in the MDI area, and
// the dialogs the frame asks for. Every decision is the frame's; this window shows and forwards.
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ini_file.h"
#include "window/main_frame.h"
#include "window/window_layout.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace varnok::ui {

class FrameViews;

// The dialogs of the frame and the project window. The program shows the real ones (members left
// empty get them); tests answer them directly.
struct FrameDialogs {
  std::function<bool(TPrjAttri&)> newProjectAttributes;
  std::function<bool(TPrjAttri&)> editProjectAttributes;
  PasswordPrompt askPassword;
  std::function<std::optional<std::string>(const std::string& initial)> askSubProjectName;
  std::function<bool(TenderIntake&, TPrjAttri&)> tenderIntake;
  std::function<void(const VersionDialogText&)> showVersion;
  std::function<void(const AboutBoxText&)> showAbout;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(AppContext& context, UiPort& ui, FrameDialogs dialogs = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Showing the frame: its auto-open package, the title. False when the package did not open
  // (the program then ends).
  bool start();

  MainFrame& frame() { return *frame_; }
  // The QAction of a menu or toolbar item by its component name (null for unknown names).
  QAction* action(const std::string& name) const;
  // Runs a frame command as its item would.
  void runCommand(FrameCommand command);
  // The project window's view in the MDI area, when a project is open.
  QWidget* projectView() const;
  QMdiSubWindow* projectSubWindow() const { return projectSub_; }
  QString statusText(int panel) const;
  const std::vector<MenuItem>& menuBarItems() const { return menuBar_; }
  const std::vector<MenuItem>& toolbarItems() const { return toolbar_; }
  // The check, report, PDF and burn windows the frame opens.
  FrameViews& views() const { return *views_; }
  QMenu* reportMenu(bool tenderSet) const { return tenderSet ? tenderReports_ : bidReports_; }
  // 对比招标补遗 (bid mode only; null in the tender mode).
  QAction* addendumAction() const { return addendum_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void syncProjectWindow();
  void projectFocusChanged();

 private:
  void buildMenus();
  void addAddendumAction();
  void buildToolbar();
  void buildStatusBar();
  QAction* makeAction(const MenuItem& item);
  void itemTriggered(const std::string& name);
  void guiCommand(FrameCommand command);
  void frameMessage(int message, int wParam, int lParam);
  void rebuildReportMenus();
  void syncActions();
  void refreshStatus();
  void dropProjectWindow();
  void guarded(const std::function<void()>& work);
  MainFrameServices services();
  void fillDialogs();

  AppContext& ctx_;
  UiPort& ui_;
  FrameDialogs dialogs_;
  IniFile menuSet_;
  std::vector<MenuItem> menuBar_;
  std::vector<MenuItem> toolbar_;
  std::map<std::string, QAction*, std::less<>> actions_;
  QMenu* tenderReports_ = nullptr;
  QMenu* bidReports_ = nullptr;
  QAction* addendum_ = nullptr;
  QToolBar* toolbarWidget_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  QPointer<QMdiSubWindow> projectSub_;
  QLabel* panels_[4] = {};
  FrameViews* views_ = nullptr;
  std::unique_ptr<MainFrame> frame_;
};

}  // namespace varnok::ui
