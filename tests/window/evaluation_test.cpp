/*
 * Exercises the evaluation settings dialog model over two sub-projects. It lists a sub-project's
 * evaluable bill items and main materials in one grid per page. Ticks are held per sub-project
 * while the focus moves between them, including onto the root. They are written into the project's
 * Mainflag and IsPSCLORSB fields only by accept. runEvaluationSettings commits and saves the
 * window's grids before the dialog runs, and refreshes them only when the dialog returns true.
 */
#include "window/evaluation.h"

#include <gtest/gtest.h>

#include "data/records.h"
#include "shell/guid.h"
#include "support/null_child.h"
#include "support/temp_dir.h"
#include "window/data_control.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using Page = EvaluationPage;

// Supplies the temporary work directory and a default sub-project name to each TSPrjData built by
// Project.
class Host : public SubProjectHost {
 public:
  explicit Host(fs::path dir) : dir_(std::move(dir)) {}
  fs::path workDir() const override { return dir_; }
  std::string defaultSubProjectName() const override { return "单项工程"; }

 private:
  fs::path dir_;
};

// Records each commit and refresh call in order, so a test can check the command's sequence; the
// project name becomes the root caption.
class Window : public test::NullChild {
 public:
  std::vector<std::string> calls;
  void CommitGrids(bool save, const ChildProgressFn&) override { calls.push_back(save ? "commit+save" : "commit"); }
  int RefreshGrids() override {
    calls.push_back("refresh");
    return 0;
  }
  std::string GetProjectName() override { return "引水工程"; }
};

// The name is the code plus a fixed suffix, so a test can tell which item landed in the name
// column. Quantity defaults to 0 to check the empty display.
void addBill(TFBFXDataList& list, const std::string& type, const std::string& code, double quantity = 0) {
  auto& item = list.billItem(list.add());
  item.setText(fbfx::Type, type);
  item.setText(fbfx::Code, code);
  item.setText(fbfx::Name, code + "名称");
  item.setText(fbfx::Attr, "特征");
  item.setDouble(fbfx::Quantity, quantity);
}

void addMaterial(TDataList& list, const std::string& code, double price) {
  auto& item = list.item(list.add());
  item.setText(rcj::Code, code);
  item.setDouble(rcj::Price, price);
  item.setDouble(rcj::Quantity, 0);
  item.setDouble(rcj::LimitedPrice, 0);
}

struct Project {
  TempDir dir;
  Host host{dir.path()};
  Window window;
  std::vector<std::unique_ptr<TSPrjData>> sprjs;

  // Each sub-project gets five building items of types "1", "8", "10", "清费" and " 9 ". Only the
  // "8", "清费" and " 9 " items, at positions 1, 3 and 4, appear in the grid. Item 1 also gets a fee
  // line and a norm content, so write-back can be checked to keep them.
  Project() {
    for (int i = 0; i < 2; ++i) {
      auto s = std::make_unique<TSPrjData>(&host, false, i, dir / ("s" + std::to_string(i) + ".dat"),
                                           "标段" + std::to_string(i + 1), "{Q}", guidToString(newGuid()));
      auto& jz = s->database().billItems(TableId::JZGC);
      addBill(jz, "1", "部");
      addBill(jz, "8", "A" + std::to_string(i), 12.5);
      addBill(jz, "10", "定额");
      addBill(jz, "清费", "B" + std::to_string(i));
      addBill(jz, " 9 ", "C" + std::to_string(i));
      jz.billItem(1).feeLines().add();
      jz.billItem(1).normContents().add();
      addBill(s->database().billItems(TableId::CSXM), "费", "CS");
      addMaterial(s->database().list(TableId::ZYCL), "M" + std::to_string(i), 3.5);
      sprjs.push_back(std::move(s));
    }
  }
  // Shortcut to sub-project s's building bill list, with s as a 0-based index.
  TFBFXDataList& jz(int s) { return sprjs[static_cast<size_t>(s)]->database().billItems(TableId::JZGC); }
};

// Writes the boolean cell text directly, as a user's tick would.
void tick(GridModel& g, int row, int column, bool on) { g.setCell(row, column, boolCellText(on)); }

TEST(EvaluationSettings, ListsTheEvaluableItemsOfTheCurrentSubProject) {
  struct Case {
    const char* type;
    bool listed;
  };
  // Types 8 and 9 (also written "8.0"), 清, 费 and 清费 are listed. 10, 7, 暂, "清 " with a trailing
  // space, and empty text are not.
  for (const Case& c : {Case{"8", true}, Case{"9", true}, Case{"8.0", true}, Case{"清", true}, Case{"费", true},
                        Case{"清费", true}, Case{"10", false}, Case{"7", false}, Case{"暂", false}, Case{"清 ", false},
                        Case{"", false}})
    EXPECT_EQ(listedForEvaluation(c.type), c.listed) << "'" << c.type << "'";

  Project p;
  // The last argument picks the sub-project shown first; 1 is the second, named "标段2".
  TEvaluationSettings d(p.sprjs, p.window, 1);
  EXPECT_EQ(d.rootCaption(), "引水工程");
  EXPECT_EQ(d.subProjectCount(), 2);
  EXPECT_EQ(d.copy(1).name, "标段2");
  EXPECT_EQ(d.copy(1).guid, p.sprjs[1]->guid());
  EXPECT_EQ(d.focusedNode(), 1);
  EXPECT_EQ(d.shownSubProject(), 1);

  GridModel& jz = d.grid(Page::Building);
  // Five items exist but only three are listed, because types "1" and "10" are skipped.
  ASSERT_EQ(jz.rowCount(), 3);
  EXPECT_EQ(jz.cell(0, 0), "1");
  EXPECT_EQ(jz.cell(0, 1), "A1");
  EXPECT_EQ(jz.cell(0, 2), "A1名称");
  EXPECT_EQ(jz.cell(0, 3), "特征");
  EXPECT_EQ(jz.cell(0, 4), "12.5");
  EXPECT_EQ(jz.cell(1, 1), "B1");
  EXPECT_EQ(jz.cell(1, 4), "");  // a quantity of 0 shows empty
  // Column 0 numbers the grid rows from 1; it does not show the item's position in the list.
  EXPECT_EQ(jz.cell(2, 0), "3");
  // The hidden UID column ties a grid row to its bill item; grid row 2 maps to list item 4.
  EXPECT_EQ(jz.cell(2, kEvalBillUidColumn), guidToString(p.jz(1).item(4).uid()));
  EXPECT_FALSE(jz.column(kEvalBillUidColumn).visible);
  EXPECT_TRUE(jz.column(kEvalBillCheckColumn).editable);
  EXPECT_FALSE(jz.column(1).editable);
  EXPECT_EQ(d.grid(Page::Measures).rowCount(), 1);
  // The sub-project has no electromechanical items, so that page is empty.
  EXPECT_EQ(d.grid(Page::Electromechanical).rowCount(), 0);
  GridModel& m = d.grid(Page::MainMaterials);
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.cell(0, 1), "M1");
  // Column 4 is the quantity, shown empty for 0, and column 5 is the price.
  EXPECT_EQ(m.cell(0, 4), "");
  EXPECT_EQ(m.cell(0, 5), "3.5");
}

TEST(EvaluationSettings, TicksOfEverySubProjectSurviveSwitchingAndOkWritesThemBack) {
  Project p;
  TEvaluationSettings d(p.sprjs, p.window, 1);
  tick(d.grid(Page::Building), 0, kEvalBillCheckColumn, true);
  tick(d.grid(Page::MainMaterials), 0, kEvalMaterialCheckColumn, true);
  d.focusNode(0);
  EXPECT_EQ(d.grid(Page::Building).cell(0, 1), "A0");
  // A sub-project not yet ticked shows "False", so sub-project 1's tick did not carry over.
  EXPECT_EQ(d.grid(Page::Building).cell(0, kEvalBillCheckColumn), "False");
  tick(d.grid(Page::Building), 2, kEvalBillCheckColumn, true);  // C0, type " 9 "
  tick(d.grid(Page::Measures), 0, kEvalBillCheckColumn, true);
  d.setPage(Page::Measures);
  EXPECT_EQ(d.page(), Page::Measures);
  EXPECT_EQ(d.grid(Page::Measures).cell(0, kEvalBillCheckColumn), "True");
  // The project's lists are untouched until OK.
  EXPECT_FALSE(p.jz(1).item(1).getBool(fbfx::Mainflag));
  // Switching back to sub-project 1 must bring its earlier tick back.
  d.focusNode(1);
  EXPECT_EQ(d.grid(Page::Building).cell(0, kEvalBillCheckColumn), "True");

  d.accept();
  // Grid row 0 maps to item 1, and grid row 2 of sub-project 0 maps to item 4. Only the rows that
  // were ticked get the mark.
  EXPECT_TRUE(p.jz(1).item(1).getBool(fbfx::Mainflag));
  EXPECT_FALSE(p.jz(1).item(3).getBool(fbfx::Mainflag));
  EXPECT_TRUE(p.jz(0).item(4).getBool(fbfx::Mainflag));
  EXPECT_FALSE(p.jz(0).item(1).getBool(fbfx::Mainflag));
  EXPECT_TRUE(p.sprjs[0]->database().billItems(TableId::CSXM).item(0).getBool(fbfx::Mainflag));
  EXPECT_TRUE(p.sprjs[1]->database().list(TableId::ZYCL).item(0).getBool(rcj::IsPSCLORSB));
  EXPECT_FALSE(p.sprjs[0]->database().list(TableId::ZYCL).item(0).getBool(rcj::IsPSCLORSB));
  // Writing back keeps everything else of the bill items, their fee lines and norm contents too.
  EXPECT_EQ(p.jz(1).count(), 5);
  EXPECT_EQ(p.jz(1).billItem(1).feeLines().count(), 1);
  EXPECT_EQ(p.jz(1).billItem(1).normContents().count(), 1);
  EXPECT_EQ(p.jz(1).item(2).getText(fbfx::Type), "10");
}

// Checks that write-back matches only listed items. Item 2, of unlisted type "10", shares item 1's
// GUID and keeps its mark when item 1 is unticked.
TEST(EvaluationSettings, UntickingClearsAMarkAndAnUnlistedItemWithTheSameGuidIsLeftAlone) {
  Project p;
  p.jz(0).item(1).setBool(fbfx::Mainflag, true);
  // A norm row sharing the GUID of the bill item must not take the bill item's tick.
  p.jz(0).item(2).setGuid(fbfx::UID, p.jz(0).item(1).uid());
  p.jz(0).item(2).setBool(fbfx::Mainflag, true);
  TEvaluationSettings d(p.sprjs, p.window, 0);
  // An existing Mainflag shows as ticked when the dialog opens.
  EXPECT_EQ(d.grid(Page::Building).cell(0, kEvalBillCheckColumn), "True");
  tick(d.grid(Page::Building), 0, kEvalBillCheckColumn, false);
  d.accept();
  EXPECT_FALSE(p.jz(0).item(1).getBool(fbfx::Mainflag));
  EXPECT_TRUE(p.jz(0).item(2).getBool(fbfx::Mainflag));
}

// Focusing the root leaves sub-project 0's rows in the grids. Ticks made there still belong to
// sub-project 0: grid rows 0 and 1 map to items 1 and 3.
TEST(EvaluationSettings, TheRootKeepsTheRowsOnScreenAndTheirTicks) {
  Project p;
  TEvaluationSettings d(p.sprjs, p.window, 0);
  tick(d.grid(Page::Building), 0, kEvalBillCheckColumn, true);
  d.focusNode(TEvaluationSettings::kRootNode);
  EXPECT_EQ(d.focusedNode(), TEvaluationSettings::kRootNode);
  EXPECT_EQ(d.shownSubProject(), 0);
  EXPECT_EQ(d.grid(Page::Building).cell(0, 1), "A0");
  // Ticked while the root has the focus: still the shown sub-project's rows.
  tick(d.grid(Page::Building), 1, kEvalBillCheckColumn, true);
  d.focusNode(1);
  d.accept();
  EXPECT_TRUE(p.jz(0).item(1).getBool(fbfx::Mainflag));
  EXPECT_TRUE(p.jz(0).item(3).getBool(fbfx::Mainflag));
  EXPECT_FALSE(p.jz(1).item(1).getBool(fbfx::Mainflag));
}

TEST(EvaluationSettings, TheCommandCommitsFirstAndCancelWritesNothing) {
  Project p;
  bool shown = false;
  // A false return from the callback acts as cancel: nothing is written and no refresh follows the
  // commit.
  EXPECT_FALSE(runEvaluationSettings(p.window, p.sprjs, 1, [&](TEvaluationSettings& d) {
    shown = true;
    tick(d.grid(Page::Building), 0, kEvalBillCheckColumn, true);
    d.focusNode(0);
    return false;
  }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(p.window.calls, std::vector<std::string>{"commit+save"});
  EXPECT_FALSE(p.jz(1).item(1).getBool(fbfx::Mainflag));

  p.window.calls.clear();
  // On a true return the ticks are written and the grids are refreshed after the commit.
  EXPECT_TRUE(runEvaluationSettings(p.window, p.sprjs, 1, [&](TEvaluationSettings& d) {
    tick(d.grid(Page::Building), 0, kEvalBillCheckColumn, true);
    return true;
  }));
  EXPECT_EQ(p.window.calls, (std::vector<std::string>{"commit+save", "refresh"}));
  EXPECT_TRUE(p.jz(1).item(1).getBool(fbfx::Mainflag));
  // Only indexes 0 and 1 exist, so index 2 throws.
  EXPECT_THROW(TEvaluationSettings(p.sprjs, p.window, 2), std::out_of_range);
}

}  // namespace
}  // namespace varnok
