// The main window and the shell's dialogs on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/gui/main_window.h"
#include "installation_copy.h"
#include "package/archive.h"
#include "package/setinfo.h"
#include "package/tender_file.h"
#include "package/tender_support.h"
#include "package/ui/archive_progress_dialog.h"
#include "package/ui/tender_intake_dialog.h"
#include "package/working_folder.h"
#include "scripted_port.h"
#include "shell/folders.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/busy_window.h"
#include "shell/ui/password_dialog.h"
#include "shell/ui/project_attr_dialog.h"
#include "shell/ui/qt_ui_port.h"
#include "shell/ui/sub_project_name_dialog.h"
#include "shell/ui/version_dialog.h"
#include "support/temp_dir.h"

using namespace varnok;
using namespace varnok::ui;
using varnok::test::ScriptedPort;
using varnok::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Converts a UTF-8 literal so that Chinese text in the source compares equal to widget text.
QString q(const char* text) { return QString::fromUtf8(text); }

using Installation = varnok::test::InstallationCopy;

// Once the port's next box is up, hands it to `answer` (which must close it).
void whenTheBoxIsUp(std::function<void(QMessageBox&)> answer) {
  // A box blocks its caller in its own event loop, so a 10 ms timer polls from inside that loop.
  // The timer has no parent; it deletes itself once it has handed over a visible box, and keeps
  // polling until then.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The active modal widget may be something else, or a box not yet shown; either way the timer
    // waits for the next tick.
    if (!box || !box->isVisible()) return;
    // Stopped before answering, so a box opened later cannot be handed to the same callback again.
    poll->stop();
    poll->deleteLater();
    answer(*box);
  });
  poll->start(10);
}

// Counts the times the watched windows are shown.
class ShowCounter : public QObject {
 public:
  int shows = 0;
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Passing the event on to the base filter means counting never blocks a show.
    if (e->type() == QEvent::Show) ++shows;
    return QObject::eventFilter(watched, e);
  }
};

// The main window with its dialogs answered by the test.
struct Frame {
  Installation install;
  ScriptedPort port;
  int attributeDialogs = 0;
  int intakeDialogs = 0;
  // window is declared after install and port, so it is destroyed first and never outlives the
  // context and port it was given.
  std::unique_ptr<MainWindow> window;

  explicit Frame(bool tender) : install(tender) {
    // Scripted dialogs: the new-project dialog fills a fixed name and company and accepts; editing
    // is refused; the password is empty; the sub-project name is cancelled; the tender intake
    // counts and refuses; version and about do nothing. The counters show which dialogs the frame
    // opened.
    FrameDialogs d;
    d.newProjectAttributes = [this](TPrjAttri& a) {
      ++attributeDialogs;
      a.ProjectName = "引水工程";
      a.CompanyName = "某水利局";
      return true;
    };
    d.editProjectAttributes = [](TPrjAttri&) { return false; };
    d.askPassword = [] { return std::optional<std::string>(""); };
    d.askSubProjectName = [](const std::string&) { return std::optional<std::string>(); };
    d.tenderIntake = [this](TenderIntake&, TPrjAttri&) {
      ++intakeDialogs;
      return false;
    };
    d.showVersion = [](const VersionDialogText&) {};
    d.showAbout = [](const AboutBoxText&) {};
    window = std::make_unique<MainWindow>(install.ctx, port, std::move(d));
    window->show();
  }
  QAction* action(const char* name) const { return window->action(name); }
  void trigger(const char* name) {
    QAction* a = action(name);
    // Names the action in the failure when lookup finds nothing.
    QVERIFY2(a, name);
    a->trigger();
  }
};

// Visibility and enabling of every named item against the profile, as the core reads it.
void compareWithProfile(const MainWindow& w, const IniFile& menuSet, const std::string& profile, bool projectOpen) {
  // For each named item, the expected visibility, enabling and caption come from menuItemState
  // over the MenuSet INI. An item counts as enabled only if it is also visible.
  const std::function<void(const std::vector<MenuItem>&, bool)> walk = [&](const std::vector<MenuItem>& items,
                                                                          bool toolbar) {
    for (const auto& item : items) {
      // Separators and unnamed entries have no action to look up.
      if (item.separator || item.name.empty()) continue;
      const auto s = menuItemState(menuSet, profile, item.name, item.caption);
      QAction* a = w.action(item.name);
      QVERIFY2(a, item.name.c_str());
      QCOMPARE(a->isVisible(), s.visible);
      bool enabled = s.visible && s.enabled;
      // With a project open, the toolbar's two import items are expected disabled whatever the
      // profile says.
      if (toolbar && projectOpen && (item.name == kInterfaceImportItem || item.name == kSpecialtyImportItem))
        enabled = false;
      QVERIFY2(a->isEnabled() == enabled, (profile + " " + item.name).c_str());
      QCOMPARE(a->text(), QString::fromStdString(s.caption));
      // Only menus recurse into their subitems; toolbar entries do not.
      if (!toolbar) walk(item.items, false);
    }
  };
  walk(mainMenuBarLayout(), false);
  walk(mainToolbarLayout(), true);
}

}  // namespace

class ShellUiTest : public QObject {
  Q_OBJECT

 private slots:
  void startsInBothModes_data() {
    QTest::addColumn<bool>("tender");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("mode");
    // The titles come from the copied installation's data; status field 3 shows the mode.
    QTest::newRow("tender") << true << q("水利工程量清单招标编制系统-水利.01-1.0.0.1") << q("当前状态：【招标】");
    QTest::newRow("bid") << false << q("水利工程量清单投标编制系统-水利.01-1.0.0.1") << q("当前状态：【投标】");
  }
  void startsInBothModes() {
    QFETCH(bool, tender);
    QFETCH(QString, title);
    QFETCH(QString, mode);
    Frame f(tender);
    QCOMPARE(f.install.ctx.setInfo.IsTender, tender);
    // start must succeed. A clean start then shows no project window and no message box.
    QVERIFY(f.window->start());
    QCOMPARE(f.window->windowTitle(), title);
    QCOMPARE(f.window->statusText(3), mode);
    QVERIFY(f.window->projectSubWindow() == nullptr);
    QVERIFY(f.port.messages.empty());
    IniFile menuSet(f.install.ctx.folders.exeDir / "MenuSet.ini");
    // The second argument false selects the mode's profile for when no project is open.
    compareWithProfile(*f.window, menuSet, menuProfileName(tender, false), false);
    QCOMPARE(f.action("TbxNew")->shortcut(), QKeySequence("Ctrl+N"));
  }

  void aMissingMenuSetHidesEveryItem() {
    Frame f(true);
    fs::remove(f.install.ctx.folders.exeDir / "MenuSet.ini");
    // A fresh window built after MenuSet.ini is gone must hide each item checked here.
    MainWindow w(f.install.ctx, f.port);
    for (const char* name : {"TbxNew", "TspNew", "TbxSubFile", "TspExit"}) QVERIFY2(!w.action(name)->isVisible(), name);
  }

  void projectIsCreatedAndClosedThroughTheFrame() {
    Frame f(true);
    QVERIFY(f.window->start());
    const auto& folders = f.install.ctx.folders;
    f.trigger("TspNew");
    QCOMPARE(f.attributeDialogs, 1);
    QVERIFY(f.window->frame().child() != nullptr);
    QMdiSubWindow* sub = f.window->projectSubWindow();
    QVERIFY(sub != nullptr);
    QVERIFY(sub->isMaximized());
    QVERIFY(f.window->projectView() != nullptr);
    QCOMPARE(sub->windowTitle(), q("引水工程[*]"));
    // Status field 2 shows the package path: the project name plus .QX under the tender files
    // folder.
    QCOMPARE(f.window->statusText(2), QString::fromStdString((folders.tenderFilesDir / "引水工程.QX").string()));
    compareWithProfile(*f.window, IniFile(folders.exeDir / "MenuSet.ini"), "Zb_New", true);
    // The report menus are filled from the installation's report folders when a project opens.
    QVERIFY(f.window->reportMenu(true) != nullptr);

    // New is off in this profile; run anyway, the frame refuses a second project with its message.
    QVERIFY(!f.action("TspNew")->isEnabled());
    // runCommand bypasses the disabled action and reaches the frame's own one-project check. That
    // check shows its message without opening the attribute dialog again.
    f.window->runCommand(FrameCommand::New);
    QCOMPARE(f.attributeDialogs, 1);
    QCOMPARE(f.port.messages.size(), size_t{1});
    QCOMPARE(f.port.messages[0].text, std::string("只能对一个工程进行操作！"));

    // No to the save question closes without saving, and the menus return to the Zb_initialize
    // profile.
    f.port.answers.push_back(DialogResult::No);
    f.trigger("TspColse");
    QCOMPARE(f.port.questions.back().text, std::string("是否保存 [引水工程] 工程？"));
    QVERIFY(f.window->frame().child() == nullptr);
    QVERIFY(f.window->projectSubWindow() == nullptr);
    compareWithProfile(*f.window, IniFile(folders.exeDir / "MenuSet.ini"), "Zb_initialize", false);
    // An empty unscripted list means nothing was asked beyond the one scripted answer.
    QVERIFY(f.port.unscripted.empty());
  }

  // The sub-window's close goes through the frame's save question. Cancel keeps the same project
  // and sub-window, and No removes both. QTRY retries while events run, so the question may come
  // after close returns.
  void theProjectWindowsCloseButtonAsksThroughTheFrame() {
    Frame f(true);
    QVERIFY(f.window->start());
    f.trigger("TspNew");
    QMdiSubWindow* sub = f.window->projectSubWindow();
    QVERIFY(sub);
    f.port.answers.push_back(DialogResult::Cancel);
    sub->close();
    QTRY_COMPARE(f.port.questions.size(), size_t{1});
    QVERIFY(f.window->frame().child() != nullptr);
    QVERIFY(f.window->projectSubWindow() == sub);
    f.port.answers.push_back(DialogResult::No);
    sub->close();
    QTRY_VERIFY(f.window->projectSubWindow() == nullptr);
    QVERIFY(f.window->frame().child() == nullptr);
  }

  void busyBlocksTheFramesCommands() {
    Frame f(true);
    QVERIFY(f.window->start());
    // While busy is set, New from the menu and the toolbar and closing the main window all do
    // nothing, without a message. Clearing the flag makes New work again.
    f.install.ctx.busy = true;
    f.trigger("TspNew");
    f.trigger("TbxNew");
    QCOMPARE(f.attributeDialogs, 0);
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    QVERIFY(f.port.messages.empty());
    f.install.ctx.busy = false;
    f.trigger("TspNew");
    QCOMPARE(f.attributeDialogs, 1);
  }

  void closingWithAProjectAsksAndCancelKeepsTheProgram() {
    Frame f(true);
    QVERIFY(f.window->start());
    f.trigger("TspNew");
    f.port.answers.push_back(DialogResult::Cancel);
    // Cancel on the save question refuses the close, so the window and the project stay.
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.port.questions.size(), size_t{1});
    QCOMPARE(f.port.questions[0].text, std::string("是否保存 [引水工程] 工程？"));
    QVERIFY(f.window->frame().child() != nullptr);
    QVERIFY(f.window->projectSubWindow() != nullptr);

    // Exit asks the same way; No closes without saving and empties the project folder.
    f.port.answers.push_back(DialogResult::No);
    f.trigger("TbxExit");
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.window->frame().child() == nullptr);
    QVERIFY(f.window->projectSubWindow() == nullptr);
    // Exit with No leaves the project folder empty.
    QVERIFY(fs::is_empty(f.install.ctx.folders.projectDir));
  }

  void bidModesNewGoesThroughTheIntake() {
    Frame f(false);
    QVERIFY(f.window->start());
    // In bid mode New opens the intake instead of the attribute dialog. Because the intake is
    // refused here, no project opens.
    f.trigger("TspNew");
    QCOMPARE(f.intakeDialogs, 1);
    QCOMPARE(f.attributeDialogs, 0);
    QVERIFY(f.window->frame().child() == nullptr);
    QVERIFY(f.window->projectSubWindow() == nullptr);
  }

  void theAddendumCommandBelongsToTheBidMode() {
    Frame tender(true);
    QVERIFY(tender.window->start());
    // Only the bid mode has the addendum action.
    QVERIFY(tender.window->addendumAction() == nullptr);
    Frame bid(false);
    QVERIFY(bid.window->start());
    QAction* a = bid.window->addendumAction();
    QVERIFY(a != nullptr);
    QCOMPARE(a->text(), q("对比招标补遗"));
    // Beside the bid document's import in the file menu, offered once a project is open.
    QAction* import = bid.action("TbxImport");
    QMenu* file = bid.action("TbxSubFile")->menu();
    QVERIFY(file != nullptr);
    const auto entries = file->actions();
    // It sits directly after TbxImport in the file menu and stays disabled until a project is
    // open.
    QCOMPARE(entries.indexOf(a), entries.indexOf(import) + 1);
    QVERIFY(!a->isEnabled());
  }

  void anExceptionShowsTheProgramsMessage() {
    Frame f(true);
    QVERIFY(f.window->start());
    // The working folder cannot be made: the command ends with the program's message.
    fs::remove_all(f.install.ctx.folders.projectDir);
    // A regular file now stands where the project folder should be, so making the working folder
    // fails. The frame shows its general error message once and never reaches the attribute
    // dialog.
    writeFile(f.install.ctx.folders.projectDir, "not a folder");
    f.trigger("TspNew");
    QCOMPARE(f.port.messages.size(), size_t{1});
    QCOMPARE(f.port.messages[0].text, std::string(kUnexpectedErrorMessage));
    QCOMPARE(f.attributeDialogs, 0);
    QVERIFY(f.window->projectSubWindow() == nullptr);
  }

  // --- Dialogs

  void projectAttributesShowTheFirstProblem_data() {
    // Each row gives the text typed into the six fields in ProjectAttrField order, the one
    // expected message, and the index of the field focused after the refusal.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::newRow("no name") << QStringList{"", "单位", "", "", "", ""} << q("请填写【工程名称】信息！") << 0;
    QTest::newRow("slash") << QStringList{"甲/乙", "单位", "", "", "", ""}
                           << q("工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]") << 0;
    // The passwords in fields 2 and 3 differ, so focus goes to field 2 even though the lock pair
    // matches.
    QTest::newRow("repeat differs") << QStringList{"工程", "单位", "a", "b", "c", "c"} << q("工程密码两次输入不一致！")
                                    << 2;
    // With matching passwords, an empty lock password is reported next, at field 4.
    QTest::newRow("lock missing") << QStringList{"工程", "单位", "a", "a", "", ""} << q("请输入清单锁定密码") << 4;
  }
  void projectAttributesShowTheFirstProblem() {
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(int, focus);
    ScriptedPort port;
    TPrjAttri attri;
    ProjectAttrDialog d(ProjectAttrMode::New, attri, port, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Chinese text goes in as an input method would hand it over, whole.
    for (int i = 0; i < 6; ++i) d.edit(static_cast<ProjectAttrField>(i))->setText(typed[i]);
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(port.messages.size(), size_t{1});
    QCOMPARE(QString::fromStdString(port.messages[0].text), message);
    QCOMPARE(port.messages[0].caption, std::string("提示"));
    QVERIFY(d.isVisible());
    QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edit(static_cast<ProjectAttrField>(focus))));
    // A refused dialog leaves the attributes untouched.
    QVERIFY(attri.ProjectName.empty());
  }

  void projectAttributesInEditModeKeepMaskedPasswords() {
    ScriptedPort port;
    TPrjAttri attri;
    attri.ProjectName = "旧名";
    attri.CompanyName = "单位";
    attri.ProjectPassword = "pw";
    attri.ListLockPassword = "lock";
    attri.Basis = "";
    ProjectAttrDialog d(ProjectAttrMode::Edit, attri, port, nullptr);
    d.show();
    QCOMPARE(d.edit(ProjectAttrField::Name)->text(), q("旧名"));
    QCOMPARE(d.edit(ProjectAttrField::Password)->echoMode(), QLineEdit::Password);
    d.edit(ProjectAttrField::Name)->setText(q(" 新名 "));
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QVERIFY(port.messages.empty());
    // OK in edit mode trims the name, keeps the stored password and fills an empty Basis with
    // "2018".
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(attri.ProjectName, std::string("新名"));
    QCOMPARE(attri.ProjectPassword, std::string("pw"));
    QCOMPARE(attri.Basis, std::string("2018"));
  }

  void enterMovesThroughTheAttributeFields() {
    ScriptedPort port;
    TPrjAttri attri;
    ProjectAttrDialog d(ProjectAttrMode::New, attri, port, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.edit(ProjectAttrField::Name)->setFocus();
    // Enter on a field moves focus to the next one and does not close the dialog.
    QTest::keyClick(d.edit(ProjectAttrField::Name), Qt::Key_Return);
    QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edit(ProjectAttrField::Unit)));
    QVERIFY(d.isVisible());
    // On the last field Enter confirms, which here shows the first problem.
    d.edit(ProjectAttrField::ReLockPassword)->setFocus();
    QTest::keyClick(d.edit(ProjectAttrField::ReLockPassword), Qt::Key_Return);
    QCOMPARE(port.messages.size(), size_t{1});
    QCOMPARE(port.messages[0].text, std::string("请填写【工程名称】信息！"));
    QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edit(ProjectAttrField::Name)));
  }

  void subProjectNameMustNotBeEmpty() {
    ScriptedPort port;
    // The initial "  " shows as an empty edit. An empty name is refused with a message, and a
    // padded name is accepted trimmed.
    SubProjectNameDialog d("  ", port, nullptr);
    d.show();
    QCOMPARE(d.edit()->text(), QString());
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(port.messages.size(), size_t{1});
    QCOMPARE(port.messages[0].text, std::string("单项工程名称不能为空！"));
    QVERIFY(d.isVisible());
    d.edit()->setText(q(" 一期工程 "));
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.name(), std::string("一期工程"));
    QCOMPARE(d.windowTitle(), q("请输入单项工程名称"));
  }

  void passwordPromptReturnsTheTypedText() {
    PasswordDialog d;
    d.show();
    QCOMPARE(d.windowTitle(), q("提示"));
    QCOMPARE(d.edit()->echoMode(), QLineEdit::Password);
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.edit()->setFocus();
    QTest::keyClicks(d.edit(), "s3cret");
    // Enter moves on to 确定 without closing; the second Enter presses it.
    QTest::keyClick(d.edit(), Qt::Key_Return);
    QVERIFY(d.isVisible());
    QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.findChild<QPushButton*>("btnOK")));
    QTest::keyClick(d.findChild<QPushButton*>("btnOK"), Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.text(), std::string("s3cret"));
  }

  void versionAndAboutShowTheCoresTexts() {
    VersionRecord program{"1.0.0.1", "水利", "http://example.invalid/update", ""};
    VersionRecord package{"1.0.0.2", "北京", "", ""};
    // The dialog shows the program's version and the package's area, and its link label states the
    // comparison's verdict.
    VersionDialog v(versionDialogText(program, package, compareVersions(program, package)));
    QCOMPARE(v.windowTitle(), q("文件版本提示"));
    QStringList labels;
    for (auto* l : v.findChildren<QLabel*>()) labels << l->text();
    QVERIFY(labels.contains(q("1.0.0.1")));
    QVERIFY(labels.contains(q("北京")));
    QVERIFY(v.findChild<QLabel*>("link")->text().contains(q("当前版本不一致,但可以兼容使用，建议更新")));

    // "$" splits the about text into lines with the spaces trimmed, and the four numbers are
    // joined with dots after "版本： ".
    AboutDialog a(aboutBoxText("标题", "第一行$ 第二行 $第三行", std::array<int, 4>{1, 2, 3, 4}));
    QCOMPARE(a.windowTitle(), q("关于"));
    QCOMPARE(a.findChild<QLabel*>("title")->text(), q("标题"));
    QCOMPARE(a.findChild<QLabel*>("line2")->text(), q("第二行"));
    QCOMPARE(a.findChild<QLabel*>("version")->text(), q("版本： 1.2.3.4"));
  }

  void tenderIntakeShowsTheTendersIdentity() {
    Installation install(false);
    ScriptedPort port;
    TenderIntake intake(install.ctx.folders, port);
    TPrjAttri attri;
    TenderIntakeDialog d(intake, attri, nullptr);
    d.show();
    QCOMPARE(d.windowTitle(), q("新建投标工程"));
    // OK before an import is refused with the intake's message, and the dialog stays.
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QCOMPARE(port.messages.back().text, std::string("招标文件未导入,请先导入招标文件！"));
    QVERIFY(d.isVisible());

    // Builds a packed tender file around an archive whose Configuration.xml names the package. The
    // file dialog's answer is queued in port.files for the import button to take.
    const std::string payload = test::makeArchive(
        "7zip", {{"Configuration.xml", test::configurationXml("工程.QX")}, {"工程.QX", "the package"}});
    const fs::path file = install.dir / "某水库.招标文件";
    test::writeBytes(file, buildPackedTenderFile(2, payload, "s2", "s3"));
    port.files.push_back(file.string());
    QTest::mouseClick(d.importButton(), Qt::LeftButton);
    QCOMPARE(d.field("edtProjectName")->text(), q("某水库除险加固工程"));
    QCOMPARE(d.field("edtProjectCode")->text(), q("SL-2026-01"));
    QCOMPARE(d.field("edtTenderee")->text(), q("某水利局"));
    QVERIFY(d.logView()->toPlainText().contains(q("招标文件解析完成")));
    QVERIFY(d.okButton()->isEnabled());
    QVERIFY(d.importButton()->isEnabled());
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(attri.ProjectName, std::string("某水库除险加固工程"));
    QVERIFY(intake.packagePath().has_value());
  }

  void tenderIntakeFailuresStayInTheLog() {
    Installation install(false);
    ScriptedPort port;
    TenderIntake intake(install.ctx.folders, port);
    TPrjAttri attri;
    TenderIntakeDialog d(intake, attri, nullptr);
    const fs::path file = install.dir / "坏.招标文件";
    test::writeBytes(file, "not a tender file");
    // Imports a file that is not a tender file. The log records the check and its failure, the
    // file field keeps the path, the name stays empty and both buttons remain usable.
    d.importFile(file);
    // Not a packed tender file and no EDF reader: the log says so, the dialog stays usable.
    QVERIFY(d.logView()->toPlainText().contains(q("正在验证招标文件...")));
    QVERIFY(d.logView()->toPlainText().contains(q("无效招标文件")));
    QVERIFY(d.field("edtProjectName")->text().isEmpty());
    QVERIFY(!d.field("edtFile")->text().isEmpty());
    QCOMPARE(d.field("edtFile")->text(), QString::fromStdString(intake.tenderPath()));
    QVERIFY(d.importButton()->isEnabled());
    QVERIFY(d.okButton()->isEnabled());
  }

  // --- Busy, progress and archive windows

  void busyWindowMovesAndWraps() {
    QWidget owner;
    QtUiPort port(&owner);
    port.busyShow("初始化相应配置...", 100);
    BusyWindow* busy = port.busyWindow();
    QVERIFY(busy && busy->isVisible());
    QCOMPARE(busy->title(), q("初始化相应配置..."));
    // Two steps of 1 give 2, and 97 more give 99. One more reaches the maximum of 100 and wraps to
    // 0.
    port.busyStep(1);
    port.busyStep(1);
    QCOMPARE(busy->position(), 2);
    port.busyStep(97);
    QCOMPARE(busy->position(), 99);
    port.busyStep(1);
    QCOMPARE(busy->position(), 0);
    // The timer keeps it moving while the work runs.
    QTRY_VERIFY_WITH_TIMEOUT(busy->position() >= kBusyTickStep, 2000);
    port.busySetTitle("检查中");
    QCOMPARE(busy->title(), q("检查中"));
    port.busyClose();
    QVERIFY(port.busyWindow() == nullptr);
    // After the window closes, a step has nothing to move and is ignored.
    port.busyStep(1);  // nothing to step: no window
  }

  void aBoxShownWhileBusyStandsAlone() {
    QWidget owner;
    QtUiPort port(&owner);
    port.busyShow("正在查询接口.....", 100);
    port.progressCreate("报表");
    port.progressStart(10);
    // QPointer becomes null once its window is deleted, which the end of the test checks.
    QPointer<BusyWindow> busy = port.busyWindow();
    QPointer<ProgressWindow> progress = port.progressWindow();
    QVERIFY(busy->isVisible() && progress->isVisible());

    // Each kind of box the work may show: while it is up, neither window is on screen.
    using Show = std::function<void()>;
    const std::pair<const char*, Show> boxes[] = {
        {"导入成功!", [&] { port.info("导入成功!", "提示"); }},
        {"警告", [&] { port.warn("警告", "提示"); }},
        {"继续吗？", [&] { QVERIFY(port.askOkCancel("继续吗？", "提示") == DialogResult::Ok); }},
        {"覆盖吗？", [&] { QVERIFY(port.askYesNo("覆盖吗？", "提示") == DialogResult::Yes); }},
        {"保存吗？", [&] { QVERIFY(port.askYesNoCancel("保存吗？", "提示") == DialogResult::Yes); }},
    };
    for (const auto& [text, show] : boxes) {
      QString shownText;
      bool othersSeen = true;
      whenTheBoxIsUp([&](QMessageBox& box) {
        shownText = box.text();
        // Read inside the box's event loop, so this records what was on screen while the box was
        // up.
        othersSeen = busy->isVisible() || progress->isVisible();
        (box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : box.button(QMessageBox::Ok))->click();
      });
      show();
      QCOMPARE(shownText, q(text));
      QVERIFY2(!othersSeen, text);
      // They stay aside until the work moves them on.
      QVERIFY(!busy->isVisible() && !progress->isVisible());
      // The hidden windows come back only when the work steps again.
      port.busyStep(1);
      QVERIFY(busy->isVisible() && progress->isVisible());
    }

    // The import's way: its message, then the busy window closed. It never comes back in between.
    ShowCounter counter;
    busy->installEventFilter(&counter);
    progress->installEventFilter(&counter);
    whenTheBoxIsUp([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    port.info("导入成功!", "提示");
    port.busyClose();
    port.progressClose();
    // No show event in between: the message went up with the windows aside, and closing them kept
    // them from reappearing.
    QCOMPARE(counter.shows, 0);
    QVERIFY(!busy && !progress);
    // A box without work running is just a box.
    whenTheBoxIsUp([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    port.info("完成", "提示");
    QVERIFY(!port.busyWindow());
  }

  void progressWindowClampsItsPosition() {
    QtUiPort port;
    port.progressCreate("");
    port.progressStart(100);
    QVERIFY(port.progressWindow()->isVisible());
    port.progressSetPosition(40);
    QCOMPARE(port.progressPosition(), 40);
    // Out of range, like -3, gives 100, as progressBarPosition does.
    port.progressSetPosition(-3);
    QCOMPARE(port.progressPosition(), 100);
    port.progressSetCaption("不显示");
    // A window created with an empty title ignores later captions, while one created with a title
    // takes them.
    QCOMPARE(port.progressWindow()->caption(), QString());
    port.progressClose();
    // After close the position reads 0.
    QCOMPARE(port.progressPosition(), 0);
    port.progressCreate("报表");
    port.progressStart(10);
    port.progressSetCaption("第二张");
    QCOMPARE(port.progressWindow()->caption(), q("第二张"));
    port.progressClose();
  }

  void fileFiltersKeepTheCoresPatterns() {
    auto f = qtFileFilters("QX文件（*.zbs;*.QX）|*.zbs;*.QX");
    // The Qt name appends the patterns in parentheses, separated by spaces instead of ";".
    QCOMPARE(f.names, QStringList{q("QX文件（*.zbs;*.QX） (*.zbs *.QX)")});
    QVERIFY(!f.needsProxy);
    f = qtFileFilters(TenderIntake::kFilter);
    QVERIFY(f.needsProxy);
    // The tender filter needs a proxy: its name offers "(*)", while the real patterns are kept in
    // patterns for the proxy to apply.
    QCOMPARE(f.names, QStringList{q("招标文件(*.招标文件;*.补充文件) (*)")});
    QCOMPARE(f.patterns.front(), (QStringList{q("*.招标文件"), q("*.补充文件")}));
  }

  void archiveProgressWritesTheDocument() {
    TempDir dir;
    test::writeBytes(dir / "a.txt", std::string(200000, 'a'));
    test::writeBytes(dir / "说明.pdf", "%PDF-1.4 x");
    const fs::path target = dir / "标书.tbs";
    test::writeBytes(target, "old");
    ArchiveProgressDialog d;
    QCOMPARE(d.windowTitle(), q("生成投标文件"));
    std::string failure;
    // Packs the two files over an existing target with a password. It must report no failure, end
    // at 100% hidden, and leave no .bak file beside the target.
    QVERIFY(d.run({{dir / "a.txt", "a.txt"}, {dir / "说明.pdf", "说明.pdf"}}, target, "tv7305", &failure));
    QCOMPARE(failure, std::string());
    QCOMPARE(d.percent(), 100);
    QVERIFY(!d.isVisible());
    QVERIFY(!fs::exists(dir / "标书.tbs.bak"));
    TempDir out;
    // Unpacking with the same password gives the packed contents back.
    QVERIFY(unpackPackage(target, out.path(), "tv7305"));
    QCOMPARE(test::readBytes(out / "说明.pdf"), std::string("%PDF-1.4 x"));
  }

 private:
  static void writeFile(const fs::path& p, const std::string& bytes) { test::writeBytes(p, bytes); }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because this Q_OBJECT class is defined in the .cpp.
QTEST_MAIN(ShellUiTest)
#include "shell_ui_test.moc"
