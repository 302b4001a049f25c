/*
 * Runs the default rule files from the home directory against a generated sample sub-project.
 * DefaultRun writes the sample, with the chosen planted faults, to a temp file and reopens it. It
 * also records the sample's total in the project's basic information. run then drives the check
 * manager over two passes and collects the reported CheckTypes. The tests require that every
 * configured rule creates a registered check, that a fault-free project gives no findings and no
 * UI messages, and that each planted fault gives exactly its expected CheckTypes.
 */
#include <gtest/gtest.h>

#include <set>

#include "checks/check_manager.h"
#include "checks/check_rw.h"
#include "checks/check_test_support.h"
#include "tests/checks/sample_project.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

struct DefaultRun {
  test::TempDir work;
  test::ScriptedUi ui;
  std::unique_ptr<TCalculatorManger> calc = TCalculatorManger::withStandardModules();
  std::unique_ptr<TVnDataBase> open;
  SubProjectList subs;
  TJBXXDataList project;
  double total = 0;

  explicit DefaultRun(const sample::Faults& faults) {
    const auto file = work / "sub.dat";
    {
      TVnDataBase db(file);
      total = sample::fillSubProject(db, 40, faults);
      db.saveAll();
    }
    open = std::make_unique<TVnDataBase>(file);
    open->loadAll();
    // subs keeps a raw pointer taken from open, so open must stay alive while subs is used.
    subs.push_back({"单项工程", file, open.get()});
    test::addInfo(project, "YSST_GCHZ_HJ", formatGeneral(total));
  }

  // CheckTypes with findings in the basic-information run and the sub-project run.
  std::set<std::string> run(int mode, bool tender) {
    TCheckManger manager(VARNOK_HOME_DIR, work.path(), tender, ui, *calc);
    std::set<std::string> found;
    // Findings from both passes go into one set, so a CheckType reported in both counts once and
    // the comparison ignores how often it fired.
    for (int index : {-1, 0}) {
      EXPECT_TRUE(manager.Run(mode, &project, {}, nullptr, index, subs));
      for (const auto& f : manager.Results()) found.insert(f.result->CheckType);
    }
    return found;
  }
};

TEST(DefaultRules, EveryRuleNamesARegisteredCheck) {
  for (const char* folder : {"Rule", "RuleSpecial"})
    for (const char* mode : {"招标", "投标"}) {
      const auto file = std::filesystem::path(VARNOK_HOME_DIR) / folder / mode / "CheckConfig.XML";
      auto rw = TCheckRW::load(file);
      ASSERT_NE(rw, nullptr) << file;
      // Requiring more than ten rules per file catches a file that loads but is nearly empty.
      EXPECT_GT(rw->count(), 10) << file;
      TCheckConfigItem probe;
      for (const auto& r : rw->rules()) {
        EXPECT_NO_THROW(TCheckFactory::standard().create(r.CheckType, probe, nullptr, nullptr, {})) << r.CheckType;
        EXPECT_FALSE(r.Description.empty());
        EXPECT_FALSE(r.Name.empty());
      }
    }
}

TEST(DefaultRules, ACorrectProjectRunsClean) {
  DefaultRun r({});
  for (int mode : {0, 1})
    for (bool tender : {true, false}) EXPECT_EQ(r.run(mode, tender), std::set<std::string>{}) << mode << tender;
  EXPECT_TRUE(r.ui.messages().empty());
}

TEST(DefaultRules, PlantedFaultsAreFound) {
  struct Case {
    const char* what;
    sample::Faults faults;
    int mode;
    bool tender;
    std::set<std::string> expected;
  };
  // Builds a Faults with default values and lets the given setter plant a single fault in it.
  auto only = [](auto set) {
    sample::Faults f;
    set(f);
    return f;
  };
  // Expected sets are compared for equality, so an extra CheckType beyond the planted fault also
  // fails the case.
  const std::vector<Case> cases{
      {"bill total", only([](auto& f) { f.billTotal = true; }), 0, false, {"QDJAFHJ"}},
      {"section and root total", only([](auto& f) { f.sectionTotal = true; }), 0, true, {"FBJAFHJ", "Expression1"}},
      {"duplicate code", only([](auto& f) { f.duplicateCode = true; }), 1, true, {"FBFXQDBMCF"}},
      {"empty unit, normative", only([](auto& f) { f.emptyUnit = true; }), 1, false, {"FBFXQDJLDWISNULL_QF"}},
      {"empty unit changes the bill's price from its norms", only([](auto& f) { f.emptyUnit = true; }), 0, false,
       {"QDJAF"}},
      {"norm taxes", only([](auto& f) { f.normTaxes = true; }), 0, false, {"DEJAF", "DESJ"}},
      // The total is corrected in the working copy before the equations run, so they agree.
      {"other items total", only([](auto& f) { f.otherItems = true; }), 0, true, {"QTXMHJ"}},
      {"material price", only([](auto& f) { f.materialPrice = true; }), 1, false, {"RCJZYCLDJKZ", "RCJZYCLCLDJXYXJ"}},
      {"summary total", only([](auto& f) { f.summaryTotal = true; }), 0, false, {"GCHZHJ", "JBXXTBZZJ"}},
  };
  for (const auto& c : cases) {
    DefaultRun r(c.faults);
    EXPECT_EQ(r.run(c.mode, c.tender), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace varnok
