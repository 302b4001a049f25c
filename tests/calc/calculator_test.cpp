/*
 * Exercises the calculator manager's standard modules, which read the item and line tables of a
 * TVnDataBase and publish named variables, each with a text value, a source row and that row's
 * GUID. Each test fills tables with the addItem and addLine helpers, calls Run(nullptr, db,
 * progress) and reads results through FindVariable or the Variables() registry. Fixture keeps the
 * temporary folder, database and calculator together. Further tests pin the module order,
 * publication order, quantity normalisation, progress texts and the run ending when a module
 * throws.
 */
#include <gtest/gtest.h>

#include "calc/calculator.h"
#include "checks/check_test_support.h"
#include "shell/numbers.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using test::addItem;
using test::addLine;

// Members initialise in declaration order, so dir exists before db names a file inside it.
struct Fixture {
  test::TempDir dir;
  TVnDataBase db{dir / "sub.dat"};
  std::unique_ptr<TCalculatorManger> calc = TCalculatorManger::withStandardModules();

  std::string value(const std::string& name) {
    const TVariable* v = calc->FindVariable(name);
    return v ? v->Value : "<none>";
  }
};

TEST(Calculator, ModulesRegisterInCalculationOrder) {
  auto calc = TCalculatorManger::withStandardModules();
  std::vector<std::string> codes;
  for (const auto& m : calc->modules()) codes.push_back(m.tableCode);
  EXPECT_EQ(codes, (std::vector<std::string>{"JZBF", "JDBF", "JSBF", "LSBF", "GCHZ", "QTXM", "LXGZ"}));
}

TEST(Calculator, ItemTablesPublishStatedTotalsAndSectionSums) {
  Fixture f;
  addItem(f.db, TableId::JZGC, "1").set(fbfx::Total, 1000).set(fbfx::EquipmentTotal, 50);
  addItem(f.db, TableId::JZGC, "2").set(fbfx::Total, 400).set(fbfx::EquipmentTotal, 20);
  addItem(f.db, TableId::JZGC, "8").set(fbfx::Total, 400);
  addItem(f.db, TableId::JZGC, "2").set(fbfx::Total, 600).set(fbfx::EquipmentTotal, 30);
  addItem(f.db, TableId::JZGC, "7").set(fbfx::Total, 250).set(fbfx::EquipmentTotal, 1);
  addItem(f.db, TableId::JZGC, "9").set(fbfx::Total, 350);
  addItem(f.db, TableId::JZGC, " 2").set(fbfx::Total, 99);  // compared as text: not a level-2 row
  f.calc->Run(nullptr, f.db, {});

  // The plain pair is the level-1 row's own 1000 and 50. The ~ pair sums the level-2 rows, 400 +
  // 600 = 1000 and 20 + 30 = 50, leaving out " 2". The QD pair sums rows 7, 8 and 9, 250 + 400 +
  // 350 = 1000, and of those only row 7 has equipment, 1.
  EXPECT_EQ(f.value("JZBF.JAHJ"), "1000");
  EXPECT_EQ(f.value("JZBF.JAHJ~"), "1000");
  EXPECT_EQ(f.value("JZBF.SBHJ"), "50");
  EXPECT_EQ(f.value("JZBF.SBHJ~"), "50");
  EXPECT_EQ(f.value("JZBF.JAQDHJ~"), "1000");
  EXPECT_EQ(f.value("JZBF.SBQDHJ~"), "1");
  // The ~ variable still points at the level-1 row, item 0, even though its value is the level-2
  // sum.
  const TVariable* v = f.calc->FindVariable("JZBF.JAHJ~");
  EXPECT_EQ(v->Item, &f.db.list(TableId::JZGC).item(0));
  EXPECT_EQ(v->RowGuid, f.db.list(TableId::JZGC).item(0).uid());
  EXPECT_EQ(v->TableCode, "JZBF");

  // An empty table publishes its four variables with 0, no row and the all-zero GUID.
  for (const char* name : {"JDBF.JAHJ", "JDBF.JAHJ~", "JDBF.SBHJ", "JDBF.SBHJ~"}) {
    const TVariable* e = f.calc->FindVariable(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->Value, "0");
    EXPECT_EQ(e->Item, nullptr);
    EXPECT_TRUE(e->RowGuid.isNull());
  }
  // Only JZBF publishes the QD pair, even with an empty table, as the next test's list also shows.
  EXPECT_EQ(f.calc->FindVariable("JDBF.JAQDHJ~"), nullptr);
}

TEST(Calculator, PublicationOrderAndRegistryIsRefilledEachRun) {
  Fixture f;
  f.calc->Run(nullptr, f.db, {});
  std::vector<std::string> names;
  for (const auto& v : f.calc->Variables().Variables()) names.push_back(v.Name);
  // JZBF gives its plain pair before its ~ pair and adds the QD pair, while the other item modules
  // alternate plain and ~. GCHZ adds nothing because its table has no rows.
  const std::vector<std::string> expected{
      "JZBF.JAHJ", "JZBF.SBHJ", "JZBF.JAHJ~", "JZBF.SBHJ~", "JZBF.JAQDHJ~", "JZBF.SBQDHJ~",
      "JDBF.JAHJ", "JDBF.JAHJ~", "JDBF.SBHJ", "JDBF.SBHJ~", "JSBF.JAHJ", "JSBF.JAHJ~", "JSBF.SBHJ", "JSBF.SBHJ~",
      "LSBF.JAHJ", "LSBF.JAHJ~", "LSBF.SBHJ", "LSBF.SBHJ~",
      "QTXM.HJ", "QTXM.HJ~", "QTXM.HJ~EX", "QTXM.AQSGFHJ", "QTXM.AQSGFDJ", "QTXM.AQSGFSL",
      "QTXM.BXFHJ", "QTXM.BXFHJ~", "QTXM.BXFDJ", "QTXM.BXFSL",
      "LXGZ.HJ", "LXGZ.RG", "LXGZ.RG~", "LXGZ.RG~EX", "LXGZ.CL", "LXGZ.CL~", "LXGZ.CL~EX",
      "LXGZ.JX", "LXGZ.JX~", "LXGZ.JX~EX"};
  EXPECT_EQ(names, expected);
  f.calc->Run(nullptr, f.db, {});
  // The count is 38 again: a second Run refills the registry instead of appending to it.
  EXPECT_EQ(f.calc->Variables().Variables().size(), expected.size());
}

TEST(Calculator, ProjectSummaryPublishesOnlyTheRowsItHas) {
  Fixture f;
  addLine(f.db, TableId::GCHZ, "YSST_GCHZ_HJ", 5000);
  addLine(f.db, TableId::GCHZ, "YSST_JZBF_HJ", 3000);
  addLine(f.db, TableId::GCHZ, "OTHER", 1);
  addLine(f.db, TableId::GCHZ, "YSST_JZBF_HJ", 7);
  // The OTHER row is ignored and LSBFHJ is absent for want of a row, while both YSST_JZBF_HJ rows
  // publish a variable under the same name.
  f.calc->Run(nullptr, f.db, {});
  EXPECT_EQ(f.value("GCHZ.GCZZJ"), "5000");
  EXPECT_EQ(f.value("GCHZ.JZBFHJ"), "3000");  // the first of two wins the lookup
  EXPECT_EQ(f.value("GCHZ.LSBFHJ"), "<none>");
  int count = 0;
  for (const auto& v : f.calc->Variables().Variables()) count += v.Name == "GCHZ.JZBFHJ";
  EXPECT_EQ(count, 2);
}

TEST(Calculator, OtherItemsTotalsPricesAndQuantities) {
  struct Case {
    const char* unit;
    double price;
    const char* quantity;
    const char* dj;
    const char* sl;
  };
  // Quantities are normalised before evaluation: [jzbf.hj] is JZBF.JAHJ + JZBF.SBHJ = 1000 + 50 =
  // 1050, and JZBF.AZHJ*2 is 1000 × 2 = 2000. With a % unit, even padded with spaces, DJ is the
  // price as a fraction (2 gives 0.02); the 元 and 项 units keep the price as it is.
  const Case cases[] = {
      {"%", 2, "[jzbf.hj]", "0.02", "1050"},
      {"%", 2, "JZBF.HJ*0.5", "0.02", "525"},
      {"%", 2, "2*JZBF.HJ-50", "0.02", "2050"},
      {"元", 2, "JZBF.AZHJ*2", "2", "2000"},
      {" % ", 3, "[JZBF.JAHJ~]+5", "0.03", "1000"},
      {"%", 4, "[QTXM.HJ]+1", "0.04", "0"},
      {"项", 4, "12.5", "4", "12.5"},
  };
  for (const auto& c : cases) {
    Fixture f;
    addItem(f.db, TableId::JZGC, "1").set(fbfx::Total, 1000).set(fbfx::EquipmentTotal, 50);
    addLine(f.db, TableId::QTXM, "A", 10, 2);  // before the total row: not a direct child yet
    addLine(f.db, TableId::QTXM, "YSST_QTXM_HH", 100, 1);
    addLine(f.db, TableId::QTXM, "YSST_QTXM_AQSGF", 20, 2)
        .text(oounit::Unit, c.unit)
        .set(oounit::Price, c.price)
        .text(oounit::Quantity, c.quantity);
    addLine(f.db, TableId::QTXM, "YSST_QTXM_BXF", 30, 2).text(oounit::Quantity, "3");
    addLine(f.db, TableId::QTXM, "YSST_QTXM_BXF_1", 5, 3);
    f.calc->Run(nullptr, f.db, {});
    SCOPED_TRACE(c.quantity);
    // HJ is the YSST_QTXM_HH row's own 100, and HJ~ sums every other row, 10 + 20 + 30 + 5 = 65,
    // the earlier A row included. HJ~EX takes only the level-2 rows after the total row, 20 + 30 =
    // 50, and points at that total row. BXFHJ~ is the 5 of its level-3 child.
    EXPECT_EQ(f.value("QTXM.HJ"), "100");
    EXPECT_EQ(f.value("QTXM.HJ~"), "65");
    EXPECT_EQ(f.value("QTXM.HJ~EX"), "50");
    EXPECT_EQ(f.value("QTXM.AQSGFHJ"), "20");
    EXPECT_EQ(f.value("QTXM.AQSGFDJ"), c.dj);
    EXPECT_EQ(f.value("QTXM.AQSGFSL"), c.sl);
    EXPECT_EQ(f.value("QTXM.BXFHJ"), "30");
    EXPECT_EQ(f.value("QTXM.BXFHJ~"), "5");
    EXPECT_EQ(f.value("QTXM.BXFSL"), "3");
    EXPECT_EQ(f.calc->FindVariable("QTXM.AQSGFSL")->Item, &f.db.list(TableId::QTXM).item(2));
    EXPECT_EQ(f.calc->FindVariable("QTXM.HJ~EX")->Item, &f.db.list(TableId::QTXM).item(1));
  }
}

TEST(Calculator, QuantityNormalisationBracketsOnlyTheItemTotals) {
  // Names are upper-cased, XX.HJ becomes the bracketed JAHJ plus SBHJ sum, XX.AZHJ becomes
  // [XX.JAHJ], and brackets around QTXM.HJ are dropped.
  EXPECT_EQ(normaliseQuantity("[jzbf.hj]"), "([JZBF.JAHJ] + [JZBF.SBHJ])");
  EXPECT_EQ(normaliseQuantity("LSBF.AZHJ+[QTXM.HJ]"), "[LSBF.JAHJ]+QTXM.HJ");
  EXPECT_EQ(normaliseQuantity("JDBF.HJ*0.1"), "([JDBF.JAHJ] + [JDBF.SBHJ])*0.1");
}

TEST(Calculator, SporadicWorkGroups) {
  Fixture f;
  auto& rows = f.db.list(TableId::LXXM);
  addLine(f.db, TableId::LXXM, "YSST_LXGZ_HJ", 900, 0);
  addLine(f.db, TableId::LXXM, "YSST_LXGZ_RG", 100, 1);
  addLine(f.db, TableId::LXXM, "", 40, 2);
  addLine(f.db, TableId::LXXM, "", 5, 3);
  addLine(f.db, TableId::LXXM, "YSST_LXGZ_RG", 110, 2);  // a second labour header
  addLine(f.db, TableId::LXXM, "", 7, 3);
  addLine(f.db, TableId::LXXM, "YSST_LXGZ_CL", 200, 1);
  addLine(f.db, TableId::LXXM, "", 60, 2);
  f.calc->Run(nullptr, f.db, {});
  // HJ and the group variables take their header rows' own totals. The second RG header replaces
  // the first, so RG is 110 and points at row 4. With no JX header, JX is 0 and JX~EX has no row.
  EXPECT_EQ(f.value("LXGZ.HJ"), "900");
  EXPECT_EQ(f.value("LXGZ.RG"), "110");
  EXPECT_EQ(f.value("LXGZ.RG~"), "52");    // 40 + 5 + 7, the first header's rows included
  EXPECT_EQ(f.value("LXGZ.RG~EX"), "47");  // level 2 under the first header, level 3 under the second
  EXPECT_EQ(f.value("LXGZ.CL"), "200");
  EXPECT_EQ(f.value("LXGZ.CL~"), "60");
  EXPECT_EQ(f.value("LXGZ.CL~EX"), "60");
  EXPECT_EQ(f.value("LXGZ.JX"), "0");
  EXPECT_EQ(f.calc->FindVariable("LXGZ.JX~EX")->Item, nullptr);
  const TVariable* cl = f.calc->FindVariable("LXGZ.CL~EX");
  EXPECT_EQ(cl->Item, &rows.item(6));
  EXPECT_EQ(cl->RowGuid, rows.item(6).uid());
  EXPECT_EQ(f.calc->FindVariable("LXGZ.RG")->Item, &rows.item(4));
  EXPECT_EQ(f.calc->FindVariable("LXGZ.HJ")->Item, &rows.item(0));
}

TEST(Calculator, ProgressTextsPerModuleAndRow) {
  Fixture f;
  addItem(f.db, TableId::JDGC, "1");
  addLine(f.db, TableId::GCHZ, "X", 1);
  std::vector<std::tuple<int, int, std::string>> seen;
  // Modules are numbered 0 to 6 out of 6, each sending an init text and a computing text. Here
  // only JDBF and GCHZ, the two tables given rows, also send their own (0, 1) text between the
  // two.
  f.calc->Run(nullptr, f.db, [&](int p, int m, const std::string& t) { seen.emplace_back(p, m, t); });
  const std::vector<std::tuple<int, int, std::string>> expected{
      {0, 6, "计算初始化..."}, {0, 6, "模块计算中..."}, {1, 6, "计算初始化..."}, {0, 1, "机电工程模块计算"},
      {1, 6, "模块计算中..."}, {2, 6, "计算初始化..."}, {2, 6, "模块计算中..."}, {3, 6, "计算初始化..."},
      {3, 6, "模块计算中..."}, {4, 6, "计算初始化..."}, {0, 1, "工程汇总模块计算"}, {4, 6, "模块计算中..."},
      {5, 6, "计算初始化..."}, {5, 6, "模块计算中..."}, {6, 6, "计算初始化..."}, {6, 6, "模块计算中..."}};
  EXPECT_EQ(seen, expected);
}

// A module whose calculation fails still gets its after-step, and the run stops there.
TEST(Calculator, AnErrorInAModuleEndsTheRunAfterItsAfterStep) {
  struct Failing : TCalculator {
    bool* after;
    explicit Failing(bool* a) : after(a) {}
    bool Calculate() override { throw std::runtime_error("bad data"); }
    void AfterCalculate() override { *after = true; }
  };
  test::TempDir dir;
  TVnDataBase db(dir / "s.dat");
  TCalculatorManger m;
  bool after = false, secondRan = false;
  // Y's factory sets secondRan, so the flag shows whether the manager built the second module at
  // all.
  m.Register("X", [&] { return std::make_unique<Failing>(&after); });
  m.Register("Y", [&] {
    secondRan = true;
    return std::make_unique<TCalculator>();
  });
  // The exception leaves Run rather than becoming a false return.
  EXPECT_THROW(m.Run(nullptr, db, {}), std::runtime_error);
  EXPECT_TRUE(after);
  EXPECT_FALSE(secondRan);
}

}  // namespace
}  // namespace varnok
