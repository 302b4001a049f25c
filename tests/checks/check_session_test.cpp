/*
 * Drives the check window model and the pre-generation check against a manager that replays
 * scripted findings instead of running rules. The tests assert on captions, rule statuses, stored
 * result entries, the findings tree, grades, and the messages or questions sent to a scripted UI.
 * Each test writes rule files under a temporary exe folder, opens a CheckProject for a mode, calls
 * run and reads the model back. One repair test uses the real TCheckManger so the written-back
 * value can be read from the sub-project's data. ScriptedManager picks each script by how many
 * runs it has recorded, so clearing runs restarts the script list.
 */
#include <gtest/gtest.h>

#include "checks/check_rw.h"
#include "checks/check_session.h"
#include "checks/check_test_support.h"
#include "shell/errors.h"
#include "shell/installation.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using test::ScriptedUi;

// A check manager that hands out scripted findings, one script per run.
class ScriptedManager : public ICheckManager {
 public:
  // One result to add: code is the module code the result is filed under, checkType the rule it
  // belongs to, must becomes MustRepear and row the RowId, 1 by default.
  struct Finding {
    std::string code, checkType;
    bool must = false;
    int row = 1;
  };
  // What one Run call replays: the findings, added in order, the value Run returns, and whether it
  // throws VarnokError instead.
  struct Script {
    std::vector<Finding> findings;
    bool result = true;
    bool fail = false;
  };
  // scripts[n] feeds the nth Run call, n being runs.size() on entry; calls past the end get an
  // empty Script, which finds nothing, returns true and does not throw.
  std::vector<Script> scripts;
  std::vector<std::pair<int, int>> runs;  // (mode, index)
  // Returned unchanged by every Repair call; tests flip it between repairs.
  bool repairResult = true;

  const CheckResultList& Results() const override { return results_; }
  void ClearResults() override { results_.clear(); }
  TVnDataBase* CheckDatabase() override { return nullptr; }
  // Records the call first, so a throwing script still counts and the next call moves on to the
  // next script. A throw returns before results_ is cleared, so the previous run's results stay in
  // Results.
  bool Run(int mode, const TDataList*, const ProgressFn& progress, IChildD*, int index, const SubProjectList&) override {
    const size_t n = runs.size();
    runs.emplace_back(mode, index);
    if (progress) progress(0, 1, "检查初始化...");
    const Script s = n < scripts.size() ? scripts[n] : Script{};
    if (s.fail) throw VarnokError("检查清单[JZBF]出错！");
    results_.clear();
    for (const auto& f : s.findings) {
      auto r = std::make_unique<TCheckResult>();
      r->CheckType = f.checkType;
      r->MustRepear = f.must;
      r->RowId = f.row;
      AddResult(f.code, std::move(r));
    }
    return s.result;
  }
  bool Repair(TVnDataBase&, IChildD*, const ProgressFn&) override { return repairResult; }
  void AddResult(const std::string& code, std::unique_ptr<TCheckResult> r) override {
    results_.push_back({code, std::move(r)});
  }
  // A no-op, so findings stay in Results until the next Run clears them.
  void RemoveResult(const TCheckResult*) override {}

 private:
  CheckResultList results_;
};

// Members are built in declaration order, so the model, declared last, binds to a manager,
// calculator, store, UI, settings and busy flag that already exist, and dir exists before open
// takes its path.
struct SessionFixture {
  test::TempDir exe;
  ScriptedUi ui;
  ScriptedManager manager;
  std::unique_ptr<TCalculatorManger> calc = TCalculatorManger::withStandardModules();
  TCheckResultStore store;
  Settings settings;
  bool busy = false;
  test::FakeChild window;
  test::TempDir dir;
  TVnDataBase open{dir / "open.dat"};
  TCheckWindowModel model{manager, *calc, store, ui, exe.path(), true, settings, busy};

  // Writes count rules R0..R(count-1) for the mode, named 名0 and so on, the names that tree
  // filters match; rules(0, 3) gives R0, R1 and R2.
  void rules(int mode, int count) {
    std::vector<TCheckConfigItem> items;
    for (int i = 0; i < count; ++i)
      items.push_back({"R" + std::to_string(i), "规则" + std::to_string(i), "", false, "名" + std::to_string(i)});
    writeRules(mode, items);
  }
  void writeRules(int mode, const std::vector<TCheckConfigItem>& items) {
    // The folder is created first so the rule file can be written where open looks for it.
    const auto where = ruleLocation(exe.path(), mode, true);
    std::filesystem::create_directories(where.folder);
    test::writeBytes(where.file, TCheckRW::write(items));
  }
  // The table set open in the window is the last sub-project's.
  CheckProject project(int subProjects) {
    CheckProject p;
    // The window is the fixture's FakeChild, whose project name becomes the findings tree's root
    // caption; sub-project paths are left empty.
    p.window = &window;
    p.openSubProject = &open;
    for (int i = 0; i < subProjects; ++i)
      p.subProjects.push_back({"单项" + std::to_string(i + 1), {}, i + 1 == subProjects ? &open : nullptr});
    return p;
  }
};

// Flattens a tree depth first with two spaces of indent per level: a node holding a finding prints
// as module:CheckType#RowId, any other node its caption.
std::vector<std::string> captions(const FindingNode& n, int depth = 0) {
  std::vector<std::string> out;
  out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') +
                (n.finding ? n.module + ":" + n.finding->CheckType + "#" + std::to_string(n.finding->RowId) : n.caption));
  for (const auto& c : n.children)
    for (auto& s : captions(c, depth + 1)) out.push_back(std::move(s));
  return out;
}

TEST(CheckWindow, ARunCoversTheBasicInformationAndEverySubProject) {
  SessionFixture f;
  f.rules(0, 3);
  ASSERT_TRUE(f.model.open(f.project(2), 0));
  EXPECT_EQ(f.model.caption(), "计算性检查");
  // One status per rule, all pending, and no tree exists before the first run.
  EXPECT_EQ(f.model.statuses(), (std::vector<std::string>{"待检", "待检", "待检"}));
  EXPECT_EQ(f.model.buttonCaption(), "检查");
  EXPECT_EQ(f.model.tipsText(), "还未做工程检查，请点击“检查”按钮");
  EXPECT_FALSE(f.model.tree());

  // Scripts are taken in call order: the basic-information run (index -1) first, then one run per
  // sub-project.
  f.manager.scripts = {{{{"JBXX", "R0"}}},
                       {{{"JZBF", "R1", false, 4}, {"GCHZ", "R1", false, 2}, {"ZYCL", "R2", false, 7}}},
                       {{{"LSBF", "R1", false, 9}}}};
  f.model.run();
  EXPECT_EQ(f.manager.runs, (std::vector<std::pair<int, int>>{{0, -1}, {0, 0}, {0, 1}}));
  ASSERT_EQ(f.store.entries().size(), 3u);
  EXPECT_EQ(f.store.entries()[0].name, "基本信息");
  EXPECT_EQ(f.store.entries()[2].name, "单项2");
  EXPECT_EQ(f.model.buttonCaption(), "重新检查");
  // R0 found something only in the basic-information run, which counts only for JBXXTBZZJ.
  EXPECT_EQ(f.model.statuses(), (std::vector<std::string>{"未发现错误(异常)", "点击查看错误(异常)", "点击查看错误(异常)"}));
  EXPECT_FALSE(f.busy);
  EXPECT_EQ(f.settings.IsError, 1);

  const auto tree = f.model.tree();
  ASSERT_TRUE(tree);
  // Within 单项1 the GCHZ group comes before JZBF although the script added JZBF first, so groups
  // follow a fixed order, not insertion order.
  EXPECT_EQ(captions(*tree), (std::vector<std::string>{"示例工程", "  基本信息", "    JBXX:R0#1", "  单项1",
                                                       "    工程汇总", "      GCHZ:R1#2", "    分部分项", "      项目主体",
                                                       "        JZBF:R1#4", "    人材机", "      主要材料",
                                                       "        ZYCL:R2#7", "  单项2", "    分部分项", "      措施项目",
                                                       "        LSBF:R1#9"}));
  // Filtering by a rule's name keeps only its findings and drops the groups left empty.
  EXPECT_EQ(captions(*f.model.tree("名2")),
            (std::vector<std::string>{"示例工程", "  单项1", "    人材机", "      主要材料", "        ZYCL:R2#7"}));
  EXPECT_EQ(captions(*f.model.tree("")).size(), captions(*tree).size());
  // R0's only finding is in the basic-information entry, and filtering by its name keeps that
  // branch.
  EXPECT_FALSE(f.model.tree("名0")->children.empty());

  const FindingNode& lsbf = tree->children[2].children[0].children[0].children[0];
  // The window is asked for sub-project 1, counted from 0, with the finding's module code and row.
  f.model.locate(lsbf);
  EXPECT_EQ(f.window.located, (std::vector<std::tuple<int, std::string, int>>{{1, "LSBF", 9}}));
}

TEST(CheckWindow, DeclaredTotalCountsOnlyInTheBasicInformationRun) {
  SessionFixture f;
  f.writeRules(0, {{"JBXXTBZZJ", "投标总价", "", false, "总价"}});
  ASSERT_TRUE(f.model.open(f.project(1), 0));
  // Script 0 serves the basic-information run and script 1 the sub-project run, so here the
  // JBXXTBZZJ finding comes only from the sub-project run and counts for nothing.
  f.manager.scripts = {{}, {{{"JBXX", "JBXXTBZZJ"}}}};
  f.model.run();
  EXPECT_EQ(f.model.statuses(), std::vector<std::string>{"未发现错误(异常)"});
  EXPECT_EQ(f.model.problemCount(), 0);
  // Clearing runs makes the next call start again at scripts[0].
  f.manager.runs.clear();
  f.manager.scripts = {{{{"JBXX", "JBXXTBZZJ"}}}, {}};
  f.model.run();
  EXPECT_EQ(f.model.statuses(), std::vector<std::string>{"点击查看错误(异常)"});
}

TEST(CheckWindow, GradeAndSummary) {
  struct Case {
    int rules, problems, grade;
    const char* label;
  };
  // 2 of 10 and 1 of 5 both grade 2 (良), 1 of 10 grades 1 and 4 of 10 grades 3, so in these cases
  // equal shares of problem rules grade alike.
  for (const auto& c : {Case{10, 0, 0, "优"}, Case{10, 1, 1, "优"}, Case{10, 2, 2, "良"}, Case{10, 3, 2, "良"},
                        Case{10, 4, 3, "差"}, Case{5, 1, 2, "良"}, Case{1, 1, 3, "差"}}) {
    SessionFixture f;
    f.rules(0, c.rules);
    ASSERT_TRUE(f.model.open(f.project(1), 0));
    ScriptedManager::Script s;
    // Each finding names a different rule, so problemCount equals c.problems; script 0, the
    // basic-information run, stays empty.
    for (int i = 0; i < c.problems; ++i) s.findings.push_back({"JZBF", "R" + std::to_string(i)});
    f.manager.scripts = {{}, s};
    f.model.run();
    SCOPED_TRACE(std::to_string(c.rules) + "/" + std::to_string(c.problems));
    EXPECT_EQ(f.model.problemCount(), c.problems);
    EXPECT_EQ(f.model.grade(), c.grade);
    EXPECT_EQ(f.model.resultText(), std::string("你的工程检查状况为:") + c.label);
    EXPECT_EQ(f.model.tipsText(),
              "检查完毕。总检查 " + std::to_string(c.rules) + " 项，其中 " + std::to_string(c.problems) + " 项有问题。");
  }
}

TEST(CheckWindow, OpeningForTheOtherModeStartsAfresh) {
  SessionFixture f;
  f.rules(0, 2);
  f.rules(1, 3);
  // Mode 0 has two rules and mode 1 three, so the rule count shows which file was loaded.
  ASSERT_TRUE(f.model.open(f.project(1), 0));
  EXPECT_TRUE(f.model.mustRepairColumnShown());
  f.model.run();
  ASSERT_TRUE(f.model.open(f.project(1), 1));
  EXPECT_EQ(f.model.caption(), "规范性检查");
  EXPECT_FALSE(f.model.mustRepairColumnShown());
  EXPECT_EQ(f.model.rules().size(), 3u);
  EXPECT_EQ(f.model.statuses()[0], "待检");
  EXPECT_EQ(f.model.buttonCaption(), "检查");
  EXPECT_TRUE(f.store.empty());

  // The same mode keeps the rule list and its statuses until the next run.
  f.model.run();
  const auto statuses = f.model.statuses();
  ASSERT_TRUE(f.model.open(f.project(1), 1));
  EXPECT_EQ(f.model.statuses(), statuses);
}

TEST(CheckWindow, MissingRulesShowTheirMessageAndOpenNothing) {
  SessionFixture f;
  // The missing folder is reported first; only once it exists does the missing file get its own
  // message.
  EXPECT_FALSE(f.model.open(f.project(1), 1));
  const auto where = ruleLocation(f.exe.path(), 1, true);
  std::filesystem::create_directories(where.folder);
  EXPECT_FALSE(f.model.open(f.project(1), 1));
  EXPECT_EQ(f.ui.messages(), (std::vector<std::string>{"缺失[" + where.folder.string() + "]文件夹",
                                                       "缺失[" + where.file.string() + "]文件"}));
  EXPECT_FALSE(f.ui.busyVisible());
}

TEST(CheckWindow, AnErrorEndsTheRunButTheStatusesFollowWhatWasStored) {
  SessionFixture f;
  f.rules(0, 2);
  ASSERT_TRUE(f.model.open(f.project(2), 0));
  // The third script throws in the second sub-project's run, after the basic-information and first
  // sub-project runs have stored their entries.
  f.manager.scripts = {{}, {{{"JZBF", "R1"}}}, {{}, true, true}};
  EXPECT_THROW(f.model.run(), VarnokError);
  EXPECT_EQ(f.store.entries().size(), 2u);
  EXPECT_EQ(f.model.statuses(), (std::vector<std::string>{"未发现错误(异常)", "点击查看错误(异常)"}));
  // The busy flag and indicator are reset although run left by an exception.
  EXPECT_FALSE(f.busy);
  EXPECT_FALSE(f.ui.busyVisible());
}

TEST(CheckWindow, RepairMessages) {
  SessionFixture f;
  f.rules(0, 1);
  ASSERT_TRUE(f.model.open(f.project(1), 0));
  EXPECT_FALSE(f.model.canRepair());
  // Scripts 0 and 1 feed the run; the rest are for runs made while repairing, and the fifth
  // returns false.
  f.manager.scripts = {{}, {{{"JZBF", "R0"}}}, {}, {}, {{}, false}};
  f.model.run();
  EXPECT_TRUE(f.model.canRepair());
  f.model.repair();
  f.manager.repairResult = false;
  f.model.repair();
  // A run over the open sub-project that fails leaves nothing to repair from.
  f.manager.repairResult = true;
  f.model.repair();
  // One message per repair: success, then the failing Repair, then the failing run.
  EXPECT_EQ(f.ui.messages(), (std::vector<std::string>{"修正完成，请重新检查!", "修正出错!", "修正出错!"}));
  EXPECT_FALSE(f.busy);
  EXPECT_FALSE(f.ui.busyVisible());

  // A sub-project not in the project's list is not repaired.
  CheckProject stray = f.project(1);
  TVnDataBase other{f.dir / "other.dat"};
  stray.openSubProject = &other;
  ASSERT_TRUE(f.model.open(stray, 0));
  // Every run now finds something, so only the stray sub-project keeps canRepair false.
  f.manager.scripts.assign(8, {{{"JZBF", "R0"}}});
  f.manager.runs.clear();
  f.model.run();
  EXPECT_FALSE(f.model.canRepair());
  f.model.repair();
  EXPECT_EQ(f.ui.messages().back(), "修正出错!");
  // Only run()'s two runs were made; repair ran nothing for the stray sub-project.
  EXPECT_EQ(f.manager.runs.size(), 2u);
}

// Two sub-projects whose bill totals are wrong by different amounts: the repair writes the open
// one's corrected total whichever sub-project the run ended on.
TEST(CheckWindow, RepairTakesItsValuesFromTheOpenSubProject) {
  struct Case {
    int open;
    double expected;
  };
  // a holds 2 × 60 = 120 against a stored 100 and b 3 × 10 = 30 against 7; open picks which one
  // the repair must correct.
  for (const Case c : {Case{0, 120}, Case{1, 30}}) {
    test::TempDir root;
    const auto exe = root / "exe", work = root / "work";
    std::filesystem::create_directories(work);
    const auto where = ruleLocation(exe, 0, true);
    std::filesystem::create_directories(where.folder);
    test::writeBytes(where.file, TCheckRW::write({{"QDJAFHJ", "清单合价", "", true, "清单合价"}}));
    // Writes one bill row to its own file and returns the path; a and b are then loaded from those
    // files.
    auto bill = [&](const std::string& name, double quantity, double rate, double total) {
      TVnDataBase db(work / name);
      test::addItem(db, TableId::JZGC, "8").set(fbfx::Quantity, quantity).set(fbfx::Rate, rate).set(fbfx::Total, total);
      db.saveAll();
      return work / name;
    };
    const std::vector<std::filesystem::path> files{bill("a.dat", 2, 60, 100), bill("b.dat", 3, 10, 7)};
    TVnDataBase a(files[0]), b(files[1]);
    a.loadAllFrom(files[0]);
    b.loadAllFrom(files[1]);

    ScriptedUi ui;
    auto calc = TCalculatorManger::withStandardModules();
    TCheckManger manager(exe, work, true, ui, *calc);
    TCheckResultStore store;
    Settings settings;
    bool busy = false;
    test::FakeChild window;
    TCheckWindowModel model(manager, *calc, store, ui, exe, true, settings, busy);
    CheckProject project;
    project.window = &window;
    project.subProjects = {{"甲", files[0], &a}, {"乙", files[1], &b}};
    project.openSubProject = c.open == 0 ? &a : &b;
    ASSERT_TRUE(model.open(project, 0));
    model.run();
    ASSERT_EQ(store.entries().size(), 3u);
    ASSERT_TRUE(model.canRepair()) << c.open;
    model.repair();
    EXPECT_EQ(ui.messages().back(), "修正完成，请重新检查!");
    EXPECT_DOUBLE_EQ(project.openSubProject->list(TableId::JZGC).item(0).getDouble(fbfx::Total), c.expected) << c.open;
    // The other sub-project is left as it was.
    const TVnDataBase& untouched = c.open == 0 ? b : a;
    EXPECT_DOUBLE_EQ(untouched.list(TableId::JZGC).item(0).getDouble(fbfx::Total), c.open == 0 ? 7 : 100);
  }
}

TEST(CheckBeforeGeneration, TheFourOutcomes) {
  struct Case {
    const char* what;
    bool tender;
    bool needSxx;
    std::vector<ScriptedManager::Script> scripts;
    std::optional<DialogResult> answer;
    std::vector<std::string> messages, questions;
    bool result;
  };
  using F = ScriptedManager::Finding;
  // The normative run (mode 1) always comes first and the calculation run (mode 0) follows only
  // outside tender mode, even after the first run returns false; an answer is scripted only where
  // a question is expected.
  const std::vector<Case> cases{
      {"clean", false, false, {{}, {}}, {}, {}, {}, true},
      {"tender mode, two normative findings", true, false, {{{F{"JZBF", "A"}, F{"JZBF", "B"}}}}, DialogResult::Yes, {},
       {"发现2个规范性错误,是否忽视错误生成标书？"}, true},
      {"answered No", true, false, {{{F{"JZBF", "A"}}}}, DialogResult::No, {}, {"发现1个规范性错误,是否忽视错误生成标书？"},
       false},
      {"bid mode, a must-repair normative and a calculation finding", false, false,
       {{{F{"JZBF", "A", true}}}, {{F{"GCHZ", "C"}}}}, {}, {"发现1个规范性错误,1个计算性性错误,请修正后再进行生成...."}, {},
       false},
      {"bid mode, a must-repair calculation finding", false, false, {{}, {{F{"GCHZ", "C", true}, F{"GCHZ", "D"}}}}, {},
       {"发现2个计算性性错误,请修正后再进行生成...."}, {}, false},
      {"tender float limits", true, true, {{{F{"JZBF", "A", true}}}}, DialogResult::Yes, {},
       {"清单建安单价或设备单价不在规定范围内,是否忽视错误生成标书？"}, true},
      {"a run without its rules", false, false, {{{}, false}, {}}, {}, {"检查异常，生成终止....."}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedManager manager;
    manager.scripts = c.scripts;
    ScriptedUi ui;
    if (c.answer) ui.answerYesNo(*c.answer);
    Settings settings;
    settings.NeedZBImportSXX = c.needSxx;
    test::TempDir dir;
    TVnDataBase sub(dir / "s.dat");
    test::FakeChild window;
    SubProjectList subs{{"单项1", dir / "s.dat", &sub}};
    // The bid-mode counts include findings that are not must-repair: A and C give 1 normative and
    // 1 calculation error, C and D give 2.
    EXPECT_EQ(CheckBeforeGeneration(manager, ui, c.tender, settings, &sub, subs, &window), c.result);
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_EQ(ui.questions(), c.questions);
    std::vector<std::pair<int, int>> expectedRuns{{1, 0}};
    if (!c.tender) expectedRuns.emplace_back(0, 0);
    EXPECT_EQ(manager.runs, expectedRuns);
    for (const auto& e : ui.events(ScriptedUi::Kind::AskYesNo)) EXPECT_EQ(e.caption, "确认生成");
  }
}

}  // namespace
}  // namespace varnok
