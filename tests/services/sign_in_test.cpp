// The sign-in dialog's rules against the peer: validation before any call, the service's own
// refusal, every failure as "登陆企业库失败！" with its cause logged, and no password anywhere.
#include <gtest/gtest.h>

#include "peer.h"
#include "services/sign_in.h"
#include "shell/encoding.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
using test::Peer;
using test::ScriptedUi;

// messages holds every text the UI was asked to show; calls is checked by whether the peer's
// journal grew during confirm.
struct SignInCase {
  const char* name;
  const char* user;
  const char* password;
  std::optional<std::string> result;
  std::vector<std::string> messages;
  bool calls;  // whether the service is asked at all
};

TEST(SignIn, ConfirmValidatesCallsAndAnswers) {
  REQUIRE_PEER();
  // Both fields are trimmed before checking and the user is checked first, so when both are empty
  // only kUserNameEmpty shows. A refusal shows the service's own text, while a fault or an
  // unparsable answer shows kSignInFailed.
  const SignInCase cases[] = {
      {"accepted, blanks trimmed", "  alice ", " s3cret-Pw! ", "alice", {}, true},
      {"blank user", "   ", "x", std::nullopt, {kUserNameEmpty}, false},
      {"empty user first", "", "", std::nullopt, {kUserNameEmpty}, false},
      {"blank password", "alice", " \t", std::nullopt, {kPasswordEmpty}, false},
      {"refused with the service's text", "alice", "wrong", std::nullopt,
       {"用户名或密码错误，请联系<管理员> & 重试！"}, true},
      {"fault", "fault", "x", std::nullopt, {kSignInFailed}, true},
      {"answer not a document", "malformed", "x", std::nullopt, {kSignInFailed}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir home;
    auto s = Peer::get().settings();
    s.logDir = home.path();
    ScriptedUi ui;
    // Any growth past this size means confirm sent a request.
    const auto before = Peer::get().journal().size();
    SignInForm form(s, ui);
    EXPECT_EQ(form.confirm(c.user, c.password), c.result);
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_EQ(Peer::get().journal().size() > before, c.calls);
  }
}

TEST(SignIn, UnreachableOrSlowServiceFailsWithinTheTimeOut) {
  REQUIRE_PEER();
  test::TempDir home;
  auto slow = Peer::get().settings();
  // The slow user's call ends on the 300 ms time-out, while gone sends the same call to a path the
  // peer answers with 404; each must fail well inside 5 seconds with a single Warning.
  slow.timeoutMs = 300;
  slow.logDir = home.path();
  auto gone = slow;
  gone.address1 = Peer::get().base() + "/no/such/service.asmx?WSDL";
  for (const auto& s : {slow, gone}) {
    ScriptedUi ui;
    SignInForm form(s, ui);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(form.confirm("slow", "pw"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].kind, ScriptedUi::Kind::Warning);
    EXPECT_EQ(ui.events()[0].text, kSignInFailed);
  }
  // Both failures share this home's Log.txt; each entry starts with the failure text and the
  // service's base address, followed by its cause.
  const auto log = gbkToUtf8(test::readBytes(home / "Log.txt"));
  EXPECT_NE(log.find("登陆企业库失败！ " + Peer::get().base()), std::string::npos) << log;
  EXPECT_NE(log.find("Timeout was reached"), std::string::npos) << log;
  EXPECT_NE(log.find("HTTP 404"), std::string::npos) << log;
}

TEST(SignIn, PasswordNeverReachesTheLog) {
  REQUIRE_PEER();
  test::TempDir home;
  auto s = Peer::get().settings();
  s.logDir = home.path();
  const std::string password = "Pw-7f3a91-never-logged";
  ScriptedUi ui;
  SignInForm form(s, ui);
  // A service that repeats the password in its fault, a refusal, a broken answer and a success.
  for (const char* user : {"echo", "alice", "malformed", "fault"}) form.confirm(user, password);
  // A fresh form with the right password still succeeds after the failed calls.
  EXPECT_EQ(SignInForm(s, ui).confirm("alice", test::kPeerPassword), "alice");
  const auto log = test::readBytes(home / "Log.txt");
  EXPECT_NE(log.find(utf8ToGbk(kSignInFailed)), std::string::npos);
  EXPECT_EQ(log.find(password), std::string::npos) << gbkToUtf8(log);
  EXPECT_EQ(log.find(test::kPeerPassword), std::string::npos);
  // Nothing else was written beside the log either.
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
    if (e.is_regular_file()) {
      EXPECT_EQ(test::readBytes(e.path()).find(password), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace varnok
