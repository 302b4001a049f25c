/*
 * Feeds hand-built table sets to single registered checks and compares both what they report and
 * what they write back into the working copy. One parameterised test is driven by a table of
 * ComputedCase rows, each setting up a table set, naming a check type and listing the expected
 * findings and field values afterwards. Separate tests cover checks that need a window's rate
 * selections, open sub-projects, calculator variables or expression text, the error raised by a
 * malformed section type, and floating-point leftovers of section sums.
 */
#include <gtest/gtest.h>

#include <functional>

#include "calc/calculator.h"
#include "checks/check_test_support.h"
#include "shell/errors.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using test::addItem;
using test::addLine;
using test::Seen;

// Findings from these two tables carry the module codes JZBF and LSBF.
constexpr auto JZ = TableId::JZGC;
constexpr auto CS = TableId::CSXM;

// after lists fields that must hold a value once the check has run: a recomputed value written
// back, or an old value left alone because it was within tolerance.
struct ComputedCase {
  const char* what;
  const char* checkType;
  std::function<void(TVnDataBase&)> setup;
  std::vector<Seen> expected;
  // A field of a row of the working copy after the check: table, row, field, value.
  std::vector<std::tuple<TableId, int, const FieldDef*, double>> after = {};
};
std::ostream& operator<<(std::ostream& os, const ComputedCase& c) { return os << c.checkType << ": " << c.what; }

class ComputedChecks : public testing::TestWithParam<ComputedCase> {};

TEST_P(ComputedChecks, ReportAndWriteTheRecomputedValue) {
  test::TempDir dir;
  TVnDataBase db(dir / "sub.dat");
  GetParam().setup(db);
  EXPECT_EQ(test::seen(test::CheckRun{}.run(GetParam().checkType, db)), GetParam().expected);
  // after rows count from 0 while findings count from 1, so the message adds 1 to match.
  for (const auto& [table, row, field, value] : GetParam().after)
    EXPECT_DOUBLE_EQ(db.list(table).item(row).getDouble(*field), value) << field->name << " of row " << row + 1;
}

// An item row with only its Type text and Total set.
void sectionRow(TVnDataBase& db, TableId t, const char* type, double total) { addItem(db, t, type).set(fbfx::Total, total); }

const ComputedCase kCases[] = {
    {"leaf section at the end of the table", "FBJAFHJ",
     [](TVnDataBase& db) {
       // Row 2, the type-2 section, sums the type-8 rows below it to the end of the table, 100 +
       // 200 = 300; the type-10 row's 999 adds nothing.
       sectionRow(db, JZ, "1", 0);
       sectionRow(db, JZ, "2", 200);
       sectionRow(db, JZ, "8", 100);
       sectionRow(db, JZ, "10", 999);
       sectionRow(db, JZ, "8", 200);
     },
     {{"JZBF", 2, "200", "300"}},
     {{JZ, 1, &fbfx::Total, 300}}},
    {"leaf sections closed by the next section; tolerance 0.5", "FBJAFHJ",
     [](TVnDataBase& db) {
       // Row 2's 50.4 is within 0.5 of 50, so it is neither reported nor rewritten; row 4's 10 is
       // compared with 5, the type-9 row alone, as the type-11 row adds nothing.
       sectionRow(db, JZ, "2", 0);    // parent: followed by a section
       sectionRow(db, JZ, "3", 50.4);  // leaf
       sectionRow(db, JZ, "7", 50);
       sectionRow(db, JZ, "3", 10);    // leaf
       sectionRow(db, JZ, "9", 5);
       sectionRow(db, JZ, "11", 5);
       sectionRow(db, JZ, "2", 0);    // leaf at the end with nothing below
     },
     {{"JZBF", 4, "10", "5"}},
     {{JZ, 3, &fbfx::Total, 5}, {JZ, 1, &fbfx::Total, 50.4}}},
    {"leaf equipment totals", "FBSBFHJ",
     [](TVnDataBase& db) {
       // The type-4 row's equipment total 1 is compared with the type-8 row's 3.
       addItem(db, CS, "4").set(fbfx::EquipmentTotal, 1);
       addItem(db, CS, "8").set(fbfx::EquipmentTotal, 3);
     },
     {{"LSBF", 1, "1", "3"}},
     {{CS, 0, &fbfx::EquipmentTotal, 3}}},
    {"parent section against the sections directly below it", "FBFBJAFHJ",
     [](TVnDataBase& db) {
       // Row 2's 500 is compared with the two type-3 sections below it, 100 + 300 = 400; the
       // type-8 rows under them are not added again.
       sectionRow(db, JZ, "1", 0);
       sectionRow(db, JZ, "2", 500);  // parent
       sectionRow(db, JZ, "3", 100);
       sectionRow(db, JZ, "8", 100);
       sectionRow(db, JZ, "3", 300);
       sectionRow(db, JZ, "8", 300);
       sectionRow(db, JZ, "2", 7);    // closes the parent
       sectionRow(db, JZ, "8", 7);
     },
     {{"JZBF", 2, "500", "400"}},
     {{JZ, 1, &fbfx::Total, 400}}},
    {"nested parents: only the innermost is compared", "FBFBJAFHJ",
     [](TVnDataBase& db) {
       // Only row 2, the innermost parent, is compared: 60 against 10 + 20 = 30.
       sectionRow(db, JZ, "2", 999);  // replaced by the deeper parent without comparison
       sectionRow(db, JZ, "3", 60);
       sectionRow(db, JZ, "4", 10);
       sectionRow(db, JZ, "8", 10);
       sectionRow(db, JZ, "4", 20);
       sectionRow(db, JZ, "8", 20);
     },
     {{"JZBF", 2, "60", "30"}}},
    {"bill totals: quantity times price, 0.5 tolerance", "QDJAFHJ",
     [](TVnDataBase& db) {
       // 10 × 12.34 = 123.4: 123 is 0.4 off and passes, 124 is 0.6 off and is rewritten; the
       // type-10 row is not checked.
       addItem(db, JZ, "8").set(fbfx::Quantity, 10).set(fbfx::Rate, 12.34).set(fbfx::Total, 123);
       addItem(db, JZ, "8").set(fbfx::Quantity, 10).set(fbfx::Rate, 12.34).set(fbfx::Total, 124);
       addItem(db, JZ, "10").set(fbfx::Quantity, 10).set(fbfx::Rate, 12.34).set(fbfx::Total, 1);
     },
     {{"JZBF", 2, "124", "123.4"}},
     {{JZ, 1, &fbfx::Total, 123.4}, {JZ, 0, &fbfx::Total, 123}}},
    {"bill equipment totals", "QDSBFHJ",
     [](TVnDataBase& db) { addItem(db, JZ, "7").set(fbfx::Quantity, 2).set(fbfx::EquipmentRate, 3); },
     {{"JZBF", 1, "0", "6"}},
     {{JZ, 0, &fbfx::EquipmentTotal, 6}}},
    {"norm totals", "DEJAFHJ",
     [](TVnDataBase& db) {
       // Only the type-11 row is reported, at 2 × 3 = 6; the type-8 row with the same numbers is
       // not checked here.
       addItem(db, JZ, "8").set(fbfx::Quantity, 2).set(fbfx::Rate, 3);
       addItem(db, JZ, "11").set(fbfx::Quantity, 2).set(fbfx::Rate, 3);
     },
     {{"JZBF", 2, "0", "6"}}},
    {"norm equipment totals", "DESBFHJ",
     [](TVnDataBase& db) { addItem(db, JZ, "10").set(fbfx::Quantity, 4).set(fbfx::EquipmentRate, 0.25); },
     {{"JZBF", 1, "0", "1"}}},
    {"bill price from its norms with unit factors", "QDJAF",
     [](TVnDataBase& db) {
       // 40 is the norm's 0.4 scaled by the 100 in the bill's unit 100m3.
       addItem(db, JZ, "8").set(fbfx::Rate, 50).text(fbfx::Unit, "100m3");
       addItem(db, JZ, "10").set(fbfx::Total, 0.4).set(fbfx::Ratio, 1).text(fbfx::Unit, "m3");
     },
     {{"JZBF", 1, "50", "40"}},
     {{JZ, 0, &fbfx::Rate, 40}}},
    {"a bill row at the end of the table is not compared", "QDJAF",
     [](TVnDataBase& db) {
       addItem(db, JZ, "2");
       addItem(db, JZ, "8").set(fbfx::Rate, 50);
     },
     {}},
    {"bill price from its norms closed by the next row", "QDJAF",
     [](TVnDataBase& db) {
       // Row 3, directly followed by another bill, keeps 80; row 4, closed by the section on row
       // 5, has no norms, so it is compared with 0 and rewritten.
       addItem(db, JZ, "8").set(fbfx::Rate, 50).text(fbfx::Unit, "100m3");
       addItem(db, JZ, "10").set(fbfx::Total, 0.4).set(fbfx::Ratio, 1).text(fbfx::Unit, "m3");
       addItem(db, JZ, "8").set(fbfx::Rate, 80);  // directly followed by a bill: not compared
       addItem(db, JZ, "8").set(fbfx::Rate, 80);  // followed by a section: compared with 0
       addItem(db, JZ, "2");
       addItem(db, JZ, "8").set(fbfx::Rate, 9).text(fbfx::Unit, "10.5t");
       addItem(db, JZ, "10").set(fbfx::Total, 2).set(fbfx::Ratio, 3).text(fbfx::Unit, "2m");
       addItem(db, JZ, "11").set(fbfx::Total, 1).set(fbfx::Ratio, 1);
       addItem(db, JZ, "9");
     },
     {{"JZBF", 1, "50", "40"}, {"JZBF", 4, "80", "0"}, {"JZBF", 6, "9", "4"}},
     {{JZ, 0, &fbfx::Rate, 40}, {JZ, 2, &fbfx::Rate, 80}, {JZ, 3, &fbfx::Rate, 0}, {JZ, 5, &fbfx::Rate, 4}}},
    {"bill equipment price from its norms", "QDSBF",
     [](TVnDataBase& db) {
       // The norm's equipment total 5 at ratio 2 gives the bill 10; the second bill closes the
       // group.
       addItem(db, JZ, "8").set(fbfx::EquipmentRate, 1);
       addItem(db, JZ, "10").set(fbfx::EquipmentTotal, 5).set(fbfx::Ratio, 2);
       addItem(db, JZ, "8");
     },
     {{"JZBF", 1, "1", "10"}}},
    {"norm price from its cost parts, norm rows with a price only", "DEJAF",
     [](TVnDataBase& db) {
       // Row 2's 85.4 is within 0.5 of 85; the type-11 row and the type-10 row without a price are
       // not compared.
       addItem(db, JZ, "10").set(fbfx::Rate, 100).set(fbfx::Labor, 50).set(fbfx::Material, 30).set(fbfx::Taxes, 10)
           .set(fbfx::RatePrivilege, 5);
       addItem(db, JZ, "10").set(fbfx::Rate, 85.4).set(fbfx::Labor, 85);
       addItem(db, JZ, "11").set(fbfx::Rate, 1).set(fbfx::Labor, 50);
       addItem(db, JZ, "10").set(fbfx::Labor, 50);
     },
     {{"JZBF", 1, "100", "85"}},
     {{JZ, 0, &fbfx::Rate, 85}}},
    {"norm equipment price from its cost parts", "DESBF",
     [](TVnDataBase& db) {
       // Eight cost parts of 1 each give 8 against the stored 10.
       addItem(db, JZ, "10").set(fbfx::EquipmentRate, 10).set(fbfx::Overhead, 1).set(fbfx::Profit, 1)
           .set(fbfx::LaborReserve, 1).set(fbfx::Materialreserve, 1).set(fbfx::Fees, 1).set(fbfx::Measures, 1)
           .set(fbfx::Other, 1).set(fbfx::Machine, 1);
     },
     {{"JZBF", 1, "10", "8"}}},
    {"norm taxes from the fee line", "DESJ",
     [](TVnDataBase& db) {
       // The 税金 line with formula 1000 at rate 9 gives 90: row 1's 90.3 passes, row 2 still
       // matches with spaces around the line name, and rows 3 and 4, with another line name or a
       // non-numeric formula, give 0.
       test::addFeeLine(addItem(db, JZ, "10").set(fbfx::Taxes, 90.3).item, "税金", "1000", 9);
       test::addFeeLine(addItem(db, JZ, "11").set(fbfx::Taxes, 91).item, " 税金 ", "1000", 9);
       test::addFeeLine(addItem(db, JZ, "10").set(fbfx::Taxes, 5).item, "利润", "1000", 9);
       test::addFeeLine(addItem(db, JZ, "10").set(fbfx::Taxes, 5).item, "税金", "abc", 9);
     },
     {{"JZBF", 2, "91", "90"}, {"JZBF", 3, "5", "0"}, {"JZBF", 4, "5", "0"}},
     {{JZ, 1, &fbfx::Taxes, 90}, {JZ, 0, &fbfx::Taxes, 90.3}}},
    {"norm discount, profit, overhead and measures fees", "DEDJYH",
     [](TVnDataBase& db) {
       // 200 at rate 10 gives 20, written into RatePrivilege.
       test::addFeeLine(addItem(db, JZ, "10").item, "综合单价优惠", "200", 10);
     },
     {{"JZBF", 1, "0", "20"}},
     {{JZ, 0, &fbfx::RatePrivilege, 20}}},
    {"norm profit", "DELR",
     [](TVnDataBase& db) { test::addFeeLine(addItem(db, JZ, "10").item, "利润", "100", 7); }, {{"JZBF", 1, "0", "7"}}},
    {"norm overhead", "DEGLF",
     [](TVnDataBase& db) { test::addFeeLine(addItem(db, JZ, "10").item, "管理费", "100", 8); }, {{"JZBF", 1, "0", "8"}}},
    {"norm measures fee", "DECSF",
     [](TVnDataBase& db) { test::addFeeLine(addItem(db, JZ, "10").item, "措施费", "100", 2); }, {{"JZBF", 1, "0", "2"}}},
    {"summary total against its level-1 lines", "GCHZHJ",
     [](TVnDataBase& db) {
       // The level-1 lines give 600 + 400 = 1000 and the level-2 line adds nothing; a difference
       // of 0.01 is already reported here, unlike the 0.5 tolerance of the item checks.
       addLine(db, TableId::GCHZ, "YSST_GCHZ_HJ", 1000.01, 0);
       addLine(db, TableId::GCHZ, "", 600, 1);
       addLine(db, TableId::GCHZ, "", 400, 1);
       addLine(db, TableId::GCHZ, "", 99, 2);
     },
     {{"GCHZ", 1, "1000.01", "1000"}},
     {{TableId::GCHZ, 0, &oounit::Total, 1000}}},
    {"summary total within a millionth", "GCHZHJ",
     [](TVnDataBase& db) {
       // 0.0000005 off, within a millionth, so nothing is reported.
       addLine(db, TableId::GCHZ, "YSST_GCHZ_HJ", 1000.0000005, 0);
       addLine(db, TableId::GCHZ, "", 1000, 1);
     },
     {}},
    {"other items total", "QTXMHJ",
     [](TVnDataBase& db) {
       // The total row may follow its lines; its finding is on row 2.
       addLine(db, TableId::QTXM, "", 5, 1);
       addLine(db, TableId::QTXM, "YSST_QTXM_HH", 1, 0);
     },
     {{"QTXM", 2, "1", "5"}},
     {{TableId::QTXM, 1, &oounit::Total, 5}}},
    {"sporadic work total, the last total row counts", "LXXMHJ",
     [](TVnDataBase& db) {
       // With two total rows the last one, row 3, is the one reported.
       addLine(db, TableId::LXXM, "YSST_LXGZ_HJ", 5, 0);
       addLine(db, TableId::LXXM, "", 5, 1);
       addLine(db, TableId::LXXM, "YSST_LXGZ_HJ", 7, 0);
     },
     {{"LXGZ", 3, "7", "5"}},
     {{TableId::LXXM, 2, &oounit::Total, 5}, {TableId::LXXM, 0, &oounit::Total, 5}}},
    {"summary without a total row", "LXXMHJ", [](TVnDataBase& db) { addLine(db, TableId::LXXM, "", 5, 1); }, {}},
    {"summary rows against the building-works rows of the same variable", "XMZTJC",
     [](TVnDataBase& db) {
       // Each summary line is compared with the building-works rows of the same Variable: 990 is
       // reported, 1000.4 is within 0.5, and the line without a Variable matches nothing.
       addLine(db, TableId::GCHZ, "XMZT", 1000, 1);
       addLine(db, TableId::GCHZ, "", 5, 1);
       addItem(db, JZ, "2").text(fbfx::Variable, "XMZT").set(fbfx::Total, 990);
       addItem(db, JZ, "8").set(fbfx::Total, 1);
       addItem(db, JZ, "2").text(fbfx::Variable, "XMZT").set(fbfx::Total, 1000.4);
     },
     {{"JZBF", 1, "1000", "990"}}},
    {"all-risk insurance: fixed amount and rate of the remaining works", "CHECKGCYQX",
     [](TVnDataBase& db) {
       // The fixed amount 100 and the rate 1 each give a finding on row 2's 50; 190 is 1% of 20000
       // less the two fee rows' 50 and 950.
       test::addInfo(db.basicInfo(), "JBXX_ZB_YQXFY", "100");
       test::addInfo(db.basicInfo(), "JBXX_ZB_YQXFL", "1");
       addItem(db, JZ, "2").text(fbfx::Variable, "XMZT").set(fbfx::Total, 20000);
       addItem(db, JZ, "9").text(fbfx::Remark, "GCYQX").set(fbfx::Total, 50);
       addItem(db, JZ, "9").text(fbfx::Remark, "AQSGF").set(fbfx::Total, 950);
     },
     {{"JZBF", 2, "50", "100"}, {"JZBF", 2, "50", "190"}}},
    {"liability insurance", "CHECKDSZZRX",
     [](TVnDataBase& db) {
       // Row 1's 299.6 is within 0.5 of the fixed 300; row 2's 299 is not.
       test::addInfo(db.basicInfo(), "JBXX_ZB_ZRXFY", "300");
       addItem(db, JZ, "9").text(fbfx::Remark, "DSZZRX").set(fbfx::Total, 299.6);
       addItem(db, JZ, "9").text(fbfx::Remark, "DSZZRX").set(fbfx::Total, 299);
     },
     {{"JZBF", 2, "299", "300"}}},
    {"safety fee without its row", "CHECKAQSGF",
     [](TVnDataBase& db) { test::addInfo(db.basicInfo(), "JBXX_ZB_AQFY", "300"); }, {}},
    {"safety fee by rate", "CHECKAQSGF",
     [](TVnDataBase& db) {
       // 197 is 2% of 10000 less the safety row's own 150.
       test::addInfo(db.basicInfo(), "JBXX_ZB_AQFL", "2");
       test::addInfo(db.basicInfo(), "JBXX_ZB_AQFL", "abc");  // the last matching row wins
       test::addInfo(db.basicInfo(), "JBXX_ZB_AQFL", "2");
       addItem(db, JZ, "2").text(fbfx::Variable, "XMZT").set(fbfx::Total, 10000);
       addItem(db, JZ, "9").text(fbfx::Remark, "AQSGF").set(fbfx::Total, 150);
     },
     {{"JZBF", 2, "150", "197"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ComputedChecks, testing::ValuesIn(kCases));

// A non-numeric Type below a parent section throws, and the message carries the rule's description
// and the module code.
TEST(ComputedChecks, ParentSectionWithANonNumericTypeEndsTheRun) {
  test::TempDir dir;
  TVnDataBase db(dir / "s.dat");
  sectionRow(db, JZ, "2", 1);
  sectionRow(db, JZ, "3", 1);
  sectionRow(db, JZ, "x", 1);
  test::CheckRun run;
  run.description = "上级分部合计";
  try {
    run.run("FBFBJAFHJ", db);
    // Reached only when no exception was thrown.
    ADD_FAILURE();
  } catch (const VarnokError& e) {
    EXPECT_EQ(std::string(e.what()), "检查上级分部合计[JZBF]出错！");
  }
}

TEST(ComputedChecks, FeeRatesAgainstTheRateSettings) {
  struct Case {
    const char* what;
    std::string area, category, nature;
    std::vector<Seen> expected;
  };
  const std::vector<Case> cases{
      {"no selection: nothing", "", "", "", {}},
      {"region only: taxes", "北京", "", "", {{"JZBF", 1, "税金9", "3.41"}}},
      {"category: profit, overhead and fees",
       "",
       "一类",
       "",
       {{"JZBF", 1, "利润5", "7"}, {"JZBF", 1, "管理费8", "6"}}},
      {"category and nature: measures rows",
       "",
       "一类",
       "新建",
       {{"JZBF", 1, "利润5", "7"}, {"JZBF", 1, "管理费8", "6"}, {"JZBF", 2, "措施费5", "4-2"},
        {"JZBF", 2, "措施费9", "4-2"}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    TVnDataBase db(dir / "s.dat");
    // One rate record for RateId 3; the norm uses rate class 3 and the measures row class 99,
    // which no record has.
    test::addRow(db.list(TableId::FLSZ))
        .setInt(flsz::RateId, 3)
        .set(flsz::TaxesFee, 3.41)
        .set(flsz::ProfitFee, 7)
        .set(flsz::MeasuresFee, 6)
        .set(flsz::IndirectFee, -1)
        .set(flsz::MeasuresUpper, 4)
        .set(flsz::MeasuresLower, 2);
    auto& norm = addItem(db, JZ, "10").setInt(fbfx::RateClass, 3).item;
    test::addFeeLine(norm, "税金", "", 9);
    test::addFeeLine(norm, "利润", "", 5);
    test::addFeeLine(norm, "管理费", "", 8);
    test::addFeeLine(norm, "规费", "", 1);
    auto& measures = addItem(db, JZ, "11").setInt(fbfx::RateClass, 99).text(fbfx::Name, "措施费").item;
    test::addFeeLine(measures, "其他", "", 5);   // kept the limits of the last record found
    test::addFeeLine(measures, "措施费", "", 9);
    test::addFeeLine(measures, "措施费", "", 3.995);
    test::FakeChild window;
    // A region alone gives the taxes finding, a category gives profit and overhead, and a nature
    // with it adds the measures lines, checked against 2 and 4 shown as 4-2: rates 5 and 9 are
    // reported, 3.995 is not.
    window.area = c.area;
    window.category = c.category;
    window.nature = c.nature;
    test::CheckRun run;
    run.window = &window;
    SCOPED_TRACE(c.what);
    // The measures row's own lines are also compared with the profit limit of the last record.
    auto found = test::seen(run.run("DEQFXYFJC", db));
    EXPECT_EQ(found, c.expected);
  }
}

TEST(ComputedChecks, DeclaredTotalAgainstTheOpenSubProjects) {
  test::TempDir dir;
  TVnDataBase work(dir / "work.dat"), a(dir / "a.dat"), b(dir / "b.dat");
  // The first YSST_GCHZ_HJ row of the basic information, row 2 holding 3000, is the one compared.
  test::addInfo(work.basicInfo(), "OTHER", "1");
  test::addInfo(work.basicInfo(), "YSST_GCHZ_HJ", "3000");
  test::addInfo(work.basicInfo(), "YSST_GCHZ_HJ", "1");
  addLine(a, TableId::GCHZ, "YSST_GCHZ_HJ", 1000);
  addLine(a, TableId::GCHZ, "YSST_GCHZ_HJ", 50);
  addLine(b, TableId::GCHZ, "YSST_GCHZ_HJ", 1999.5);
  // Each sub-project with a table set adds its first YSST_GCHZ_HJ line, 1000 + 1999.5 = 2999.5;
  // a's second line of 50 and the third entry, which has no table set, add nothing.
  SubProjectList subs{{"一", dir / "a.dat", &a}, {"二", dir / "b.dat", &b}, {"三", dir / "c.dat", nullptr}};
  test::CheckRun run;
  run.subProjects = &subs;
  EXPECT_EQ(test::seen(run.run("JBXXTBZZJ", work)), (std::vector<Seen>{{"JBXX", 2, "3000", "2999.5"}}));

  // Without sub-projects nothing is compared.
  SubProjectList none;
  run.subProjects = &none;
  EXPECT_TRUE(run.run("JBXXTBZZJ", work).empty());
}

TEST(ComputedChecks, MeasureItemsAtMostATenthOfTheBuildingWorks) {
  struct Case {
    double measures, building;
    bool withMeasures;
    std::vector<Seen> expected;
  };
  const Case cases[] = {{100, 1000, true, {}},
                        {100.5, 1000, true, {{"GCHZ", 2, "100.5", "100"}}},
                        {5, 0, false, {}}};
  for (const auto& c : cases) {
    test::TempDir dir;
    TVnDataBase db(dir / "s.dat");
    addLine(db, TableId::GCHZ, "YSST_JZBF_HJ", c.building);
    if (c.withMeasures) addLine(db, TableId::GCHZ, "YSST_LSBF_HJ", c.measures);
    // The calculator runs first so the rule can read the totals as variables; 100.5 exceeds a
    // tenth of 1000 and is reported on row 2, the measure-items line.
    auto calc = TCalculatorManger::withStandardModules();
    calc->Run(nullptr, db, {});
    test::CheckRun run;
    run.variables = &calc->Variables();
    EXPECT_EQ(test::seen(run.run("Expression22", db)), c.expected);
  }
}

TEST(ComputedChecks, ExpressionRulesReportAndWriteBack) {
  struct Case {
    const char* expression;
    std::vector<Seen> expected;
    double rootTotal;  // the JZBF root row's Total afterwards
    double qtxmTotal;  // the QTXM total row's Total afterwards
  };
  // The left operand is the reported value and the right the recomputed one: 1000 against 1000.4
  // passes, against 1000.6 it is rewritten, and the QTXM total row changes only when [QTXM.HJ] is
  // on the left.
  const Case cases[] = {
      {"[JZBF.JAHJ]=[JZBF.JAHJ~]", {}, 1000, 80},
      {"[JZBF.JAHJ]=[JZBF.JAHJ~]+0.2", {{"JZBF", 1, "1000", "1000.6"}}, 1000.6, 80},
      {"[JZBF.JAHJ]", {}, 1000, 80},
      {"[QTXM.HJ~]=[QTXM.HJ]", {{"QTXM", 1, "30", "80"}}, 1000, 80},
      {"[QTXM.HJ]=[QTXM.HJ~]", {{"QTXM", 1, "80", "30"}}, 1000, 30},
      {"0=[QTXM.HJ]", {{"QTXM", 1, "0", "80"}}, 1000, 80},
      {"[UNKNOWN]=5", {}, 1000, 80},
      {"[JDBF.JAHJ]=5", {}, 1000, 80},  // a variable without a row gives no finding
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    TVnDataBase db(dir / "s.dat");
    // The root holds 1000 while its sections sum to 400 + 600.4 = 1000.4; the QTXM total row holds
    // 80 over a line of 30.
    addItem(db, JZ, "1").set(fbfx::Total, 1000);
    addItem(db, JZ, "2").set(fbfx::Total, 400);
    addItem(db, JZ, "2").set(fbfx::Total, 600.4);
    addLine(db, TableId::QTXM, "YSST_QTXM_HH", 80, 0);
    addLine(db, TableId::QTXM, "", 30, 1);
    auto calc = TCalculatorManger::withStandardModules();
    calc->Run(nullptr, db, {});
    TCheckConfigItem rule{"Expression3", "建筑工程合计", c.expression, false, "合计"};
    test::CollectingSink sink;
    TCheckFactory::standard().create(rule.CheckType, rule, nullptr, nullptr, {&sink, &calc->Variables(), true})->Check(db, {});
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(test::seen(sink.results), c.expected);
    EXPECT_DOUBLE_EQ(db.list(JZ).item(0).getDouble(fbfx::Total), c.rootTotal);
    EXPECT_DOUBLE_EQ(db.list(TableId::QTXM).item(0).getDouble(oounit::Total), c.qtxmTotal);
  }
}

TEST(ComputedChecks, RoundingLeftoversOfSectionSumsAreNoFinding) {
  // 0.7 + 0.1 - 0.8 is -1.1E-16 in doubles; read up to its exponent it would be -1.11.
  const double sections[][3] = {{0.7, 0.1, -0.8}, {0.3, 0.6, -0.9}, {1e-7, 0, 0}};
  for (const auto& parts : sections) {
    test::TempDir dir;
    TVnDataBase db(dir / "s.dat");
    addItem(db, JZ, "1").set(fbfx::Total, 0);
    for (double part : parts) addItem(db, JZ, "2").set(fbfx::Total, part);
    auto calc = TCalculatorManger::withStandardModules();
    calc->Run(nullptr, db, {});
    TCheckConfigItem rule{"Expression3", "建筑工程合计", "[JZBF.JAHJ]=[JZBF.JAHJ~]", false, "合计"};
    test::CollectingSink sink;
    TCheckFactory::standard().create(rule.CheckType, rule, nullptr, nullptr, {&sink, &calc->Variables(), true})->Check(db, {});
    SCOPED_TRACE(parts[0]);
    EXPECT_TRUE(sink.results.empty());
    // Compared exactly, without tolerance: the root's 0 must not be overwritten by a leftover.
    EXPECT_EQ(db.list(JZ).item(0).getDouble(fbfx::Total), 0);
  }
}

}  // namespace
}  // namespace varnok
