// Two tender bills that differ by a known set of changes, rows whose match is not certain, and
// sources that are not tender bills.
#include <gtest/gtest.h>

#include <algorithm>

#include "addenda/bill_compare.h"
#include "addenda/comparison_report.h"
#include "package/tender_file.h"
#include "tests/package/tender_support.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Folder of the old.xml and new.xml interface files shared by these tests.
const fs::path kFixtures = fs::path(VARNOK_FIXTURES) / "addenda";

// "kind:code-or-name" for every change of a table that is not "unchanged", sorted.
std::vector<std::string> changesOf(const BillComparison& cmp, TableId table) {
  std::vector<std::string> out;
  const auto& s = cmp.subProjects.at(0);
  for (const auto& t : s.tables) {
    if (t.table != table) continue;
    for (const auto& c : t.changes) {
      // A removed change has only an old row, so its identity comes from the old side.
      const BillRow& r = c.removed() ? cmp.oldRow(s, table, c) : cmp.newRow(s, table, c);
      // Rows without a code are identified by name, giving entries such as "text:计划工期".
      const std::string id = r.code.empty() ? r.name : r.code;
      // One change can have several kinds, and each kind other than Unchanged gives its own entry.
      for (int k = 0; k < kChangeKindCount; ++k)
        if (static_cast<ChangeKind>(k) != ChangeKind::Unchanged && c.has(static_cast<ChangeKind>(k)))
          out.push_back(std::string(changeKindKey(static_cast<ChangeKind>(k))) + ":" + id);
    }
  }
  // Sorted, so expected lists can be written in one fixed order.
  std::sort(out.begin(), out.end());
  return out;
}

// Throws when the table was not compared, so a missing table fails instead of reading nothing.
const TableComparison& tableOf(const BillComparison& cmp, TableId table) {
  for (const auto& t : cmp.subProjects.at(0).tables)
    if (t.table == table) return t;
  throw std::logic_error("table not compared");
}

TEST(CompareTenderBills, FixturePairListsExactlyTheKnownChanges) {
  test::TempDir scratch;
  const TenderBill before = readTenderBill(kFixtures / "old.xml", scratch / "a");
  const TenderBill after = readTenderBill(kFixtures / "new.xml", scratch / "b");
  const BillComparison cmp = compareTenderBills(before, after, false);
  EXPECT_EQ(cmp.relation, "同一招标");
  ASSERT_EQ(cmp.subProjects.size(), 1u);

  // One code for each of the six change kinds in the building works.
  EXPECT_EQ(changesOf(cmp, TableId::JZGC),
            (std::vector<std::string>{"added:500101007001", "moved:500101005001", "quantity:500101002001",
                                      "removed:500101006001", "text:500101004001", "unit:500101003001"}));
  const auto& jz = tableOf(cmp, TableId::JZGC);
  EXPECT_EQ(jz.count(ChangeKind::Unchanged), 2);
  EXPECT_TRUE(jz.issues.empty());
  for (const auto& c : jz.changes) {
    if (c.has(ChangeKind::Quantity)) {
      // Quantities are compared as the texts read from the bill.
      EXPECT_EQ(cmp.oldRow(cmp.subProjects[0], TableId::JZGC, c).quantity, "50");
      EXPECT_EQ(cmp.newRow(cmp.subProjects[0], TableId::JZGC, c).quantity, "60");
    }
    if (c.has(ChangeKind::Moved)) {
      EXPECT_EQ(cmp.oldRow(cmp.subProjects[0], TableId::JZGC, c).section, "土方工程");
      EXPECT_EQ(cmp.newRow(cmp.subProjects[0], TableId::JZGC, c).section, "基础工程");
    }
    if (!c.added() && !c.removed()) {
      // Every matched pair in this fixture was matched by identity ("标识").
      EXPECT_STREQ(c.matchedBy, "标识");
    }
  }
  // The tender's own basic information (the bidder's rows are not the tender's), other items and
  // sporadic work.
  EXPECT_EQ(changesOf(cmp, TableId::JBXX), (std::vector<std::string>{"text:计划工期"}));
  EXPECT_EQ(tableOf(cmp, TableId::JBXX).count(ChangeKind::Unchanged), 1);
  EXPECT_EQ(changesOf(cmp, TableId::LXXM), (std::vector<std::string>{"added:技工"}));
  EXPECT_EQ(tableOf(cmp, TableId::LXXM).count(ChangeKind::Unchanged), 2);
  EXPECT_EQ(changesOf(cmp, TableId::QTXM), std::vector<std::string>{});
  EXPECT_EQ(tableOf(cmp, TableId::QTXM).count(ChangeKind::Unchanged), 3);

  const auto totals = cmp.totals();
  // Added is 2: the JZGC bill plus the LXXM row "技工". Text is 2: the JZGC bill plus "计划工期".
  // Removed is 1.
  EXPECT_EQ(totals[static_cast<size_t>(ChangeKind::Added)], 2);
  EXPECT_EQ(totals[static_cast<size_t>(ChangeKind::Removed)], 1);
  EXPECT_EQ(totals[static_cast<size_t>(ChangeKind::Text)], 2);

  const std::string text = comparisonText(cmp, nullptr);
  // The difference shown is the new quantity less the old one: 60 − 50 = 10.
  EXPECT_NE(text.find("数量变化 500101002001 土方回填: 50 → 60（差 10）"), std::string::npos) << text;
  EXPECT_NE(text.find("单位变化 500101003001 土方外运: m3 → t"), std::string::npos) << text;
  EXPECT_NE(text.find("位置变化 500101005001 清基: 土方工程 → 基础工程"), std::string::npos) << text;
  EXPECT_NE(text.find("建筑工程 (JZGC): 新增 1，删除 1，数量变化 1，单位变化 1，名称或特征变化 1，位置变化 1，未变 2"),
            std::string::npos)
      << text;
}

// Builds a minimal bill row with unit "m3", quantity "1" (value 1), section "一" and type 8. Its
// index is left to numbered.
BillRow row(std::string code, std::string name, std::string variable = {}, std::string section = "一") {
  BillRow r;
  r.code = std::move(code);
  r.name = std::move(name);
  r.variable = std::move(variable);
  r.unit = "m3";
  r.quantity = "1";
  r.quantityValue = 1;
  r.section = std::move(section);
  r.type = 8;
  return r;
}

std::vector<BillRow> numbered(std::vector<BillRow> rows) {
  // Indexes follow position. issuesOf reports them as the row, for example "新1".
  for (size_t i = 0; i < rows.size(); ++i) rows[i].index = static_cast<int>(i);
  return rows;
}

// "kind side row key" of every issue, and "old>new" of every pair.
std::vector<std::string> issuesOf(const TableComparison& t) {
  std::vector<std::string> out;
  // The side is "旧" for the old bill and "新" for the new one, followed by the row index and the
  // key.
  for (const auto& i : t.issues) out.push_back(i.kind + (i.oldSide ? " 旧" : " 新") + std::to_string(i.row) + " " + i.key);
  return out;
}
std::vector<std::string> pairsOf(const TableComparison& t) {
  std::vector<std::string> out;
  for (const auto& c : t.changes)
    if (!c.added() && !c.removed()) out.push_back(std::to_string(c.oldRow) + ">" + std::to_string(c.newRow));
  return out;
}

TEST(CompareTenderBills, UncertainRowsAreListedNeverMatched) {
  struct Case {
    const char* what;
    std::vector<BillRow> oldRows, newRows;
    std::vector<std::string> issues, pairs;
  };
  // Each case gives old and new rows, the expected issues in any order and the expected pairs in
  // order. In the ambiguous case the key is name|unit|section.
  const std::vector<Case> cases = {
      {"a code twice in the new bill matches neither",
       {row("500101001001", "挖土")},
       {row("500101001001", "挖土甲"), row("500101001001", "挖土乙")},
       {"重复编码 新0 500101001001", "重复编码 新1 500101001001"},
       {}},
      {"an identity twice is listed; the code still pairs the rows",
       {row("500101001001", "挖土", "QD1"), row("500101002001", "回填", "QD1")},
       {row("500101001001", "挖土", "QD1"), row("500101002001", "回填", "QD2")},
       {"重复标识 旧0 QD1", "重复标识 旧1 QD1"},
       {"0>0", "1>1"}},
      {"an empty code is listed and the name pairs the rows",
       {row("", "挖土")},
       {row("", "挖土")},
       {"空编码 旧0 挖土", "空编码 新0 挖土"},
       {"0>0"}},
      {"two rows of one name, unit and place make the match ambiguous",
       {row("", "挖土"), row("", "挖土")},
       {row("", "挖土")},
       {"匹配不唯一 旧0 挖土|m3|一", "匹配不唯一 旧1 挖土|m3|一", "匹配不唯一 新0 挖土|m3|一", "空编码 旧0 挖土", "空编码 旧1 挖土",
        "空编码 新0 挖土"},
       {}},
      {"the same name in another place is not a match by name",
       {row("", "挖土", "", "一")},
       {row("", "挖土", "", "二")},
       {"空编码 旧0 挖土", "空编码 新0 挖土"},
       {}},
  };
  for (const auto& c : cases) {
    // Compares the row lists directly, without reading files.
    const auto t = compareTables(TableId::JZGC, numbered(c.oldRows), numbered(c.newRows));
    auto issues = issuesOf(t);
    // Both lists are sorted, because the order of issues is not asserted.
    std::sort(issues.begin(), issues.end());
    auto expected = c.issues;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(issues, expected) << c.what;
    EXPECT_EQ(pairsOf(t), c.pairs) << c.what;
    // Every row is accounted for once: paired, added or removed.
    int rows = 0;
    // A paired change counts 2 and an added or removed one counts 1. The sum must equal all rows,
    // so no row is lost or paired twice.
    for (const auto& ch : t.changes) rows += (ch.oldRow >= 0) + (ch.newRow >= 0);
    EXPECT_EQ(rows, static_cast<int>(c.oldRows.size() + c.newRows.size())) << c.what;
  }
}

TEST(CompareTenderBills, DifferentTendersOnlyWhenForced) {
  test::TempDir dir;
  std::string xml = test::readBytes(kFixtures / "new.xml");
  // The same replacement as in the command-line test, giving a bill of another tender.
  xml.replace(xml.find("00000000B111"), 12, "00000000C222");
  test::writeBytes(dir / "other.xml", xml);
  const TenderBill before = readTenderBill(kFixtures / "old.xml", dir / "a");
  const TenderBill other = readTenderBill(dir / "other.xml", dir / "b");
  // Without force, the comparison refuses with DifferentTenderError.
  EXPECT_THROW(compareTenderBills(before, other, false), DifferentTenderError);
  const BillComparison cmp = compareTenderBills(before, other, true);
  EXPECT_TRUE(cmp.forced);
  EXPECT_NE(comparisonText(cmp, nullptr).find("招标标识: 不同招标（强制对比）"), std::string::npos);
  EXPECT_NE(comparisonJson(cmp, nullptr).find("\"relation\":\"不同招标\",\"forced\":true"), std::string::npos);
  // Without an identity on one side nothing is refused, and the output says it could not tell.
  xml.replace(xml.find("GUID=\"{5A1E0000-0000-4000-8000-00000000C222}\""), 45, "");
  test::writeBytes(dir / "anonymous.xml", xml);
  const TenderBill anonymous = readTenderBill(dir / "anonymous.xml", dir / "c");
  // Not forced, and still no throw, because one side has no identity to compare.
  const BillComparison unknown = compareTenderBills(before, anonymous, false);
  EXPECT_NE(comparisonText(unknown, nullptr).find("无法确认"), std::string::npos);
}

TEST(ReadTenderBill, RefusesWhatIsNotATenderBill) {
  test::TempDir dir;
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "outside");
  // The data file name climbs out of the folder with "../", which must be refused.
  test::writeBytes(dir / "outside" / "ATemp.xml",
                   "<bus><sprjs><sprj sprjguid=\"a\" qdguid=\"\" sprjname=\"一\" sprjfilename=\"../a.dat\"/></sprjs></bus>");
  fs::create_directories(dir / "missing");
  // The data file a.dat is named but never written.
  test::writeBytes(dir / "missing" / "ATemp.xml",
                   "<bus><sprjs><sprj sprjguid=\"a\" qdguid=\"\" sprjname=\"一\" sprjfilename=\"a.dat\"/></sprjs></bus>");
  struct Case {
    std::string name, bytes, message;  // bytes empty: the path is given as it is
  };
  const std::vector<Case> cases = {
      {"nothing.xml", "", "不存在"},
      {"text.txt", "plain words", "既不是接口文件、招标文件，也不是工程文件"},
      {"root.xml", "<Root/>", "没有 Project 元素"},
      {"broken.xml", "<Project><ConstructionTable>", "不是接口文件"},
      {"broken.QX", std::string("PK\x03\x04", 4) + "not really a zip", "无法打开工程文件"},
      {"garbage.招标文件", buildPackedTenderFile(3, "not an archive"), "文件解压失败"},
      {"empty", "", "没有工程文件 ATemp.xml"},
      {"outside", "", "不合法"},
      {"missing", "", "数据文件 a.dat 不存在"},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / c.name;
    // Cases with empty bytes use the path as it is: the folders made above, or a file that does
    // not exist.
    if (!c.bytes.empty()) test::writeBytes(file, c.bytes);
    try {
      readTenderBill(file, dir / ("scratch-" + c.name));
      // Reaching this line means no error was thrown.
      ADD_FAILURE() << c.name << " was read";
    } catch (const VarnokError& e) {
      // Only VarnokError is caught. Any other exception escapes and fails the test, and each
      // message need only be contained in what().
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing" / "a.dat")) << "reading must not create a table file";
}

}  // namespace
}  // namespace varnok
