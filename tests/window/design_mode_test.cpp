/*
 * Tests toggleDesignMode and designAccessCode. The toggle flips the design flag only when the
 * prompted text, with its outer whitespace trimmed, equals the installation's access code. On
 * success it reports to the host in a fixed order: permissions, then a menu notification, then
 * configuration. RecordingHost keeps those host calls as strings so each test can compare their
 * order and arguments, and ScriptedUi records what the user would be told. The last test reads the
 * bundled MenuSet.ini and checks that it names every menu-bar and toolbar item in each profile. It
 * also checks that the design-on notification leaves all of those items visible and enabled.
 */
#include "window/design_mode.h"

#include <gtest/gtest.h>

#include <cctype>

#include "shell/main_frame_menus.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "window/window_layout.h"
#include "window_test_support.h"

namespace varnok {
namespace {
using test::ScriptedUi;
using test::TempDir;

// Each override appends exactly one string to calls, so a test checks the whole call sequence at
// once. A notification is recorded as "message:wParam,lParam".
class RecordingHost : public DesignModeHost {
 public:
  void applyEditingPermissions() override { calls.push_back("permissions"); }
  void notifyMainFrame(int message, int wParam, int lParam) override {
    calls.push_back(std::to_string(message) + ":" + std::to_string(wParam) + "," + std::to_string(lParam));
  }
  void applyWindowConfiguration() override { calls.push_back("configuration"); }
  std::vector<std::string> calls;
};

// Each call of the returned prompt gives back the captured text. Passing std::nullopt models a
// prompt the user cancelled.
PasswordPrompt typing(std::optional<std::string> text) {
  return [text] { return text; };
}

// The code the bundled installations carry; the tests take it from there like the program does.
std::string bundledCode() { return designAccessCode(test::bundledInstallation()); }

TEST(DesignMode, TheTrimmedAccessCodeTogglesAndTheWindowFollows) {
  const std::string code = bundledCode();
  ASSERT_FALSE(code.empty());
  // The design-on notification is wParam 0, lParam 2 in both modes. Switching off sends wParam 1,
  // with lParam 0 for a tender and 1 for a bid, as the two cases below expect.
  const std::string on = std::to_string(kMenuMessage) + ":0,2";
  struct Case {
    bool tender;
    std::string offMessage;
  };
  // Each case gets a fresh host and ui, so calls recorded in one mode cannot leak into the other.
  for (const Case& c : {Case{true, std::to_string(kMenuMessage) + ":1,0"}, Case{false, std::to_string(kMenuMessage) + ":1,1"}}) {
    bool design = false;
    RecordingHost host;
    ScriptedUi ui;
    // The leading spaces and trailing tab are accepted, which shows the typed text is trimmed
    // before it is compared.
    EXPECT_TRUE(toggleDesignMode(design, c.tender, code, typing("  " + code + " \t"), host, ui));
    EXPECT_TRUE(design);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"permissions", on, "configuration"}));
    host.calls.clear();
    // The same code a second time switches design mode back off, so the call toggles the flag
    // rather than setting it.
    EXPECT_TRUE(toggleDesignMode(design, c.tender, code, typing(code), host, ui));
    EXPECT_FALSE(design);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"permissions", c.offMessage, "configuration"}));
    EXPECT_TRUE(ui.events().empty());
  }
}

TEST(DesignMode, CancelAndWrongCodesChangeNothingAndSayNothing) {
  const std::string code = bundledCode();
  ASSERT_GE(code.size(), 2u);
  std::string upper = code;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string spaced = code;
  spaced.insert(1, " ");
  // The attempts are a cancel, an empty entry, whitespace only, the code one character short, and
  // the code with a space inside it. Trimming removes only outer whitespace, so the inner space
  // still fails.
  std::vector<std::optional<std::string>> attempts = {std::nullopt, "", "   ", code.substr(0, code.size() - 1), spaced};
  // The upper-case attempt is added only when it differs from the code, that is, when the code has
  // letters; it shows the comparison is case-sensitive.
  if (upper != code) attempts.push_back(upper);
  for (const auto& typed : attempts) {
    // Both starting states are tried, so a wrong code neither opens nor closes design mode.
    for (bool design : {false, true}) {
      RecordingHost host;
      ScriptedUi ui;
      bool mode = design;
      EXPECT_FALSE(toggleDesignMode(mode, true, code, typing(typed), host, ui));
      EXPECT_EQ(mode, design);
      EXPECT_TRUE(host.calls.empty());
      EXPECT_TRUE(ui.events().empty());
    }
  }
}

TEST(DesignMode, WithoutAnAccessCodeThePromptRefusesAndSaysWhy) {
  // Whatever is typed, an empty one above all, an installation without a code stays as it is.
  for (const std::string& setCode : {std::string(), std::string("   ")}) {
    // The typed text includes the configured code itself, so even text that matches an empty or
    // blank code is refused.
    for (const std::optional<std::string>& typed : {std::optional<std::string>(""), std::optional<std::string>(setCode),
                                                    std::optional<std::string>(bundledCode())}) {
      for (bool design : {false, true}) {
        RecordingHost host;
        ScriptedUi ui;
        bool asked = false;
        // The prompt records whether it was called, so the test can show that the refusal comes
        // before any asking.
        const PasswordPrompt prompt = [&] {
          asked = true;
          return typed;
        };
        bool mode = design;
        EXPECT_FALSE(toggleDesignMode(mode, true, setCode, prompt, host, ui));
        EXPECT_EQ(mode, design);
        EXPECT_FALSE(asked);  // nothing typed could open it
        EXPECT_TRUE(host.calls.empty());
        // Exactly one message is shown, and it says why the prompt was refused.
        EXPECT_EQ(ui.messages(), std::vector<std::string>{kNoDesignAccessCodeMessage});
      }
    }
  }
}

TEST(DesignMode, TheAccessCodeIsASettingOfTheInstallation) {
  TempDir home;
  EXPECT_EQ(designAccessCode(home.path()), "");  // no Config.ini: no code
  test::writeBytes(home / "Config.ini", "[Other]\r\nTimeOut=5\r\n");
  EXPECT_EQ(designAccessCode(home.path()), "");  // no [Design] section: no code
  // The value " own-code " comes back trimmed, and the CRLF line endings are read like plain ones.
  test::writeBytes(home / "Config.ini", "[Other]\r\nTimeOut=5\r\n[Design]\r\nAccessCode= own-code \r\n");
  EXPECT_EQ(designAccessCode(home.path()), "own-code");
  // The bundled installations carry one, so both modes open design mode out of the box.
  EXPECT_FALSE(bundledCode().empty());
}

// Design mode on sends the everything-open notification; the real menu layout must then be open,
// and the bundled MenuSet.ini must name every item of both bars in all four profiles.
TEST(DesignMode, BundledMenuProfilesCoverEveryItem) {
  // These are copies, because applyMenuProfile and handleMenuMessage change the layouts they are
  // given.
  auto bar = mainMenuBarLayout();
  auto tools = mainToolbarLayout();
  const IniFile menuSet(test::bundledInstallation() / "MenuSet.ini");
  ASSERT_TRUE(menuSet.exists());
  std::vector<std::string> names;
  // The lambda receives itself as self so it can recurse into submenus. Separators and unnamed
  // entries are skipped. The toolbar below is walked one level only.
  const auto collect = [&names](auto& self, const std::vector<MenuItem>& items) -> void {
    for (const auto& i : items) {
      if (!i.separator && !i.name.empty()) names.push_back(i.name);
      self(self, i.items);
    }
  };
  collect(collect, bar);
  for (const auto& i : tools)
    if (!i.separator) names.push_back(i.name);
  for (const auto& n : names) {
    // Every name needs "<name>Caption" under _Caption, plus both a Visible and an Enabled key in
    // each of the four profiles. The streamed text names the missing item.
    EXPECT_TRUE(menuSet.hasKey("_Caption", n + "Caption")) << n;
    for (const char* profile : {"Zb_initialize", "Zb_New", "Tb_initialize", "tb_new"})
      EXPECT_TRUE(menuSet.hasKey(profile, n + "Visible") && menuSet.hasKey(profile, n + "Enabled")) << profile << " " << n;
  }

  // Applying Tb_initialize first leaves a mixed state, with TspNew enabled and TspSave disabled.
  // The later loop therefore shows the message opening items that were closed.
  applyMenuProfile(bar, tools, menuSet, "Tb_initialize", false);
  EXPECT_TRUE(detail::findItem(tools, "TspNew")->enabled);
  EXPECT_FALSE(detail::findItem(tools, "TspSave")->enabled);
  // wParam 0 and lParam 2 are the design-on notification seen in the first test.
  handleMenuMessage(bar, tools, menuSet, 0, 2, true, {});
  for (const auto& n : names) {
    // Each name is looked up in the menu bar first and then in the toolbar.
    const auto* item = detail::findItem(bar, n) ? detail::findItem(bar, n) : detail::findItem(tools, n);
    ASSERT_NE(item, nullptr) << n;
    EXPECT_TRUE(item->visible && item->enabled) << n;
  }
}

}  // namespace
}  // namespace varnok
