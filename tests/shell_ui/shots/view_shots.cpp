// Pictures of the windows over the checks, the reports and burning: the check window with its
// findings, the project window at a finding's row, the PDF reader on the assembled document with
// a search hit, the batch print dialog, the burn dialog and the addendum list.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <fstream>
#include <functional>

#include "../installation_copy.h"
#include "app/gui/frame_views.h"
#include "app/gui/main_window.h"
#include "app/gui/project_window_host.h"
#include "addenda/ui/addendum_dialog.h"
#include "checks/sample_project.h"
#include "checks/ui/check_window.h"
#include "package/disc_burner.h"
#include "reports/batch_print.h"
#include "reports/document_assembly.h"
#include "reports/ui/batch_print_dialog.h"
#include "reports/ui/pdf_viewer.h"
#include "shell/silent_ui.h"
#include "spreadsheet/ui/import_dialog.h"
#include "support/scripted_ui.h"
#include "window/project_session.h"
#include "window/ui/burn_dialog.h"

using namespace varnok;
using namespace varnok::ui;
namespace fs = std::filesystem;

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A tender project whose first sub-project has a priced bill with one wrong bill total, named in its
// basic information.
void fillProject(TfrmChild& child) {
  auto& g = child.grid("DataViewjbxx");
  const auto* b = child.bindingOf("DataViewjbxx");
  for (int r = 0; r < g.rowCount(); ++r) {
    const auto name = g.cell(r, b->fieldPosition("项目名称"));
    if (name.find("工程名称") != std::string::npos) g.setCell(r, b->fieldPosition("内容"), "某水库除险加固工程");
  }
  auto& db = child.subProject(0).database();
  for (auto t : {TableId::FLSZ, TableId::GCHZ, TableId::QTXM, TableId::LXXM, TableId::ZYCL, TableId::JZGC,
                 TableId::JDGC, TableId::JSGC, TableId::CSXM})
    db.list(t).clear();
  sample::Faults faults;
  faults.billTotal = true;
  sample::fillSubProject(db, 30, faults);
  child.RefreshGrids();
}

}  // namespace

void viewWindows(const std::function<void(QWidget&, const char*)>& shoot) {
  test::InstallationCopy install(true);
  SilentUi port;
  FrameDialogs d;
  d.newProjectAttributes = [](TPrjAttri& a) {
    a.ProjectName = "某水库除险加固工程";
    a.CompanyName = "某市水利局";
    return true;
  };
  MainWindow w(install.ctx, port, std::move(d));
  w.resize(1366, 768);
  w.show();
  w.start();
  w.runCommand(FrameCommand::New);
  settle();
  auto* child = w.frame().child();
  if (!child) return;
  fillProject(*child);
  if (auto* view = w.projectView()) reloadProjectWindowView(view);

  // The check window: a run, then the findings of the rule that found something.
  w.runCommand(FrameCommand::CalculationCheck);
  if (auto* checks = w.views().checkWindow()) {
    checks->resize(1000, 620);
    checks->runChecks();
    shoot(*checks, "window-checks");
    auto* root = checks->ruleList().topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->text(checks::ui::CheckWindow::ColStatus) == QString::fromUtf8(kStatusFound)) {
        checks->showRule(root->child(i));
        break;
      }
    shoot(*checks, "window-checks-findings");
    for (auto* item : checks->findings().findItems(QStringLiteral("1"), Qt::MatchExactly | Qt::MatchRecursive,
                                                   checks::ui::CheckWindow::ColShuju)) {
      checks->locate(item);
      break;
    }
    checks->hide();
    settle();
    shoot(w, "main-tender-located-finding");
  }

  // The batch print dialog on the sub-project's node.
  {
    auto& session = w.views().reports();
    std::vector<TSPrjData*> sprjs;
    for (auto& s : child->subProjects()) sprjs.push_back(s.get());
    reports::TPrintReport batch(session.env(), session.factory(), child, sprjs, &child->projectXml(), 0, false);
    reports::ui::BatchPrintDialog dialog(batch, session.env(), &w);
    if (dialog.tenderList().count() > 2) dialog.tenderList().item(2)->setCheckState(Qt::Unchecked);
    dialog.tenderList().setCurrentRow(0);
    shoot(dialog, "dialog-batch-print");
  }

  // The reader on the assembled document, at a search hit.
  {
    child->CommitGrids(true, {});
    std::vector<TSPrjData*> sprjs;
    for (auto& s : child->subProjects()) sprjs.push_back(s.get());
    const fs::path pdf = assembleDocument(install.ctx, port, *child, sprjs, child->projectXml(),
                                          install.dir / "招标文件" / "某水库除险加固工程.zbs");
    if (!pdf.empty()) {
      reports::ui::PdfReaderWindow reader(QString::fromStdString(pdf.string()), 1, {}, &w);
      reader.resize(1200, 740);
      reader.show();
      settle();
      reader.viewer().fitWidth();
      reader.viewer().search(QStringLiteral("土方开挖"));
      if (reader.viewer().hitCount() == 0) reader.viewer().search(QStringLiteral("合计"));
      shoot(reader, "window-pdf-reader");
    }
  }

  // The burn dialog after its checks, with a document added and an image file as the recorder.
  {
    BurnServices services;
    services.recorders = [] { return std::vector<std::string>{"/dev/sr0"}; };
    BurnDialog dialog(install.ctx, port, *child, services, &w);
    dialog.show();
    dialog.start();
    const fs::path document = install.dir / "招标文件" / "某水库除险加固工程[招标文件].zbs";
    fs::create_directories(document.parent_path());
    { std::ofstream(document) << "document"; }
    dialog.logic().addChosenFile(document);
    dialog.refresh();
    shoot(dialog, "dialog-burn");
  }

  // The addendum list: the priced project against a copy with a change of each kind but moving.
  {
    child->writeWorkingFolder();
    const fs::path addendum = install.dir / "补遗";
    copyFolderTree(child->workDir(), addendum);
    {
      TVnDataBase db(addendum / child->subProject(0).database().file().filename());
      db.loadAll();
      auto& list = db.billItems(TableId::JZGC);
      std::vector<std::unique_ptr<TDataItem>> kept;
      int bill = 0;
      for (auto& item : list.takeItems()) {
        if (item->getText(fbfx::Type) == "8") {
          ++bill;
          if (bill == 2) item->setDouble(fbfx::Quantity, item->getDouble(fbfx::Quantity) + 120);
          if (bill == 3) item->setText(fbfx::Unit, "t");
          if (bill == 4) item->setText(fbfx::Attr, "压实度不小于0.98");
          if (bill == 5) continue;
        }
        kept.push_back(std::move(item));
        if (bill == 6 && kept.back()->getText(fbfx::Type) == "8") {
          auto added = list.newItem();
          sample::zero(*added);
          added->setText(fbfx::Type, "8");
          added->setText(fbfx::Code, "500101099001");
          added->setText(fbfx::Name, "施工围堰");
          added->setText(fbfx::Unit, "m3");
          added->setDouble(fbfx::Quantity, 800);
          kept.push_back(std::move(added));
        }
      }
      for (auto& item : kept) list.append(std::move(item));
      db.saveAll();
    }
    addenda::ui::AddendumDialog dialog(compareAddendum(child->workDir(), addendum, install.dir / "scratch", true), {}, &w);
    dialog.resize(1300, 600);
    shoot(dialog, "dialog-addendum");
  }

  // The spreadsheet import of the building works page: a LibreOffice workbook opened and the seven
  // fields mapped by clicking the sample's third row (the dialog is closed without importing).
  if (auto* bill = child->bindingOf("DataViewJZGC")) {
    test::ScriptedUi files;
    files.answerOpenFile((fs::path(VARNOK_FIXTURES) / "spreadsheet" / "bill.xlsx").string());
    ImportDialog dialog(files, child->subProject(0).database(), *bill, 0, true, &w);
    dialog.show();
    settle();
    dialog.btnOpen->click();
    settle();
    for (int r = 0; r < dialog.CxColumn->rowCount(); ++r) {
      dialog.CxColumn->setCurrentCell(r, 1);
      const QModelIndex cell = dialog.CxSheet->model()->index(2, r + 1);
      emit dialog.CxSheet->clicked(cell);
    }
    dialog.CxColumn->setCurrentCell(0, 1);
    shoot(dialog, "dialog-spreadsheet-import");
  }
  w.hide();
}
