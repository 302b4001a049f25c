/*
 * Builds the Qt main window around the core's MainFrame. Menus and toolbar come from the frame's
 * layouts, each QAction passes its item name through itemTriggered to a FrameCommand, and
 * services() gives the frame the dialogs and hooks it calls back into. Commands that only arrange
 * Qt windows run here and the rest go to the frame. After each, the project sub-window, the
 * actions' text, visibility and enabled state, and the status panels are brought back in line with
 * the frame. The sub-window shows a view of the frame's project window and has to be dropped
 * before the core frees that window. guarded turns exceptions from these calls into one message.
 */
#include "app/gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/gui/frame_views.h"
#include "app/gui/project_window_host.h"
#include "package/ui/tender_intake_dialog.h"
#include "reports/document_assembly.h"
#include "services/ui/dialog_lookups.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/password_dialog.h"
#include "shell/ui/project_attr_dialog.h"
#include "shell/ui/qt_text.h"
#include "shell/ui/sub_project_name_dialog.h"
#include "shell/ui/version_dialog.h"
#include "spreadsheet/ui/import_dialog.h"
#include "window/addendum_command.h"
#include "window/ui/config_dialogs.h"
#include "window/ui/evaluation_dialog.h"

namespace varnok::ui {
namespace fs = std::filesystem;
namespace {

// Unlisted names return SP_CustomBase, which makeAction takes to mean no icon.
QStyle::StandardPixmap iconOf(std::string_view name) {
  static const std::pair<std::string_view, QStyle::StandardPixmap> icons[] = {
      {"TspNew", QStyle::SP_FileIcon},
      {"TspOpen", QStyle::SP_DialogOpenButton},
      {"TspSave", QStyle::SP_DialogSaveButton},
      {"TspColse", QStyle::SP_DialogCloseButton},
      {"TspImport", QStyle::SP_ArrowDown},
      {"TspImportOther", QStyle::SP_FileDialogDetailedView},
      {"TspExport", QStyle::SP_ArrowUp},
      {"TspSetPS", QStyle::SP_FileDialogContentsView},
      {"TspCalCheck", QStyle::SP_DialogApplyButton},
      {"TspCheck", QStyle::SP_MessageBoxInformation},
      {"TspReport", QStyle::SP_FileDialogListView},
      {"TspFile", QStyle::SP_FileDialogNewFolder},
      {"TspBrowserPDF", QStyle::SP_FileDialogInfoView},
      {"TspKL", QStyle::SP_DriveCDIcon},
      {"TspDH", QStyle::SP_DirIcon},
      {"TspExit", QStyle::SP_DialogCancelButton},
  };
  for (const auto& [n, icon] : icons)
    if (n == name) return icon;
  return QStyle::SP_CustomBase;
}

// Depth first: each item is visited before its own sub-items, through the whole tree.
template <typename F>
void forEach(const std::vector<MenuItem>& items, F&& f) {
  for (const auto& item : items) {
    f(item);
    forEach(item.items, f);
  }
}

}  // namespace

// Order matters here. views_ has to exist before services() calls views_->install, and the menus,
// toolbar and status bar before syncActions and refreshStatus. frame_ is created last, so create
// runs with every service already in place.
MainWindow::MainWindow(AppContext& context, UiPort& ui, FrameDialogs dialogs, QWidget* parent)
    : QMainWindow(parent),
      ctx_(context),
      ui_(ui),
      dialogs_(std::move(dialogs)),
      menuSet_(context.folders.exeDir / "MenuSet.ini"),
      menuBar_(mainMenuBarLayout()),
      toolbar_(mainToolbarLayout()) {
  setObjectName("frmMain");
  setWindowTitle(qs(ctx_.appTitle));
  fillDialogs();
  // FrameViews takes this window as its QObject parent, so Qt deletes it along with the window.
  views_ = new FrameViews(ctx_, ui_, *this);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("mdiArea");
  const fs::path background = ctx_.folders.exeDir / "工程资源" / "backpic.bmp";
  // The background is used only when the file exists; the error_code overload keeps a failed check
  // from throwing.
  if (std::error_code ec; fs::is_regular_file(background, ec)) mdi_->setBackground(QBrush(QPixmap(qs(background))));
  setCentralWidget(mdi_);
  buildMenus();
  buildToolbar();
  buildStatusBar();
  frame_ = std::make_unique<MainFrame>(ctx_, ui_, services());
  frame_->create();
  syncActions();
  refreshStatus();
}

MainWindow::~MainWindow() {
  // The view shows the core's project window: it goes before the frame frees that window.
  dropProjectWindow();
  // The frame is freed here in the body, while Qt children such as views_ still exist; the base
  // class deletes them only later.
  frame_.reset();
}

// Fills only the entries the caller left empty, so a function passed in is kept. The rest fall
// back to Qt dialogs parented to this window.
void MainWindow::fillDialogs() {
  auto& d = dialogs_;
  if (!d.newProjectAttributes)
    d.newProjectAttributes = [this](TPrjAttri& a) { return runProjectAttrDialog(ProjectAttrMode::New, a, ui_, this); };
  if (!d.editProjectAttributes)
    d.editProjectAttributes = [this](TPrjAttri& a) { return runProjectAttrDialog(ProjectAttrMode::Edit, a, ui_, this); };
  if (!d.askPassword) d.askPassword = [this] { return runPasswordDialog(this); };
  if (!d.askSubProjectName)
    d.askSubProjectName = [this](const std::string& initial) { return runSubProjectNameDialog(initial, ui_, this); };
  if (!d.tenderIntake)
    d.tenderIntake = [this](TenderIntake& intake, TPrjAttri& a) { return runTenderIntakeDialog(intake, a, this); };
  if (!d.showVersion) d.showVersion = [this](const VersionDialogText& t) { runVersionDialog(t, this); };
  if (!d.showAbout)
    d.showAbout = [this](const AboutBoxText& t) {
      AboutDialog about(t, this);
      about.exec();
    };
}

// The frame gets copies of the dialog functions, so later changes to dialogs_ do not reach it.
// menuMessage sends the frame's messages to frameMessage.
MainFrameServices MainWindow::services() {
  MainFrameServices s;
  s.newProjectAttributes = dialogs_.newProjectAttributes;
  s.askPassword = dialogs_.askPassword;
  s.tenderIntake = dialogs_.tenderIntake;
  s.showVersion = dialogs_.showVersion;
  s.menuMessage = [this](int message, int wParam, int lParam) { frameMessage(message, wParam, lParam); };
  s.sessionHooks.askSubProjectName = dialogs_.askSubProjectName;
  s.sessionHooks.editProjectAttributes = dialogs_.editProjectAttributes;
  s.sessionHooks.postPendingEdit = [this] {
    if (auto* view = projectView()) postPendingEditOf(view);
  };
  // installSpreadsheetHooks fills the session hooks before views_->install adds its own entries,
  // sessionHooks.showPdf among them.
  installSpreadsheetHooks(s.sessionHooks, ui_, ctx_.setInfo.IsTender, this);
  views_->install(s);
  s.sessionHooks.lookups = std::make_shared<DialogLookups>(ctx_.folders.exeDir, ctx_.settings.ZJCX, ui_, this);
  // The access code is asked with the same dialog as the password.
  s.sessionHooks.askAccessCode = dialogs_.askPassword;
  s.evaluationDialog = [this](TEvaluationSettings& settings) {
    EvaluationDialog d(settings, this);
    return d.exec() == QDialog::Accepted;
  };
  s.tabSettings = [this](TfrmChild& child) {
    // The tab settings are read from and written to the installation's Config.ini.
    return runTabSettings(child.layout(), ctx_.folders.exeDir / "Config.ini", [this](std::vector<TabDialogRow>& rows) {
      TabSettingsDialog d(rows, this);
      return d.exec() == QDialog::Accepted;
    });
  };
  s.projectSaved = [this] {
    if (auto* view = projectView()) markProjectViewSaved(view);
  };
  s.assembleDocument = [](AppContext& c, UiPort& u, IChildD& w, const std::vector<TSPrjData*>& sprjs,
                          TVnXmlDataBase& x, const std::filesystem::path& document) {
    return assembleDocument(c, u, w, sprjs, x, document);
  };
  return s;
}

QAction* MainWindow::makeAction(const MenuItem& item) {
  auto* a = new QAction(qs(item.caption), this);
  a->setObjectName(qs(item.name));
  // A shortcut is set only when frameShortcutOf returns non-empty key text.
  if (const auto keys = frameShortcutOf(item.name); !keys.empty())
    a->setShortcut(QKeySequence(QString::fromUtf8(keys.data(), static_cast<qsizetype>(keys.size()))));
  if (const auto icon = iconOf(item.name); icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(icon));
  // The name is captured by value, so the action needs nothing from item once the menus are built.
  connect(a, &QAction::triggered, this, [this, name = item.name] { itemTriggered(name); });
  // actions_ is keyed by item name; a second item with the same name replaces the first entry.
  actions_[item.name] = a;
  return a;
}

void MainWindow::buildMenus() {
  auto* bar = menuBar();
  bar->setObjectName("stbMenu");
  // Held in a std::function so the lambda can call itself for submenus.
  std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* menu, const std::vector<MenuItem>& items) {
    for (const auto& item : items) {
      if (item.separator) {
        menu->addSeparator();
      } else if (!item.items.empty() || item.name == kTenderReportMenuItem || item.name == kBidReportMenuItem) {
        // An item becomes a submenu when it has children, or when it is one of the two report
        // menus. Those start empty and rebuildReportMenus fills them.
        auto* sub = menu->addMenu(qs(item.caption));
        sub->setObjectName(qs(item.name));
        sub->menuAction()->setObjectName(qs(item.name));
        actions_[item.name] = sub->menuAction();
        if (item.name == kTenderReportMenuItem) tenderReports_ = sub;
        if (item.name == kBidReportMenuItem) bidReports_ = sub;
        fill(sub, item.items);
      } else {
        menu->addAction(makeAction(item));
      }
    }
  };
  for (const auto& top : menuBar_) {
    auto* menu = bar->addMenu(qs(top.caption));
    menu->setObjectName(qs(top.name));
    // Top-level menus are registered as well, so syncActions can hide or disable a whole menu.
    actions_[top.name] = menu->menuAction();
    fill(menu, top.items);
  }
  // The addendum comparison is added only in bid mode.
  if (!ctx_.setInfo.IsTender) addAddendumAction();
}

void MainWindow::addAddendumAction() {
  // Beside the bid document's import in the file menu; not one of MenuSet.ini's items.
  addendum_ = new QAction(qs(kAddendumCommandCaption), this);
  addendum_->setObjectName("actAddendum");
  connect(addendum_, &QAction::triggered, this, [this] {
    // Without an open project nothing runs, but the actions are still synced.
    if (auto* child = frame_->child()) guarded([&] { views_->compareAddendum(*child); });
    syncActions();
  });
  QAction* import = action("TbxImport");
  QAction* top = action("TbxSubFile");
  QMenu* file = top ? top->menu() : nullptr;
  if (!file) return;
  const auto entries = file->actions();
  // Inserted before the entry after TbxImport, which puts it right after the import. When the
  // import is missing or last, it is appended to the menu instead. Example: with the import at
  // index 3 of 6 entries, it goes before entry 4. Without a file menu the action is never placed.
  const qsizetype at = import ? entries.indexOf(import) : -1;
  if (at >= 0 && at + 1 < entries.size())
    file->insertAction(entries[at + 1], addendum_);
  else
    file->addAction(addendum_);
}

void MainWindow::buildToolbar() {
  toolbarWidget_ = addToolBar(QString::fromUtf8("工具栏"));
  toolbarWidget_->setObjectName("stbTopMenu");
  toolbarWidget_->setMovable(false);
  toolbarWidget_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbarWidget_->setIconSize(QSize(24, 24));
  for (const auto& item : toolbar_) {
    if (item.separator)
      toolbarWidget_->addSeparator();
    else
      toolbarWidget_->addAction(makeAction(item));
  }
}

void MainWindow::buildStatusBar() {
  auto* bar = statusBar();
  bar->setObjectName("StatusBar");
  // Four panels: 0 the title, 1 a narrow field, 2 the path stretching with the bar, 3 the mode
  // held at the right.
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
  }
  panels_[0]->setText(qs(ctx_.appTitle));
  panels_[1]->setMinimumWidth(40);
  panels_[2]->setMinimumWidth(240);
  panels_[2]->setMaximumWidth(750);
  panels_[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar->addWidget(panels_[0]);
  bar->addWidget(panels_[1]);
  // Stretch 1 lets the path panel take the free width, up to its 750 pixel maximum.
  bar->addWidget(panels_[2], 1);
  bar->addPermanentWidget(panels_[3]);
}

QAction* MainWindow::action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

// A panel outside 0 to 3 gives empty text.
QString MainWindow::statusText(int panel) const { return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString(); }

QWidget* MainWindow::projectView() const { return projectSub_ ? projectSub_->widget() : nullptr; }

// Returns what frame_->show reported, so main can stop when the frame does not open. A throw
// leaves opened false. The title is set again from ctx_ after show.
bool MainWindow::start() {
  bool opened = false;
  guarded([&] { opened = frame_->show(); });
  setWindowTitle(qs(ctx_.appTitle));
  syncProjectWindow();
  syncActions();
  refreshStatus();
  return opened;
}

// Only std::exception is caught. restoreOverrideCursor pops one override cursor level, so a busy
// cursor set before the throw does not linger.
void MainWindow::guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception&) {
    QApplication::restoreOverrideCursor();
    ui_.info(kUnexpectedErrorMessage, "提示");
  }
}

void MainWindow::itemTriggered(const std::string& name) {
  // Names with no FrameCommand do nothing.
  if (const auto command = frameCommandOf(name)) runCommand(*command);
}

void MainWindow::runCommand(FrameCommand command) {
  using C = FrameCommand;
  // Some commands only arrange Qt windows and never reach the frame. InterfaceImport goes through
  // the view when it can. Everything else falls through to the frame.
  switch (command) {
    case C::Exit:
      // Closing goes through the close query of the main window.
      close();
      return;
    case C::Cascade:
    case C::TileHorizontal:
    case C::TileVertical:
    case C::Help:
    case C::HomePage:
    case C::CheckUpdate:
    case C::About:
    case C::MenuSettings:
    case C::ColumnSettings:
      guarded([&] { guiCommand(command); });
      return;
    case C::InterfaceImport:
      // The view handles the import only when a project view exists and ctx_.busy is clear;
      // otherwise the command falls through to the frame.
      if (auto* view = projectView(); view && !ctx_.busy) {
        guarded([&] { importInterfaceThrough(view); });
        syncProjectWindow();
        syncActions();
        refreshStatus();
        return;
      }
      break;
    default:
      break;
  }
  // Right after the frame runs, the sub-window is synced, so a project the command opened or
  // closed gains or loses its view.
  guarded([&] { frame_->run(command); });
  syncProjectWindow();
  switch (command) {
    case C::InterfaceImport:
    case C::SpecialtyImport:
    case C::NavigationPanel:
    case C::TabSettings:
    case C::EvaluationSettings:
      if (auto* view = projectView()) {
        // These commands change what the grids show, so the view is reloaded.
        reloadProjectWindowView(view);
        // These commands write the tables behind the grids, where undo does not reach.
        if (command != C::NavigationPanel && command != C::TabSettings) markProjectViewChanged(view);
      }
      break;
    default:
      break;
  }
  syncActions();
  refreshStatus();
}

void MainWindow::guiCommand(FrameCommand command) {
  using C = FrameCommand;
  const auto version = readVersionRecord(ctx_.folders.exeDir);
  switch (command) {
    case C::Cascade: mdi_->cascadeSubWindows(); return;
    case C::TileHorizontal:
    // Both tile commands call tileSubWindows.
    case C::TileVertical: mdi_->tileSubWindows(); return;
    case C::Help:
      QDesktopServices::openUrl(QUrl::fromLocalFile(qs(ctx_.folders.exeDir / "help.chm")));
      return;
    case C::HomePage:
    case C::CheckUpdate:
      // The vendor's pages are installation data; without an address there is nothing to open.
      if (!version.url.empty()) QDesktopServices::openUrl(QUrl(qs(version.url)));
      return;
    case C::About:
      dialogs_.showAbout(aboutBoxText(ctx_.appTitle, ctx_.setInfo.AboutText, programVersion()));
      return;
    case C::MenuSettings:
      // menuSet_ is reread only when the dialog was accepted.
      if (runMenuSettings(mainMenuBarLayout(), mainToolbarLayout(), ctx_.folders.exeDir / "MenuSet.ini",
                          [this](std::vector<MenuDialogRow>& rows) {
                            MenuSettingsDialog d(rows, this);
                            return d.exec() == QDialog::Accepted;
                          }))
        // Captions and profiles apply the next time the frame switches profile.
        menuSet_ = IniFile(ctx_.folders.exeDir / "MenuSet.ini");
      return;
    case C::ColumnSettings:
      if (auto* child = frame_->child()) {
        // A pending grid edit is posted before the column dialog opens, and the view is reloaded
        // only if columnSettings returns true.
        if (auto* view = projectView()) postPendingEditOf(view);
        if (child->columnSettings([this](ColumnDialog& dialog) {
              ColumnSettingsDialog d(dialog, this);
              return d.exec() == QDialog::Accepted;
            }))
          if (auto* view = projectView()) reloadProjectWindowView(view);
      }
      return;
    default:
      return;
  }
}

void MainWindow::frameMessage(int message, int wParam, int lParam) {
  const bool projectOpen = frame_ && frame_->child();
  if (message == kMenuMessage) {
    // The window is about to close: its view goes before the core frees it.
    if (wParam == 0 && (lParam == 0 || lParam == 1)) dropProjectWindow();
    // Items count as available when a project is open or wParam is 1. The callback lets the
    // handler rebuild the report menus.
    handleMenuMessage(menuBar_, toolbar_, menuSet_, wParam, lParam, projectOpen || wParam == 1,
                      [this] { rebuildReportMenus(); });
  } else if (message == kImportMessage) {
    handleImportMessage(toolbar_, wParam);
  } else if (message == kChildCreatedMessage) {
    // The frame takes the window over once it has opened; the view follows then.
    QTimer::singleShot(0, this, &MainWindow::syncProjectWindow);
  }
  // The actions are synced after every message, including kinds not handled above.
  syncActions();
}

void MainWindow::rebuildReportMenus() {
  const auto menus = buildReportMenus(ctx_.folders.exeDir, ctx_.setInfo.IsTender);
  // clear removes the earlier report actions, and the menu deletes those it owns, so entries do
  // not pile up across rebuilds.
  const auto fill = [this](QMenu* menu, const std::vector<std::string>& captions, bool tenderSet) {
    if (!menu) return;
    menu->clear();
    for (const auto& caption : captions) {
      auto* a = menu->addAction(qs(caption));
      // caption and tenderSet are captured by value, because the captions vector is gone once this
      // returns.
      connect(a, &QAction::triggered, this, [this, caption, tenderSet] {
        guarded([&] { frame_->printReport(caption, tenderSet); });
      });
    }
  };
  fill(tenderReports_, menus.tender, true);
  fill(bidReports_, menus.bid, false);
}

void MainWindow::syncActions() {
  // Without a project the addendum action is disabled.
  if (addendum_) addendum_->setEnabled(addendumCommandAvailable(ctx_.setInfo.IsTender, frame_ && frame_->child()));
  for (const auto* bar : {&menuBar_, &toolbar_})
    forEach(*bar, [this](const MenuItem& item) {
      if (item.separator || item.name.empty()) return;
      if (auto* a = action(item.name)) {
        a->setText(qs(item.caption));
        a->setVisible(item.visible);
        // Enabled needs both flags, so a hidden item is never left enabled.
        a->setEnabled(item.visible && item.enabled);
      }
    });
}

void MainWindow::refreshStatus() {
  // Only panels 2 and 3 follow the frame; panel 0 keeps the title set when the bar was built.
  panels_[2]->setText(qs(frame_->statusPath()));
  panels_[3]->setText(qs(frame_->statusMode()));
}

void MainWindow::syncProjectWindow() {
  auto* child = frame_->child();
  if (!child) {
    dropProjectWindow();
    return;
  }
  // A sub-window already shown is kept as it is.
  if (projectSub_) return;
  auto* sub = new QMdiSubWindow(mdi_);
  sub->setObjectName("frmChild");
  // Together with the close filter below, this leaves dropProjectWindow as the only place that
  // deletes the sub-window.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setWidget(createProjectWindowView(*child, sub, this, SLOT(projectFocusChanged())));
  // "[*]" shows the modified mark; Qt leaves it out of the title while the project is unchanged.
  sub->setWindowTitle(qs(child->caption()) + QStringLiteral("[*]"));
  followModifiedMark(sub->widget(), sub);
  // The filter catches the sub-window's close button; see eventFilter.
  sub->installEventFilter(this);
  mdi_->addSubWindow(sub);
  sub->showMaximized();
  projectSub_ = sub;
}

void MainWindow::dropProjectWindow() {
  // projectClosed runs even when no sub-window exists.
  if (views_) views_->projectClosed();
  if (!projectSub_) return;
  QMdiSubWindow* sub = projectSub_;
  // projectSub_ is cleared before the delete, so anything reached during removal already sees no
  // sub-window.
  projectSub_ = nullptr;
  sub->removeEventFilter(this);
  mdi_->removeSubWindow(sub);
  delete sub;
}

void MainWindow::projectFocusChanged() { syncActions(); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The project window's own close button closes the project through the frame (its close query).
  if (watched == projectSub_.data() && event->type() == QEvent::Close) {
    event->ignore();
    // The close is deferred with a zero-delay timer, so the sub-window is not dropped while its
    // own close event is still being handled.
    QTimer::singleShot(0, this, [this] { runCommand(FrameCommand::Close); });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  bool closed = false;
  // A throw leaves closed false, so the window stays open.
  guarded([&] { closed = frame_->closeFrame(); });
  syncProjectWindow();
  syncActions();
  refreshStatus();
  if (closed)
    event->accept();
  else
    event->ignore();
}

}  // namespace varnok::ui
