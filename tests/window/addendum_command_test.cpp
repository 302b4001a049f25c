// 对比招标补遗 on an open bid project: the file asked for, the window's unsaved edits compared,
// different tenders only after the user agreed, and failures said rather than thrown.
#include <gtest/gtest.h>

#include <algorithm>

#include "session_test_support.h"
#include "window/addendum_command.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

const fs::path kAddendum = fs::path(VARNOK_FIXTURES) / "addenda" / "new.xml";

class AddendumCommand : public SessionTest {
 protected:
  // A bid project with one priced bill that the addendum changes, its quantity edited in the
  // grid and not yet saved.
  TfrmChild& openBid() {
    auto& child = openNew(false);
    // The tender this bid was made from, another than the fixture addendum's.
    child.subProject(0).setBillGuid("{8E5D3B1A-0000-4000-8000-0000000000C2}");
    auto& list = static_cast<TFBFXDataList&>(child.subProject(0).database().list(TableId::JZGC));
    auto& bill = list.item(list.add());
    bill.setText(fbfx::Type, "8");
    bill.setText(fbfx::Code, "500101002001");
    bill.setText(fbfx::Name, "土方回填");
    bill.setText(fbfx::Unit, "m3");
    bill.setDouble(fbfx::Quantity, 50);
    bill.setDouble(fbfx::Rate, 12.5);
    bill.setDouble(fbfx::Total, 625);
    child.RefreshGrids();
    auto& g = grid("DataViewJZGC");
    for (int r = 0; r < g.rowCount(); ++r)
      if (cell("DataViewJZGC", r, "项目编码") == "500101002001") setCell("DataViewJZGC", r, "数量", "55");
    return child;
  }
};

TEST_F(AddendumCommand, NothingHappensWhenNoFileIsChosen) {
  auto& child = openBid();
  ui.answerOpenFile("");
  EXPECT_EQ(runAddendumComparison(child, ui), nullptr);
  const auto asked = ui.events(ScriptedUi::Kind::ChooseOpenFile);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, kAddendumCommandCaption);
  EXPECT_EQ(asked[0].caption, kAddendumFileFilter);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(ui.questions().empty());
}

TEST_F(AddendumCommand, DifferentTendersAreComparedOnlyWhenTheUserAgrees) {
  auto& child = openBid();
  ui.answerOpenFile(kAddendum.string());
  ui.answerYesNo(DialogResult::No);
  EXPECT_EQ(runAddendumComparison(child, ui), nullptr);
  EXPECT_EQ(ui.questions(), std::vector<std::string>{kAddendumForceQuestion});

  ui.answerOpenFile(kAddendum.string());
  ui.answerYesNo(DialogResult::Yes);
  const auto a = runAddendumComparison(child, ui);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->comparison.forced);
  EXPECT_EQ(ui.unusedAnswers(), 0u);
  // The quantity typed in the grid is what was compared.
  const auto rows = comparisonListRows(*a);
  const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.cells[kColCode] == "500101002001"; });
  ASSERT_NE(it, rows.end());
  EXPECT_EQ(it->cells[kColOldQuantity], "55");
  EXPECT_EQ(it->cells[kColNewQuantity], "60");
  EXPECT_EQ(it->cells[kColRate], "12.50");
  const auto at = projectLocation(*a, *it);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->tableCode, "JZBF");
  EXPECT_EQ(cell("DataViewJZGC", at->row - 1, "项目编码"), "500101002001");
}

TEST_F(AddendumCommand, AFileThatCannotBeReadIsSaid) {
  auto& child = openBid();
  ui.answerOpenFile((home.path() / "缺失.xml").string());
  EXPECT_EQ(runAddendumComparison(child, ui), nullptr);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("不存在"), std::string::npos) << ui.messages()[0];
}

}  // namespace
}  // namespace varnok::test
