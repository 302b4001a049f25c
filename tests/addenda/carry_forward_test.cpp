// A priced bid carried forward onto an addendum: unchanged prices to the cent, totals recomputed,
// changed items left for review, the old project untouched, and the checks agreeing.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "addenda/carry_forward.h"
#include "addenda/comparison_report.h"
#include "data/project_xml.h"
#include "data/review_marks.h"
#include "package/tender_file.h"
#include "package/working_folder.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "tests/addenda/bid_fixture.h"
#include "tests/checks/sample_project.h"
#include "tests/package/tender_support.h"
#include "tests/support/shell_run.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using namespace addenda_test;

// Runs the command-line tool at VARNOK_CLI with its home folder at VARNOK_HOME_DIR. The arguments
// are appended as given, so every caller puts single quotes around its own paths.
test::ShellRun cli(const std::string& args) {
  return test::runShell(std::string(VARNOK_CLI) + " --home '" + VARNOK_HOME_DIR + "' " + args);
}

// checkType → row GUIDs of a check run's JSON findings. Scanned by hand: GCC 12 warns inside
// std::regex at -O2.
std::multimap<std::string, std::string> findings(const std::string& json) {
  std::multimap<std::string, std::string> out;
  const std::string typeKey = "\"checkType\":\"", rowKey = "\",\"rowId\":", guidKey = ",\"guid\":\"";
  // Each occurrence of typeKey starts a candidate finding. The next search begins one character
  // past it, so a candidate skipped by continue cannot stall the loop.
  for (size_t at = json.find(typeKey); at != std::string::npos; at = json.find(typeKey, at + 1)) {
    const size_t typeStart = at + typeKey.size();
    const size_t typeEnd = json.find('"', typeStart);
    // The type must be followed directly by rowKey. A finding with its fields in another order, or
    // with an unclosed type, is skipped rather than misread.
    if (typeEnd == std::string::npos || json.compare(typeEnd, rowKey.size(), rowKey) != 0) continue;
    size_t digits = typeEnd + rowKey.size();
    const size_t firstDigit = digits;
    while (digits < json.size() && json[digits] >= '0' && json[digits] <= '9') ++digits;
    // rowId needs at least one digit and must be followed directly by guidKey. For example,
    // "\"checkType\":\"X\",\"rowId\":12,\"guid\":\"G\"" gives the pair ("X", "G").
    if (digits == firstDigit || json.compare(digits, guidKey.size(), guidKey) != 0) continue;
    const size_t guidStart = digits + guidKey.size();
    const size_t guidEnd = json.find('"', guidStart);
    if (guidEnd == std::string::npos) continue;
    // A multimap, because one type reports many rows and one row can appear under several types.
    out.emplace(json.substr(typeStart, typeEnd - typeStart), json.substr(guidStart, guidEnd - guidStart));
  }
  return out;
}

TEST(CarryForward, KeepsValidPricesMarksTheRestAndLeavesTheBidAlone) {
  Fixture f;
  // The package's bytes are taken before the carry, so the comparison afterwards proves that
  // carryForward wrote nothing into its source.
  const std::string bidBytes = test::readBytes(f.bidPackage);
  test::TempDir scratch;
  const auto result = carryForward(f.bidPackage, f.tenderFile, f.out, scratch.path(), Settings{});
  EXPECT_EQ(test::readBytes(f.bidPackage), bidBytes);

  std::set<std::string> review;
  // Each review line is keyed as "code what", so the set comparison ignores order.
  for (const auto& l : result.review) review.insert(l.code + " " + l.what);
  // Of the addendum's six changes, only the unit, characteristics and added ones need review. The
  // quantity change and the move keep their prices, and the removal lands in dropped.
  EXPECT_EQ(review, (std::set<std::string>{code(3) + " 单位变化", code(4) + " 名称或特征变化", code(99) + " 新增"}));
  ASSERT_EQ(result.dropped.size(), 1u);
  EXPECT_EQ(result.dropped[0].code, code(5));
  // 25 bills of the building works, one removed, two changed; the other tables' bills as they were.
  EXPECT_EQ(result.carried.size(), 22u + 3 + 2 + 1);

  // The bid folder holds the data the package was made from, so it supplies the old rows and
  // prices to compare against.
  TVnDataBase bid(f.dir / "bid" / "a.dat");
  bid.loadAll();
  const fs::path opened = f.dir / "opened";
  // The output is a package. It is unpacked into a working folder, and that folder's a.dat is read
  // back.
  ASSERT_TRUE(unpackPackage(f.out, opened, ""));
  TVnDataBase carried(opened / "a.dat");
  carried.loadAll();
  const auto& before = bid.billItems(TableId::JZGC);
  const auto& after = carried.billItems(TableId::JZGC);
  std::set<std::string> unpriced;
  double sum = 0;
  // Rows for which isBill is false are skipped here. The norm rows below each bill are reached
  // through i + n.
  for (int i = 0; i < after.count(); ++i) {
    const auto& item = after.billItem(i);
    if (!isBill(item)) continue;
    const std::string c = item.getText(fbfx::Code);
    sum += item.getDouble(fbfx::Total);
    // This is exact equality, not a tolerance: every total must be quantity times rate. That also
    // holds for code(2), whose quantity became 99.
    EXPECT_EQ(item.getDouble(fbfx::Total), item.getDouble(fbfx::Quantity) * item.getDouble(fbfx::Rate)) << c;
    const int old = rowOf(before, c);
    // The three review items must have rate 0 and no norms under them. The next row, if there is
    // one, must not be of type "10", which the code below treats as a norm.
    if (c == code(3) || c == code(4) || c == code(99)) {
      EXPECT_EQ(item.getDouble(fbfx::Rate), 0) << c;
      EXPECT_TRUE(i + 1 == after.count() || after.item(i + 1).getText(fbfx::Type) != "10") << c;
      // The GUIDs collected here must equal the review marks written into the project file.
      unpriced.insert(guidToString(item.uid()));
      continue;
    }
    // Every other carried bill must exist in the bid, or its old prices cannot be checked.
    ASSERT_GE(old, 0) << c;
    EXPECT_EQ(item.getDouble(fbfx::Rate), before.item(old).getDouble(fbfx::Rate)) << c;
    EXPECT_EQ(item.getDouble(fbfx::Labor), before.item(old).getDouble(fbfx::Labor)) << c;
    // In the fixture, each priced bill has its two norms directly below it. So i + n and old + n
    // address the same norm on both sides, and each norm keeps three fee lines.
    for (int n = 1; n <= 2; ++n) {
      ASSERT_LT(i + n, after.count()) << c;
      const auto& norm = after.billItem(i + n);
      EXPECT_EQ(norm.getText(fbfx::Type), "10") << c;
      EXPECT_EQ(norm.feeLines().count(), 3) << c;
      EXPECT_EQ(norm.getDouble(fbfx::Rate), before.item(old + n).getDouble(fbfx::Rate)) << c;
    }
  }
  EXPECT_EQ(after.billItem(rowOf(after, code(2))).getDouble(fbfx::Quantity), 99);
  // In the bid, code(6) comes before code(7). After the carry it must follow code(7), as in the
  // addendum.
  EXPECT_LT(rowOf(before, code(6)), rowOf(before, code(7)));
  EXPECT_GT(rowOf(after, code(6)), rowOf(after, code(7))) << "the moved bill stays where the addendum put it";
  // Row 0 holds the table total. It must equal the exact sum of the bill totals gathered in the
  // loop.
  EXPECT_EQ(after.item(0).getDouble(fbfx::Total), sum);

  std::set<std::string> marked;
  for (const auto& m : readReviewMarks(opened / kProjectXmlName)) marked.insert(m.uid);
  // The marks and the unpriced items must be the same GUIDs, with none missing and none extra.
  EXPECT_EQ(marked, unpriced);
  // The summary states the recomputed totals; the bidder's own rows and price basis came along.
  const auto& summary = carried.list(TableId::GCHZ);
  for (int i = 0; i < summary.count(); ++i)
    if (summary.item(i).getText(oounit::Variable) == "YSST_JZBF_HJ") {
      EXPECT_EQ(summary.item(i).getDouble(oounit::Total), sum);
    }
  EXPECT_EQ(carried.list(TableId::FLSZ).count(), bid.list(TableId::FLSZ).count());
  bool bidder = false;
  for (int i = 0; i < carried.basicInfo().count(); ++i)
    bidder |= carried.basicInfo().item(i).getText(jbxx::Content) == "某水电建设公司";
  EXPECT_TRUE(bidder);

  // The calculation checks find every figure in agreement; the normative checks find nothing but
  // the marked items, each of them "需复核".
  auto r = cli("check '" + f.out.string() + "' --mode 0 --bid --json");
  // Mode 0 must exit with 0 and report "problems":0 in its JSON.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has("\"problems\":0,")) << r.out;
  r = cli("check '" + f.out.string() + "' --mode 1 --bid --json");
  ASSERT_EQ(r.status, 0) << r.out;
  std::set<std::string> reviewed;
  // Every mode 1 finding must name a marked GUID. FBFXQDXFH findings are gathered so the set can
  // be compared with all marks.
  for (const auto& [type, guid] : findings(r.out)) {
    EXPECT_TRUE(marked.count(guid)) << type << " " << guid << "\n" << r.out;
    if (type == "FBFXQDXFH") reviewed.insert(guid);
  }
  EXPECT_EQ(reviewed, marked);

  // Once a marked item is priced it is no longer reported.
  auto& priced = carried.billItems(TableId::JZGC).billItem(rowOf(after, code(99)));
  // Prices the code(99) bill and saves into the unpacked folder. The next check runs on that
  // folder, not on f.out.
  priced.setDouble(fbfx::Rate, 35);
  carried.saveAll();
  r = cli("check '" + opened.string() + "' --mode 1 --bid --json");
  ASSERT_EQ(r.status, 0) << r.out;
  reviewed.clear();
  for (const auto& [type, guid] : findings(r.out))
    if (type == "FBFXQDXFH") reviewed.insert(guid);
  // Two of the three marked items are still unpriced, so exactly those two are still reported.
  EXPECT_EQ(reviewed.size(), 2u);
  EXPECT_FALSE(reviewed.count(guidToString(priced.uid())));
}

TEST(CarryForward, ASubProjectNewInTheAddendumIsMarkedThroughout) {
  Fixture f;
  const auto xml = f.dir / "tender" / kProjectXmlName;
  auto entries = readSubProjectList(xml);
  // A second sub-project with data file b.dat is appended to the tender folder's project list
  // before that folder is packed.
  entries.push_back({"{8E5D3B1A-0000-4000-8000-000000000002}", "{8E5D3B1A-0000-4000-8000-0000000000B2}", "二号单项", "b.dat"});
  writeSubProjectList(xml, entries);
  {
    TVnDataBase db(f.dir / "tender" / "b.dat");
    // Fills two JDGC items into the new data file. The review below expects both of them as added.
    sample::fillItems(db, TableId::JDGC, 2, "机电", {});
    db.saveAll();
  }
  // The folder is repacked and wrapped as a tender file, so f.tenderFile now holds the extra
  // sub-project.
  ASSERT_TRUE(packWorkingFolder(f.dir / "tender", f.dir / "tender.QX", "", true, Settings{}).ok);
  test::writeBytes(f.tenderFile, tenderFileAround(f.dir / "tender.QX"));
  test::TempDir scratch;
  const auto result = carryForward(f.bidPackage, f.tenderFile, f.out, scratch.path(), Settings{});
  std::set<std::string> added;
  for (const auto& l : result.review)
    if (l.subProject == "二号单项") added.insert(l.code + " " + l.what);
  // The bid has no such sub-project, so each of its bills is new and listed for review.
  EXPECT_EQ(added, (std::set<std::string>{"500200000001 新增", "500200000002 新增"}));
  const fs::path opened = f.dir / "opened";
  ASSERT_TRUE(unpackPackage(f.out, opened, ""));
  // The three marks of the first sub-project plus the two new bills.
  EXPECT_EQ(readReviewMarks(opened / kProjectXmlName).size(), 3u + 2);
  TVnDataBase second(opened / "b.dat");
  second.loadAll();
  const auto& list = second.billItems(TableId::JDGC);
  // Bills unpriced, so the sections and the root add up to nothing.
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i).getText(fbfx::Type) != "10") {
      // Rows other than norms include the sections and the root. With every bill at zero, they
      // must be zero too.
      EXPECT_EQ(list.item(i).getDouble(fbfx::Total), 0) << i;
    }
}

TEST(CarryForward, ImpactOnTheBid) {
  Fixture f;
  test::TempDir scratch;
  // The package is read as the priced bid, the bid folder as the old tender bill and the tender
  // file as the new one. Each read gets its own scratch folder.
  const TenderBill bid = readTenderBill(f.bidPackage, scratch / "bid");
  const TenderBill before = readTenderBill(f.dir / "bid", scratch / "old");
  const TenderBill after = readTenderBill(f.tenderFile, scratch / "new");
  // false means the comparison is not forced. It would throw if the two sides named different
  // tenders.
  const BillComparison cmp = compareTenderBills(before, after, false);
  const BidImpact impact = bidImpact(cmp, bid);
  const auto& jz = bid.subProjects[0].rows(TableId::JZGC);
  // Looks up a bid row by code. It throws instead of returning a default row, so a missing code
  // fails the test.
  const auto rowWith = [&jz](const std::string& c) {
    for (const auto& r : jz)
      if (r.code == c) return r;
    throw std::logic_error("no row " + c);
  };
  double expected = impact.before;
  for (const auto& l : impact.lines) {
    const auto& s = cmp.subProjects[static_cast<size_t>(l.subProject)];
    // A removed change has only an old row, so its code comes from the old side. Every other
    // change is read from the new side.
    const std::string c = l.change.removed() ? cmp.oldRow(s, l.table, l.change).code : cmp.newRow(s, l.table, l.change).code;
    if (c == code(2)) {
      EXPECT_EQ(l.rate, rowWith(c).rate);
      // The quantity change keeps the bid's rate, so the new total is 99 × rate and no review is
      // needed.
      EXPECT_EQ(l.newTotal, 99 * rowWith(c).rate);
      EXPECT_FALSE(l.review);
    }
    if (c == code(5)) {
      // A removal subtracts the whole old total of the bill.
      EXPECT_EQ(l.delta(), -rowWith(c).total);
    }
    if (c == code(3) || c == code(4) || c == code(99)) {
      EXPECT_TRUE(l.review) << c;
    }
    // Starting from before, adding each line's delta must give after.
    expected += l.delta();
  }
  // One line for each of the six changes. Unchanged rows make no line.
  EXPECT_EQ(impact.lines.size(), 6u);
  EXPECT_DOUBLE_EQ(impact.after, expected);
  // The review amount is the old totals of code(3) and code(4). code(99) has no old total, so it
  // adds nothing.
  EXPECT_DOUBLE_EQ(impact.reviewAmount, rowWith(code(3)).total + rowWith(code(4)).total);
}

TEST(CarryForwardCli, DiffAndCarry) {
  Fixture f;
  const std::string old = "'" + (f.dir / "bid").string() + "'";
  const std::string tender = "'" + f.tenderFile.string() + "'";
  // diff-tender compares the old bid folder with the tender file. With --bid it also reports the
  // bid total.
  auto r = cli("diff-tender " + old + " " + tender + " --bid '" + f.bidPackage.string() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has("招标标识: 同一招标")) << r.out;
  // 25 bills less the five that changed (code 2 to 6) leaves 20 unchanged. code(99) is the one
  // added.
  EXPECT_TRUE(r.has("建筑工程 (JZGC): 新增 1，删除 1，数量变化 1，单位变化 1，名称或特征变化 1，位置变化 1，未变 20")) << r.out;
  EXPECT_TRUE(r.has("投标总价: 变更前 ")) << r.out;
  r = cli("diff-tender " + old + " " + tender + " --json");
  ASSERT_EQ(r.status, 0) << r.out;
  // The JSON totals appear in the order added, removed, quantity, unit, text, moved.
  EXPECT_TRUE(r.has("\"totals\":{\"added\":1,\"removed\":1,\"quantity\":1,\"unit\":1,\"text\":1,\"moved\":1,")) << r.out;

  r = cli("carry-forward '" + f.bidPackage.string() + "' " + tender + " --out '" + f.out.string() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  // 28 carried matches the first test's 22 + 3 + 2 + 1. The 3 are the review items and the 1 is
  // the removed bill.
  EXPECT_TRUE(r.has("沿用单价 28 项，需复核 3 项，已删除 1 项")) << r.out;
  EXPECT_TRUE(r.has("需复核 一号单项 JZGC " + code(99) + " 施工围堰: 新增")) << r.out;
  EXPECT_TRUE(fs::exists(f.out));
}

TEST(CarryForwardCli, BadInput) {
  Fixture f;
  const fs::path fixtures = fs::path(VARNOK_FIXTURES) / "addenda";
  test::TempDir dir;
  std::string other = test::readBytes(fixtures / "new.xml");
  // Replaces one 12-character run of the fixture with another of the same length, so the copy
  // names a different tender.
  other.replace(other.find("00000000B111"), 12, "00000000C222");
  test::writeBytes(dir / "other.xml", other);
  const std::string bid = "'" + f.bidPackage.string() + "'";
  struct Case {
    std::string args, message;
  };
  // Every case must fail with a nonzero status and print its message as part of the output.
  for (const auto& c : std::vector<Case>{
           {"diff-tender '" + (fixtures / "old.xml").string() + "' '" + (dir / "other.xml").string() + "'",
            "两份清单不属于同一招标项目，不能对比。（确认要对比时加 --force）"},
           {"diff-tender '" + (fixtures / "old.xml").string() + "' /nonexistent.xml", "不存在"},
           {"carry-forward " + bid + " '" + (fixtures / "new.xml").string() + "' --out '" + (dir / "x.QX").string() + "'",
            "新招标清单须是招标文件、工程文件或工程文件夹"},
           {"carry-forward " + bid + " '" + f.tenderFile.string() + "' --out " + bid, "新工程不能写在原投标工程上"},
           {"carry-forward " + bid + " '" + f.tenderFile.string() + "'", "--out"},
       }) {
    const auto r = cli(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_TRUE(r.has(c.message)) << c.args << "\n" << r.out;
  }
  // The carry rejected for its non-tender source must not have written its output.
  EXPECT_FALSE(fs::exists(dir / "x.QX"));
  // --force lifts the refusal of the first case, and the output says the comparison was forced.
  const auto forced = cli("diff-tender '" + (fixtures / "old.xml").string() + "' '" + (dir / "other.xml").string() + "' --force");
  EXPECT_EQ(forced.status, 0) << forced.out;
  EXPECT_TRUE(forced.has("招标标识: 不同招标（强制对比）")) << forced.out;
}

}  // namespace
}  // namespace varnok
