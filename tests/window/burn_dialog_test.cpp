// The burn dialog's logic: the checks decide whether burning is allowed, only a document file
// is taken, and the outcomes of a burn set the log, the buttons and the result.
#include "session_test_support.h"
#include "window/burn_dialog.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

// Fixture whose service fakes answer from its own fields. normative and calculation are what the
// checks fake returns, with nullopt standing for a failed check. jobs records every job handed to
// burn, and nextResult is what that burn returns.
class BurnDialog : public SessionTest {
 protected:
  std::optional<int> normative = 0, calculation = 0;
  std::vector<BurnJob> jobs;
  BurnResult nextResult{BurnOutcome::Written, {}};

  BurnServices services() {
    BurnServices s;
    s.recorders = [] { return std::vector<std::string>{"/dev/sr0"}; };
    // The checks fake reports progress 1 of 2, then returns normative for mode 1 and calculation
    // for any other mode, so a test sets both fields before showing the dialog.
    s.checks = [this](int mode, const std::function<void(int, int)>& progress) {
      progress(1, 2);
      return mode == 1 ? normative : calculation;
    };
    // The burn fake keeps a copy of each job, so a test can read the device, volume label and
    // files afterwards. It reports progress 5 of 10 and returns nextResult unchanged.
    s.burn = [this](const BurnJob& job, const BurnEvents& events) {
      jobs.push_back(job);
      events.progress(5, 10);
      return nextResult;
    };
    return s;
  }
};

// In tender mode only the normative result is logged, and its errors still allow burning. In bid
// mode a calculation error count above zero blocks burning. A check returning nullopt stops the
// run after the start line and blocks burning.
TEST_F(BurnDialog, ChecksDecideWhetherBurningIsAllowed) {
  struct Case {
    bool tender;
    std::optional<int> normative, calculation;
    bool allowed;
    std::vector<std::string> log;
  } cases[] = {
      {true, 0, 3, true, {"开始错误检查.....", "规范性检查没有发现错误....."}},
      {true, 2, 0, true, {"开始错误检查.....", "发现规范性错误，请注意修正....."}},
      {false, 0, 1, false, {"开始错误检查.....", "规范性检查没有发现错误.....", "发现计算性性错误，请修正后再进行刻录....."}},
      {false, 0, 0, true, {"开始错误检查.....", "规范性检查没有发现错误.....", "计算性检查没有发现错误....."}},
      {false, std::nullopt, 0, false, {"开始错误检查.....", "检查异常，刻录终止....."}},
  };
  for (const auto& c : cases) {
    w.reset();
    openNew(c.tender);
    normative = c.normative;
    calculation = c.calculation;
    TfrmCD dialog(ctx, ui, *w, services());
    dialog.show();
    EXPECT_EQ(dialog.burnEnabled(), c.allowed);
    EXPECT_EQ(dialog.log(), c.log);
    EXPECT_EQ(dialog.selectedRecorder(), "/dev/sr0");
    // The bar ends at 100 once the checks are done, whatever they found, even though the fake
    // reported only 1 of 2.
    EXPECT_EQ(dialog.progress(), 100);
  }
}

// Acceptance goes by file name. A .tbs file whose name carries the DocumentLabel is taken, and so
// is the tender-document name. Any other file is refused.
TEST_F(BurnDialog, OnlyADocumentFileIsTakenAndTheLastOneReplacesTheFirst) {
  auto& s = openNew(false);
  s.attributes().DocumentLabel = "{LABEL}";
  TfrmCD dialog(ctx, ui, *w, services());
  const fs::path good = home / "引水工程{LABEL}.tbs", tenderDoc = home / "工程[招标文件].zbs", other = home / "其他.tbs";
  // The chosen files must exist on disk; their one-byte content plays no part.
  for (const auto& f : {good, tenderDoc, other}) writeBytes(f, "x");
  dialog.addChosenFile(good);
  dialog.addChosenFile(tenderDoc);
  dialog.addChosenFile(other);
  EXPECT_EQ(dialog.log().back(), "添加文件:【" + other.string() + "】   失败....\n请确认该文件是否为标书文件，然后重新选择....");
  // log()[1] is the second addition because the dialog was never shown, so no check lines come
  // before it.
  EXPECT_EQ(dialog.log()[1], "添加文件:【" + tenderDoc.string() + "】   成功....");
  // Each choice empties the burn folder first: a refused file leaves it empty.
  EXPECT_TRUE(fs::is_empty(dialog.burnFolder()));
  // Two accepted files in a row leave only the later one in the burn folder, because each choice
  // empties the folder before copying.
  dialog.addChosenFile(good);
  dialog.addChosenFile(tenderDoc);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dialog.burnFolder())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"工程[招标文件].zbs"});
}

// Only Written closes the dialog with ok and the completion caption. WriteError and the other
// failures use different exit captions and warnings, and each outcome leaves its own last log
// line.
TEST_F(BurnDialog, OutcomesOfABurn) {
  struct Case {
    BurnOutcome outcome;
    bool ok;
    std::string exitCaption;
    std::vector<std::string> warnings;
    std::string lastLog;
  } cases[] = {
      {BurnOutcome::Written, true, "完成！", {}, "刻录完成....."},
      {BurnOutcome::WriteError, false, "关闭", {"无法写入文件！"}, "刻录进度>>>设备已断开"},
      {BurnOutcome::DriveNotReady, false, "退出", {"请插入光盘！"}, "刻录进度>>>>>> 请插入光盘！"},
      {BurnOutcome::NoMoreSessions, false, "退出", {"刻录不成功：光盘不能追加文件"}, "正在添加文件....."},
      {BurnOutcome::NothingToBurn, false, "退出", {}, "刻录进度>>>未发现刻录文件"},
  };
  for (const auto& c : cases) {
    w.reset();
    auto& s = openNew(false);
    setBasicInfo("JBXX_TB_TBR", "投标公司");
    s.attributes().DocumentLabel = "{LABEL}";
    ui.clear();
    // Only WriteError carries a message. The log shows it after the burn-progress prefix.
    nextResult = {c.outcome, c.outcome == BurnOutcome::WriteError ? "设备已断开" : ""};
    TfrmCD dialog(ctx, ui, *w, services());
    dialog.show();
    writeBytes(home / "a{LABEL}.tbs", "x");
    dialog.addChosenFile(home / "a{LABEL}.tbs");
    dialog.burn();
    // The volume label is the bidder value set through setBasicInfo, followed by the document
    // label.
    EXPECT_EQ(jobs.back().volumeLabel, "投标公司{LABEL}");
    EXPECT_EQ(jobs.back().files.size(), 1u);
    EXPECT_EQ(dialog.closedWithOk(), c.ok);
    EXPECT_EQ(dialog.exitCaption(), c.exitCaption);
    std::vector<std::string> warnings;
    for (const auto& e : ui.events(ScriptedUi::Kind::Warning)) warnings.push_back(e.text);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(dialog.log().back(), c.lastLog);
    // The dialog stays usable whatever happened.
    EXPECT_TRUE(dialog.addEnabled());
    EXPECT_TRUE(dialog.exitEnabled());
    // The chosen file is removed from the burn folder only after a successful burn; after any
    // failure it is still there.
    EXPECT_EQ(fs::exists(dialog.burnFolder() / "a{LABEL}.tbs"), !c.ok);
  }
}

// With an empty recorder list, burn warns and never calls the burn service.
TEST_F(BurnDialog, NoRecorderSelectedWarns) {
  openNew(true);
  auto s = services();
  s.recorders = [] { return std::vector<std::string>{}; };
  TfrmCD dialog(ctx, ui, *w, s);
  dialog.show();
  dialog.burn();
  EXPECT_TRUE(jobs.empty());
  EXPECT_EQ(ui.events(ScriptedUi::Kind::Warning).at(0).text, "请选择刻录机！");
}

TEST_F(BurnDialog, ARecorderThatCannotBeInitialisedIsSaidAndTheDialogStillWorks) {
  openNew(true);
  auto s = services();
  // A nullopt list means the recorders could not be initialised, which is not the same as an empty
  // list. The failure is reported as a message and the checks still run.
  s.recorders = []() -> std::optional<std::vector<std::string>> { return std::nullopt; };
  TfrmCD dialog(ctx, ui, *w, s);
  dialog.show();
  EXPECT_EQ(ui.messages().at(0), "刻录机初始化失败！");
  EXPECT_TRUE(dialog.recorders().empty());
  EXPECT_EQ(dialog.log().front(), "开始错误检查.....");
  // An image file typed in as the recorder still burns.
  dialog.selectRecorder("stdio:/tmp/disc.iso");
  EXPECT_TRUE(dialog.burnEnabled());
  dialog.burn();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].device, "stdio:/tmp/disc.iso");

  // An empty list is no failure: nothing is said.
  ui.clear();
  s.recorders = [] { return std::vector<std::string>{}; };
  TfrmCD second(ctx, ui, *w, s);
  second.show();
  EXPECT_TRUE(ui.messages().empty());
}

// Drives a burn step by step with beginBurn, burnProgress, burnMessage and endBurn, checking the
// controls between steps.
TEST_F(BurnDialog, WhileABurnRunsNoSecondStartsAndTheDialogStaysOpen) {
  openNew(true);
  TfrmCD dialog(ctx, ui, *w, services());
  dialog.show();
  ASSERT_TRUE(dialog.burnEnabled());
  const auto job = dialog.beginBurn();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->device, "/dev/sr0");
  EXPECT_TRUE(dialog.burning());
  EXPECT_FALSE(dialog.burnEnabled());
  EXPECT_FALSE(dialog.exitEnabled());
  EXPECT_FALSE(dialog.addEnabled());
  // While burning, a second beginBurn returns nothing, and changing the recorder does not
  // re-enable the burn button.
  EXPECT_FALSE(dialog.beginBurn());
  dialog.selectRecorder("/dev/sr1");
  EXPECT_FALSE(dialog.burnEnabled());
  dialog.burnProgress(50, 100);
  // A burn progress of 50 of 100 shows as 65, so burn progress does not map one to one onto the
  // bar.
  EXPECT_EQ(dialog.progress(), 65);
  dialog.burnMessage("写入中");
  EXPECT_EQ(dialog.log().back(), "刻录进度>>>写入中");
  dialog.endBurn({BurnOutcome::Written, {}});
  EXPECT_FALSE(dialog.burning());
  EXPECT_TRUE(dialog.burnEnabled());
  EXPECT_TRUE(dialog.exitEnabled());
  EXPECT_EQ(dialog.log().back(), "刻录完成.....");
}

}  // namespace
}  // namespace varnok::test
