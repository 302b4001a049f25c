// Pictures of the windowed program for the README: the main window in both modes and each of the
// shell's dialogs, drawn by the real widget classes on throw-away installations. Run it on a real
// X server (scripts/screenshots starts one) so the fonts are the ones users see.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "../installation_copy.h"
#include "package/tender_file.h"
#include "package/tender_support.h"
#include "package/ui/archive_progress_dialog.h"
#include "package/ui/tender_intake_dialog.h"
#include "reports/render/qt_support.h"
#include "shell/silent_ui.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/main_window.h"
#include "shell/ui/password_dialog.h"
#include "shell/ui/project_attr_dialog.h"
#include "shell/ui/qt_ui_port.h"
#include "shell/ui/sub_project_name_dialog.h"
#include "shell/ui/version_dialog.h"

using namespace varnok;
using namespace varnok::ui;
namespace fs = std::filesystem;

namespace {

QString outDir;
int failures = 0;

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void shoot(QWidget& w, const char* name) {
  w.show();
  w.raise();
  settle();
  const QString file = outDir + "/" + QString::fromUtf8(name) + ".png";
  if (!w.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    ++failures;
    return;
  }
  std::printf("%s\n", qPrintable(file));
}

QString q(const char* t) { return QString::fromUtf8(t); }

void mainWindows() {
  for (const bool tender : {true, false}) {
    test::InstallationCopy install(tender);
    SilentUi port;  // answers No to the close question: nothing is saved
    FrameDialogs d;
    d.newProjectAttributes = [](TPrjAttri& a) {
      a.ProjectName = "某水库除险加固工程";
      a.CompanyName = "某市水利局";
      return true;
    };
    d.askSubProjectName = [](const std::string&) { return std::optional<std::string>("一期工程"); };
    MainWindow w(install.ctx, port, std::move(d));
    w.resize(1366, 768);
    w.show();
    w.start();
    shoot(w, tender ? "main-tender" : "main-bid");
    if (tender) {
      w.runCommand(FrameCommand::New);
      settle();
      shoot(w, "main-tender-project");
    }
    w.hide();
  }
}

void dialogs() {
  SilentUi port;
  TPrjAttri attri;
  {
    ProjectAttrDialog d(ProjectAttrMode::New, attri, port);
    d.edit(ProjectAttrField::Name)->setText(q("某水库除险加固工程"));
    d.edit(ProjectAttrField::Unit)->setText(q("某市水利局"));
    d.edit(ProjectAttrField::Password)->setText("123456");
    d.edit(ProjectAttrField::RePassword)->setText("123456");
    shoot(d, "dialog-project-attributes");
  }
  {
    PasswordDialog d;
    d.edit()->setText("123456");
    shoot(d, "dialog-password");
  }
  {
    SubProjectNameDialog d("一期工程", port);
    shoot(d, "dialog-sub-project-name");
  }
  {
    VersionRecord program{"1.0.0.1", "水利", "https://example.invalid/download", ""};
    VersionRecord package{"1.0.0.3", "水利", "", ""};
    VersionDialog d(versionDialogText(program, package, compareVersions(program, package)));
    shoot(d, "dialog-version");
  }
  {
    AboutDialog d(aboutBoxText("水利工程量清单招标编制系统-水利.01-1.0.0.1",
                               "水利工程招标投标文件编制系统$工程量清单计价$版权所有", programVersion()));
    shoot(d, "dialog-about");
  }
  {
    test::InstallationCopy install(false);
    TenderIntake intake(install.ctx.folders, port);
    TenderIntakeDialog d(intake, attri);
    const std::string payload = test::makeArchive(
        "7zip", {{"Configuration.xml", test::configurationXml("工程.QX")}, {"工程.QX", "the package"}});
    const fs::path file = install.dir / "某水库除险加固工程.招标文件";
    test::writeBytes(file, buildPackedTenderFile(2, payload, "s2", "s3"));
    d.importFile(file);
    shoot(d, "dialog-tender-intake");
  }
  {
    ArchiveProgressDialog d;
    d.setPercent(60);
    shoot(d, "dialog-archive-progress");
  }
  {
    QWidget owner;
    owner.resize(600, 300);
    QtUiPort busyPort(&owner);
    busyPort.busyShow("初始化相应配置...", 100);
    busyPort.busyStep(40);
    shoot(*busyPort.busyWindow(), "window-busy");
    busyPort.busyClose();
  }
}

}  // namespace

void viewWindows(const std::function<void(QWidget&, const char*)>& shoot);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outDir);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  reports::render::installFontSubstitutions();
  QFont f(q("WenQuanYi Micro Hei"));
  f.setPointSizeF(10);
  app.setFont(f);
  const QString icon = q(VARNOK_ICON);
  if (QFile::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
  mainWindows();
  dialogs();
  viewWindows(shoot);
  return failures == 0 ? 0 : 1;
}
