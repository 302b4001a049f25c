// The project window's views over the core: pages show the core's rows, edits go through the
// core's guard, undo and paste work like a spreadsheet. Run under QT_QPA_PLATFORM=offscreen.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUndoGroup>
#include <QUndoStack>
#include <filesystem>
#include <memory>

#include "data/records.h"
#include "exchange/exchange_report.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"
#include "shell/rich_text.h"
#include "spreadsheet/item_import.h"
#include "window/basic_info_rules.h"
#include "window/design_mode.h"
#include "window/evaluation.h"
#include "window/window_config.h"
#include "sample_bill.h"
#include "shell/folders.h"
#include "shell/installation.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "window/project_session.h"
#include "window/ui/grid_item_model.h"
#include "window/ui/grid_view.h"
#include "window/ui/config_dialogs.h"
#include "window/ui/description_editor.h"
#include "window/ui/evaluation_dialog.h"
#include "window/ui/pdf_pane.h"
#include "window/ui/project_window_view.h"
#include "window/ui/rich_text_document.h"

using namespace varnok;
using varnok::ui::GridView;
using varnok::ui::ProjectWindowView;
using namespace varnok::ui;

namespace {
namespace fs = std::filesystem;

// Climbs two levels above the fixtures folder and appends installation/default. For example,
// "a/tests/fixtures" becomes "a/installation/default". This only works if VARNOK_FIXTURES has no
// trailing separator, because parent_path of "x/" is "x" itself.
fs::path bundledInstallation() { return fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default"; }
// Reads the core's std::string bytes as UTF-8, so Chinese cell texts compare equal to the models'
// QString data.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A throw-away installation with a new project open in a shown window.
struct Session {
  // Receives a copy of the installation. The folders and settings below are rooted here, so each
  // Session works on its own files.
  test::TempDir home;
  // Filled field by field before TfrmChild::open reads it; folders, settings and the tender flag
  // must be set first.
  AppContext ctx;
  // Answers that tests queue with answerYesNo and answerOpenFile are consumed in order. Messages
  // the core shows collect in messages() for the checks.
  test::ScriptedUi ui;
  // The core window. The view below holds a reference to it, so it must outlive the view.
  std::unique_ptr<TfrmChild> child;
  // Owns the grid views whose models the testers watch.
  std::unique_ptr<ProjectWindowView> view;
  // One tester per grid model. Each holds a pointer into the view's models.
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

  // tender sets IsTender before open, so the layout and editability follow the tender or bid mode.
  // billItems > 0 fills the JZGC table with that many sample items. The hooks are moved into the
  // core for dialogs the test scripts.
  explicit Session(bool tender = true, int billItems = 0, SessionHooks hooks = {}) {
    // A failed copy throws, so no test runs on a partial installation.
    if (!copyFolderTree(bundledInstallation(), home.path())) throw std::runtime_error("no installation");
    ctx.folders = Folders::under(home.path());
    ctx.folders.prepare();
    ctx.settings = readSettings(home.path());
    ctx.setInfo.IsTender = tender;
    TPrjAttri a;
    a.ProjectName = "引水工程";
    a.CompanyName = "建设单位";
    child = TfrmChild::open(ctx, ui, {a, "", true}, false, {}, std::move(hooks));
    if (billItems > 0) {
      // The sample is written into the table, not the grid. RefreshGrids then refills the grids
      // from the tables; without it the grids would not show the new rows.
      auto& list = static_cast<TFBFXDataList&>(child->subProject(0).database().list(TableId::JZGC));
      sample::fillBill(list, billItems);
      child->RefreshGrids();
    }
    // Built after the fill, so its models start with the filled rows rather than needing a reset.
    view = std::make_unique<ProjectWindowView>(*child);
    // Every adapter is watched for inconsistent notices while the test drives it.
    for (const auto& g : child->grids())
      if (auto* v = view->gridView(g->name()))
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            &v->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest));
    // The size used by every test; it is large enough for the page layouts to place their grids
    // and buttons.
    view->resize(1280, 760);
    // Showing the window makes isVisible true for its children, which editorOf and the isVisibleTo
    // checks rely on.
    view->show();
  }
  ~Session() {
    // Testers go first because they point into the view's models. The view goes next because it
    // references the child. This is the same order the default reverse-declaration destruction
    // would use, spelled out.
    testers.clear();
    view.reset();
    child.reset();
  }
  // Dereferences without a check, so the name must be one the view built a GridView for.
  GridView& grid(const char* name) { return *view->gridView(name); }
  // The binding's field position is used directly as the model column. The tests rely on binding
  // positions and model columns being the same numbers.
  int column(const char* gridName, const char* field) { return child->bindingOf(gridName)->fieldPosition(field); }
  // Focuses the tree node of a page of sub-project 0, as a click would.
  void openPage(const char* page) {
    // Several sub-projects can carry a page node with the same caption. The loop below therefore
    // only takes the one whose parent is sub-project 0.
    auto& tree = view->navigationTree();
    const auto* node = child->tree().pageNode(0, page);
    // A failed QVERIFY here records the failure and returns from this helper only, not from the
    // calling test.
    QVERIFY(node);
    // The search is recursive because page nodes sit two or more levels below the top.
    for (auto* item : tree.findItems(qs(node->text), Qt::MatchRecursive | Qt::MatchExactly))
      if (item->parent() && item->parent()->text(0) == qs(child->subProject(0).name())) tree.setCurrentItem(item);
    // Selecting the item is all a click does. This check proves the view forwarded the selection
    // to the core's active page.
    QCOMPARE(child->activePage(), std::string(page));
  }
  // Looks the button up by objectName; the result is null when the view has no such button.
  QPushButton* button(const char* name) { return view->findChild<QPushButton*>(name); }
  void clickCell(GridView& v, int row, int column) {
    // Focus comes before the index change, so the grid reacts to the current-row change as the
    // focused grid.
    v.setFocus();
    v.setCurrentIndex(v.gridModel().index(row, column));
    QCoreApplication::processEvents();  // the buttons' enabling follows the focused row
  }
  // The open editor is taken to be the first visible direct child of the viewport. Returns null
  // when no edit is open.
  static QWidget* editorOf(GridView& v) {
    for (auto* w : v.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible()) return w;
    return nullptr;
  }
};

}  // namespace

class ProjectWindowViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Sample bill with 8 items in tender mode; the checks compare view models with the core's grids
  // cell for cell.
  void pagesShowTheCoresRows() {
    Session s(true, 8);
    // The tree: statements, basic information, the project with its sub-project and page nodes.
    auto& tree = s.view->navigationTree();
    // At least the statements and basic-information nodes sit at top level next to the project.
    QVERIFY(tree.topLevelItemCount() >= 2);
    QVERIFY(!tree.findItems(QStringLiteral("基本信息"), Qt::MatchExactly).isEmpty());
    QVERIFY(!tree.findItems(QStringLiteral("引水工程"), Qt::MatchExactly).isEmpty());

    auto& info = s.grid("DataViewjbxx");
    const auto& g = s.child->grid("DataViewjbxx");
    QVERIFY(g.rowCount() > 0);
    QCOMPARE(info.model()->rowCount(), g.rowCount());
    const int content = s.column("DataViewjbxx", "项目名称");
    // Every row's content cell must read the same in the model as in the core.
    for (int r = 0; r < g.rowCount(); ++r) QCOMPARE(info.model()->index(r, content).data().toString(), qs(g.cell(r, content)));
    // Row index 4 shows header 5: numbering starts at 1.
    QCOMPARE(info.model()->headerData(4, Qt::Vertical).toInt(), 5);  // row numbers from 1

    // The bill grid only fills once its page is the active one.
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    const auto& billGrid = s.child->grid("DataViewJZGC");
    QCOMPARE(bill.model()->rowCount(), billGrid.rowCount());
    const int name = s.column("DataViewJZGC", "项目名称");
    QCOMPARE(bill.model()->index(2, name).data().toString(), qs(billGrid.cell(2, name)));
    // Columns: captions and visibility from the configuration for the mode.
    for (int c = 0; c < billGrid.columnCount(); ++c) {
      // Each column's caption and hidden state come from the core's column for the current mode,
      // checked for every column.
      QCOMPARE(bill.model()->headerData(c, Qt::Horizontal).toString(), qs(billGrid.column(c).caption));
      QCOMPARE(bill.isColumnHidden(c), !billGrid.column(c).visible);
    }
    // The UID column stays hidden outside design mode; layoutFollowsTheCoresConfiguration shows
    // design mode unhides it.
    QVERIFY(bill.isColumnHidden(s.child->bindingOf("DataViewJZGC")->uidPosition()));

    // The sub-grids follow the focused bill item: a section row has no norm contents, an item has.
    auto& norms = s.grid("DataViewJZ_DEHL");
    auto& fees = s.grid("DataViewJZ_DEQF");
    // Row 0 of the sample is a section row, so the norm grid empties.
    s.clickCell(bill, 0, name);
    QCOMPARE(norms.model()->rowCount(), 0);
    // Row 2 is a bill item. The sample gives it 3 norm-content rows and 4 fee lines, and the norm
    // row at index 1 names the material shown below.
    s.clickCell(bill, 2, name);
    QCOMPARE(billGrid.focusedRow(), 2);
    QCOMPARE(norms.model()->rowCount(), 3);
    QCOMPARE(fees.model()->rowCount(), 4);
    QCOMPARE(norms.model()->index(1, s.column("DataViewJZ_DEHL", "材料名称")).data().toString(), QStringLiteral("柴油"));
  }

  // Bid mode with 2 sample items. A review mark on row 2 colours it, marks its header, and lifts
  // once the rate differs from the marked price.
  void aRowLeftForReviewIsMarkedUntilItsRateChanges() {
    Session s(false, 2);
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    auto& g = s.child->grid("DataViewJZGC");
    auto* binding = dynamic_cast<TFBFXDataControl*>(s.child->bindingOf("DataViewJZGC"));
    QVERIFY(binding);
    const int uid = binding->uidPosition(), rate = binding->fieldPosition("建安单价"), name = s.column("DataViewJZGC", "项目名称");
    // The marked price is the current rate, or 0 when the cell does not parse.
    const double priced = tryParseDecimal(g.cell(2, rate)).value_or(0);
    // The mark is keyed by row 2's UID. The price recorded with it is what a later rate is
    // compared against.
    binding->setReviewMarks(std::make_shared<const ReviewMarkIndex>(indexReviewMarks({{g.cell(2, uid), "新增", priced}})));
    const auto* m = bill.model();
    // Marked cells get this foreground colour and a tooltip starting with the review text.
    QCOMPARE(m->index(2, name).data(Qt::ForegroundRole).value<QColor>(), QColor(192, 0, 0));
    QVERIFY(m->index(2, name).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("需复核")));
    // The vertical header prefixes "! " to the 1-based number, so row index 2 shows "! 3".
    QCOMPARE(m->headerData(2, Qt::Vertical).toString(), QStringLiteral("! 3"));
    QCOMPARE(m->headerData(2, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("需复核"));
    // An unmarked row has no foreground role value and a plain number header.
    QVERIFY(!m->index(1, name).data(Qt::ForegroundRole).isValid());
    QCOMPARE(m->headerData(1, Qt::Vertical).toInt(), 2);

    // Pricing the item lifts the mark, and the whole row repaints.
    QSignalSpy repainted(m, &QAbstractItemModel::dataChanged);
    // Writing the price plus one, for example 12.5 becoming "13.5", makes the rate differ from the
    // marked price and lifts the mark.
    g.setCell(2, rate, formatGeneral(priced + 1));
    QVERIFY(!repainted.isEmpty());
    // The last notice spans column 0 to the last column, so the whole row repaints rather than
    // only the rate cell.
    QCOMPARE(repainted.last().at(0).toModelIndex().column(), 0);
    QCOMPARE(repainted.last().at(1).toModelIndex().column(), g.columnCount() - 1);
    QVERIFY(!m->index(2, name).data(Qt::ForegroundRole).isValid());
    QCOMPARE(m->headerData(2, Qt::Vertical).toInt(), 3);
  }

  // Edits made through the editor stay in the grid until CommitGrids writes them into the tables.
  void anEditReachesTheTablesAfterACommit() {
    Session s(true, 2);
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    const int quantity = s.column("DataViewJZGC", "数量");
    s.clickCell(bill, 2, name);
    // F2 opens an editor on the current cell.
    QTest::keyClick(&bill, Qt::Key_F2);
    QVERIFY(bill.editing());
    auto* editor = Session::editorOf(bill);
    QVERIFY(editor);
    auto* line = qobject_cast<QLineEdit*>(editor);
    QVERIFY(line);
    line->setText(QStringLiteral("基础土方开挖"));  // an input method's text; key clicks carry Latin-1 only
    // Return commits the editor text into the grid.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Enter commits and moves down.
    QCOMPARE(bill.currentIndex().row(), 3);
    // Typing starts an edit too; Esc throws it away.
    s.clickCell(bill, 3, quantity);
    // The first typed key opens the editor and the text goes into it.
    QTest::keyClicks(&bill, QStringLiteral("77"));
    QVERIFY(bill.editing());
    QTest::keyClick(Session::editorOf(bill), Qt::Key_Escape);
    QCoreApplication::processEvents();
    // After Esc the quantity keeps the sample value.
    QCOMPARE(s.child->grid("DataViewJZGC").cell(3, quantity), std::string("4820"));

    // Only the commit moves the grid's edited text into the JZGC list, where the check below reads
    // it.
    s.child->CommitGrids(false, {});
    const auto& list = static_cast<const TFBFXDataList&>(s.child->subProject(0).database().list(TableId::JZGC));
    QCOMPARE(QString::fromStdString(list.billItem(2).getText(fbfx::Name)), QStringLiteral("基础土方开挖"));
  }

  // A row lock in the flag column and a column locked by the configuration each make cells refuse
  // edits.
  void aReadOnlyCellRefusesAnEdit() {
    Session s(true, 2);
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    auto& g = s.child->grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    // A row only the bidder may edit (code 2), in tender mode.
    g.setCell(2, s.child->bindingOf("DataViewJZGC")->flagLockPosition(), "2");
    const auto index = bill.model()->index(2, name);
    // Both the flags and setData refuse, so neither an editor nor a programmatic write gets
    // through.
    QVERIFY(!(bill.model()->flags(index) & Qt::ItemIsEditable));
    QVERIFY(!bill.model()->setData(index, QStringLiteral("改名")));
    s.clickCell(bill, 2, name);
    // Typing on a locked cell does not open an editor.
    QTest::keyClicks(&bill, QStringLiteral("x"));
    QVERIFY(!bill.editing());
    QCOMPARE(g.cell(2, name), std::string("一般土方开挖"));
    // A column the configuration locks for the mode refuses on every row.
    for (int c = 0; c < g.columnCount(); ++c)
      if (!g.column(c).editable) QVERIFY(!(bill.model()->flags(bill.model()->index(3, c)) & Qt::ItemIsEditable));
  }

  // Covers one undo stack: a cell edit, a delete with its sub-rows, an add, and undo after a
  // commit and refill.
  void undoAndRedoRestoreEditsInsertsAndDeletes() {
    Session s(true, 4);
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    auto& g = s.child->grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    const int rows = g.rowCount();

    // A setData through the model is recorded on the undo stack, as the Ctrl+Z below shows.
    QVERIFY(bill.model()->setData(bill.model()->index(2, name), QStringLiteral("改后")));
    QCOMPARE(g.cell(2, name), std::string("改后"));
    s.clickCell(bill, 2, name);
    // Ctrl+Z and Ctrl+Y on the focused grid reach the active undo stack.
    QTest::keyClick(&bill, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.cell(2, name), std::string("一般土方开挖"));
    QTest::keyClick(&bill, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(g.cell(2, name), std::string("改后"));

    // 删除 of a bill item with its norm contents, then undo: the row and its holder come back.
    s.clickCell(bill, 3, name);
    // The row's UID is kept to prove the undone delete brings back the same row, not a copy with a
    // new identity.
    const std::string uid = g.cell(3, s.child->bindingOf("DataViewJZGC")->uidPosition());
    // Queued before the click because the delete asks for confirmation; Yes lets it proceed.
    s.ui.answerYesNo(DialogResult::Yes);
    QTest::mouseClick(s.button("btnJZDel"), Qt::LeftButton);
    QCOMPARE(g.rowCount(), rows - 1);
    QTest::mouseClick(s.button("btnJZAdd"), Qt::LeftButton);
    QCOMPARE(g.rowCount(), rows);
    // The undo group's active stack is the one the key shortcuts act on.
    auto* stack = s.view->undoGroup().activeStack();
    QVERIFY(stack);
    // The stack holds edit, delete and add in that order, so undo takes them back in reverse.
    stack->undo();  // the add
    QCOMPARE(g.rowCount(), rows - 1);
    stack->undo();  // the delete
    QCOMPARE(g.rowCount(), rows);
    // The restored row is back at index 3 with its old UID and name.
    QCOMPARE(g.cell(3, s.child->bindingOf("DataViewJZGC")->uidPosition()), uid);
    QCOMPARE(g.cell(3, name), std::string("砂砾石开挖"));
    s.clickCell(bill, 3, name);
    // Focusing the restored item shows its 3 norm rows again, so the delete took the sub-rows with
    // it and undo returned them.
    QCOMPARE(s.grid("DataViewJZ_DEHL").model()->rowCount(), 3);
    // Redo reapplies the delete; the add stays on the stack after it.
    stack->redo();
    QCOMPARE(g.rowCount(), rows - 1);

    // Undo is kept across a sub-project commit and refill: rows are found by their UID.
    stack->undo();
    s.child->CommitGrids(false, {});
    s.child->RefreshGrids();
    // After the commit and refill, this undo still finds row 2 by its UID.
    stack->undo();  // the first edit
    QCOMPARE(g.cell(2, name), std::string("一般土方开挖"));
  }

  // The modified mark follows the undo stack's position relative to the last markSaved.
  void undoBackToTheSavedStateClearsTheModifiedMark() {
    Session s(true, 4);
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    // A freshly opened project starts clean.
    QVERIFY(!s.view->isModified());
    QVERIFY(bill.model()->setData(bill.model()->index(2, name), QStringLiteral("一")));
    QVERIFY(s.view->isModified());
    // Records the current stack position as the saved state.
    s.view->markSaved();
    QVERIFY(!s.view->isModified());
    QVERIFY(bill.model()->setData(bill.model()->index(3, name), QStringLiteral("二")));
    QVERIFY(s.view->isModified());
    auto* stack = s.view->undoGroup().activeStack();
    // Undoing the post-save edit returns the stack to the saved position, so the mark clears.
    stack->undo();
    QVERIFY(!s.view->isModified());  // back at the saved state
    stack->undo();
    QVERIFY(s.view->isModified());   // before the saved state is a change too
    stack->redo();
    QVERIFY(!s.view->isModified());
    // A change undo does not reach keeps the mark until the next save.
    s.view->markChanged();
    QVERIFY(s.view->isModified());
    s.view->markSaved();
    QVERIFY(!s.view->isModified());
  }

  // A template import replaces the basic-information rows. It adds one undo step and records
  // nothing when the file is no template for this grid.
  void aTemplateImportUndoesInOneStep() {
    Session s(true);
    auto& g = s.child->grid("DataViewjbxx");
    auto& view = s.grid("DataViewjbxx");
    // Columns are found here by column name rather than by binding field.
    const int content = g.columnByName("colContent");
    const int name = g.columnByName("colName");
    QVERIFY(content >= 0 && name >= 0);
    // The new project took the basic-information template; the user has since filled one row.
    const int templateRows = g.rowCount();
    QVERIFY(templateRows > 2);
    // Fills row 2's content so the undo can be seen to bring it back.
    QVERIFY(view.model()->setData(view.model()->index(2, content), QStringLiteral("某市水利局")));
    auto* stack = s.view->undoGroup().activeStack();
    // The step count before the import; the import must add exactly one.
    const int steps = stack->count();

    // The file dialog answer points into the copied installation's template folder.
    s.ui.answerOpenFile((s.home.path() / "模板数据" / "基本信息.JBXX").string());
    // btn2 is the page's template-import button, as the messages below show.
    QTest::mouseClick(s.button("btn2"), Qt::LeftButton);
    QCOMPARE(s.ui.messages().back(), std::string("模板导入成功"));
    // The template keeps the row count but empties row 2's content and sets the row names.
    QCOMPARE(g.rowCount(), templateRows);
    QCOMPARE(g.cell(1, name), std::string("招标编号"));
    QCOMPARE(g.cell(2, content), std::string());
    // The whole import is recorded as a single undo step.
    QCOMPARE(stack->count(), steps + 1);
    stack->undo();  // one step takes the whole import back
    QCOMPARE(g.rowCount(), templateRows);
    QCOMPARE(g.cell(2, content), std::string("某市水利局"));
    stack->redo();
    QCOMPARE(g.rowCount(), templateRows);
    QCOMPARE(g.cell(2, content), std::string());
    // A file that is no template of this grid changes nothing and records nothing.
    s.ui.answerOpenFile((s.home.path() / "模板数据" / "其他项目.QTXM").string());
    QTest::mouseClick(s.button("btn2"), Qt::LeftButton);
    QCOMPARE(s.ui.messages().back(), std::string("模板导入失败"));
    // The failed import adds no step.
    QCOMPARE(stack->count(), steps + 1);
  }

  // A spreadsheet import replaces the bill through its own button and dialog; one step takes it
  // back whole, as a template import.
  void aSpreadsheetImportUndoesInOneStep() {
    // The ScriptedUi lives inside the Session, so its address is only known after construction.
    // The hook reads port by reference and runs on the button click, which happens after port is
    // set.
    test::ScriptedUi* port = nullptr;
    SessionHooks hooks;
    // Counts hook calls, proving the button goes through the hook.
    int imports = 0;
    // The hook copies into the session but keeps references to port and imports. Both are declared
    // before s, so they outlive it.
    hooks.spreadsheetImport = [&](GridModel&, TDataControl& binding, TVnDataBase& tables, int kind) {
      ++imports;
      // The import dialog is driven through the session's scripted UI.
      ItemImport dialog(*port);
      QVERIFY(dialog.openFile(fs::path(VARNOK_FIXTURES) / "spreadsheet" / "bill.xlsx"));
      for (int i = 0; i < 7; ++i) dialog.clickSample(i, i);
      // accept writes the spreadsheet rows into the tables through the grid's binding.
      QVERIFY(dialog.accept(tables, binding, kind, true));
    };
    Session s(true, 4, hooks);
    port = &s.ui;
    s.openPage("CxTSfbfx");
    auto& g = s.child->grid("DataViewJZGC");
    auto& bill = s.grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    // Snapshots every cell row by row, so the before and after comparison covers all columns,
    // hidden ones included.
    auto rows = [&g] {
      std::vector<std::vector<std::string>> out;
      for (int r = 0; r < g.rowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < g.columnCount(); ++c) out.back().push_back(g.cell(r, c));
      }
      return out;
    };
    // An edit made before the save must survive the undo of the import.
    QVERIFY(bill.model()->setData(bill.model()->index(1, name), QStringLiteral("改过的名称")));
    s.view->markSaved();
    const auto before = rows();
    auto* stack = s.view->undoGroup().activeStack();
    const int steps = stack->count();

    // btnJZImport calls the spreadsheetImport hook instead of opening a real dialog.
    QTest::mouseClick(s.button("btnJZImport"), Qt::LeftButton);
    QCOMPARE(imports, 1);
    const auto imported = rows();
    QVERIFY(imported != before);
    QCOMPARE(stack->count(), steps + 1);
    // The import counts as a change after markSaved.
    QVERIFY(s.view->isModified());
    stack->undo();
    QCOMPARE(rows(), before);
    QCOMPARE(g.cell(1, name), std::string("改过的名称"));
    // Undoing the import returns to the saved stack position, so the window is clean again.
    QVERIFY(!s.view->isModified());
    stack->redo();
    QCOMPARE(rows(), imported);
    // The model's row count follows the grid's after the redo.
    QCOMPARE(bill.model()->rowCount(), static_cast<int>(imported.size()));
    // The undone import reaches the tables too, not only the grid.
    stack->undo();
    // Commit and refill round-trip the grid through the tables. The rows must then match the
    // snapshot, so the undo changed the tables too.
    s.child->CommitGrids(true, {});
    s.child->RefreshGrids();
    QCOMPARE(rows(), before);
  }

  // The description editor's own undo: back at the saved text the window is clean again, and a
  // reload that keeps the core's text keeps the history.
  void descriptionUndoBackToTheSavedStateClearsTheModifiedMark() {
    // Tender mode, no bill. The description editor keeps its own undo history, separate from the
    // grids' stacks.
    Session s(true);
    auto* editor = s.view->descriptionEditor(false);
    QVERIFY(editor);
    QTextDocument& doc = *editor->editor().document();
    // Inserting through a cursor goes through the document's undo history, as a typed edit would.
    auto append = [&doc](const QString& text) {
      QTextCursor c(&doc);
      c.movePosition(QTextCursor::End);
      c.insertText(text);
    };
    // The core holds RTF, so its text is parsed and compared as plain text.
    auto coreText = [&s] { return QString::fromStdString(parseRtf(s.child->tenderDescription()).plainText()); };
    const QString base = coreText();
    QVERIFY(!s.view->isModified());
    append(QStringLiteral("一、工程概况"));
    QVERIFY(s.view->isModified());
    s.view->markSaved();
    QVERIFY(!s.view->isModified());
    append(QStringLiteral("。"));
    QVERIFY(s.view->isModified());
    // The core's text matches what the editor last wrote, so the reload keeps the undo history.
    s.view->reloadFromCore();
    editor->action("undo")->trigger();
    QVERIFY(!s.view->isModified());
    // An undo in the editor updates the core's text as well as the document.
    QCOMPARE(coreText(), base + QStringLiteral("一、工程概况"));
    editor->action("undo")->trigger();  // before the saved state is a change too
    QVERIFY(s.view->isModified());
    QCOMPARE(coreText(), base);
    editor->action("redo")->trigger();
    QVERIFY(!s.view->isModified());
    // A text the core replaced (a file opened into it) is a change the editor's undo cannot take back.
    append(QStringLiteral("二"));
    // The core's RTF is rewritten and given a trailing space, so the string differs from what the
    // editor wrote. The reload must then treat it as a new text.
    s.child->setTenderDescription(writeRtf(parseRtf(s.child->tenderDescription())) + " ");
    s.view->reloadFromCore();
    // The replaced text marks the window modified and drops the editor's undo history.
    QVERIFY(s.view->isModified());
    QVERIFY(!doc.isUndoAvailable());
  }

  // Copy and paste use spreadsheet clipboard text: tab-separated cells, quoted cells with embedded
  // newlines, and one undo step per paste.
  void pasteFillsEditableCellsAndRefusesReadOnlyOnes() {
    Session s(true, 4);
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    auto& g = s.child->grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    const int features = s.column("DataViewJZGC", "项目特征");
    QVERIFY(features > name);

    // Copy two rows' names as a spreadsheet would see them.
    bill.selectionModel()->select(QItemSelection(bill.model()->index(2, name), bill.model()->index(3, name)),
                                  QItemSelectionModel::ClearAndSelect);
    bill.copySelection();
    // Each copied row ends with a newline, including the last.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("一般土方开挖\n砂砾石开挖\n"));

    s.clickCell(bill, 4, name);
    // Two rows of two cells with CRLF row ends. The quoted second cell keeps its inner newline and
    // loses its quotes.
    QApplication::clipboard()->setText(QStringLiteral("石方明挖\t\"1.岩石级别：Ⅹ级\n2.爆破\"\r\n土方回填\t压实\r\n"));
    // The paste starts at the current cell (4, name) and fills to the right and downward.
    QTest::keyClick(&bill, Qt::Key_V, Qt::ControlModifier);
    // Hidden columns between the two are skipped as they were when the text was copied.
    int next = name + 1;
    while (bill.isColumnHidden(next)) ++next;
    QCOMPARE(g.cell(4, name), std::string("石方明挖"));
    QCOMPARE(g.cell(4, next), std::string("1.岩石级别：Ⅹ级\n2.爆破"));
    QCOMPARE(g.cell(5, name), std::string("土方回填"));
    // A paste into editable cells shows no message.
    QVERIFY(s.ui.messages().empty());
    // One undo takes the whole paste back.
    QTest::keyClick(&bill, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.cell(4, name), std::string("一般石方开挖"));
    QCOMPARE(g.cell(5, name), std::string("土方填筑"));

    // A paste meeting a read-only row changes nothing and says why.
    g.setCell(5, s.child->bindingOf("DataViewJZGC")->flagLockPosition(), "0");
    s.clickCell(bill, 4, name);
    // Two lines target rows 4 and 5. Because row 5 refuses, the whole paste is refused and row 4
    // keeps its name too.
    QVERIFY(!bill.pasteText(QStringLiteral("甲\n乙\n")));
    QCOMPARE(g.cell(4, name), std::string("一般石方开挖"));
    QCOMPARE(s.ui.messages().size(), size_t(1));
    // The message names the refused row 1-based: index 5 becomes row 6.
    QVERIFY(s.ui.messages().front().find("第6行") != std::string::npos);
  }

  // Leaving a page through the tree commits its grids into the tables and refills them.
  void switchingSubProjectsCommitsAndRefills() {
    Session s(true, 3);
    s.openPage("CxTSfbfx");
    auto& g = s.child->grid("DataViewJZGC");
    const int name = s.column("DataViewJZGC", "项目名称");
    // The edit exists only in the grid until the node change below.
    QVERIFY(s.grid("DataViewJZGC").model()->setData(s.grid("DataViewJZGC").model()->index(2, name), QStringLiteral("留下")));
    // Moving to the basic-information node commits the grids into the tables.
    auto& tree = s.view->navigationTree();
    // Selecting the basic-information node triggers the commit; no CommitGrids call is made here.
    tree.setCurrentItem(tree.findItems(QStringLiteral("基本信息"), Qt::MatchExactly).front());
    const auto& list = static_cast<const TFBFXDataList&>(s.child->subProject(0).database().list(TableId::JZGC));
    QCOMPARE(QString::fromStdString(list.billItem(2).getText(fbfx::Name)), QStringLiteral("留下"));
    QCOMPARE(s.child->activePage(), std::string("CxTSjbxx"));
    // The page tab widget's current tab follows the core's active page by objectName.
    auto* pages = s.view->findChild<QTabWidget*>(QStringLiteral("CxPCMain"));
    QVERIFY(pages);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("CxTSjbxx"));
    // After the refill from the tables the bill grid still shows the committed text.
    QCOMPARE(g.cell(2, name), std::string("留下"));
  }

  // The view takes its layout from the core: the design-mode area, hidden columns, and button
  // visibility and enabling.
  void layoutFollowsTheCoresConfiguration() {
    Session s(true, 4);
    s.openPage("CxTSfbfx");
    // Outside design mode the norm-content and fee-line area is hidden, design mode opens it and
    // shows every column.
    auto* area = s.view->findChild<QWidget*>(QStringLiteral("pnljzb"));
    QVERIFY(area);
    QVERIFY(!area->isVisibleTo(s.view.get()));
    auto& bill = s.grid("DataViewJZGC");
    const int uid = s.child->bindingOf("DataViewJZGC")->uidPosition();
    QVERIFY(bill.isColumnHidden(uid));
    // The core's mode changes first; the view only follows after reloadFromCore.
    s.child->setDesignMode(true);
    s.view->reloadFromCore();
    QVERIFY(area->isVisibleTo(s.view.get()));
    QVERIFY(!bill.isColumnHidden(uid));
    // Buttons: shown as the core decided, enabled when they have something to act on.
    for (const auto* name : {"btnJZAdd", "btnJZDel"}) {
      // For each button, the view's visibility must match what the core's layout decided.
      const auto* w = s.child->layout().find(name);
      QVERIFY(w);
      QCOMPARE(s.button(name)->isVisibleTo(s.view.get()), w->visible);
    }
    // With a row focused, the delete and norm-add buttons have something to act on and enable.
    s.clickCell(bill, 0, s.column("DataViewJZGC", "项目名称"));
    QVERIFY(s.button("btnJZDel")->isEnabled());
    QVERIFY(s.button("btnJDEHLAdd")->isEnabled());
  }

  // The report's full text goes into the message box's details, and its summary names the file.
  void exchangeAccountingShowsInADetailsBox() {
    Session s(false);
    ExchangeReport r;
    r.direction = "导入";
    r.file = "1-引水工程.XML";
    // 12 staged rows split into 10 applied and 2 left out with a reason.
    auto& t = r.table("JZBF");
    t.staged = 12;
    t.applied = 10;
    t.leaveOut("定额行在招标模式下不导入", 2);
    // Returns with the box still open, so the test can find it by objectName among the view's
    // children and close it.
    ProjectWindowView::showExchangeReport(s.view.get(), r);
    auto* box = s.view->findChild<QMessageBox*>(QStringLiteral("exchangeReport"));
    QVERIFY(box);
    QCOMPARE(box->detailedText(), qs(r.text()));
    QVERIFY(box->text().contains(QStringLiteral("1-引水工程.XML")));
    box->close();
  }

  // Basic-information edits pass the row rules before reaching the grid, and the commit carries
  // them into the JBXX table.
  void basicInformationEditsGoThroughItsRulesIntoTheTables() {
    Session s(false);
    auto& view = s.grid("DataViewjbxx");
    auto& g = s.child->grid("DataViewjbxx");
    const int ref = s.column("DataViewjbxx", "引用号");
    const int content = s.column("DataViewjbxx", "内容");
    QVERIFY(ref >= 0 && content >= 0);
    // Returns the first row whose reference cell equals the given reference, or -1 when none does.
    auto rowOf = [&](const char* reference) {
      for (int r = 0; r < g.rowCount(); ++r)
        if (g.cell(r, ref) == reference) return r;
      return -1;
    };
    const int bond = rowOf(kBidBondRef);
    const int quality = rowOf(kQualityTargetRef);
    QVERIFY(bond >= 0 && quality >= 0);
    // Letters in the bid bond go back silently; a number is taken.
    QVERIFY(!view.editCell(bond, content, "五千元"));
    QCOMPARE(g.cell(bond, content), std::string());
    QVERIFY(s.ui.messages().empty());
    QVERIFY(view.editCell(bond, content, "5000"));
    // 254 characters are taken, 255 go back with the message.
    QVERIFY(view.editCell(quality, content, std::string(254, 'a')));
    QVERIFY(!view.editCell(quality, content, std::string(255, 'b')));
    QCOMPARE(g.cell(quality, content), std::string(254, 'a'));
    // Exactly one message was recorded, from the 255-character edit; the earlier refusal showed
    // none.
    QCOMPARE(s.ui.messages(), std::vector<std::string>{"该行最多输入255个字符！"});

    s.child->CommitGrids(false, {});
    const auto& list = s.child->subProject(0).database().list(TableId::JBXX);
    bool found = false;
    // Scans the JBXX table for the bid-bond variable. found proves such an item exists, so the
    // content check below actually ran.
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i).getText(jbxx::Variable) == kBidBondRef) {
        QCOMPARE(QString::fromStdString(list.item(i).getText(jbxx::Content)), QStringLiteral("5000"));
        found = true;
      }
    QVERIFY(found);
  }

  // A rich text written as RTF into the core loads into the editor unchanged. A toolbar action on
  // a selection writes back through to the core's RTF.
  void aDescriptionRoundTripsThroughTheEditorAndTheModel() {
    Session s(true);
    RichText text;
    RichParagraph title;
    // A centred title with one bold 16pt run, then an empty paragraph, then a right-aligned body.
    // The body has a plain run holding a newline and an italic, underlined, coloured run.
    title.alignment = ParagraphAlignment::Center;
    RichRun head;
    head.text = "招标说明";
    head.font = "黑体";
    head.sizePt = 16;
    head.bold = true;
    title.runs.push_back(head);
    RichParagraph body;
    body.alignment = ParagraphAlignment::Right;
    RichRun plain;
    plain.text = "一、工程概况\n二、";
    RichRun marked;
    marked.text = "工期要求";
    marked.italic = true;
    marked.underline = true;
    marked.color = 0xC00000;
    body.runs = {plain, marked};
    text.paragraphs = {title, RichParagraph{}, body};
    // The text reaches the editor only through the core's RTF and a reload.
    s.child->setTenderDescription(writeRtf(text));
    s.view->reloadFromCore();
    auto* editor = s.view->descriptionEditor(false);
    QVERIFY(editor);
    // What the model holds comes back from the editor unchanged.
    QCOMPARE(richTextOf(*editor->editor().document()), text);
    // The toolbar shows the format under the cursor.
    QTextCursor at(editor->editor().document());
    // Position 1 lies inside the title run, so the toolbar reflects its bold and centred format.
    at.setPosition(1);
    editor->editor().setTextCursor(at);
    QVERIFY(editor->action("bold")->isChecked());
    QVERIFY(editor->action("alignCenter")->isChecked());

    // Bold through the toolbar on a selection reaches the core's RTF.
    QVERIFY(!s.view->isModified());
    QTextCursor select(editor->editor().document());
    select.movePosition(QTextCursor::End);
    // Selects the last two characters, "要求", of the body's marked run.
    select.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    editor->editor().setTextCursor(select);
    editor->action("bold")->trigger();
    QVERIFY(s.view->isModified());
    const RichText back = parseRtf(s.child->tenderDescription());
    // Bolding splits the run without adding paragraphs; the last run is now the bold "要求" and the
    // plain text is unchanged.
    QCOMPARE(back.paragraphs.size(), size_t(3));
    QVERIFY(back.paragraphs[2].runs.back().bold);
    QCOMPARE(QString::fromStdString(back.paragraphs[2].runs.back().text), QStringLiteral("要求"));
    QCOMPARE(QString::fromStdString(back.plainText()), QString::fromStdString(text.plainText()));
  }

  // Bid mode. An imported PDF is copied into the project folder and shown page by page; clearing
  // removes both the pages and the file.
  void anAttachmentOpensInTheEmbeddedViewer() {
    Session s(false);
    // A two-page PDF as the bidder's statement.
    const auto pdf = s.home.path() / "statement.PDF";
    {
      QPdfWriter writer(QString::fromStdString(pdf.string()));
      writer.setPageSize(QPageSize(QPageSize::A4));
      QPainter painter(&writer);
      painter.drawText(100, 100, QStringLiteral("page 1"));
      writer.newPage();
      painter.drawText(100, 100, QStringLiteral("page 2"));
    }
    auto* pane = s.view->attachmentPane(Attachment::BidDescription);
    QVERIFY(pane);
    // The pane starts empty before any import.
    QCOMPARE(pane->pageCount(), 0);
    auto* import = s.button("CxBtnImportTBSM");
    QVERIFY(import && import->isEnabled());
    s.ui.answerOpenFile(pdf.string());
    QTest::mouseClick(import, Qt::LeftButton);
    QCOMPARE(pane->pageCount(), 2);
    // The import stores the file in the project folder under a fixed name.
    QVERIFY(fs::exists(s.ctx.folders.projectDir / "投标说明.pdf"));
    QVERIFY(s.view->isModified());
    // Moving to page 1 is reflected by currentPage.
    pane->goToPage(1);
    QCOMPARE(pane->currentPage(), 1);
    // Clearing empties the pane and deletes the stored file.
    QTest::mouseClick(s.button("CxBtnClearTBSM"), Qt::LeftButton);
    QCOMPARE(pane->pageCount(), 0);
    QVERIFY(!fs::exists(s.ctx.folders.projectDir / "投标说明.pdf"));
    // The tender description is the tender side's: disabled in bid mode.
    QVERIFY(!s.button("CxBtnImportZBSM")->isEnabled());
  }

  // In bid mode the manager lookup runs and reports the missing service configuration. In tender
  // mode the qualification lookup is disabled.
  void lookUpButtonsSayWhenNoServiceIsConfigured() {
    Session s(false);
    auto* manager = s.button("CxBtnGetManagerFromPT");
    QVERIFY(manager && manager->isEnabled());
    QTest::mouseClick(manager, Qt::LeftButton);
    // The only message is the not-configured text.
    QCOMPARE(s.ui.messages(), std::vector<std::string>{kServicesNotConfiguredMessage});
    // A second Session with its own temporary home, in tender mode.
    Session tender(true);
    QVERIFY(!tender.button("CxBtnGetQualificationFormPT")->isEnabled());
  }

  // The tab settings dialog edits rows taken from the layout; accepting writes Config.ini, and
  // applying the configuration updates the layout.
  void theTabDialogWritesConfigIni() {
    Session s(true);
    const auto config = s.home.path() / "Config.ini";
    // runTabSettings builds the rows, calls the callback to run the dialog, and writes the file
    // only when the callback reports acceptance.
    const bool ok = runTabSettings(s.child->layout(), config, [](std::vector<TabDialogRow>& rows) {
      TabSettingsDialog d(rows);
      auto& tree = d.tree();
      // Column 1 holds the page name the row belongs to; column 0 is its caption.
      for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->text(1) == QStringLiteral("CxTSflsz")) {
          (*it)->setText(0, QStringLiteral("费率"));
          (*it)->setCheckState(2, Qt::Unchecked);  // 招标显示
          (*it)->setCheckState(4, Qt::Unchecked);  // 招标 增加
        }
      d.accept();
      // The callback reports whether the dialog ended accepted.
      return d.result() == QDialog::Accepted;
    });
    QVERIFY(ok);
    const IniFile ini(config);
    // Sections are per setting and keys are page names. The untouched bid-side visibility keeps
    // its ticked value, so it reads true against a false default.
    QCOMPARE(QString::fromStdString(ini.readString("TabCaption", "CxTSflsz")), QStringLiteral("费率"));
    QVERIFY(!ini.readBool("ZbVisibel", "CxTSflsz", true));
    QVERIFY(!ini.readBool("ZbAdd", "CxTSflsz", true));
    QVERIFY(ini.readBool("TbVisibel", "CxTSflsz", false));
    // Applied to the window: the page's caption and its tab's visibility follow.
    s.child->applyWindowConfiguration();
    QCOMPARE(QString::fromStdString(s.child->layout().find("CxTSflsz")->caption), QStringLiteral("费率"));
    QVERIFY(!s.child->layout().find("CxTSflsz")->visible);
  }

  // A page hidden in the tab settings drops its tree node. Showing it again puts the node back in
  // its old place, and a located row still brings its page and row forward.
  void aHiddenTabLeavesTheTreeAndLocateStillLands() {
    Session s(true, 8);
    auto& tree = s.view->navigationTree();
    const auto config = s.home.path() / "Config.ini";
    // The page's item under sub-project 0, as the tree shows it.
    auto pageItem = [&]() -> QTreeWidgetItem* {
      for (auto* item : tree.findItems(QStringLiteral("分类分项"), Qt::MatchRecursive | Qt::MatchExactly))
        if (item->parent() && item->parent()->text(0) == qs(s.child->subProject(0).name())) return item;
      return nullptr;
    };
    // 插页设置 with the page's 招标显示 ticked or not, applied as the main frame applies it.
    auto settings = [&](bool shown) {
      QVERIFY(runTabSettings(s.child->layout(), config, [shown](std::vector<TabDialogRow>& rows) {
        TabSettingsDialog d(rows);
        for (QTreeWidgetItemIterator it(&d.tree()); *it; ++it)
          if ((*it)->text(1) == QStringLiteral("CxTSfbfx")) (*it)->setCheckState(2, shown ? Qt::Checked : Qt::Unchecked);
        d.accept();
        return d.result() == QDialog::Accepted;
      }));
      s.child->applyWindowConfiguration();
      s.view->reloadFromCore();
    };
    s.openPage("CxTSfbfx");
    QVERIFY(pageItem());
    // The node's index among its siblings, to check it returns to the same place.
    const int place = pageItem()->parent()->indexOfChild(pageItem());

    settings(false);
    // With the page hidden its node is gone, and the focus moves up to the sub-project node under
    // the project node.
    QVERIFY(!pageItem());
    // The focus was on the page's node: its sub-project node has it now, on screen too.
    QVERIFY(tree.currentItem());
    QCOMPARE(tree.currentItem()->text(0), qs(s.child->subProject(0).name()));
    QCOMPARE(tree.currentItem()->parent()->text(0), qs(s.child->attributes().ProjectName));

    settings(true);
    QVERIFY(pageItem());
    // Shown again, the node sits at the index it had before.
    QCOMPARE(pageItem()->parent()->indexOfChild(pageItem()), place);

    // A finding's row: the page's node, the bill page and the row.
    s.openPage("CxTSflsz");
    // The core records the target first; the view only moves once showCoreFocus is called. Row 3
    // given here lands on grid row 2.
    s.child->LocateRow(0, "JZBF", 3);
    s.view->showCoreFocus();
    QCOMPARE(tree.currentItem(), pageItem());
    QCOMPARE(s.child->activePage(), std::string("CxTSfbfx"));
    auto& bill = s.grid("DataViewJZGC");
    QVERIFY(bill.isVisibleTo(s.view.get()));
    QCOMPARE(bill.currentIndex().row(), 2);
  }

  // The column and menu dialogs each write their ini file under the temporary home.
  void theColumnAndMenuDialogsWriteTheirFiles() {
    Session s(true);
    // Makes the basic-information grid the target of the column settings.
    s.child->enterGrid(s.child->grid("DataViewjbxx"));
    QVERIFY(s.child->columnSettings([](ColumnDialog& dialog) {
      ColumnSettingsDialog d(dialog);
      auto& table = d.table();
      // Renames the first column; the ini shows it as colUID.
      table.item(0, 0)->setText(QStringLiteral("标识"));
      table.selectRow(1);
      // Moving row 1 up swaps the first two columns, so colFlagLock gets order 0 and colUID order
      // 1.
      d.moveUp();  // the second column first
      d.accept();
      return d.result() == QDialog::Accepted;
    }));
    const IniFile columns(s.home.path() / "GridColumns.ini");
    QCOMPARE(QString::fromStdString(columns.readString("DataViewjbxx", "colUID_Caption")), QStringLiteral("标识"));
    QCOMPARE(columns.readInteger("DataViewjbxx", "colUID_Order", -1), 1);
    QCOMPARE(columns.readInteger("DataViewjbxx", "colFlagLock_Order", -1), 0);

    const auto menus = s.home.path() / "MenuSet.ini";
    // Runs over the main menu bar and toolbar layouts. This callback reports acceptance
    // unconditionally after accepting.
    QVERIFY(runMenuSettings(mainMenuBarLayout(), mainToolbarLayout(), menus, [](std::vector<MenuDialogRow>& rows) {
      MenuSettingsDialog d(rows);
      for (QTreeWidgetItemIterator it(&d.tree()); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("TspNew")) {
          (*it)->setText(1, QStringLiteral("新工程"));
          (*it)->setCheckState(2, Qt::Unchecked);
        }
      d.accept();
      return true;
    }));
    const IniFile m(menus);
    QCOMPARE(QString::fromStdString(m.readString("_Caption", "TspNewCaption")), QStringLiteral("新工程"));
    // The unticked visibility is stored under the tender-side initial section.
    QVERIFY(!m.readBool("Zb_initialize", "TspNewVisible", true));
  }

  // Checking a bill item in the evaluation dialog sets its Mainflag in the table only when the
  // dialog is accepted.
  void theEvaluationDialogMarksItems() {
    Session s(true, 4);
    const auto& list = static_cast<const TFBFXDataList&>(s.child->subProject(0).database().list(TableId::JZGC));
    // Counts JZGC items whose Mainflag is set.
    auto marked = [&] {
      int n = 0;
      for (int i = 0; i < list.count(); ++i) n += list.billItem(i).getBool(fbfx::Mainflag) ? 1 : 0;
      return n;
    };
    QCOMPARE(marked(), 0);
    // The first pass cancels and the second accepts, each with a fresh settings object and dialog.
    for (const bool ok : {false, true}) {
      TEvaluationSettings settings(s.child->subProjects(), *s.child, 0);
      EvaluationDialog d(settings);
      QCOMPARE(d.tree().topLevelItem(0)->text(0), QStringLiteral("引水工程"));
      auto& table = d.table(EvaluationPage::Building);
      QVERIFY(table.model()->rowCount() >= 4);
      // Row 1's check cell in the building page must be user-checkable before it is ticked.
      const auto index = table.model()->index(1, kEvalBillCheckColumn);
      QVERIFY(table.model()->flags(index) & Qt::ItemIsUserCheckable);
      QVERIFY(table.model()->setData(index, Qt::Checked, Qt::CheckStateRole));
      if (ok)
        d.accept();
      else
        d.reject();
      QCOMPARE(marked(), ok ? 1 : 0);  // cancel writes nothing back
    }
  }

  // The design-mode hot key asks for the access code through the hook. A wrong code leaves the
  // mode off; the right one switches it on and the window follows.
  void designModeAsksForItsCode() {
    std::vector<std::string> typed;
    int asked = 0;
    SessionHooks hooks;
    // Each call returns the next typed answer; at() throws if the code is asked for more often
    // than answers were given.
    hooks.askAccessCode = [&]() -> std::optional<std::string> { return typed.at(static_cast<size_t>(asked++)); };
    Session s(true, 2, std::move(hooks));
    // Filled after construction because the right code comes from the session's home folder. The
    // first answer is wrong and the second is right.
    typed = {"guess", designAccessCode(s.home.path())};
    s.openPage("CxTSfbfx");
    auto* area = s.view->findChild<QWidget*>(QStringLiteral("pnljzb"));
    QVERIFY(!area->isVisibleTo(s.view.get()));
    // Alt+Up anywhere in the program.
    QShortcut* hotKey = nullptr;
    // Finds the view's shortcut bound to Alt+Up.
    for (auto* sc : s.view->findChildren<QShortcut*>())
      if (sc->key() == QKeySequence(Qt::ALT | Qt::Key_Up)) hotKey = sc;
    QVERIFY(hotKey);
    // The application context is what lets the key work from any window of the program.
    QCOMPARE(hotKey->context(), Qt::ApplicationShortcut);
    // Emitting activated runs the shortcut's action without relying on key delivery offscreen.
    emit hotKey->activated();
    QCOMPARE(asked, 1);
    QVERIFY(!s.child->editMode().design);  // a wrong code changes nothing
    // The second request takes the correct code and returns true.
    QVERIFY(s.view->toggleDesignMode());
    QCOMPARE(asked, 2);
    QVERIFY(s.child->editMode().design);
    QVERIFY(area->isVisibleTo(s.view.get()));  // the window follows at once
  }

  // The picture of a bill page with its sub-grids for the README; written when
  // VARNOK_SCREENSHOT_DIR names a folder.
  void billPagePicture() {
    // Without the environment variable the test is skipped, so normal runs write no file.
    const QByteArray dir = qgetenv("VARNOK_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("VARNOK_SCREENSHOT_DIR not set");
    // Maps the Chinese font names the grids use onto installed fonts so the picture shows glyphs;
    // the application font is set to 9pt.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    QFont::insertSubstitution(QStringLiteral("黑体"), QStringLiteral("WenQuanYi Micro Hei"));
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    // 24 bill items fill the page; the window is widened for the picture.
    Session s(true, 24);
    s.view->resize(1366, 720);
    // The norm-content and fee-line area is part of the page in design mode.
    s.child->setDesignMode(true);
    s.view->reloadFromCore();
    s.openPage("CxTSfbfx");
    auto& bill = s.grid("DataViewJZGC");
    // Focusing row 3 fills the sub-grids for that item; processEvents lets them repaint before the
    // grab.
    s.clickCell(bill, 3, s.column("DataViewJZGC", "项目名称"));
    QCoreApplication::processEvents();
    const QString file = QString::fromLocal8Bit(dir) + QStringLiteral("/bill_page.png");
    // grab renders the window offscreen; a failed save fails the test.
    QVERIFY(s.view->grab().save(file));
  }
};

// Creates the QApplication the widgets need and runs each private slot as a test. The moc include
// is required because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ProjectWindowViewTest)
#include "project_window_view_test.moc"
