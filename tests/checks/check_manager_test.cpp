/*
 * Tests TCheckManger, which builds an in-memory working copy of the selected sources and runs the
 * mode's rule file over it around a calculation. It keeps the findings and can carry corrections
 * into another table set with Repair. ManagerFixture lays out an installation folder and a working
 * folder, writes rule files through TCheckRW, and makes table files each tagged by a MARK info
 * row. marks() reads those rows back from the manager's working copy to show which sources it was
 * built from. Failures surface either as a false return with a UI message or as a thrown
 * VarnokError, and the busy indicator is hidden afterwards in each case checked.
 */
#include <gtest/gtest.h>

#include "checks/check_manager.h"
#include "checks/check_rw.h"
#include "checks/check_test_support.h"
#include "shell/errors.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using test::addItem;

// An installation folder with rule files, a working folder and sub-project table files.
struct ManagerFixture {
  test::TempDir root;
  std::filesystem::path exe = root / "exe", work = root / "work";
  test::ScriptedUi ui;
  std::unique_ptr<TCalculatorManger> calc = TCalculatorManger::withStandardModules();
  // Declared after ui and calc, so the references it is given already exist when it is built.
  TCheckManger manager{exe, work, true, ui, *calc};

  ManagerFixture() { std::filesystem::create_directories(work); }

  // Writes the serialised rules where ruleLocation puts them for this mode, using the same true
  // flag the manager was built with.
  void rules(int mode, const std::vector<TCheckConfigItem>& items) {
    const auto where = ruleLocation(exe, mode, true);
    std::filesystem::create_directories(where.folder);
    test::writeBytes(where.file, TCheckRW::write(items));
  }
  // A table file whose basic information holds one row named by its marker.
  std::filesystem::path tableFile(const std::string& name, const std::function<void(TVnDataBase&)>& fill = {}) {
    const auto file = work / name;
    TVnDataBase db(file);
    test::addInfo(db.basicInfo(), "MARK", name);
    if (fill) fill(db);
    db.saveAll();
    return file;
  }
  std::vector<std::string> marks() {
    std::vector<std::string> out;
    const auto& info = manager.CheckDatabase()->basicInfo();
    // Reads the Content column of every basic-info row, in order.
    for (int i = 0; i < info.count(); ++i) out.push_back(info.item(i).getText(jbxx::Content));
    return out;
  }
};

TCheckConfigItem rule(const std::string& type, const std::string& name = "", const std::string& expression = "") {
  // The description is a prefix plus the type, and an empty name falls back to the type.
  return {type, "说明" + type, expression, false, name.empty() ? type : name};
}

TEST(CheckManager, TheSourceOfTheWorkingCopyFollowsTheIndex) {
  ManagerFixture f;
  f.rules(1, {});
  SubProjectList subs;
  for (const char* n : {"a.dat", "b.dat", "c.dat"}) subs.push_back({n, f.tableFile(n), nullptr});
  f.tableFile("ATemp.dat");
  TJBXXDataList project;
  test::addInfo(project, "MARK", "project");

  struct Case {
    int index;
    std::vector<std::string> marks;
  };
  // Index -1 takes the project info plus the first sub-project, 0 and 2 take that sub-project
  // alone, and 5, past the end of the three-entry list, takes ATemp.dat.
  for (const auto& c : {Case{-1, {"project", "a.dat"}}, Case{0, {"a.dat"}}, Case{2, {"c.dat"}}, Case{5, {"ATemp.dat"}}}) {
    EXPECT_TRUE(f.manager.Run(1, &project, {}, nullptr, c.index, subs));
    EXPECT_EQ(f.marks(), c.marks) << c.index;
    // The working copy is held in memory; a run writes nothing.
    EXPECT_FALSE(std::filesystem::exists(f.work / "ATemp1.dat"));
  }
}

TEST(CheckManager, AnOpenSubProjectIsCopiedFromMemoryAndNeitherReadNorChanged) {
  ManagerFixture f;
  f.rules(0, {rule("QDJAFHJ")});
  // The table set in memory differs from its file, which is gone before the run: the run must
  // work on the tables as they are open, and its corrections stay in its own copy.
  TVnDataBase open(f.work / "a.dat");
  test::addInfo(open.basicInfo(), "MARK", "memory");
  auto bill = addItem(open, TableId::JZGC, "8");
  // A 2 × 60 bill stated as 100, so QDJAFHJ corrects the copy to 120.
  bill.set(fbfx::Quantity, 2).set(fbfx::Rate, 60).set(fbfx::Total, 100);
  static_cast<TFBFXDataItem&>(bill.item).normContents().add();
  std::filesystem::remove(f.work / "a.dat");
  TJBXXDataList project;
  test::addInfo(project, "MARK", "project");
  SubProjectList subs{{"a", f.work / "a.dat", &open}};

  struct Case {
    int index;
    std::vector<std::string> marks;
  };
  for (const auto& c : {Case{-1, {"project", "memory"}}, Case{0, {"memory"}}}) {
    ASSERT_TRUE(f.manager.Run(0, &project, {}, nullptr, c.index, subs)) << c.index;
    EXPECT_EQ(f.marks(), c.marks) << c.index;
    const auto& copied = f.manager.CheckDatabase()->billItems(TableId::JZGC);
    ASSERT_EQ(copied.count(), 1);
    // 120 = 2 × 60 in the copy, while its row is a different object from the open one.
    EXPECT_DOUBLE_EQ(copied.item(0).getDouble(fbfx::Total), 120);
    EXPECT_EQ(copied.billItem(0).normContents().count(), 1);
    EXPECT_NE(&copied.item(0), &open.list(TableId::JZGC).item(0));
  }
  // The open tables keep their 100 and their single info row.
  EXPECT_DOUBLE_EQ(open.list(TableId::JZGC).item(0).getDouble(fbfx::Total), 100);
  EXPECT_EQ(open.list(TableId::JBXX).count(), 1);
  EXPECT_FALSE(std::filesystem::exists(f.work / "a.dat"));
  EXPECT_FALSE(std::filesystem::exists(f.work / "ATemp1.dat"));
}

TEST(CheckManager, AMissingSourceFileEndsTheRunWithItsName) {
  ManagerFixture f;
  f.rules(1, {rule("FBFXQDBMKZ")});
  SubProjectList subs{{"a", f.work / "gone.dat", nullptr}};
  for (int index : {0, 3}) {
    // Index 0 needs gone.dat. Index 3, past the end of the one-entry list, needs ATemp.dat. Either
    // way, the error names the full path.
    const auto missing = index == 0 ? f.work / "gone.dat" : f.work / "ATemp.dat";
    try {
      f.manager.Run(1, nullptr, {}, nullptr, index, subs);
      ADD_FAILURE() << index;
    } catch (const VarnokError& e) {
      EXPECT_EQ(std::string(e.what()), "缺失[" + missing.string() + "]文件");
    }
  }
  EXPECT_FALSE(f.ui.busyVisible());
}

TEST(CheckManager, MissingRuleFolderOrFile) {
  ManagerFixture f;
  SubProjectList subs{{"a", f.tableFile("a.dat"), nullptr}};
  const auto where = ruleLocation(f.exe, 0, true);
  // The first run lacks the rule folder and the second the rule file; each returns false and posts
  // one message rather than throwing.
  EXPECT_FALSE(f.manager.Run(0, nullptr, {}, nullptr, 0, subs));
  std::filesystem::create_directories(where.folder);
  EXPECT_FALSE(f.manager.Run(0, nullptr, {}, nullptr, 0, subs));
  EXPECT_EQ(f.ui.messages(), (std::vector<std::string>{"缺失[" + where.folder.string() + "]文件夹",
                                                       "缺失[" + where.file.string() + "]文件"}));
  EXPECT_NE(f.manager.CheckDatabase(), nullptr);  // the working copy was made and loaded first
  EXPECT_FALSE(f.ui.busyVisible());

  // A rule file that cannot be parsed runs nothing and succeeds.
  test::writeBytes(where.file, "<Config><Item");
  EXPECT_TRUE(f.manager.Run(0, nullptr, {}, nullptr, 0, subs));
  EXPECT_TRUE(f.manager.Results().empty());
}

TEST(CheckManager, RuleFolderByModeAndInstallation) {
  // Mode 0 uses Rule and mode 1 RuleSpecial, and the flag picks the subfolder beneath it.
  EXPECT_EQ(ruleLocation("/x", 0, true).file, std::filesystem::path("/x/Rule/招标/CheckConfig.XML"));
  EXPECT_EQ(ruleLocation("/x", 1, true).file, std::filesystem::path("/x/RuleSpecial/招标/CheckConfig.XML"));
  EXPECT_EQ(ruleLocation("/x", 0, false).folder, std::filesystem::path("/x/Rule/投标"));
  EXPECT_EQ(ruleLocation("/x", 1, false).folder, std::filesystem::path("/x/RuleSpecial/投标"));
}

TEST(CheckManager, UnknownCheckTypesEndTheRunInTheFirstPass) {
  struct Case {
    std::vector<TCheckConfigItem> rules;
    std::string error;
    size_t findingsKept;
  };
  // In the first case FBFXQDBMKZ runs and keeps its finding before the first Expression rule stops
  // the run. In the second, an unknown type comes first and nothing is kept. The message quotes
  // the type as written, leading space included.
  const Case cases[] = {
      {{rule("FBFXQDBMKZ"), rule("Expression", "", "1=2"), rule("Expression", "", "1=3")},
       "CheckType [Expression] not exist.", 1},
      {{rule(" Expression5", "", "1=2"), rule("FBFXQDBMKZ")}, "CheckType [ Expression5] not exist.", 0},
      {{rule("NOSUCHCHECK")}, "CheckType [NOSUCHCHECK] not exist.", 0},
  };
  for (const auto& c : cases) {
    ManagerFixture f;
    f.rules(0, c.rules);
    // One level-8 row gives FBFXQDBMKZ the single finding kept in the first case.
    const auto source = f.tableFile("a.dat", [](TVnDataBase& db) { addItem(db, TableId::JZGC, "8"); });
    SubProjectList subs{{"a", source, nullptr}};
    try {
      f.manager.Run(0, nullptr, {}, nullptr, 0, subs);
      ADD_FAILURE() << c.error;
    } catch (const VarnokError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(f.manager.Results().size(), c.findingsKept);
    EXPECT_FALSE(f.ui.busyVisible());
  }
}

TEST(CheckManager, PassesRunAroundTheCalculationAndTheCorrectedCopyStaysInMemory) {
  ManagerFixture f;
  f.rules(0, {rule("Expression1", "根行合计", "[JZBF.JAHJ]=[JZBF.JAHJ~]"), rule("QDJAFHJ", "清单合价"),
              rule("FBJAFHJ", "分部合价")});
  // The rows at levels 1, 2 and 8 all state 100, while the bill's own figures give 2 × 60 = 120.
  const auto source = f.tableFile("a.dat", [](TVnDataBase& db) {
    addItem(db, TableId::JZGC, "1").set(fbfx::Total, 100);
    addItem(db, TableId::JZGC, "2").set(fbfx::Total, 100);
    addItem(db, TableId::JZGC, "8").set(fbfx::Quantity, 2).set(fbfx::Rate, 60).set(fbfx::Total, 100);
  });
  const auto before = test::readBytes(source);
  SubProjectList subs{{"a", source, nullptr}};
  test::FakeChild window;
  std::vector<std::string> texts;
  ASSERT_TRUE(f.manager.Run(0, nullptr, [&](int, int, const std::string& t) { texts.push_back(t); }, &window, 0, subs));

  // The bill total is corrected first, then its section, and the expression sees both.
  EXPECT_EQ(test::seen(f.manager.Results()),
            (std::vector<test::Seen>{{"JZBF", 3, "100", "120"}, {"JZBF", 2, "100", "120"}, {"JZBF", 1, "100", "120"}}));
  // The third finding is the expression's, raised after the two total checks had corrected the
  // rows.
  EXPECT_EQ(f.manager.Results()[2].result->CheckType, "Expression1");
  // One commit to the window, and the source file's bytes are unchanged: corrections stay in the
  // working copy.
  EXPECT_EQ(window.commits, 1);
  EXPECT_EQ(test::readBytes(source), before);

  EXPECT_FALSE(std::filesystem::exists(f.work / "ATemp1.dat"));
  ASSERT_NE(f.manager.CheckDatabase(), nullptr);
  const TVnDataBase& saved = *f.manager.CheckDatabase();
  EXPECT_DOUBLE_EQ(saved.list(TableId::JZGC).item(0).getDouble(fbfx::Total), 120);
  EXPECT_DOUBLE_EQ(saved.list(TableId::JZGC).item(1).getDouble(fbfx::Total), 120);
  EXPECT_DOUBLE_EQ(saved.list(TableId::JZGC).item(2).getDouble(fbfx::Total), 120);

  // Rule names are reported in the order the passes run them.
  std::vector<std::string> names;
  for (const auto& t : texts)
    if (t == "清单合价" || t == "分部合价" || t == "根行合计") names.push_back(t);
  // Expression1 is listed first in the rule file but reported last, after both total checks.
  EXPECT_EQ(names, (std::vector<std::string>{"清单合价", "分部合价", "根行合计"}));
  EXPECT_EQ(texts.front(), "检查初始化...");
}

TEST(CheckManager, RepairCarriesCorrectedValuesIntoTheTarget) {
  ManagerFixture f;
  test::TempDir other;
  // Repair before any Run has nothing to carry and returns false.
  EXPECT_FALSE(f.manager.Repair(*std::make_unique<TVnDataBase>(other / "t.dat"), nullptr, {}));

  f.rules(0, {rule("QDJAFHJ"), rule("GCHZHJ")});
  auto fill = [](TVnDataBase& db) {
    addItem(db, TableId::JZGC, "8").set(fbfx::Quantity, 2).set(fbfx::Rate, 60).set(fbfx::Total, 100);
    addItem(db, TableId::CSXM, "8").set(fbfx::Quantity, 1).set(fbfx::Rate, 5).set(fbfx::Total, 1);
    test::addLine(db, TableId::GCHZ, "YSST_GCHZ_HJ", 10, 0);
    test::addLine(db, TableId::GCHZ, "", 5, 1);
  };
  const auto source = f.tableFile("a.dat", fill);
  SubProjectList subs{{"a", source, nullptr}};
  ASSERT_TRUE(f.manager.Run(0, nullptr, {}, nullptr, 0, subs));
  // The findings are the JZGC bill (2 × 60 = 120 against 100), the CSXM bill (1 × 5 = 5 against 1)
  // and the summary total (10 against its level-1 line of 5).
  ASSERT_EQ(f.manager.Results().size(), 3u);

  // The target misses the measure item row: that finding is skipped, the others are carried.
  TVnDataBase target(other / "target.dat");
  // The target has no CSXM rows, and its summary total row carries a quantity text that the repair
  // must clear.
  addItem(target, TableId::JZGC, "8").set(fbfx::Quantity, 2).set(fbfx::Rate, 60).set(fbfx::Total, 100);
  test::addLine(target, TableId::GCHZ, "YSST_GCHZ_HJ", 10, 0).text(oounit::Quantity, "q");
  test::FakeChild window;
  std::vector<std::string> texts;
  ASSERT_TRUE(f.manager.Repair(target, &window, [&](int, int, const std::string& t) { texts.push_back(t); }));
  EXPECT_DOUBLE_EQ(target.list(TableId::JZGC).item(0).getDouble(fbfx::Total), 120);
  EXPECT_EQ(target.list(TableId::CSXM).count(), 0);
  // The summary total is repaired to the sum of its level-1 lines.
  EXPECT_DOUBLE_EQ(target.list(TableId::GCHZ).item(0).getDouble(oounit::Total), 5);
  EXPECT_EQ(target.list(TableId::GCHZ).item(0).getText(oounit::Quantity), "");
  // The window is refreshed once, and the progress texts open with the init text and close with
  // the done text.
  EXPECT_EQ(window.refreshes, 1);
  EXPECT_EQ(texts.back(), "修正完成");
  EXPECT_EQ(texts.front(), "修正初始化...");
}

}  // namespace
}  // namespace varnok
