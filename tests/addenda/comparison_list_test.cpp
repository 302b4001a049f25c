// The addendum comparison as the window lists it: row texts, filters by kind, totals per table,
// the bid's prices on the rows, and where each row stands in the open project.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "addenda/comparison_list.h"
#include "data/records.h"
#include "shell/numbers.h"
#include "tests/addenda/bid_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace addenda_test;

// The same fixture folder as in the compare tests.
const fs::path kFixtures = fs::path(VARNOK_FIXTURES) / "addenda";

// The two interface files of the fixture, the old one standing for the project.
std::unique_ptr<AddendumComparison> fixturePair(const fs::path& scratch) {
  // old.xml stands in for the project, and bidImpact is taken against it.
  auto a = std::make_unique<AddendumComparison>();
  a->project = readTenderBill(kFixtures / "old.xml", scratch / "old");
  a->tender = readTenderBill(kFixtures / "new.xml", scratch / "new");
  a->comparison = compareTenderBills(a->project, a->tender, false);
  a->impact = bidImpact(a->comparison, a->project);
  return a;
}

const ComparisonListRow& rowWithCode(const std::vector<ComparisonListRow>& rows, const std::string& code) {
  // Returns the first row whose code cell matches, and throws when there is none.
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const ComparisonListRow& r) { return r.cells[kColCode] == code; });
  if (it == rows.end()) throw std::logic_error("no row " + code);
  return *it;
}

TEST(ComparisonList, RowTextsOfEachKind) {
  test::TempDir scratch;
  const auto a = fixturePair(scratch.path());
  const auto rows = comparisonListRows(*a);
  struct Case {
    const char* code;
    const char* kinds;
    const char* unit;
    const char* oldQuantity;
    const char* newQuantity;
    const char* detail;
  };
  // One row of each kind plus an unchanged one. An added row has no old quantity and a removed row
  // no new quantity; the detail is empty for unchanged, removed and added rows.
  const Case cases[] = {
      {"500101001001", "未变", "m3", "100", "100", ""},
      {"500101002001", "数量变化", "m3", "50", "60", "数量变化：50 → 60（差 10）"},
      {"500101003001", "单位变化", "t", "30", "30", "单位变化：m3 → t"},
      {"500101004001", "名称或特征变化", "m2", "400", "400", "名称或特征变化：「堤身碾压｜压实度0.95」 → 「堤身碾压｜压实度0.98」"},
      {"500101005001", "位置变化", "m2", "20", "20", "位置变化：土方工程 → 基础工程"},
      {"500101006001", "删除", "项", "1", "", ""},
      {"500101007001", "新增", "m3", "", "800", ""},
  };
  for (const auto& c : cases) {
    const auto& r = rowWithCode(rows, c.code);
    EXPECT_EQ(r.table, TableId::JZGC) << c.code;
    EXPECT_EQ(r.cells[kColTable], "建筑工程") << c.code;
    EXPECT_EQ(r.cells[kColKinds], c.kinds) << c.code;
    // For the unit change, the unit cell shows the new unit t. For the removed row, it shows the
    // old row's "项".
    EXPECT_EQ(r.cells[kColUnit], c.unit) << c.code;
    EXPECT_EQ(r.cells[kColOldQuantity], c.oldQuantity) << c.code;
    EXPECT_EQ(r.cells[kColNewQuantity], c.newQuantity) << c.code;
    EXPECT_EQ(r.cells[kColDetail], c.detail) << c.code;
  }
  // The basic information's tender rows and the sporadic work are listed too.
  const auto period = std::find_if(rows.begin(), rows.end(), [](const ComparisonListRow& r) { return r.cells[kColName] == "计划工期"; });
  ASSERT_NE(period, rows.end());
  // The name and characteristics are joined with "｜" inside 「」 on each side of the arrow.
  EXPECT_EQ(period->cells[kColDetail], "名称或特征变化：「计划工期｜180天」 → 「计划工期｜150天」");
  EXPECT_EQ(comparisonColumnCaptions()[kColDetail], std::string("变化内容"));
}

TEST(ComparisonList, FiltersByKind) {
  test::TempDir scratch;
  const auto a = fixturePair(scratch.path());
  const auto rows = comparisonListRows(*a);
  // Collects the codes of JZGC rows that rowShown admits under a bitmask of kinds.
  const auto shownCodes = [&rows](unsigned kinds) {
    std::set<std::string> out;
    for (const auto& r : rows)
      if (r.table == TableId::JZGC && rowShown(r, kinds)) out.insert(r.cells[kColCode]);
    return out;
  };
  struct Case {
    unsigned kinds;
    std::set<std::string> codes;
  };
  // The default shows every change but hides unchanged rows. A mask of 0 shows nothing.
  const Case cases[] = {
      {kDefaultShownKinds,
       {"500101002001", "500101003001", "500101004001", "500101005001", "500101006001", "500101007001"}},
      {kindBit(ChangeKind::Quantity), {"500101002001"}},
      {kindBit(ChangeKind::Added) | kindBit(ChangeKind::Removed), {"500101006001", "500101007001"}},
      {kindBit(ChangeKind::Unit) | kindBit(ChangeKind::Text), {"500101003001", "500101004001"}},
      {kindBit(ChangeKind::Moved), {"500101005001"}},
      {kindBit(ChangeKind::Unchanged), {"500101001001", "500102001001"}},
      {0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shownCodes(c.kinds), c.codes) << c.kinds;
  // All kinds show all eight JZGC rows: six changed and two unchanged.
  EXPECT_EQ(shownCodes(kAllKinds).size(), 8u);
}

TEST(ComparisonList, TotalsPerTableAndOverall) {
  test::TempDir scratch;
  const auto a = fixturePair(scratch.path());
  const auto totals = comparisonTotalsRows(a->comparison);
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals.back().label, "合计");
  // The last row is the overall total and must equal the comparison's own totals.
  EXPECT_EQ(totals.back().counts, a->comparison.totals());
  const auto building = std::find_if(totals.begin(), totals.end(), [](const ComparisonTotalsRow& r) {
    // The building works row's label has some text before " / 建筑工程".
    return r.label.size() > std::string("建筑工程").size() && r.label.ends_with(" / 建筑工程");
  });
  ASSERT_NE(building, totals.end());
  // One of each of the six changes and 2 for the unchanged rows, matching the compare test's
  // count.
  EXPECT_EQ(building->counts, (std::array<int, kChangeKindCount>{1, 1, 1, 1, 1, 1, 2}));
  // A row per compared table of each sub-project, then the overall one.
  EXPECT_EQ(totals.size(), a->comparison.subProjects.size() * std::size(kComparedTables) + 1);
}

// The bid's own folder against its addendum: prices on the rows, review marks, rows located in
// the project's grids, and the project left as it was.
TEST(ComparisonList, AgainstTheOpenBid) {
  Fixture f;
  test::TempDir scratch;
  const fs::path project = f.dir / "bid";
  const std::string before = test::readBytes(project / "a.dat");
  // Reads the project folder and the tender file. The bytes of a.dat before and after show that
  // comparing does not write into the project.
  const auto a = compareAddendum(project, f.tenderFile, scratch / "tender", false);
  EXPECT_EQ(test::readBytes(project / "a.dat"), before);
  const auto rows = comparisonListRows(*a);

  TVnDataBase db(project / "a.dat");
  db.loadAll();
  const auto& list = db.billItems(TableId::JZGC);
  // Takes a bill's rate from the project's own building works list.
  const auto rateOf = [&list](const std::string& c) { return list.billItem(rowOf(list, c)).getDouble(fbfx::Rate); };

  const auto& quantity = rowWithCode(rows, code(2));
  EXPECT_FALSE(quantity.review);
  EXPECT_EQ(quantity.cells[kColRate], formatFixed(rateOf(code(2)), 2));
  // The quantity change keeps its rate, and the new total is 99 × rate with two decimals.
  EXPECT_EQ(quantity.cells[kColNewTotal], formatFixed(99 * rateOf(code(2)), 2));
  for (const std::string& c : {code(3), code(4), code(99)}) {
    EXPECT_TRUE(rowWithCode(rows, c).review) << c;
    // Review rows show "需复核" where the new total would be.
    EXPECT_EQ(rowWithCode(rows, c).cells[kColNewTotal], "需复核") << c;
  }
  const auto& unchanged = rowWithCode(rows, code(1));
  EXPECT_EQ(unchanged.cells[kColKinds], "未变");
  EXPECT_EQ(unchanged.cells[kColRate], formatFixed(rateOf(code(1)), 2));
  // An unchanged row keeps its rate and shows a delta of "0.00".
  EXPECT_EQ(unchanged.cells[kColDelta], "0.00");

  // Located rows are the project's grid rows, counted from 1.
  struct Case {
    std::string code;
    std::optional<ProjectLocation> at;
  };
  // A location is sub-project 0, grid "JZBF" and a row counted from 1. The removed code(5) is
  // still in the project, but the new code(99) has no location.
  const Case cases[] = {
      {code(2), ProjectLocation{0, "JZBF", rowOf(list, code(2)) + 1}},
      {code(5), ProjectLocation{0, "JZBF", rowOf(list, code(5)) + 1}},
      {code(6), ProjectLocation{0, "JZBF", rowOf(list, code(6)) + 1}},
      {code(99), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(projectLocation(*a, rowWithCode(rows, c.code)), c.at) << c.code;

  const std::string summary = comparisonSummary(*a);
  EXPECT_NE(summary.find("招标标识: 同一招标"), std::string::npos) << summary;
  // The summary states both bid totals with two decimals.
  EXPECT_NE(summary.find(fmt::format("投标总价: 变更前 {}，变更后 {}", formatFixed(a->impact.before, 2),
                                     formatFixed(a->impact.after, 2))),
            std::string::npos)
      << summary;
}

TEST(ComparisonList, DifferentTendersOnlyWhenForced) {
  Fixture f;
  test::TempDir scratch;
  // The fixture's interface bill names a tender of its own.
  const fs::path other = kFixtures / "new.xml";
  // new.xml names another tender, so it is refused unless forced.
  EXPECT_THROW(compareAddendum(f.dir / "bid", other, scratch / "a", false), DifferentTenderError);
  const auto forced = compareAddendum(f.dir / "bid", other, scratch / "b", true);
  EXPECT_NE(comparisonSummary(*forced).find("招标标识: 不同招标（强制对比）"), std::string::npos) << comparisonSummary(*forced);
  // A missing tender file fails with VarnokError.
  EXPECT_THROW(compareAddendum(f.dir / "bid", scratch / "missing.xml", scratch / "c", false), VarnokError);
}

}  // namespace
}  // namespace varnok
