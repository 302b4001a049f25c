// The import dialog offscreen: its controls, the click-to-map rule, the row boxes and OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "data/records.h"
#include "spreadsheet/import_fixture.h"
#include "spreadsheet/spreadsheet_test_support.h"
#include "spreadsheet/ui/import_dialog.h"
#include "window/project_session.h"

namespace varnok::test {
namespace {

// Makes the one QApplication all tests share. The offscreen platform is set before the first
// construction so no display is needed. argc and argv are static because QApplication needs them
// to stay valid for its whole life.
QApplication& app() {
  static int argc = 1;
  static char name[] = "spreadsheet_ui_tests";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: Qt's own statics go first at exit.
  static auto* a = new QApplication(argc, argv);
  return *a;
}

// visualRect gives viewport coordinates, so the click goes to the viewport at the cell's centre,
// the way a user's click on that cell would arrive.
void clickCell(QTableView* view, int row, int column) {
  const QRect r = view->visualRect(view->model()->index(row, column));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

TEST(ImportDialog, ControlsAsTheDialogOpens) {
  app();
  BillTable t;
  ui::ImportDialog d(t.ui, t.tables, t.bill, 0, true);
  EXPECT_EQ(d.windowTitle(), "导入Excel");
  EXPECT_EQ(d.edtStart->text(), "2");
  EXPECT_EQ(d.edtEnd->text(), "0");
  EXPECT_EQ(d.btnOpen->text(), "打开");
  EXPECT_EQ(d.chkfb->text(), "分部");
  EXPECT_EQ(d.chkqd->text(), "清单");
  ASSERT_EQ(d.CxColumn->rowCount(), 7);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(d.CxColumn->item(r, 0)->text().toStdString(), kImportFields[static_cast<std::size_t>(r)]);
  const auto* model = d.CxSheet->model();
  // Column 0 comes before the lettered columns. Letters A to Z fill columns 1 to 26. After Z the
  // captions go on as A1, A2, and so on, so column 34 is A8.
  ASSERT_EQ(model->columnCount(), 35);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "A");
  EXPECT_EQ(model->headerData(26, Qt::Horizontal).toString(), "Z");
  EXPECT_EQ(model->headerData(27, Qt::Horizontal).toString(), "A1");
  EXPECT_EQ(model->headerData(34, Qt::Horizontal).toString(), "A8");
  // The row boxes take digits only.
  d.edtStart->setFocus();
  d.edtStart->selectAll();
  // After selectAll the typed "a3-x" replaces the text, and only the digit 3 gets through the
  // box's input rule.
  QTest::keyClicks(d.edtStart, "a3-x");
  EXPECT_EQ(d.edtStart->text(), "3");
}

TEST(ImportDialog, OpenClickToMapAndOk) {
  app();
  BillTable t;
  ui::ImportDialog d(t.ui, t.tables, t.bill, 0, true);
  d.show();
  // The answer is queued before the click because Open asks the scripted user for a file. An
  // unscripted request would fail the test and return an empty path.
  t.ui.answerOpenFile(sheetFixture("bill.xlsx").string());
  QTest::mouseClick(d.btnOpen, Qt::LeftButton);
  EXPECT_EQ(d.edtPath->text().toStdString(), sheetFixture("bill.xlsx").string());
  ASSERT_EQ(d.cbbsheet->count(), 3);
  // The file has three sheets, and the sample shows the first one, 分部分项, as soon as it loads.
  EXPECT_EQ(d.cbbsheet->currentText(), "分部分项");
  ASSERT_EQ(d.CxSheet->model()->rowCount(), 8);
  EXPECT_EQ(d.CxSheet->model()->index(3, 0).data().toInt(), 4);
  EXPECT_EQ(d.CxSheet->model()->index(3, 1).data().toString(), "500101001001");

  // Each mapping row, selected, takes the column of the sample cell clicked.
  for (int r = 0; r < 7; ++r) {
    // Selecting column 1 of mapping row r makes that row the target of the next sample click.
    d.CxColumn->setCurrentCell(r, 1);
    // Sample row 2 at column r+1 maps field r to the lettered column r, and sampleColumnCaption(r)
    // gives the caption the mapping cell should then show.
    clickCell(d.CxSheet, 2, r + 1);
    EXPECT_EQ(d.CxColumn->item(r, 1)->text().toStdString(), sampleColumnCaption(r));
  }
  // With both kind boxes cleared there is nothing to import. OK only shows a message, keeps the
  // dialog open and adds no record.
  d.chkfb->setChecked(false);
  d.chkqd->setChecked(false);
  QTest::mouseClick(d.btnOk, Qt::LeftButton);
  EXPECT_EQ(t.ui.messages(), std::vector<std::string>{"当前参数设置为空,请选择！"});
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(t.list().count(), 0);

  // With 清单 checked, OK accepts the dialog. Three records are imported, and the grid shows each
  // one as a row.
  d.chkqd->setChecked(true);
  QTest::mouseClick(d.btnOk, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  ASSERT_EQ(t.list().count(), 3);
  EXPECT_EQ(t.list().item(2).getText(fbfx::Code), "500103001");
  EXPECT_EQ(t.grid->rowCount(), 3);
}

TEST(ImportDialog, ChoosingAnotherSheetShowsItsSample) {
  app();
  BillTable t;
  ui::ImportDialog d(t.ui, t.tables, t.bill, 0, true);
  t.ui.answerOpenFile(sheetFixture("bill.xls").string());
  QTest::mouseClick(d.btnOpen, Qt::LeftButton);
  // Changing the combo box moves the core to sheet 2 and reloads the sample, which now has two
  // rows.
  d.cbbsheet->setCurrentIndex(2);
  EXPECT_EQ(d.core().sheetIndex(), 2);
  EXPECT_EQ(d.CxSheet->model()->rowCount(), 2);
  EXPECT_EQ(d.CxSheet->model()->index(1, 3).data().toString(), "施工导流");
}

TEST(ImportDialog, HooksOfTheProjectWindow) {
  app();
  SessionHooks hooks;
  ScriptedUi ui;
  // Fills both spreadsheet hooks of the session. The export hook is then checked through the
  // scripted save answer.
  ui::installSpreadsheetHooks(hooks, ui, true, nullptr);
  ASSERT_TRUE(hooks.spreadsheetImport);
  ASSERT_TRUE(hooks.spreadsheetExport);
  BillTable t;
  TempDir dir;
  // The answer has no extension. The export adds .xlsx and reports success in an information box.
  ui.answerSaveFile((dir / "grid").string());
  hooks.spreadsheetExport(*t.grid);
  EXPECT_TRUE(std::filesystem::exists(dir / "grid.xlsx"));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"数据导出成功！"});
}

}  // namespace
}  // namespace varnok::test

// fontconfig, loaded by Qt, keeps its configuration until the process ends; that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
