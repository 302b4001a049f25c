// The two pickers against the peer, driven headless as their dialogs drive them.
#include <gtest/gtest.h>

#include "peer.h"
#include "services/pickers.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
using test::Peer;
using test::ScriptedUi;
using Kind = ScriptedUi::Kind;

// Identity number of the third manager, the one the peer reports as having construction in
// progress; the construction check must send it unchanged.
constexpr const char* kBusyManagerId = "110101197503030033";

// Each picker writes its log under logDir, so a fresh TempDir keeps every test's Log.txt apart
// from the others.
ServiceSettings peerSettings(const test::TempDir& home) {
  auto s = Peer::get().settings();
  s.logDir = home.path();
  return s;
}

TEST(QualificationPicker, ListsTheEnterprisesQualifications) {
  REQUIRE_PEER();
  test::TempDir home;
  ScriptedUi ui;
  QualificationPicker picker(peerSettings(home), ui);
  // A successful load returns true and shows nothing, so the ScriptedUi records no events at all.
  EXPECT_TRUE(picker.load(test::kPeerUser));
  EXPECT_TRUE(ui.events().empty());
  const auto& rows = picker.rows();
  ASSERT_EQ(rows.size(), 3u);
  // Numbers are 1-based and follow the peer's order; the second qualification keeps its empty name
  // instead of being dropped, and no row starts ticked.
  const std::pair<int, std::string> expected[] = {
      {1, "水利水电工程施工总承包一级"}, {2, ""}, {3, "河湖整治工程专业承包二级"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].number, expected[i].first);
    EXPECT_EQ(rows[i].name, expected[i].second);
    EXPECT_FALSE(rows[i].ticked);
  }
}

TEST(QualificationPicker, ConfirmNeedsExactlyOneTick) {
  REQUIRE_PEER();
  test::TempDir home;
  struct Case {
    std::vector<int> ticks;
    std::optional<std::string> result;
    const char* message;
  } cases[] = {
      {{}, std::nullopt, "未选中任何企业资质！"},
      {{0, 2}, std::nullopt, "只允许选中一个企业资质！"},
      {{2}, "河湖整治工程专业承包二级", nullptr},
      {{1}, "", nullptr},  // a qualification without a name is still the one chosen
  };
  // Each case builds a fresh picker, so ticks never carry over between cases; tick takes a 0-based
  // row, so {2} is the third qualification.
  for (const auto& c : cases) {
    ScriptedUi ui;
    QualificationPicker picker(peerSettings(home), ui);
    picker.load(test::kPeerUser);
    for (int t : c.ticks) picker.tick(t, true);
    EXPECT_EQ(picker.confirm(), c.result);
    // A refusal shows exactly one message and returns nullopt, and an accepted choice shows none.
    EXPECT_EQ(ui.messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST(QualificationPicker, RefusalAndFailureLeaveTheListEmpty) {
  REQUIRE_PEER();
  test::TempDir home;
  struct Case {
    const char* user;
    Kind kind;
    const char* message;
  } cases[] = {
      {"nobody", Kind::Info, "该用户没有企业资质信息"},
      {"fault", Kind::Warning, kConnectionTimedOut},
      {"malformed", Kind::Warning, kConnectionTimedOut},
  };
  // An empty answer is an Info carrying the service's meaning, while a SOAP fault and an
  // unparsable answer both become the same connection-timed-out Warning.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ScriptedUi ui;
    QualificationPicker picker(peerSettings(home), ui);
    EXPECT_FALSE(picker.load(c.user));
    EXPECT_TRUE(picker.rows().empty());
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].kind, c.kind);
    EXPECT_EQ(ui.events()[0].text, c.message);
    // With no rows loaded, confirm has nothing to return.
    EXPECT_EQ(picker.confirm(), std::nullopt);
  }
}

TEST(ManagerPicker, ListsManagersUnderAProgressWindowAndFocusesTheFirst) {
  REQUIRE_PEER();
  test::TempDir home;
  ScriptedUi ui;
  ManagerPicker picker(peerSettings(home), false, ui);
  EXPECT_TRUE(picker.load(test::kPeerUser));
  // The progress window is created, started with a range of 100, moved once to 50 and closed, all
  // before load returns; a successful load adds nothing else.
  const std::vector<ScriptedUi::Event> progress = {
      {Kind::ProgressCreate, kManagerProgressCaption, "", "", "", 0},
      {Kind::ProgressStart, "", "", "", "", 100},
      {Kind::ProgressSetPosition, "", "", "", "", 50},
      {Kind::ProgressClose, "", "", "", "", 0},
  };
  EXPECT_EQ(ui.events(), progress);
  const auto& rows = picker.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(rows[0].manager.name, "张三");
  EXPECT_EQ(rows[0].manager.idNo, "110101198001010011");
  EXPECT_EQ(rows[1].manager.name, "李四");
  EXPECT_EQ(rows[2].number, 3);
  // Focus starts on row 0, so the drop-down offers that manager's qualifications after a leading
  // "\r" entry; row 1 has none, which leaves only "\r".
  EXPECT_EQ(picker.focusedRow(), 0);
  EXPECT_EQ(picker.qualificationChoices(),
            (std::vector<std::string>{"\r", "一级建造师（水利水电）", "安全生产考核B证", "高级工程师"}));
  picker.focus(1);
  EXPECT_EQ(picker.qualificationChoices(), std::vector<std::string>{"\r"});
  // An out-of-range row is ignored, so focusedRow keeps its previous value.
  picker.focus(7);  // no such row: the focus stays
  EXPECT_EQ(picker.focusedRow(), 1);
}

TEST(ManagerPicker, RefusalAndFailureCloseTheProgressFirst) {
  REQUIRE_PEER();
  test::TempDir home;
  struct Case {
    const char* user;
    const char* message;
  } cases[] = {{"nobody", "该企业没有登记项目经理"}, {"fault", kConnectionTimedOut}, {"malformed", kConnectionTimedOut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ScriptedUi ui;
    ManagerPicker picker(peerSettings(home), false, ui);
    EXPECT_FALSE(picker.load(c.user));
    EXPECT_TRUE(picker.rows().empty());
    EXPECT_EQ(picker.focusedRow(), -1);
    // The four progress events come first and the close is at index 3, so the message, as the
    // fifth event, appears only after the window is gone; with no rows focusedRow is -1.
    ASSERT_EQ(ui.events().size(), 5u);
    EXPECT_EQ(ui.events()[3].kind, Kind::ProgressClose);
    EXPECT_EQ(ui.events()[4].text, c.message);
  }
}

TEST(ManagerPicker, ConfirmValidatesAndChecksConstruction) {
  REQUIRE_PEER();
  test::TempDir home;
  struct Case {
    const char* name;
    bool zjcx;
    std::vector<std::pair<int, std::string>> ticks;  // row, qualification chosen
    std::optional<LookupServices::Manager> result;
    std::vector<std::string> messages;
  } cases[] = {
      {"none ticked", false, {}, std::nullopt, {"未选中任何项目经理！"}},
      {"two ticked", false, {{0, "高级工程师"}, {1, "\r"}}, std::nullopt, {"只允许选中一个项目经理！"}},
      {"no qualification", false, {{0, ""}}, std::nullopt, {"未选择已选项目经理的资质！"}},
      {"chosen", false, {{0, "高级工程师"}}, LookupServices::Manager{"张三", "高级工程师"}, {}},
      {"carriage return counts", false, {{1, "\r"}}, LookupServices::Manager{"李四", "\r"}, {}},
      {"busy accepted without ZJCX", false, {{2, "二级建造师（水利水电）"}},
       LookupServices::Manager{"王五", "二级建造师（水利水电）"}, {}},
      {"busy refused with ZJCX", true, {{2, "二级建造师（水利水电）"}}, std::nullopt,
       {"该项目经理已经有在建工程，不能选择！请重新选取！"}},
      {"free accepted with ZJCX", true, {{0, "高级工程师"}}, LookupServices::Manager{"张三", "高级工程师"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi ui;
    // zjcx turns on the construction check against the platform at confirm; "\r" counts as a
    // chosen qualification, whereas "" means none was chosen.
    ManagerPicker picker(peerSettings(home), c.zjcx, ui);
    picker.load(test::kPeerUser);
    // Drops the progress events of load so that messages hold only what confirm showed.
    ui.clear();
    for (const auto& [row, q] : c.ticks) {
      picker.tick(row, true);
      picker.setQualification(row, q);
    }
    // The journal only grows, so the text past its earlier length is exactly the requests confirm
    // sent.
    const auto before = Peer::get().journal();
    const auto got = picker.confirm();
    ASSERT_EQ(got.has_value(), c.result.has_value());
    if (got) {
      EXPECT_EQ(got->name, c.result->name);
      EXPECT_EQ(got->qualification, c.result->qualification);
    }
    EXPECT_EQ(ui.messages(), c.messages);
    // The platform is asked only with ZJCX, with the agreed caller and the manager's number.
    const auto asked = Peer::get().journal().substr(before.size());
    // Validation failures never reach the platform, and without ZJCX even a busy manager is
    // accepted without asking.
    EXPECT_EQ(asked.find("getPersonSignInfo") != std::string::npos, c.zjcx && c.ticks.size() == 1);
    if (c.zjcx) {
      // The in0 value is the same fixed text in every check, whichever manager is asked about.
      EXPECT_NE(asked.find("<in0>3c9a7e21d05b6f48a2e9c71d40b8e35a</in0>"), std::string::npos) << asked;
    }
  }
}

TEST(ManagerPicker, FailingConstructionCheckKeepsTheDialogOpen) {
  REQUIRE_PEER();
  test::TempDir home;
  auto s = peerSettings(home);
  // Pointing dataExchangeUrl at the peer's /broken path makes the check fail; the failure shows
  // the connection-timed-out text and confirm returns nullopt, so the dialog can stay open.
  s.dataExchangeUrl = Peer::get().base() + "/broken";
  ScriptedUi ui;
  ManagerPicker picker(s, true, ui);
  picker.load(test::kPeerUser);
  ui.clear();
  picker.tick(0, true);
  picker.setQualification(0, "高级工程师");
  EXPECT_EQ(picker.confirm(), std::nullopt);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{kConnectionTimedOut});
  // The busy manager's number reaches the platform as it is; a refusal there is no failure.
  s.dataExchangeUrl.clear();
  // With dataExchangeUrl empty, the check is addressed through platformServer, given as host and
  // port.
  s.platformServer = "127.0.0.1:" + std::to_string(Peer::get().httpPort());
  ManagerPicker again(s, true, ui);
  again.load(test::kPeerUser);
  again.tick(2, true);
  again.setQualification(2, "\r");
  ui.clear();
  EXPECT_EQ(again.confirm(), std::nullopt);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"该项目经理已经有在建工程，不能选择！请重新选取！"});
  // rfind finds the last request, which must carry the busy number unchanged as in1.
  EXPECT_NE(Peer::get().journal().rfind(std::string("<in1>") + kBusyManagerId + "</in1>"), std::string::npos);
}

}  // namespace
}  // namespace varnok
