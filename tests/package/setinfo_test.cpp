/*
 * Checks the setinfo archive that decides at start-up whether an installation runs in tender or
 * bid mode: makeSetinfoArchive writes it, readInstallationSetInfo reads it without touching the
 * disk, and startUpInstallation also prepares the project folder and loads the title and splash
 * picture. The password comes from Config.ini's SetupPassword or kDefaultSetupPassword, and a
 * mismatch makes the mode read as not tender. The last test runs each built installation's
 * varnok-cli info and compares its output with composeTitle and Version.ini.
 */
#include <gtest/gtest.h>

#include <string>

#include "package/setinfo.h"
#include "package/zip_reader.h"
#include "package/zip_support.h"
#include "shell/archive_passwords.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::writeBytes;

TEST(Setinfo, ArchiveDecidesModeAtStartUp) {
  TempDir dir;
  const auto folders = Folders::under(dir / "inst");
  fs::create_directories(folders.exeDir);
  writeBytes(dir / "start.jpg", "picture");
  makeSetinfoArchive(folders.exeDir / "setinfo", {true, "招标标题", "关于$版本", dir / "start.jpg"},
                     kDefaultSetupPassword);

  // Encrypted, with the program's signatures, two entries.
  const ZipReader reader(folders.exeDir / "setinfo");
  ASSERT_EQ(reader.entries().size(), 2u);
  EXPECT_TRUE(reader.entries()[0].encrypted());
  // Opening with the standard ZIP signatures throws, so the archive does not open as a plain ZIP.
  EXPECT_THROW(ZipReader(folders.exeDir / "setinfo", kStandardZipSignatures), ZipError);

  const TsetInfo quiet = readInstallationSetInfo(folders.exeDir);
  EXPECT_TRUE(quiet.IsTender);
  EXPECT_EQ(quiet.AppTitle, "招标标题");
  EXPECT_FALSE(fs::exists(folders.projectDir));  // reading it changes nothing

  // Start-up creates the project folder holding exactly one entry, an empty Temp folder, and
  // returns the splash picture as the bytes of start.jpg.
  const auto state = startUpInstallation(folders);
  EXPECT_TRUE(state.setInfo.IsTender);
  EXPECT_EQ(state.setInfo.AppTitle, "招标标题");
  EXPECT_EQ(state.setInfo.AboutText, "关于$版本");
  EXPECT_EQ(state.appTitle, "招标标题");
  EXPECT_EQ(state.splashPicture, "picture");
  EXPECT_TRUE(fs::is_empty(folders.projectDir / "Temp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.projectDir), fs::directory_iterator()), 1);
}

TEST(Setinfo, PasswordComesFromTheInstallationSettings) {
  const struct {
    const char* what;
    const char* config;
    const char* archivePassword;
    bool tender;
  } cases[] = {
      {"default password", nullptr, kDefaultSetupPassword, true},
      {"password changed in settings", "[Archive]\r\nSetupPassword=other\r\n", "other", true},
      {"settings and archive disagree", "[Archive]\r\nSetupPassword=other\r\n", kDefaultSetupPassword, false},
  };
  // When settings and archive disagree the archive cannot be read, and IsTender comes back false
  // instead of an exception, both from the plain read and at start-up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto folders = Folders::under(dir.path());
    if (c.config) writeBytes(dir / "Config.ini", c.config);
    makeSetinfoArchive(dir / "setinfo", {true, "T", "", std::nullopt}, c.archivePassword);
    EXPECT_EQ(readInstallationSetInfo(dir.path()).IsTender, c.tender);
    EXPECT_EQ(startUpInstallation(folders).setInfo.IsTender, c.tender);
    // No setinfo.ini is left in the project folder in any case.
    EXPECT_FALSE(fs::exists(folders.projectDir / "setinfo.ini"));
  }
}

// The build's two installations start in their modes with the composed title.
TEST(Setinfo, BuiltInstallationsReportTheirModes) {
  const std::pair<const char*, const char*> homes[] = {{VARNOK_TENDER_HOME_DIR, "mode: tender"},
                                                       {VARNOK_BID_HOME_DIR, "mode: bid"}};
  for (auto [home, mode] : homes) {
    SCOPED_TRACE(home);
    ASSERT_TRUE(fs::exists(fs::path(home) / "setinfo"));
    ASSERT_TRUE(fs::exists(fs::path(home) / "varnok-cli"));
    std::string out;
    // Runs the installed program, so that installation's own setinfo decides the mode.
    ASSERT_EQ(test::run(std::string(home) + "/varnok-cli info", &out), 0) << out;
    EXPECT_NE(out.find(mode), std::string::npos) << out;
    const auto version = readVersionIni(home);
    const auto info = readInstallationSetInfo(home);
    EXPECT_NE(out.find("title: " + composeTitle(info, version) + "\n"), std::string::npos) << out;
    // The output must also hold -AreaName.AreaNo-VersionNo from that installation's Version.ini.
    EXPECT_NE(out.find(std::string("-") + version.AreaName + "." + version.AreaNo + "-" + version.VersionNo),
              std::string::npos)
        << out;
  }
}

}  // namespace
}  // namespace varnok
