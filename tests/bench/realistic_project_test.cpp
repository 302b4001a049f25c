/*
 * Checks the seeded project generator the benchmarks rely on: one seed gives one interface XML,
 * asked-for sizes are met, bills vary while codes stay unique, the default rules find nothing, and
 * the interface XML carries every bill, norm and line. Each test builds a RealisticProject from a
 * Size and a seed. It then reads the project through works() and their sections and bills, through
 * fill() into a table database, or through interfaceXml().
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <set>
#include <string>

#include "bench/realistic_project.h"
#include "checks/check_manager.h"
#include "checks/check_test_support.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "shell/numbers.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using bench::RealisticProject;

// Flattens works, then sections, then bills into pointers in generation order. The pointers point
// into p's own vectors, so they are valid only as long as p is.
std::vector<const bench::Bill*> billsOf(const RealisticProject& p) {
  std::vector<const bench::Bill*> out;
  for (const auto& w : p.works())
    for (const auto& s : w.sections)
      for (const auto& b : s.bills) out.push_back(&b);
  return out;
}

TEST(RealisticProject, ASeedGivesOneProjectAndSizesAreKept) {
  const RealisticProject::InterfaceOptions bid{.bid = true};
  // The whole XML text is compared: seed 5 twice must give identical bytes, and seed 6 must give
  // different ones.
  const auto a = RealisticProject({.bills = 300}, 5).interfaceXml(bid);
  EXPECT_EQ(a, RealisticProject({.bills = 300}, 5).interfaceXml(bid));
  EXPECT_NE(a, RealisticProject({.bills = 300}, 6).interfaceXml(bid));

  struct Case {
    bench::Size size;
    int bills, minRows, maxRows;  // -1: not asked
  };
  const Case cases[] = {
      {{.bills = 1}, 1, -1, -1},
      {{.bills = 300}, 300, -1, -1},
      // Rows are reached with the bill that passes them: at most a section, a bill and its four
      // norms more.
      {{.itemRows = 2000}, -1, 2000, 2000 + 6},
      {{.itemRows = 2000, .buildingOnly = true}, -1, 2000, 2000 + 6},
  };
  for (const auto& c : cases) {
    const RealisticProject p(c.size, 9);
    if (c.bills >= 0) {
      EXPECT_EQ(p.billCount(), c.bills);
    }
    if (c.minRows >= 0) {
      EXPECT_GE(p.itemRows(), c.minRows);
      EXPECT_LE(p.itemRows(), c.maxRows);
    }
    // Every works has its sections, unless only the building works are asked for.
    if (c.size.bills > 4 || c.size.itemRows > 0) {
      // Sections must be empty exactly when buildingOnly is set and the table is not JZGC; the
      // streamed table id names the failing works. The one-bill case, with no row target, skips
      // this check.
      for (const auto& w : p.works())
        EXPECT_EQ(w.sections.empty(), c.size.buildingOnly && w.table != TableId::JZGC) << static_cast<int>(w.table);
    }
  }
}

// Codes, names and numbers vary as in a real bill, and what the rules need unique is unique.
TEST(RealisticProject, BillsVaryAndCodesAreUnique) {
  // With 3000 bills, the 2700 thresholds below are nine tenths of the bills and the 300 for names
  // is one tenth.
  const RealisticProject p({.bills = 3000}, 1);
  std::set<std::string> codes, sectionNames, names, features;
  std::set<double> quantities, prices;
  std::set<std::size_t> resourceCounts, feeCounts, normCounts, featureLengths;
  for (const auto& w : p.works())
    for (const auto& s : w.sections) EXPECT_TRUE(sectionNames.insert(s.name).second) << s.name;
  for (const auto* b : billsOf(p)) {
    // Each code must be exactly twelve decimal digits and appear only once in the project.
    EXPECT_EQ(b->code.size(), 12u) << b->code;
    EXPECT_TRUE(std::all_of(b->code.begin(), b->code.end(), [](char c) { return c >= '0' && c <= '9'; })) << b->code;
    EXPECT_TRUE(codes.insert(b->code).second) << b->code;
    names.insert(b->name);
    features.insert(b->features);
    featureLengths.insert(b->features.size());
    quantities.insert(b->quantity);
    prices.insert(bench::yuan(b->price));
    normCounts.insert(b->norms.size());
    EXPECT_NEAR(b->total, b->quantity * bench::yuan(b->price), 0.0051);  // to the fen
    for (const auto& n : b->norms) {
      resourceCounts.insert(n.resources.size());
      feeCounts.insert(n.fees.size());
      std::set<bench::ResourceKind> kinds;
      // line.resource indexes p.catalogue(); each norm must use at least one Labour and one
      // Machine resource.
      for (const auto& line : n.resources) kinds.insert(p.catalogue()[static_cast<std::size_t>(line.resource)].kind);
      EXPECT_TRUE(kinds.count(bench::ResourceKind::Labour) && kinds.count(bench::ResourceKind::Machine)) << n.name;
    }
  }
  // Nine in ten characteristics, quantities and prices are a bill's own.
  EXPECT_GT(names.size(), 300u);
  EXPECT_GT(features.size(), 2700u);
  EXPECT_GT(featureLengths.size(), 100u);
  EXPECT_GT(quantities.size(), 2700u);
  EXPECT_GT(prices.size(), 2700u);
  // Exactly the counts 1 to 4 occur: each appears at least once, and no bill has no norms or more
  // than four.
  EXPECT_EQ(normCounts, (std::set<std::size_t>{1, 2, 3, 4}));
  EXPECT_GT(resourceCounts.size(), 6u);
  EXPECT_GT(feeCounts.size(), 2u);
}

// The figures agree, so that the benchmarks time clean runs of the default rules.
TEST(RealisticProject, TheDefaultRulesFindNothing) {
  test::TempDir work;
  const auto file = work / "sub.dat";
  const RealisticProject p({.bills = 400}, 3);
  double total = 0;
  {
    // Scoped so the writing database is destroyed after saveAll, before the same file is reopened.
    // fill returns the project total that the project info states below.
    TVnDataBase db(file);
    total = p.fill(db);
    db.saveAll();
  }
  TVnDataBase open(file);
  open.loadAll();
  for (const auto& w : p.works()) EXPECT_EQ(open.list(w.table).count(), w.itemRows());
  const SubProjectList subs{{"单项工程", file, &open}};
  TJBXXDataList project;
  // The stated project total is the one fill computed, formatted by formatGeneral, so it agrees
  // with the figures.
  test::addInfo(project, "YSST_GCHZ_HJ", formatGeneral(total));
  test::ScriptedUi ui;
  auto calc = TCalculatorManger::withStandardModules();
  // Two tender flags, modes 0 and 1 and indexes -1 and 0 give eight runs; each must succeed and
  // report no check type.
  for (bool tender : {true, false}) {
    TCheckManger manager(VARNOK_HOME_DIR, work.path(), tender, ui, *calc);
    for (int mode : {0, 1})
      for (int index : {-1, 0}) {
        ASSERT_TRUE(manager.Run(mode, &project, {}, nullptr, index, subs));
        std::set<std::string> found;
        for (const auto& f : manager.Results()) found.insert(f.result->CheckType);
        EXPECT_EQ(found, std::set<std::string>{}) << "tender " << tender << " mode " << mode << " index " << index;
      }
  }
}

// The interface file holds every bill, norm and line, and names only resources it lists.
TEST(RealisticProject, TheInterfaceFileHoldsTheWholeBill) {
  const RealisticProject p({.bills = 500}, 4);
  pugi::xml_document doc;
  const std::string xml = p.interfaceXml({.bid = true});
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  int bills = 0, norms = 0;
  long lines = 0;
  std::set<std::string> listed, named;
  // Elements are counted by name: one ending in List is a bill, one ending in Norm is a norm, and
  // the size test leaves out a bare List or Norm. Rate items at both levels and norm resource
  // items are lines.
  for (const auto& n : doc.select_nodes("//*")) {
    const std::string name = n.node().name();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "List") == 0) ++bills;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "Norm") == 0) ++norms;
    if (name == "ListRateItem" || name == "NormRateItem") ++lines;
    if (name == "NormResourceItem") ++lines, named.insert(n.node().attribute("Code").value());
    if (name == "ResourceItem") listed.insert(n.node().attribute("Code").value());
  }
  int expectedNorms = 0;
  for (const auto* b : billsOf(p)) expectedNorms += static_cast<int>(b->norms.size());
  EXPECT_EQ(bills, 500);
  EXPECT_EQ(norms, expectedNorms);
  EXPECT_EQ(lines, p.lineCount());
  // Equal sets mean every listed resource is used by some norm and every used code is listed.
  EXPECT_EQ(listed, named);
}

}  // namespace
}  // namespace varnok
