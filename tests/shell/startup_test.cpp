/*
 * Tests the program's start-up steps. The first is a per-directory lock that admits one holder at
 * a time. The second reads the tender flag from a setinfo INI. The third is startUp, which hands
 * the setinfo archive to an injected extractor and derives the mode, title, about text and splash
 * picture from what it leaves behind. A fake extractor writes the INI, converted to GBK, and a
 * picture into its target folder, and records each call and the password it was given. Each case
 * then checks what startUp read and that neither extracted file remains in the project folder.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/encoding.h"
#include "shell/ini_file.h"
#include "shell/startup.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::writeBytes;

// Collects every path below dir, relative to it. Two listings are equal only when nothing was
// added or removed; file contents are not compared.
std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
  return names;
}

// The refused second acquire must neither create nor delete anything, which the before/after
// listings check. Resetting the first holder frees the lock, so a later acquire succeeds again.
TEST(Startup, SecondInstanceIsRefusedAndLeavesNoTrace) {
  TempDir dir;
  auto first = InstanceLock::acquire(dir.path());
  ASSERT_TRUE(first);
  const auto before = listing(dir.path());
  EXPECT_FALSE(InstanceLock::acquire(dir.path()));
  EXPECT_EQ(listing(dir.path()), before);
  first.reset();
  EXPECT_TRUE(InstanceLock::acquire(dir.path()));  // released with its holder
}

TEST(Startup, SetInfoModeComesFromMakside) {
  // Only a value of exactly 1 sets tender mode. Spaces around the value are ignored, and section
  // and key names match in any case. The values 0, 2, 11 and empty do not set it. The same key
  // under another section does not count, and nullptr means no file at all, which also gives
  // false.
  const std::pair<const char*, bool> cases[] = {
      {"[setting]\r\nmakside=1\r\n", true},   {"[setting]\r\nmakside = 1 \r\n", true},
      {"[SETTING]\r\nMAKSIDE=1\r\n", true},   {"[setting]\r\nmakside=0\r\n", false},
      {"[setting]\r\nmakside=2\r\n", false},  {"[setting]\r\nmakside=\r\n", false},
      {"[setting]\r\nmakside=11\r\n", false}, {"[other]\r\nmakside=1\r\n", false},
      {nullptr, false},
  };
  for (auto [text, tender] : cases) {
    // Labels any failure with the INI text, or "no file" for the nullptr case.
    SCOPED_TRACE(text ? text : "no file");
    TempDir dir;
    if (text) writeBytes(dir / "setinfo.ini", text);
    EXPECT_EQ(readSetInfoIni(dir / "setinfo.ini").IsTender, tender);
  }
}

// A stand-in for the archive code: "extracts" the given files and records the call.
struct FakeExtractor {
  // UTF-8 text for setinfo.ini; an empty string means the archive yields no INI.
  std::string ini;
  bool picture = false;
  int calls = 0;
  std::string password;
  // The returned lambda captures this, so the FakeExtractor must outlive every call of it. It
  // ignores the archive path and reports success.
  SetupExtractor fn() {
    return [this](const fs::path&, const fs::path& target, const std::string& pw) {
      ++calls;
      password = pw;
      if (!ini.empty()) writeBytes(target / "setinfo.ini", utf8ToGbk(ini));  // INI files are GBK
      if (picture) writeBytes(target / "start.jpg", "JPEG");
      return true;
    };
  }
};

// These values make up the composed title "<ZBTitle or TBTitle>-<AreaName>.<AreaNo>-<VersionNo>";
// for example, tender mode with area "01" gives 招标系统-水利.01-2.0.
void writeVersionIni(const fs::path& dir, const char* areaNo) {
  IniFile v(dir / "Version.ini");
  v.writeString("SoftVersion", "ZBTitle", "招标系统");
  v.writeString("SoftVersion", "TBTitle", "投标系统");
  v.writeString("SoftVersion", "AreaName", "水利");
  v.writeString("SoftVersion", "AreaNo", areaNo);
  v.writeString("SoftVersion", "VersionNo", "2.0");
  v.save();
}

TEST(Startup, ModeTitleAndCleanUp) {
  // A Version.ini with a non-empty AreaNo overrides the INI's Other_1 title, while an empty AreaNo
  // falls back to Other_1. Without an archive the extractor is never called and the default title
  // stands. An archive that yields no INI gives bid mode.
  const struct {
    const char* what;
    bool archive;
    std::string ini;
    const char* areaNo;  // nullptr: no Version.ini
    bool tender;
    std::string title;
    std::string about;
  } cases[] = {
      {"no archive", false, "", nullptr, false, kDefaultAppTitle, ""},
      {"tender with title", true, "[setting]\nmakside=1\nOther_1=我的标题\nOther_3=关于$第二行\n", nullptr, true, "我的标题",
       "关于$第二行"},
      {"bid without title", true, "[setting]\nmakside=2\n", nullptr, false, kDefaultAppTitle, ""},
      {"tender, composed", true, "[setting]\nmakside=1\nOther_1=我的标题\n", "01", true, "招标系统-水利.01-2.0", ""},
      {"bid, composed", true, "[setting]\nmakside=0\n", "07", false, "投标系统-水利.07-2.0", ""},
      {"area number empty", true, "[setting]\nmakside=1\nOther_1=我的标题\n", "", true, "我的标题", ""},
      {"archive without ini", true, "", "01", false, "投标系统-水利.01-2.0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto folders = Folders::under(dir / "inst");
    fs::create_directories(folders.exeDir);
    // Only the presence of this file decides whether the extractor runs; the fake never reads its
    // bytes.
    if (c.archive) writeBytes(folders.exeDir / "setinfo", "archive");
    if (c.areaNo) writeVersionIni(folders.exeDir, c.areaNo);
    FakeExtractor extract;
    extract.ini = c.ini;
    // Set in every case, yet the splash is "JPEG" only when the archive ran, because the fake
    // writes the picture only when it is called.
    extract.picture = true;
    const auto state = startUp(folders, extract.fn());
    EXPECT_TRUE(fs::is_directory(folders.workDir));
    EXPECT_EQ(extract.calls, c.archive ? 1 : 0);
    // Without an archive the fake is never called, so its recorded password stays empty.
    EXPECT_EQ(extract.password, c.archive ? "Rt3Hm8Qa6Ne1Wz" : "");
    EXPECT_EQ(state.setInfo.IsTender, c.tender);
    EXPECT_EQ(state.setInfo.AboutText, c.about);
    EXPECT_EQ(state.appTitle, c.title);
    EXPECT_EQ(state.splashPicture, c.archive ? "JPEG" : "");
    // Extracted files must not remain in the project folder after start-up.
    EXPECT_FALSE(fs::exists(folders.projectDir / "setinfo.ini"));
    EXPECT_FALSE(fs::exists(folders.projectDir / "start.jpg"));
  }
}

}  // namespace
}  // namespace varnok
