/*
 * Tests the row-level checks, each of which walks the rows of a sub-project's tables and reports
 * rows that break one condition. The parameterized suite gives each case a fresh database filled
 * by its setup lambda and runs one CheckType through test::CheckRun. It then compares the
 * findings, as table, row, a value and, for limit checks, the limit, with the expected list. The
 * remaining tests cover tender float limits read from basic information, the fields a finding
 * carries, and the per-table progress calls and error text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "checks/check_test_support.h"
#include "shell/errors.h"
#include "shell/numbers.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using test::addItem;
using test::Seen;

struct RowCase {
  const char* what;
  const char* checkType;
  std::function<void(TVnDataBase&)> setup;
  std::vector<Seen> expected;
  bool tenderMode = true;
};

std::ostream& operator<<(std::ostream& os, const RowCase& c) { return os << c.checkType << ": " << c.what; }

class RowChecks : public testing::TestWithParam<RowCase> {};

TEST_P(RowChecks, ReportTheRowsTheirConditionNames) {
  test::TempDir dir;
  TVnDataBase db(dir / "sub.dat");
  GetParam().setup(db);
  test::CheckRun run;
  run.tenderMode = GetParam().tenderMode;
  EXPECT_EQ(test::seen(run.run(GetParam().checkType, db)), GetParam().expected);
}

// Findings name these four tables JZBF, JDBF, JSBF and LSBF, as the expected lists show.
constexpr auto JZ = TableId::JZGC;
constexpr auto JD = TableId::JDGC;
constexpr auto JS = TableId::JSGC;
constexpr auto CS = TableId::CSXM;

// Adds a bill row, kind "8", with code, name and a non-empty unit.
void bill(TVnDataBase& db, TableId t, const std::string& code, const std::string& name = "土方开挖") {
  addItem(db, t, "8").text(fbfx::Code, code).text(fbfx::Name, name).text(fbfx::Unit, "m3");
}
void section(TVnDataBase& db, TableId t, const std::string& name) { addItem(db, t, "2").text(fbfx::Name, name); }
// Adds a row of the given kind with a price and its lower and upper limits; a limit of 0 counts as
// absent, as FBJAFControl row 1 shows, where 100.005 against upper 0 passes.
void priced(TVnDataBase& db, TableId t, const char* type, double rate, double lower, double upper) {
  addItem(db, t, type).set(fbfx::Rate, rate).set(fbfx::ArchitecturePriceLower, lower).set(fbfx::ArchitecturePriceUpper, upper);
}

// Kinds used here are "2" section, "8" bill, "9" fee item, "7" provisional, "10" norm and "11"
// norm fee row; row numbers count from 1 within each table.
const RowCase kRowCases[] = {
    {"duplicate section names across tables, case and blanks ignored", "FBFXFBMCCF",
     [](TVnDataBase& db) {
       // Names match after trimming and ignoring case, across tables: JZ row 2 and the CS row each
       // repeat JZ row 1, so row 1 is reported once per repeat, each pair carrying the repeat's
       // trimmed name.
       section(db, JZ, "Earthworks");
       section(db, JZ, " EARTHWORKS ");
       section(db, JZ, "混凝土");
       section(db, CS, "earthworks");
     },
     {{"JZBF", 1, "EARTHWORKS", ""}, {"JZBF", 2, "EARTHWORKS", ""}, {"JZBF", 1, "earthworks", ""},
      {"LSBF", 1, "earthworks", ""}}},
    {"two empty section names are duplicates", "FBFXFBMCCF",
     [](TVnDataBase& db) {
       // An empty name and a blank one both trim to empty and count as duplicates, unlike empty
       // bill codes below.
       section(db, JD, "");
       section(db, JD, "  ");
     },
     {{"JDBF", 1, "", ""}, {"JDBF", 2, "", ""}}},
    {"empty section name", "FBFXFBMCKZ",
     [](TVnDataBase& db) {
       // A blank-only name is reported as empty; the bill row after it is not a section and is
       // skipped.
       section(db, JS, " ");
       section(db, JS, "钢闸门");
       addItem(db, JS, "8");
     },
     {{"JSBF", 1, "", ""}}},
    {"bill code of 12 digits only", "FBFXQDBMCD",
     [](TVnDataBase& db) {
       // Only exactly twelve digits pass: 11 digits fails, 12 characters with a letter fails, and
       // the norm row's code is not checked.
       bill(db, JZ, "500101001001");
       bill(db, JZ, "50010100100");
       bill(db, JZ, "50010100100A");
       addItem(db, JZ, "10").text(fbfx::Code, "x");
     },
     {{"JZBF", 2, "50010100100", ""}, {"JZBF", 3, "50010100100A", ""}}},
    {"empty bill code", "FBFXQDBMKZ", [](TVnDataBase& db) { bill(db, CS, " "); bill(db, CS, "1"); },
     {{"LSBF", 1, "", ""}}},
    {"duplicate bill codes, blanks around ignored, empty codes never", "FBFXQDBMCF",
     [](TVnDataBase& db) {
       // The two empty codes are never paired; the JZ and JD codes match despite the trailing
       // blank, which the reported value keeps, and the JS codes match ignoring case.
       bill(db, JZ, "500101001001");
       bill(db, JZ, "");
       bill(db, JZ, "");
       bill(db, JD, "500101001001 ");
       bill(db, JS, "50010100100a");
       bill(db, JS, "50010100100A");
     },
     {{"JZBF", 1, "500101001001 ", ""}, {"JDBF", 1, "500101001001 ", ""}, {"JSBF", 1, "50010100100A", ""},
      {"JSBF", 2, "50010100100A", ""}}},
    {"empty bill and fee item names", "FBFXQDMCKZ",
     [](TVnDataBase& db) {
       // The bill with an empty name and the unnamed fee row are reported; the unnamed provisional
       // row is not.
       bill(db, JZ, "1", "");
       addItem(db, JZ, "9");
       addItem(db, JZ, "7");
     },
     {{"JZBF", 1, "", ""}, {"JZBF", 2, "", ""}}},
    {"bill quantity missing or its formula not a number", "FBFXQDGCLISNULL",
     [](TVnDataBase& db) {
       // Row 1 passes; row 2 has zero quantity, row 3 a formula that is an expression, and row 4 a
       // formula reading 0 although its quantity is 5.
       addItem(db, JZ, "8").set(fbfx::Quantity, 5).text(fbfx::Fomulas, "5");
       addItem(db, JZ, "8").set(fbfx::Quantity, 0).text(fbfx::Fomulas, "5");
       addItem(db, JZ, "8").set(fbfx::Quantity, 5).text(fbfx::Fomulas, "2*3");
       addItem(db, JZ, "8").set(fbfx::Quantity, 5).text(fbfx::Fomulas, "0");
     },
     {{"JZBF", 2, "", ""}, {"JZBF", 3, "", ""}, {"JZBF", 4, "", ""}}},
    {"negative bill quantity", "FBFXQDGCLFZ",
     [](TVnDataBase& db) {
       addItem(db, JZ, "8").set(fbfx::Quantity, -2.5);
       addItem(db, JZ, "10").set(fbfx::Quantity, -1);
     },
     {{"JZBF", 1, "-2.5", ""}}},
    {"empty bill unit", "FBFXQDJLDWISNULL",
     [](TVnDataBase& db) {
       addItem(db, JZ, "8");
       addItem(db, JZ, "9");
     },
     {{"JZBF", 1, "", ""}}},
    {"empty bill fee unit", "FBFXQDJLDWISNULL_FY",
     [](TVnDataBase& db) {
       addItem(db, JZ, "8");
       addItem(db, JZ, "9");
     },
     {{"JZBF", 2, "", ""}}},
    {"empty provisional unit", "FBFXQDJLDWISNULL_ZG",
     [](TVnDataBase& db) {
       addItem(db, JZ, "7");
       addItem(db, JZ, "7").text(fbfx::Unit, "项");
     },
     {{"JZBF", 1, "", ""}}},
    {"empty norm code, tender mode includes norm fee rows", "FBFXDEBMKZ",
     [](TVnDataBase& db) {
       // Tender mode reports both the norm and the norm fee row; the next case shows bid mode
       // dropping the fee row.
       addItem(db, JZ, "10");
       addItem(db, JZ, "11");
     },
     {{"JZBF", 1, "", ""}, {"JZBF", 2, "", ""}}},
    {"empty norm code, bid mode skips norm fee rows", "FBFXDEBMKZ",
     [](TVnDataBase& db) {
       addItem(db, JZ, "10");
       addItem(db, JZ, "11");
     },
     {{"JZBF", 1, "", ""}},
     false},
    {"empty norm unit, bid mode", "FBFXDEDWKZ",
     [](TVnDataBase& db) {
       addItem(db, JZ, "11");
       addItem(db, JZ, "10");
     },
     {{"JZBF", 2, "", ""}},
     false},
    {"empty norm name", "FBFXDEMCKZ", [](TVnDataBase& db) { addItem(db, JZ, "11"); }, {{"JZBF", 1, "", ""}}},
    {"negative norm price", "FBFXDEJADJFZ",
     [](TVnDataBase& db) {
       addItem(db, JZ, "10").set(fbfx::Rate, -1);
       addItem(db, JZ, "8").set(fbfx::Rate, -1);
     },
     {{"JZBF", 1, "-1", ""}}},
    {"negative norm equipment price", "FBFXDESBFFZ",
     [](TVnDataBase& db) { addItem(db, JZ, "11").set(fbfx::EquipmentRate, -0.5); }, {{"JZBF", 1, "-0.5", ""}}},
    {"zero norm ratio", "FBFXDEXSKZ",
     [](TVnDataBase& db) {
       // A norm row added without a ratio reads as 0 and is reported; ratio 1 passes.
       addItem(db, JZ, "10");
       addItem(db, JZ, "10").set(fbfx::Ratio, 1);
     },
     {{"JZBF", 1, "0", ""}}},
    {"negative norm ratio", "FBFXDEXSFZ", [](TVnDataBase& db) { addItem(db, JZ, "10").set(fbfx::Ratio, -1); },
     {{"JZBF", 1, "-1", ""}}},
    {"zero norm quantity", "FBFXDEGCLKZ", [](TVnDataBase& db) { addItem(db, JZ, "10"); }, {{"JZBF", 1, "0", ""}}},
    {"negative norm quantity", "FBFXDEGCLFZ", [](TVnDataBase& db) { addItem(db, JZ, "10").set(fbfx::Quantity, -3); },
     {{"JZBF", 1, "-3", ""}}},
    {"bill item without a positive price", "FBFXQDJADJFZ",
     [](TVnDataBase& db) {
       // A positive equipment rate is enough for the fee row to pass; the not-set marker on the
       // provisional row is reported as -2147483648.
       addItem(db, JZ, "8");
       addItem(db, JZ, "9").set(fbfx::EquipmentRate, 1);
       addItem(db, JZ, "7").set(fbfx::Rate, kNotSetDouble);
     },
     {{"JZBF", 1, "0", ""}, {"JZBF", 3, "-2147483648", ""}}},
    {"negative bill equipment price", "FBFXQDSBFFZ",
     [](TVnDataBase& db) {
       addItem(db, JD, "9").set(fbfx::EquipmentRate, -2);
       addItem(db, JD, "7").set(fbfx::EquipmentRate, -2);
     },
     {{"JDBF", 1, "-2", ""}}},
    {"norm without a positive price", "FBFXDEJASBDJFZ",
     [](TVnDataBase& db) {
       addItem(db, JZ, "10");
       addItem(db, JZ, "10").set(fbfx::EquipmentRate, 3);
     },
     {{"JZBF", 1, "0", ""}}},
    {"bill, fee and provisional quantities not positive", "FBFXQDGCLKZ",
     [](TVnDataBase& db) {
       // The provisional row passes because its quantity is 1, and the norm row with zero quantity
       // is outside this check.
       addItem(db, JZ, "8");
       addItem(db, JZ, "9").set(fbfx::Quantity, -1);
       addItem(db, JZ, "7").set(fbfx::Quantity, 1);
       addItem(db, JZ, "10");
     },
     {{"JZBF", 1, "0", ""}, {"JZBF", 2, "-1", ""}}},
    {"bill quantity not positive", "FBFXQDGCLKZ_QF",
     [](TVnDataBase& db) {
       addItem(db, JZ, "8");
       addItem(db, JZ, "9");
     },
     {{"JZBF", 1, "0", ""}}},
    {"fee quantity not positive", "FBFXQDGCLKZ_FY",
     [](TVnDataBase& db) {
       addItem(db, JZ, "8");
       addItem(db, JZ, "9");
     },
     {{"JZBF", 2, "0", ""}}},
    {"provisional quantity not positive", "FBFXQDGCLKZ_ZG", [](TVnDataBase& db) { addItem(db, JZ, "7"); },
     {{"JZBF", 1, "0", ""}}},
    {"bill without a positive price or total", "FBFXQDJADJHJ",
     [](TVnDataBase& db) {
       // A bill with a positive total passes without a price; only row 2, having neither, is
       // reported.
       addItem(db, JZ, "8").set(fbfx::Total, 5);
       addItem(db, JZ, "8");
     },
     {{"JZBF", 2, "0", ""}}},
    {"rows without a valid kind", "FBFXLXKZ",
     [](TVnDataBase& db) {
       // Kind "1" is accepted; "12", an empty kind and a non-numeric kind are reported with the
       // kind as value.
       addItem(db, JZ, "12");
       addItem(db, JZ, "");
       addItem(db, JZ, "1");
       addItem(db, JZ, "部");
     },
     {{"JZBF", 1, "12", ""}, {"JZBF", 2, "", ""}, {"JZBF", 4, "部", ""}}},
    {"construction price within its limits in whole fen", "FBJAFControl",
     [](TVnDataBase& db) {
       // Prices are compared after rounding to whole fen: 99.995 rounds to 100 and passes, while
       // 99.994 rounds to 99.99 and fails but is reported unrounded. The provisional row is
       // skipped, and each finding carries the limit it broke.
       priced(db, JZ, "8", 100.005, 100, 0);
       priced(db, JZ, "8", 99.995, 100, 0);  // prints as 100.00
       priced(db, JZ, "8", 100, 100, 0);
       priced(db, JZ, "8", 99.5, 100, 0);
       priced(db, JZ, "9", 200.02, 0, 200);
       priced(db, JZ, "9", 200.005, 0, 200);
       priced(db, JZ, "7", 1, 100, 0);
       priced(db, JZ, "8", 999.99, 1000, 0);
       priced(db, JZ, "8", 1000, 1000, 1000);
       priced(db, JZ, "8", 99999999.99, 100000000, 0);
       priced(db, JZ, "8", 1000.01, 0, 1000);
       priced(db, JZ, "8", 0.99, 1, 0);
       priced(db, JZ, "8", 99.994, 100, 0);  // prints as 99.99
     },
     {{"JZBF", 4, "99.5", "100"},
      {"JZBF", 5, "200.02", "200"},
      {"JZBF", 8, "999.99", "1000"},
      {"JZBF", 10, "99999999.99", "100000000"},
      {"JZBF", 11, "1000.01", "1000"},
      {"JZBF", 12, "0.99", "1"},
      {"JZBF", 13, "99.994", "100"}}},
    {"equipment limits only in the electromechanical and metal tables", "FBSBFControl",
     [](TVnDataBase& db) {
       // Only the JD and JS tables are checked; price 50 breaks both upper 40 and lower 60, and
       // each broken limit is a separate finding on the same row.
       for (auto t : {JZ, JD, JS, CS})
         addItem(db, t, "8").set(fbfx::EquipmentRate, 50).set(fbfx::EquipmentPriceUpper, 40).set(fbfx::EquipmentPriceLower, 60);
     },
     {{"JDBF", 1, "50", "40"}, {"JDBF", 1, "50", "60"}, {"JSBF", 1, "50", "40"}, {"JSBF", 1, "50", "60"}}},
    {"bill prices within their limits, exact", "FBFXQDSXX",
     [](TVnDataBase& db) {
       // Here 99.99 against lower 100 is reported with no limit in the finding, 100.005 and 100
       // pass, and the fee row is skipped.
       priced(db, JZ, "8", 100.005, 100, 0);
       priced(db, JZ, "8", 99.99, 100, 0);
       priced(db, JZ, "8", 100, 100, 100);
       addItem(db, JZ, "8").set(fbfx::EquipmentRate, 5).set(fbfx::EquipmentPriceUpper, 4);
       priced(db, JZ, "9", 1, 100, 0);
     },
     {{"JZBF", 2, "99.99", ""}, {"JZBF", 4, "0", ""}}},
    {"main materials: negative quantity", "RCJZYCLSLFZ",
     [](TVnDataBase& db) {
       test::addRow(db.list(TableId::ZYCL)).set(rcj::Quantity, -1);
       test::addRow(db.list(TableId::ZYCL)).set(rcj::Quantity, 1);
     },
     {{"ZYCL", 1, "-1", ""}}},
    {"main materials: zero quantity", "RCJZYCLSLKZ",
     [](TVnDataBase& db) { test::addRow(db.list(TableId::ZYCL)); }, {{"ZYCL", 1, "0", ""}}},
    {"main materials: zero price", "RCJZYCLDJKZ",
     [](TVnDataBase& db) {
       test::addRow(db.list(TableId::ZYCL)).set(rcj::Price, 2);
       test::addRow(db.list(TableId::ZYCL));
     },
     {{"ZYCL", 2, "0", ""}}},
    {"main materials: the not-set price counts as negative", "RCJZYCLDJFZ",
     [](TVnDataBase& db) { test::addRow(db.list(TableId::ZYCL)).set(rcj::Price, kNotSetDouble); },
     {{"ZYCL", 1, "-2147483648", ""}}},
    {"main materials: price below its limited price", "RCJZYCLCLDJXYXJ",
     [](TVnDataBase& db) {
       // The value joins price and limited price with " < "; equal prices pass.
       test::addRow(db.list(TableId::ZYCL)).set(rcj::Price, 9.5).set(rcj::LimitedPrice, 10);
       test::addRow(db.list(TableId::ZYCL)).set(rcj::Price, 10).set(rcj::LimitedPrice, 10);
     },
     {{"ZYCL", 1, "9.5 < 10", ""}}},
    {"main materials: negative limited price", "RCJZYCLCLXJFZ",
     [](TVnDataBase& db) { test::addRow(db.list(TableId::ZYCL)).set(rcj::LimitedPrice, -4); },
     {{"ZYCL", 1, "-4", ""}}},
};

// The operator<< above lets a failing case print as its CheckType and description.
INSTANTIATE_TEST_SUITE_P(Table, RowChecks, testing::ValuesIn(kRowCases));

TEST(RowChecks, FloatLimitsOfTheTender) {
  struct Case {
    const char* upper;
    const char* lower;
    std::vector<Seen> expected;
  };
  // jbxx_zb_sf and JBXX_ZB_XF are upper and lower float fractions around upper limit 100: at 0.05
  // the bounds are 105 and 95. So 106 and equipment price 30 over 20 × 1.05 = 21 are reported, 105
  // passes, and 94 fails only with the lower float set. Empty or unreadable floats give nothing,
  // and the fee row is never reported.
  const Case cases[] = {
      {"", "", {}},
      {"abc", "0", {}},
      {"0.05", "", {{"JZBF", 1, "106", ""}, {"JZBF", 1, "30", ""}}},
      {"0.05", "0.05", {{"JZBF", 1, "106", ""}, {"JZBF", 1, "30", ""}, {"JZBF", 2, "94", ""}}},
      {"", "0.05", {{"JZBF", 2, "94", ""}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    TVnDataBase db(dir / "s.dat");
    test::addInfo(db.basicInfo(), "jbxx_zb_sf", c.upper);
    test::addInfo(db.basicInfo(), "JBXX_ZB_XF", c.lower);
    addItem(db, JZ, "8").set(fbfx::Rate, 106).set(fbfx::ArchitecturePriceUpper, 100).set(fbfx::EquipmentRate, 30)
        .set(fbfx::EquipmentPriceUpper, 20);
    addItem(db, JZ, "8").set(fbfx::Rate, 94).set(fbfx::ArchitecturePriceUpper, 100);
    addItem(db, JZ, "8").set(fbfx::Rate, 105).set(fbfx::ArchitecturePriceUpper, 100);
    addItem(db, JZ, "9").set(fbfx::Rate, 500).set(fbfx::ArchitecturePriceUpper, 100);
    SCOPED_TRACE(std::string(c.upper) + "/" + c.lower);
    EXPECT_EQ(test::seen(test::CheckRun{}.run("FBFXQDSXX2", db)), c.expected);
  }
}

TEST(RowChecks, FindingsCarryRuleRowAndIdentity) {
  test::TempDir dir;
  TVnDataBase db(dir / "s.dat");
  addItem(db, CS, "8").text(fbfx::Code, "50010100100").text(fbfx::Name, "模板");
  TCheckConfigItem rule{"FBFXQDBMCD", "清单编码长度", "", true, "编码长度"};
  test::CollectingSink sink;
  TCheckFactory::standard().create(rule.CheckType, rule, nullptr, nullptr, {&sink, nullptr, true})->Check(db, {});
  ASSERT_EQ(sink.results.size(), 1u);
  const TCheckResult& r = *sink.results[0].result;
  EXPECT_EQ(r.CheckType, "FBFXQDBMCD");
  EXPECT_TRUE(r.MustRepear);
  EXPECT_EQ(r.Code, "50010100100");
  EXPECT_EQ(r.Name, "模板");
  EXPECT_EQ(r.RowId, 1);
  // TableId on the finding holds the row's uid as text, not the table name.
  EXPECT_EQ(r.TableId, guidToString(db.list(CS).item(0).uid()));
}

TEST(RowChecks, ProgressPerRowAndRewrittenErrors) {
  test::TempDir dir;
  TVnDataBase db(dir / "s.dat");
  addItem(db, JZ, "8");
  addItem(db, JZ, "8");
  addItem(db, CS, "8");
  TCheckConfigItem rule{"FBFXQDBMKZ", "清单编码为空", "", false, "编码"};
  test::CollectingSink sink;
  std::vector<std::tuple<int, int, std::string>> seen;
  ProgressFn progress = [&](int p, int m, const std::string& t) { seen.emplace_back(p, m, t); };
  TCheckFactory::standard().create(rule.CheckType, rule, nullptr, nullptr, {&sink, nullptr, true})->Check(db, progress);
  // Progress is called per row with the row index and the last index, so two JZ rows give 0/1 and
  // 1/1 and the one LSBF row 0/0; the empty JD and JS tables make no call.
  const std::vector<std::tuple<int, int, std::string>> expected{
      {0, 1, "正在清单编码为空[JZBF]..."}, {1, 1, "正在清单编码为空[JZBF]..."}, {0, 0, "正在清单编码为空[LSBF]..."}};
  EXPECT_EQ(seen, expected);

  // An error inside a table names the rule and the table.
  ProgressFn failing = [](int, int, const std::string& t) {
    // The callback throws only for JD, which now has a row, so the failure arises partway through
    // the check.
    if (t.find("[JDBF]") != std::string::npos) throw std::runtime_error("broken row");
  };
  addItem(db, JD, "8");
  try {
    TCheckFactory::standard().create(rule.CheckType, rule, nullptr, nullptr, {&sink, nullptr, true})->Check(db, failing);
    ADD_FAILURE();
  } catch (const VarnokError& e) {
    // The exception is rewrapped as VarnokError whose text is built from the rule's Description
    // and the table name, without the original message.
    EXPECT_EQ(std::string(e.what()), "检查清单编码为空[JDBF]出错！");
  }
}

}  // namespace
}  // namespace varnok
