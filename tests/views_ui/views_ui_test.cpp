// The windows over the checks, the reports and burning, driven as a user would under
// QT_QPA_PLATFORM=offscreen: the check window runs, jumps to a finding's row and repairs; the
// reader searches and prints to a file; the batch print dialog lists and orders the forms and
// refuses to print a bid not yet generated; the burn dialog shows its logic's states.
// The addendum list filters by kind and locates its rows.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "addenda/ui/addendum_dialog.h"
#include "checks/sample_project.h"
#include "checks/ui/check_window.h"
#include "package/disc_burner.h"
#include "window/ui/burn_dialog.h"
#include "reports/batch_print.h"
#include "reports/ui/batch_print_dialog.h"
#include "reports/ui/pdf_viewer.h"
#include "reports/ui/report_session.h"
#include "shell/folders.h"
#include "shell/installation.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "window/project_checks.h"
#include "window/project_session.h"
#include "window/ui/grid_view.h"
#include "window/ui/pdf_pane.h"
#include "window/ui/project_window_view.h"

using namespace varnok;

namespace {
namespace fs = std::filesystem;
using checks::ui::CheckWindow;

fs::path bundledInstallation() { return fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default"; }
QString qs(const std::string& s) { return QString::fromStdString(s); }

bool hasMessage(const test::ScriptedUi& ui, const std::string& text) {
  const auto m = ui.messages();
  return std::find(m.begin(), m.end(), text) != m.end();
}

// A throw-away installation of a mode with a new project open.
struct Project {
  test::TempDir home;
  AppContext ctx;
  test::ScriptedUi ui;
  std::unique_ptr<TfrmChild> child;

  explicit Project(bool tender) {
    if (!copyFolderTree(bundledInstallation(), home.path())) throw std::runtime_error("no installation");
    ctx.folders = Folders::under(home.path());
    ctx.folders.prepare();
    ctx.settings = readSettings(home.path());
    ctx.setInfo.IsTender = tender;
    TPrjAttri a;
    a.ProjectName = "引水工程";
    a.CompanyName = "建设单位";
    child = TfrmChild::open(ctx, ui, {a, "", true}, false, {}, {});
    // The basic information names the project, as a user fills it in first.
    auto& g = child->grid("DataViewjbxx");
    const auto* b = child->bindingOf("DataViewjbxx");
    for (int r = 0; r < g.rowCount(); ++r)
      if (g.cell(r, b->fieldPosition("项目名称")).find("工程名称") != std::string::npos)
        g.setCell(r, b->fieldPosition("内容"), a.ProjectName);
  }
  // Sub-project 0 gets a priced bill whose third row's total is not quantity × price.
  void plantBillFault() {
    auto& db = child->subProject(0).database();
    for (auto t : {TableId::FLSZ, TableId::GCHZ, TableId::QTXM, TableId::LXXM, TableId::ZYCL, TableId::JZGC,
                   TableId::JDGC, TableId::JSGC, TableId::CSXM})
      db.list(t).clear();
    sample::Faults faults;
    faults.billTotal = true;
    sample::fillSubProject(db, 20, faults);
    child->RefreshGrids();
  }
};

// A PDF of three pages; the word "spillway" stands twice on page 2 and once on page 3.
void writeSamplePdf(const fs::path& file) {
  QPdfWriter writer(qs(file.string()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(72);
  QPainter p(&writer);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(14);
  p.setFont(f);
  const char* pages[][2] = {{"Intake works, page one", "gate chamber"},
                            {"spillway crest and spillway apron", "page two"},
                            {"downstream spillway channel", "page three"}};
  for (int i = 0; i < 3; ++i) {
    if (i) writer.newPage();
    p.drawText(60, 80, QString::fromUtf8(pages[i][0]));
    p.drawText(60, 120, QString::fromUtf8(pages[i][1]));
  }
}

QTreeWidgetItem* findingOf(QTreeWidget& tree, const QString& checkType) {
  for (auto* item : tree.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive, CheckWindow::ColShuju))
    if (item->text(CheckWindow::ColShuju) == QStringLiteral("1") && item->text(CheckWindow::ColCheckName) == checkType)
      return item;
  return nullptr;
}

QTreeWidgetItem* ruleOf(QTreeWidget& rules, const QString& checkType) {
  auto* root = rules.topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i)
    if (root->child(i)->text(CheckWindow::ColCheckType) == checkType) return root->child(i);
  return nullptr;
}

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void checkWindowRunsLocatesAndRepairs() {
    Project p(false);
    p.plantBillFault();
    ui::ProjectWindowView view(*p.child);
    view.resize(1200, 700);
    view.show();
    ProjectChecks checks(p.ctx, p.ui);
    auto* model = checks.open(*p.child, true);
    QVERIFY(model);
    checks::ui::CheckWindowHooks hooks;
    int reloads = 0;
    hooks.afterLocate = [&] { view.showCoreFocus(); };
    hooks.afterRepair = [&] {
      ++reloads;
      view.reloadFromCore();
    };
    auto* w = new CheckWindow(*model, p.ui, hooks);
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("计算性检查"));
    QCOMPARE(w->runButton().text(), QStringLiteral("检查"));
    QCOMPARE(w->tipsLabel().text(), QStringLiteral("还未做工程检查，请点击“检查”按钮"));
    QVERIFY(!w->ruleList().isColumnHidden(CheckWindow::ColRuleRepair));
    auto* rule = ruleOf(w->ruleList(), QStringLiteral("QDJAFHJ"));
    QVERIFY(rule);
    QCOMPARE(rule->text(CheckWindow::ColStatus), QStringLiteral("待检"));
    QVERIFY(!w->filter().isEnabled());

    QTest::mouseClick(&w->runButton(), Qt::LeftButton);
    QCOMPARE(w->runButton().text(), QStringLiteral("重新检查"));
    QVERIFY(w->runButton().isEnabled());
    QVERIFY(!p.ctx.busy);
    QCOMPARE(rule->text(CheckWindow::ColStatus), QStringLiteral("点击查看错误(异常)"));
    QVERIFY(rule->font(CheckWindow::ColStatus).underline());
    QCOMPARE(w->tipsLabel().text(), qs(model->tipsText()));
    QVERIFY(w->tipsLabel().text().startsWith(QStringLiteral("检查完毕。总检查 ")));
    QCOMPARE(w->resultLabel().text(), QStringLiteral("你的工程检查状况为:") + qs(model->gradeLabel()));

    // The rule's status opens its findings, filtered to it.
    w->showRule(rule);
    QCOMPARE(w->tabs().currentIndex(), 1);
    QCOMPARE(w->filter().currentText(), rule->text(CheckWindow::ColRuleName));
    auto* finding = findingOf(w->findings(), QStringLiteral("QDJAFHJ"));
    QVERIFY(finding);
    for (auto* other : w->findings().findItems(QStringLiteral("1"), Qt::MatchExactly | Qt::MatchRecursive, CheckWindow::ColShuju))
      QCOMPARE(other->text(CheckWindow::ColCheckName), QStringLiteral("QDJAFHJ"));
    QCOMPARE(finding->text(CheckWindow::ColModule), QStringLiteral("JZBF"));
    QCOMPARE(finding->parent()->text(CheckWindow::ColGroup), QStringLiteral("项目主体"));
    const int row = finding->text(CheckWindow::ColRow).toInt();
    QVERIFY(row >= 1);

    // Double-click: the project window shows the bill page with the finding's row focused.
    emit w->findings().itemDoubleClicked(finding, CheckWindow::ColRow);
    QCOMPARE(p.child->activePage(), std::string("CxTSfbfx"));
    QCOMPARE(p.child->grid("DataViewJZGC").focusedRow(), row - 1);
    auto* grid = view.gridView("DataViewJZGC");
    QVERIFY(grid);
    QCOMPARE(grid->currentIndex().row(), row - 1);
    QVERIFY(grid->isVisibleTo(&view));
    QCOMPARE(view.navigationTree().currentItem()->text(0),
             qs(p.child->tree().pageNode(0, "CxTSfbfx")->text));

    // Repair writes the calculated total back; the next run finds nothing for the rule.
    QVERIFY(w->repairButton().isVisible());
    QVERIFY(w->repairButton().isEnabled());
    QTest::mouseClick(&w->repairButton(), Qt::LeftButton);
    QVERIFY(hasMessage(p.ui, "修正完成，请重新检查!"));
    QCOMPARE(reloads, 1);
    w->runChecks();
    QCOMPARE(rule->text(CheckWindow::ColStatus), QStringLiteral("未发现错误(异常)"));
    QVERIFY(!findingOf(w->findings(), QStringLiteral("QDJAFHJ")));
    delete w;
  }

  void addendumListFiltersAndLocates() {
    test::TempDir scratch;
    const fs::path fixtures = fs::path(VARNOK_FIXTURES) / "addenda";
    auto a = std::make_unique<AddendumComparison>();
    a->project = readTenderBill(fixtures / "old.xml", scratch / "old");
    a->tender = readTenderBill(fixtures / "new.xml", scratch / "new");
    a->comparison = compareTenderBills(a->project, a->tender, false);
    a->impact = bidImpact(a->comparison, a->project);
    const auto rows = comparisonListRows(*a);
    const auto shownBy = [&rows](unsigned kinds) {
      return static_cast<int>(std::count_if(rows.begin(), rows.end(), [kinds](const auto& r) { return rowShown(r, kinds); }));
    };
    const auto rowOf = [&rows](const std::string& code) {
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].cells[kColCode] == code) return static_cast<int>(i);
      return -1;
    };
    std::vector<ProjectLocation> located;
    addenda::ui::AddendumDialogHooks hooks;
    hooks.locate = [&located](const ProjectLocation& at) { located.push_back(at); };
    const auto* shared = a.get();
    addenda::ui::AddendumDialog dialog(std::move(a), std::move(hooks));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto& list = dialog.list();
    QCOMPARE(list.rowCount(), static_cast<int>(rows.size()));
    QCOMPARE(list.columnCount(), static_cast<int>(kComparisonColumnCount));
    QCOMPARE(list.horizontalHeaderItem(kColDetail)->text(), QStringLiteral("变化内容"));
    // Unchanged rows wait behind their box; each box adds or takes its kind.
    QVERIFY(!dialog.kindBox(ChangeKind::Unchanged).isChecked());
    QCOMPARE(dialog.shownRowCount(), shownBy(kDefaultShownKinds));
    QVERIFY(dialog.shownRowCount() < list.rowCount());
    dialog.kindBox(ChangeKind::Quantity).setChecked(false);
    QCOMPARE(dialog.shownRowCount(), shownBy(kDefaultShownKinds & ~kindBit(ChangeKind::Quantity)));
    QVERIFY(list.isRowHidden(rowOf("500101002001")));
    dialog.kindBox(ChangeKind::Unchanged).setChecked(true);
    dialog.kindBox(ChangeKind::Quantity).setChecked(true);
    QCOMPARE(dialog.shownRowCount(), list.rowCount());
    QVERIFY(dialog.status().text().contains(QString::number(list.rowCount())));

    // Totals: a row per table, then all of them.
    auto& totals = dialog.totals();
    const int last = totals.rowCount() - 1;
    QCOMPARE(totals.item(last, 0)->text(), QStringLiteral("合计"));
    const auto overall = shared->comparison.totals();
    for (int k = 0; k < kChangeKindCount; ++k)
      QCOMPARE(totals.item(last, 1 + k)->text().toInt(), overall[static_cast<size_t>(k)]);

    // A double-click on a row the project has shows it there; an added one says why it cannot.
    const auto doubleClick = [&list](int row) {
      list.scrollToItem(list.item(row, kColName));
      const QRect r = list.visualItemRect(list.item(row, kColName));
      // The view takes a double-click only on the row its press went to.
      QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, r.center());
    };
    const int removed = rowOf("500101006001");
    doubleClick(removed);
    QCOMPARE(located.size(), size_t{1});
    QCOMPARE(located.front(), *projectLocation(*shared, rows[static_cast<size_t>(removed)]));
    QCOMPARE(located.front().tableCode, std::string("JZBF"));
    doubleClick(rowOf("500101007001"));
    QCOMPARE(located.size(), size_t{1});
    QCOMPARE(dialog.status().text(), qs(kNotInProjectMessage));
  }

  void checkWindowOfTheNormativeRulesHasNoRepair() {
    Project p(true);
    ProjectChecks checks(p.ctx, p.ui);
    auto* model = checks.open(*p.child, false);
    QVERIFY(model);
    CheckWindow w(*model, p.ui, {});
    QCOMPARE(w.windowTitle(), QStringLiteral("规范性检查"));
    QVERIFY(w.ruleList().isColumnHidden(CheckWindow::ColRuleRepair));
    QVERIFY(!w.repairButton().isVisibleTo(&w));
    // A window is not closed while a run is under way.
    w.show();
    p.ctx.busy = true;
    QVERIFY(!w.close());
    p.ctx.busy = false;
    QVERIFY(w.close());
  }

  // A viewer that paged through its document goes with its window: the page signal its view sends
  // while being torn down must not reach the half-destroyed viewer (it ended the program on close).
  void anEmbeddedViewerThatPagedIsDestroyedCleanly() {
    test::TempDir dir;
    const fs::path pdf = dir / "attachment.pdf";
    writeSamplePdf(pdf);
    QPointer<ui::PdfPane> pane = new ui::PdfPane;
    pane->openDocument(pdf);
    QCOMPARE(pane->pageCount(), 3);
    pane->goToPage(2);
    QCOMPARE(pane->currentPage(), 2);
    delete pane.data();
    QVERIFY(pane.isNull());
  }

  // The check window steps off the row a finding located, on a 1366×768 screen.
  void checkWindowKeepsTheLocatedRowInSight() {
    const QRect screen(0, 0, 1366, 768);
    const QRect window(400, 300, 900, 400);
    struct Case {
      int rowTop;
      QRect expected;
    };
    const Case cases[] = {
        {100, window},                     // not covered: stays where it is
        {320, QRect(400, 344, 900, 400)},  // room below the row
        {650, QRect(400, 250, 900, 400)},  // room above only
        {450, QRect(400, 50, 900, 400)},
        {360, QRect(400, 384, 900, 384)},  // neither: the larger side, shortened
        {380, QRect(400, 0, 900, 380)},
    };
    for (const auto& c : cases) {
      const QRect row(230, c.rowTop, 1100, 24);
      const QRect placed = checks::ui::placeClearOf(window, row, screen);
      QCOMPARE(placed, c.expected);
      QVERIFY(screen.contains(placed));
      QVERIFY(placed == window || !placed.intersects(row));
    }
  }

  void readerSearchesAndPrintsToAFile() {
    test::TempDir dir;
    const fs::path pdf = dir / "报表.pdf";
    writeSamplePdf(pdf);
    reports::ui::PdfReaderWindow reader(qs(pdf.string()), 1, {});
    auto& v = reader.viewer();
    QVERIFY(v.loaded());
    QCOMPARE(v.pageCount(), 3);
    QCOMPARE(reader.windowTitle(), QStringLiteral("PDF 阅读器"));

    v.nextPage();
    QCOMPARE(v.currentPage(), 1);
    v.goToPage(10);
    QCOMPARE(v.currentPage(), 2);
    v.goToPage(0);
    const qreal zoom = v.zoom();
    v.zoomIn();
    QVERIFY(v.zoom() > zoom);
    v.zoomOut();
    QVERIFY(qAbs(v.zoom() - zoom) < 1e-9);

    // Three places on pages 2 and 3; the first goes to page 2 and is highlighted there.
    QCOMPARE(v.search(QStringLiteral("spillway")), 3);
    QCOMPARE(v.currentPage(), 1);
    QCOMPARE(v.highlights(1).size(), 2);
    QCOMPARE(v.highlights(0).size(), 0);
    QCOMPARE(v.currentHitRects(), QList<QRectF>{v.highlights(1).first()});
    v.findNext();
    v.findNext();
    QCOMPARE(v.currentPage(), 2);
    v.findNext();  // round again to the first
    QCOMPARE(v.currentPage(), 1);
    QCOMPARE(v.currentHit(), 0);
    QCOMPARE(v.search(QStringLiteral("aqueduct")), 0);
    QCOMPARE(v.findChild<QLabel*>(QStringLiteral("hitLabel"))->text().trimmed(), QStringLiteral("未找到"));

    // Print mode: the printer is asked for, the file printed, the window closes with OK.
    const fs::path out = dir / "printed.pdf";
    int asked = 0;
    reports::ui::QtPdfViewerPort port(nullptr, [&](QPrinter& printer) {
      ++asked;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(qs(out.string()));
      return true;
    });
    bool shown = false;
    port.beforeShow = [&](reports::ui::PdfReaderWindow& w) { shown = w.isVisible(); };
    QVERIFY(reports::showPdfModal(port, pdf, 2));
    QCOMPARE(asked, 1);
    QVERIFY(!shown);
    QPdfDocument printed;
    QCOMPARE(printed.load(qs(out.string())), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 3);
    // The printed pages are the file's pages, not blank paper.
    const QImage page = printed.render(1, QSize(200, 283));
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) inked += qGray(page.pixel(x, y)) < 128;
    QVERIFY(inked > 20);

    // A cancelled printer prints nothing; a missing file shows no window at all.
    reports::ui::QtPdfViewerPort cancelled(nullptr, [](QPrinter&) { return false; });
    QVERIFY(!reports::showPdfModal(cancelled, pdf, 2));
    QVERIFY(!reports::showPdfModal(cancelled, dir / "missing.pdf", 1));
  }

  void batchDialogListsAndOrdersAndRefusesAnUngeneratedBid() {
    Project p(false);
    reports::ui::ReportSession session(p.ctx, p.ui, nullptr, [](QPrinter&) {
      QTest::qFail("a printer was asked for", __FILE__, __LINE__);
      return false;
    });
    std::vector<TSPrjData*> sprjs;
    for (auto& s : p.child->subProjects()) sprjs.push_back(s.get());
    reports::TPrintReport batch(session.env(), session.factory(), p.child.get(), sprjs, &p.child->projectXml(), 0, false);
    reports::ui::BatchPrintDialog dialog(batch, session.env());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("批量打印设置"));
    // Bid mode: only the bid tab.
    QCOMPARE(dialog.tabs().count(), 1);
    QCOMPARE(dialog.tabs().tabText(0), QStringLiteral("投标报表"));

    auto numbers = [](const QListWidget& list) {
      std::vector<int> out;
      for (int i = 0; i < list.count(); ++i) out.push_back(reports::reportNumber(list.item(i)->text().toStdString()));
      return out;
    };
    auto& tree = dialog.nodeTree();
    // The sub-project's node is focused: its forms 3 to 18 in ascending order, all checked.
    QCOMPARE(tree.currentItem()->text(0), qs(p.child->subProject(0).name()));
    QCOMPARE(tree.currentItem()->font(0).pointSize(), 13);
    auto sub = numbers(dialog.bidList());
    QVERIFY(sub.size() >= 5);
    QVERIFY(std::is_sorted(sub.begin(), sub.end()));
    QVERIFY(sub.front() >= 3 && sub.back() <= 18);
    for (int i = 0; i < dialog.bidList().count(); ++i) QCOMPARE(dialog.bidList().item(i)->checkState(), Qt::Checked);
    // The root: the cover and the total.
    tree.setCurrentItem(tree.topLevelItem(0));
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("引水工程"));
    const auto root = numbers(dialog.bidList());
    QVERIFY(!root.empty());
    QVERIFY(std::is_sorted(root.begin(), root.end()));
    QVERIFY(root.back() <= 2);
    QCOMPARE(static_cast<int>(root.size()), static_cast<int>(batch.bidList().size()));

    // Unchecking in the list reaches the batch object.
    dialog.bidList().item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(!batch.bidList()[0].checked);

    // Printing before the bid document exists: refused, nothing printed.
    QTest::mouseClick(&dialog.printButton(), Qt::LeftButton);
    QVERIFY(hasMessage(p.ui, "请先生成投标标书再打印"));
    QVERIFY(session.env().production.files().empty());
    QVERIFY(dialog.printButton().isEnabled());

    // The watermark colour is the one the reports use.
    dialog.setWatermarkColour(0x3366CC);
    QCOMPARE(session.env().watermarkColor, reports::Rgb{0x3366CC});
  }

  void tenderBatchDialogShowsBothTabs() {
    Project p(true);
    reports::ui::ReportSession session(p.ctx, p.ui, nullptr);
    std::vector<TSPrjData*> sprjs;
    for (auto& s : p.child->subProjects()) sprjs.push_back(s.get());
    reports::TPrintReport batch(session.env(), session.factory(), p.child.get(), sprjs, &p.child->projectXml(), -1, false);
    reports::ui::BatchPrintDialog dialog(batch, session.env());
    QCOMPARE(dialog.tabs().count(), 2);
    QCOMPARE(dialog.tabs().tabText(0), QStringLiteral("招标报表"));
    QVERIFY(batch.visibleIsTender());
    QCOMPARE(dialog.nodeTree().currentItem(), dialog.nodeTree().topLevelItem(0));
    QCOMPARE(dialog.tenderList().count(), static_cast<int>(batch.tenderList().size()));
    // Nothing checked: the print asks for a choice.
    for (int i = 0; i < dialog.tenderList().count(); ++i) dialog.tenderList().item(i)->setCheckState(Qt::Unchecked);
    dialog.printChecked();
    QVERIFY(hasMessage(p.ui, "当前没有报表被选中，请选择需要打印的报表！"));
    dialog.tabs().setCurrentIndex(1);
    QVERIFY(!batch.visibleIsTender());
  }

  void burnDialogShowsTheLogicsStates() {
    struct Case {
      bool tender;
      std::optional<int> calculationFindings;
      bool allowed;
    } cases[] = {{true, 2, true}, {false, 1, false}};
    for (const auto& c : cases) {
      Project p(c.tender);
      p.ctx.prjAttri->DocumentLabel = "{LABEL}";
      BurnServices services;
      services.recorders = [] { return std::vector<std::string>{}; };
      services.checks = [&](int mode, const std::function<void(int, int)>& progress) -> std::optional<int> {
        progress(1, 1);
        return mode == 1 ? std::optional<int>(0) : c.calculationFindings;
      };
      ui::BurnDialog dialog(p.ctx, p.ui, *p.child, services);
      dialog.show();
      dialog.start();
      QCOMPARE(dialog.windowTitle(), QStringLiteral("刻录"));
      QCOMPARE(dialog.burnButton().isEnabled(), c.allowed);
      QVERIFY(dialog.logView().toPlainText().startsWith(QStringLiteral("开始错误检查.....")));
      QCOMPARE(dialog.bar().value(), 100);
      if (!c.allowed) {
        QVERIFY(dialog.logView().toPlainText().contains(QStringLiteral("发现计算性性错误，请修正后再进行刻录.....")));
        continue;
      }
      // A file that is not a document is refused; a tender document is taken.
      test::TempDir files;
      test::writeBytes(files / "notes.txt", "x");
      test::writeBytes(files / "引水工程[招标文件].zbs", std::string(5000, 'z'));
      dialog.logic().addChosenFile(files / "notes.txt");
      dialog.refresh();
      QVERIFY(dialog.logView().toPlainText().contains(QStringLiteral("请确认该文件是否为标书文件，然后重新选择....")));
      dialog.logic().addChosenFile(files / "引水工程[招标文件].zbs");
      dialog.refresh();
      QVERIFY(dialog.logView().toPlainText().contains(QStringLiteral("】   成功....")));
      // The image-file target is typed into the recorder box.
      const std::string image = std::string(kImageTargetPrefix) + (files / "disc.iso").string();
      dialog.recorderBox().setCurrentText(qs(image));
      QCOMPARE(dialog.logic().selectedRecorder(), image);
      dialog.burn();
      QTRY_VERIFY_WITH_TIMEOUT(!dialog.burning(), 60000);
      QVERIFY2(dialog.logView().toPlainText().endsWith(QStringLiteral("刻录完成.....")),
               qPrintable(dialog.logView().toPlainText()));
      QCOMPARE(dialog.exitButton().text(), QStringLiteral("完成！"));
      QVERIFY(dialog.logic().closedWithOk());
      QVERIFY(fs::file_size(files / "disc.iso") > 5000);
      QTRY_VERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
  }

  // The burn runs on its own thread: the window takes its events while it runs, refuses a second
  // burn and refuses to close until the burn has ended.
  void burnDialogStaysResponsiveWhileItBurns() {
    Project p(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> burns{0};
    std::atomic<bool> onWorker{false};
    const auto uiThread = std::this_thread::get_id();
    BurnServices services;
    services.recorders = []() -> std::optional<std::vector<std::string>> { return std::nullopt; };
    services.checks = [](int, const std::function<void(int, int)>&) -> std::optional<int> { return 0; };
    services.burn = [&](const BurnJob&, const BurnEvents& events) {
      ++burns;
      onWorker = std::this_thread::get_id() != uiThread;
      events.message("写入中");
      events.progress(50, 100);
      released.wait();
      return BurnResult{BurnOutcome::Written, {}};
    };
    ui::BurnDialog dialog(p.ctx, p.ui, *p.child, services);
    // A failed comparison must not leave the burn waiting (the window's end waits for it).
    struct Releaser {
      std::promise<void>& promise;
      bool done = false;
      void operator()() {
        if (!done) promise.set_value();
        done = true;
      }
      ~Releaser() { (*this)(); }
    } releaseBurn{release};
    dialog.show();
    dialog.start();
    QVERIFY(hasMessage(p.ui, "刻录机初始化失败！"));
    QCOMPARE(dialog.recorderBox().count(), 0);
    dialog.recorderBox().setCurrentText(QStringLiteral("stdio:/tmp/never-written.iso"));
    QVERIFY(dialog.burnButton().isEnabled());
    QTest::mouseClick(&dialog.burnButton(), Qt::LeftButton);
    QVERIFY(dialog.burning());
    QTRY_COMPARE(dialog.bar().value(), 65);
    QVERIFY(dialog.logView().toPlainText().endsWith(QStringLiteral("刻录进度>>>写入中")));
    QVERIFY(onWorker);
    QVERIFY(!dialog.burnButton().isEnabled());
    QVERIFY(!dialog.exitButton().isEnabled());
    QVERIFY(!dialog.addButton().isEnabled());
    dialog.burn();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QVERIFY(dialog.isVisible());
    QCOMPARE(burns.load(), 1);
    releaseBurn();
    QTRY_VERIFY(!dialog.burning());
    QVERIFY(dialog.logView().toPlainText().endsWith(QStringLiteral("刻录完成.....")));
    QCOMPARE(dialog.exitButton().text(), QStringLiteral("完成！"));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(burns.load(), 1);
  }
};

QTEST_MAIN(ViewsTest)
#include "views_ui_test.moc"
