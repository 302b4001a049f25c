/*
 * Tests ScriptedUi, the test double for UiPort. Each call is recorded as an Event in order, and
 * answers come from queues that tests fill before the code runs. An unscripted question records a
 * nonfatal gtest failure and returns a cancelling default. Progress position is clamped.
 */
#include "support/scripted_ui.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace varnok {
namespace {

using test::ScriptedUi;
using Kind = ScriptedUi::Kind;

// Core code sees only the port.
void talk(UiPort& ui) {
  ui.info("请首先打开工程项目，才能进行检查!");
  if (ui.askYesNo("保存吗?", "确认") == DialogResult::Yes) ui.info("saved", "完成");
  ui.busyShow("导入", 100);
  ui.busyStep(5);
  ui.busyClose();
}

TEST(ScriptedUi, RecordsEveryCallInOrder) {
  ScriptedUi ui;
  ui.answerYesNo(DialogResult::Yes);
  talk(ui);
  // info without a caption is recorded with 提示, and fields a call does not use stay empty or 0.
  const std::vector<ScriptedUi::Event> expected = {
      {Kind::Info, "请首先打开工程项目，才能进行检查!", "提示", {}, {}, 0},
      {Kind::AskYesNo, "保存吗?", "确认", {}, {}, 0},
      {Kind::Info, "saved", "完成", {}, {}, 0},
      {Kind::BusyShow, "导入", {}, {}, {}, 100},
      {Kind::BusyStep, {}, {}, {}, {}, 5},
      {Kind::BusyClose, {}, {}, {}, {}, 0},
  };
  EXPECT_EQ(ui.events(), expected);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"请首先打开工程项目，才能进行检查!", "saved"}));
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"保存吗?"});
  EXPECT_EQ(ui.events(Kind::BusyStep).size(), 1u);
  EXPECT_FALSE(ui.busyVisible());
  EXPECT_EQ(ui.unusedAnswers(), 0u);
}

// Each dialog kind has its own queue. The two YesNoCancel answers come out in order even though an
// OkCancel answer is taken between them, and the file and folder answers are matched by kind, not
// by call order.
TEST(ScriptedUi, AnswersComeFromTheirOwnQueuesInOrder) {
  ScriptedUi ui;
  ui.answerOkCancel(DialogResult::Ok);
  ui.answerYesNoCancel(DialogResult::No);
  ui.answerYesNoCancel(DialogResult::Yes);
  ui.answerOpenFile("/a/b.QX");
  ui.answerSaveFile("/a/c.QX");
  ui.answerFolder("/a");
  UiPort& port = ui;
  EXPECT_EQ(port.askYesNoCancel("1"), DialogResult::No);
  EXPECT_EQ(port.askOkCancel("2"), DialogResult::Ok);
  EXPECT_EQ(port.askYesNoCancel("3"), DialogResult::Yes);
  EXPECT_EQ(port.chooseSaveFile("t", "工程文件|*.QX", "/init", "name"), "/a/c.QX");
  EXPECT_EQ(port.chooseOpenFile("t", "f", "/init"), "/a/b.QX");
  EXPECT_EQ(port.chooseFolder("t", "/init"), "/a");
  EXPECT_EQ(ui.unusedAnswers(), 0u);
  EXPECT_EQ(ui.events(Kind::ChooseSaveFile).at(0),
            (ScriptedUi::Event{Kind::ChooseSaveFile, "t", "工程文件|*.QX", "/init", "name", 0}));
}

// The defaults are No for yes/no, Cancel for the other two questions, and an empty path for a file
// choice.
TEST(ScriptedUi, AnUnscriptedQuestionFailsAndCancels) {
  ScriptedUi ui;
  DialogResult r{};
  EXPECT_NONFATAL_FAILURE(r = ui.askYesNo("x"), "unscripted askYesNo(\"x\"");
  EXPECT_EQ(r, DialogResult::No);
  EXPECT_NONFATAL_FAILURE(r = ui.askOkCancel("y"), "unscripted askOkCancel");
  EXPECT_EQ(r, DialogResult::Cancel);
  EXPECT_NONFATAL_FAILURE(r = ui.askYesNoCancel("z"), "unscripted askYesNoCancel");
  EXPECT_EQ(r, DialogResult::Cancel);
  std::string path = "unchanged";
  EXPECT_NONFATAL_FAILURE(path = ui.chooseOpenFile("t", "f", "d"), "unscripted chooseOpenFile");
  EXPECT_EQ(path, "");
}

TEST(ScriptedUi, ProgressPositionFollowsTheWindowRules) {
  ScriptedUi ui;
  ui.progressCreate("");
  ui.progressStart(10);
  EXPECT_EQ(ui.progressPosition(), 0);
  // A value above 100 shows as 100, and -1 set after 101 still shows 100. progressStart puts the
  // position back to 0.
  const std::pair<int, int> positions[] = {{5, 5}, {0, 0}, {100, 100}, {101, 100}, {-1, 100}, {42, 42}};
  for (auto [set, shown] : positions) {
    ui.progressSetPosition(set);
    EXPECT_EQ(ui.progressPosition(), shown) << set;
  }
  ui.progressStart(3);
  EXPECT_EQ(ui.progressPosition(), 0);
  ui.progressClose();
  // The ten events are create, the first start, six position sets, the second start and close.
  EXPECT_EQ(ui.events().size(), 10u);
}

}  // namespace
}  // namespace varnok
