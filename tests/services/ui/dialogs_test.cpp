// The service dialogs offscreen: they show the core's rows, forward ticks, focus and drop-down
// choices, stay open on every refusal and close with the core's choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "peer.h"
#include "services/ui/dialog_lookups.h"
#include "services/ui/manager_picker_dialog.h"
#include "services/ui/qualification_picker_dialog.h"
#include "services/ui/sign_in_dialog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
using test::Peer;
using test::ScriptedUi;

// Each dialog logs under logDir, so a fresh TempDir keeps every test's log separate.
ServiceSettings peerSettings(const test::TempDir& home) {
  auto s = Peer::get().settings();
  s.logDir = home.path();
  return s;
}

// Finds the button by object name and fails the test when it is absent; the click goes through
// Qt's event path, as a user's would.
void click(QWidget* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(button);
  ASSERT_NE(b, nullptr) << button;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Sets the check state on the cell item directly; the later confirm results show whether the
// dialog forwarded it to the core.
void tick(QTableWidget* table, int row, int column, bool on) {
  table->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TEST(SignInDialog, StaysOpenUntilTheServiceAccepts) {
  REQUIRE_PEER();
  test::TempDir home;
  ScriptedUi ui;
  ui::SignInDialog dialog(peerSettings(home), ui);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "登陆");
  auto* user = dialog.findChild<QLineEdit*>("edtUser");
  auto* password = dialog.findChild<QLineEdit*>("edtPassword");
  ASSERT_TRUE(user && password);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // The three clicks meet the empty-user check, the empty-password check and then the service's
  // refusal, and the dialog stays visible through all of them; " alice " is trimmed.
  click(&dialog, "btnOk");
  QTest::keyClicks(user, " alice ");
  click(&dialog, "btnOk");
  QTest::keyClicks(password, "wrong");
  click(&dialog, "btnOk");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{kUserNameEmpty, kPasswordEmpty,
                                                     "用户名或密码错误，请联系<管理员> & 重试！"}));
  password->setText(test::kPeerPassword);
  click(&dialog, "btnOk");
  // On acceptance the dialog closes as Accepted, reports the trimmed name and empties the password
  // field.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.userName(), "alice");
  EXPECT_TRUE(password->text().isEmpty());
}

TEST(QualificationPickerDialog, ListsTicksAndReturnsTheOneTicked) {
  REQUIRE_PEER();
  test::TempDir home;
  ScriptedUi ui;
  ui::QualificationPickerDialog dialog(peerSettings(home), ui, test::kPeerUser);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "获取企业资质");
  auto* table = dialog.table();
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "是否选择");
  EXPECT_EQ(table->item(0, 0)->text(), "1");
  EXPECT_EQ(table->item(2, 1)->text(), "河湖整治工程专业承包二级");
  // The name column is read-only; ticks go in column 2.
  EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
  tick(table, 0, 2, true);
  tick(table, 2, 2, true);
  // Two ticks are refused and the dialog stays open; unticking row 0 leaves a single tick, which
  // is then accepted.
  click(&dialog, "btnOk");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"只允许选中一个企业资质！"});
  tick(table, 0, 2, false);
  click(&dialog, "btnOk");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.qualification(), "河湖整治工程专业承包二级");
}

// Opens the 资质名称 drop-down of a row and picks an entry as a user would.
std::vector<QString> chooseInDropDown(ui::ManagerPickerDialog& dialog, int row, int entry) {
  auto* table = dialog.table();
  // Row 1 is made current first, because the drop-down entries follow the focused row; the editor
  // is then opened on the qualification column as a combo named cbbQualification.
  table->setCurrentCell(row, 1);
  table->editItem(table->item(row, ui::ManagerPickerDialog::kQualificationColumn));
  auto* combo = table->findChild<QComboBox*>("cbbQualification");
  EXPECT_NE(combo, nullptr);
  if (!combo) return {};
  std::vector<QString> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i));
  combo->setCurrentIndex(entry);
  // setCurrentIndex alone does not emit activated, the signal a user's choice sends, so the signal
  // is raised explicitly.
  emit combo->activated(entry);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
  return entries;
}

TEST(ManagerPickerDialog, DropDownFollowsTheFocusAndTheChoiceReturns) {
  REQUIRE_PEER();
  test::TempDir home;
  ScriptedUi ui;
  // true turns on the construction check, and the constructor loads the managers under a progress
  // window.
  ui::ManagerPickerDialog dialog(peerSettings(home), true, ui, test::kPeerUser);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "获取项目经理及资质");
  EXPECT_EQ(ui.events(ScriptedUi::Kind::ProgressCreate).at(0).text, "正在获取项目经理信息");
  auto* table = dialog.table();
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->currentRow(), 0);
  EXPECT_EQ(table->item(1, 1)->text(), "李四");
  EXPECT_EQ(table->item(1, 2)->text(), "110101198502020022");

  // Row 1 offers only the "\r" entry, which the combo shows as empty text, and picking it stores
  // "\r" in the core's row.
  EXPECT_EQ(chooseInDropDown(dialog, 1, 0), std::vector<QString>{""});
  EXPECT_EQ(dialog.picker().rows()[1].qualification, "\r");
  // Row 0 lists the same entries as qualificationChoices, with "\r" shown as empty, and entry 3 is
  // written back into the cell.
  EXPECT_EQ(chooseInDropDown(dialog, 0, 3), (std::vector<QString>{"", "一级建造师（水利水电）", "安全生产考核B证", "高级工程师"}));
  EXPECT_EQ(table->item(0, ui::ManagerPickerDialog::kQualificationColumn)->text(), "高级工程师");

  // The busy manager is refused by the platform; the dialog stays.
  chooseInDropDown(dialog, 2, 1);
  tick(table, 2, ui::ManagerPickerDialog::kTickColumn, true);
  ui.clear();
  click(&dialog, "btnOk");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"该项目经理已经有在建工程，不能选择！请重新选取！"});
  tick(table, 2, ui::ManagerPickerDialog::kTickColumn, false);
  tick(table, 0, ui::ManagerPickerDialog::kTickColumn, true);
  click(&dialog, "btnOk");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.choice().name, "张三");
  EXPECT_EQ(dialog.choice().qualification, "高级工程师");
}

// The look-up buttons' path: sign in once, then the picker; the rows of the basic information get
// the choice.
TEST(DialogLookups, SignInOnceThenThePickersFillTheBasicInformation) {
  REQUIRE_PEER();
  test::TempDir home;
  // The look-ups read Setting.ini from the installation folder, so it is written there first.
  test::writeServiceSettings(home.path(), Peer::get().settings());
  ScriptedUi ui;
  ui::DialogLookups lookups(home.path(), false, ui, nullptr);
  GridColumn reference, content;
  reference.name = "引用号";
  content.name = "内容";
  // Rows are found by the reference code in column 0 and filled in column 1, as
  // BasicInfoColumns{0, 1} says; here row 0 is the manager, row 1 the manager's qualification and
  // row 2 the enterprise qualification.
  GridModel grid("DataViewjbxx", {reference, content});
  for (const char* ref : {kManagerRef, kManagerQualificationRef, kEnterpriseQualificationRef}) {
    const int row = grid.appendRow();
    grid.setCell(row, 0, ref);
  }
  const BasicInfoColumns columns{0, 1};
  // Each modal dialog, when it comes up, is answered like a user would.
  int dialogsSeen = 0;
  // Each modal dialog runs its own event loop, so a timer polling every 50 ms answers whichever
  // one is active.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* active = QApplication::activeModalWidget();
    if (!active) return;
    if (++dialogsSeen > 5) {  // a dialog that keeps refusing: give up instead of hanging
      static_cast<QDialog*>(active)->reject();
      return;
    }
    if (auto* signIn = qobject_cast<ui::SignInDialog*>(active)) {
      signIn->findChild<QLineEdit*>("edtUser")->setText(test::kPeerUser);
      signIn->findChild<QLineEdit*>("edtPassword")->setText(test::kPeerPassword);
    } else if (auto* q = qobject_cast<ui::QualificationPickerDialog*>(active)) {
      tick(q->table(), 0, 2, true);
    } else if (auto* m = qobject_cast<ui::ManagerPickerDialog*>(active)) {
      // Entry 1 is the first manager's first qualification, 一级建造师（水利水电）.
      chooseInDropDown(*m, 0, 1);
      tick(m->table(), 0, ui::ManagerPickerDialog::kTickColumn, true);
    }
    click(active, "btnOk");
  });
  driver.start(50);
  std::string user;
  // user starts empty, so the first look-up asks for a sign-in and records the name; the second
  // reuses it, which makes three dialogs in all.
  EXPECT_TRUE(getQualificationFromPlatform(grid, columns, user, lookups));
  EXPECT_EQ(user, "alice");
  EXPECT_TRUE(getManagerFromPlatform(grid, columns, user, lookups));
  driver.stop();
  EXPECT_EQ(dialogsSeen, 3);  // signed in once for both look-ups
  EXPECT_EQ(grid.cell(0, 1), "张三");
  EXPECT_EQ(grid.cell(1, 1), "一级建造师（水利水电）");
  EXPECT_EQ(grid.cell(2, 1), "水利水电工程施工总承包一级");
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace varnok

// The QApplication must exist before any widget is made, so it is built before gtest runs.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
