// Pictures of the windowed program for the README: the main window in both modes and each of the
// shell's dialogs, drawn by the real widget classes on throw-away installations. Run it on a real
// X server (scripts/screenshots starts one) so the fonts are the ones users see.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "../installation_copy.h"
#include "app/gui/main_window.h"
#include "package/tender_file.h"
#include "package/tender_support.h"
#include "package/ui/archive_progress_dialog.h"
#include "package/ui/tender_intake_dialog.h"
#include "reports/render/qt_support.h"
#include "shell/rich_text.h"
#include "shell/silent_ui.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/password_dialog.h"
#include "shell/ui/project_attr_dialog.h"
#include "shell/ui/qt_ui_port.h"
#include "shell/ui/sub_project_name_dialog.h"
#include "shell/ui/version_dialog.h"
#include "window/evaluation.h"
#include "window/project_session.h"
#include "window/ui/config_dialogs.h"
#include "window/ui/evaluation_dialog.h"
#include "window/ui/project_window_view.h"
#include "window_ui/sample_bill.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace varnok;
using namespace varnok::ui;
namespace fs = std::filesystem;

namespace {

// Set once in `main` from the command line. Every picture is written into this folder.
QString outDir;
// Counts pictures that could not be saved. A failed save does not stop the run, and `main` turns a
// nonzero count into exit code 1.
int failures = 0;

// Five passes let the show, layout and paint events posted by `show()` land before a widget is
// grabbed. Without them the picture can be blank or half laid out.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Shows, raises and settles the widget, then grabs it into `<outDir>/<name>.png`. For example,
// "/tmp/s" and "dialog-about" give "/tmp/s/dialog-about.png". Saved paths go to stdout and
// failures to stderr.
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

// The literals in this file are UTF-8, so they are converted with `fromUtf8` rather than the local
// 8-bit codec.
QString q(const char* t) { return QString::fromUtf8(t); }

// Each mode gets a fresh installation copy and window. Tender mode also runs New, so three
// pictures come out: main-tender, main-tender-project and main-bid.
void mainWindows() {
  for (const bool tender : {true, false}) {
    test::InstallationCopy install(tender);
    SilentUi port;  // answers No to the close question: nothing is saved
    FrameDialogs d;
    // These callbacks supply the project name, unit and sub-project name in place of dialogs.
    // Returning true lets the new project go ahead.
    d.newProjectAttributes = [](TPrjAttri& a) {
      a.ProjectName = "某水库除险加固工程";
      a.CompanyName = "某市水利局";
      return true;
    };
    d.askSubProjectName = [](const std::string&) { return std::optional<std::string>("一期工程"); };
    // `d` is moved into the window and not touched again.
    MainWindow w(install.ctx, port, std::move(d));
    w.resize(1366, 768);
    w.show();
    w.start();
    shoot(w, tender ? "main-tender" : "main-bid");
    if (tender) {
      // New builds the project through the answers set on `d` above. `settle` lets its windows
      // appear before the second picture.
      w.runCommand(FrameCommand::New);
      settle();
      shoot(w, "main-tender-project");
    }
    w.hide();
  }
}

// Each dialog lives in its own block, so it is destroyed before the next is shown. `attri` stays
// default and is shared by the attribute and intake dialogs.
void dialogs() {
  SilentUi port;
  TPrjAttri attri;
  {
    ProjectAttrDialog d(ProjectAttrMode::New, attri, port);
    d.edit(ProjectAttrField::Name)->setText(q("某水库除险加固工程"));
    d.edit(ProjectAttrField::Unit)->setText(q("某市水利局"));
    // Both password fields hold the same text, so the picture shows the dialog in an agreeing
    // state.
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
    // The archive holds Configuration.xml and the project file it names. It is packed into a
    // tender file and imported, so the dialog shows a read package.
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
    // `owner` gives the busy window a parent. It must outlive `busyPort`, which is declared after
    // it and destroyed first.
    QWidget owner;
    owner.resize(600, 300);
    QtUiPort busyPort(&owner);
    // With a total of 100 and a step of 40, the picture shows the bar partly filled. `busyClose`
    // runs only after the grab.
    busyPort.busyShow("初始化相应配置...", 100);
    busyPort.busyStep(40);
    shoot(*busyPort.busyWindow(), "window-busy");
    busyPort.busyClose();
  }
}

// A project window of each mode with the pages that are more than a grid, and the dialogs of
// the window's configuration and evaluation.
void projectWindowPages() {
  for (const bool tender : {true, false}) {
    test::InstallationCopy install(tender);
    // The installation shows the description and appendix pages.
    IniFile set(install.dir / "Setting.ini");
    set.writeBool("Set", "BZSM", true);
    set.writeBool("Set", "TBHFL", true);
    set.save();
    install.ctx.settings = readSettings(install.dir.path());
    SilentUi port;
    TPrjAttri a;
    a.ProjectName = "某水库除险加固工程";
    a.CompanyName = "某市水利局";
    auto child = TfrmChild::open(install.ctx, port, {a, "", true}, false, {}, {});
    // The building works list is filled with 12 sample rows. `RefreshGrids` then brings them into
    // the grids the view reads.
    auto& bill = static_cast<TFBFXDataList&>(child->subProject(0).database().list(TableId::JZGC));
    sample::fillBill(bill, 12);
    child->RefreshGrids();
    ProjectWindowView view(*child);
    view.resize(1366, 720);
    // The view must reload after each `focusNode`, or it keeps drawing the previous page.
    auto showPage = [&](NavNode* node, const char* name) {
      child->focusNode(node);
      view.reloadFromCore();
      shoot(view, name);
    };
    if (tender) {
      // Builds four paragraphs: a centred bold 18 pt title, a bold heading, a body line, and a
      // line of two runs. `writeRtf` turns them into the stored description.
      RichText text;
      auto paragraph = [&](ParagraphAlignment align, std::vector<RichRun> runs) {
        RichParagraph p;
        p.alignment = align;
        p.runs = std::move(runs);
        text.paragraphs.push_back(std::move(p));
      };
      RichRun title;
      title.text = "招标说明";
      title.font = "黑体";
      title.sizePt = 18;
      title.bold = true;
      paragraph(ParagraphAlignment::Center, {title});
      RichRun head;
      head.text = "一、工程概况";
      head.bold = true;
      head.sizePt = 12;
      paragraph(ParagraphAlignment::Left, {head});
      RichRun body;
      body.text = "本工程为某水库除险加固工程，主要建设内容包括大坝加高培厚、溢洪道改建及放空洞新建。";
      body.sizePt = 12;
      paragraph(ParagraphAlignment::Left, {body});
      RichRun note;
      note.text = "计划工期：";
      note.sizePt = 12;
      // `days` starts as a copy of `note`, so it keeps the 12 pt size and only adds underline and
      // colour.
      RichRun days = note;
      days.text = "540日历天";
      days.underline = true;
      days.color = 0xC00000;
      paragraph(ParagraphAlignment::Left, {note, days});
      child->setTenderDescription(writeRtf(text));
      showPage(child->tree().first(), "page-tender-description");
      showPage(child->tree().basicInfoNode(), "page-basic-information");
      {
        auto rows = tabDialogRows(child->layout(), IniFile(install.dir / "Config.ini"));
        TabSettingsDialog d(rows);
        shoot(d, "dialog-tab-settings");
      }
      {
        auto columns = openColumnDialog(child->grid("DataViewjbxx"), BindingKind::BasicInfo,
                                        IniFile(install.dir / "GridColumns.ini"), kDefaultGridRowHeight);
        ColumnSettingsDialog d(columns);
        shoot(d, "dialog-column-settings");
      }
      {
        auto rows = menuDialogRows(mainMenuBarLayout(), mainToolbarLayout(), IniFile(install.dir / "MenuSet.ini"));
        MenuSettingsDialog d(rows);
        shoot(d, "dialog-menu-settings");
      }
      {
        TEvaluationSettings settings(child->subProjects(), *child, 0);
        settings.grid(EvaluationPage::Building).setCell(2, kEvalBillCheckColumn, "True");
        EvaluationDialog d(settings);
        shoot(d, "dialog-evaluation");
      }
    } else {
      // The bidder's statement as a PDF attachment.
      const auto pdf = install.dir / "投标说明.pdf";
      {
        // The writer and painter live in this block. The painter ends on destruction and the PDF
        // is complete before `copy_file` reads it.
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 150 dpi an A4 page is about 1240 pixels wide, so the body rectangle is about 1000
        // pixels wide after the 120-pixel margins.
        writer.setResolution(150);
        QPainter painter(&writer);
        QFont f(q("宋体"));
        f.setPointSize(20);
        painter.setFont(f);
        painter.drawText(QRect(0, 120, writer.width(), 80), Qt::AlignCenter, q("投标说明"));
        f.setPointSize(11);
        painter.setFont(f);
        painter.drawText(QRect(120, 260, writer.width() - 240, 800), Qt::TextWordWrap,
                         q("一、我方已仔细研究招标文件的全部内容，愿意以投标函中的投标总报价承担本工程的施工。\n"
                           "二、我方承诺在投标有效期内不修改、撤销投标文件。\n三、计划工期540日历天，质量目标合格。"));
        writer.newPage();
        painter.drawText(QRect(120, 260, writer.width() - 240, 200), Qt::TextWordWrap, q("附：施工组织设计要点"));
      }
      // The finished PDF becomes the project's bid description attachment, which the sub-page
      // opened next displays.
      std::filesystem::copy_file(pdf, child->attachments().file(Attachment::BidDescription));
      child->focusNode(child->tree().basicInfoNode());
      child->activateSubPage("CxPCjbxx", "CxTSTBStatment");
      view.reloadFromCore();
      view.show();
      // The PDF view draws its pages on a worker thread: give it time before the picture.
      QElapsedTimer rendering;
      rendering.start();
      while (rendering.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
      shoot(view, "page-attachment");
    }
  }
}

}  // namespace

// Defined in view_shots.cpp. It takes `shoot` so its pictures land in the same folder and count
// toward `failures`.
void viewWindows(const std::function<void(QWidget&, const char*)>& shoot);

// The order is: the application, then the folder, fonts and icon, and only then the windows. All
// pictures are drawn with the 10 pt application font.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without an output folder the program exits with 2 before drawing anything.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  outDir = QString::fromLocal8Bit(argv[1]);
  // `mkpath` creates any missing parent folders and succeeds if the folder already exists.
  QDir().mkpath(outDir);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  reports::render::installFontSubstitutions();
  QFont f(q("WenQuanYi Micro Hei"));
  f.setPointSizeF(10);
  app.setFont(f);
  const QString icon = q(VARNOK_ICON);
  // The icon is set only when the file exists, so a missing icon leaves the default.
  if (QFile::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
  mainWindows();
  dialogs();
  viewWindows(shoot);
  projectWindowPages();
  return failures == 0 ? 0 : 1;
}
