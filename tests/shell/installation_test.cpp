/*
 * Checks how Config.ini, Setting.ini and Version.ini in the installation folder become a Settings
 * record, the window title and the standard folder paths. readSettings reads [Other] from
 * Config.ini and [set] from Setting.ini, falling back to a default for each value it lacks.
 * composeTitle uses the version data only when every part is present.
 */
#include "shell/installation.h"

#include <gtest/gtest.h>

#include "shell/encoding.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using test::TempDir;
using test::writeBytes;

TEST(Installation, MissingFilesGiveEveryDefault) {
  TempDir dir;
  // An empty folder, so every value comes from its default.
  const Settings s = readSettings(dir.path());
  const Settings d;
  EXPECT_EQ(s.TimeOut, 10000);
  EXPECT_FALSE(s.ShowReportPDF);
  EXPECT_TRUE(s.CanPrintReport);
  EXPECT_TRUE(s.NeedGetByWeb);
  EXPECT_FALSE(s.FLSZ_ZY);
  EXPECT_EQ(readPrjjjgf(dir.path()), "");
  const auto rows = describeSettings(s, dir.path());
  // describeSettings gives 15 rows, the last naming FLSZ_ZY with its leading blank and showing the
  // boolean as "false".
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows.back().key, " FLSZ_ZY");
  EXPECT_EQ(rows.back().value, "false");
  EXPECT_FALSE(readVersionIni(dir.path()).present);
}

TEST(Installation, SettingsAreReadFromBothFiles) {
  TempDir dir;
  writeBytes(dir / "Config.ini", "[Other]\r\nTimeOut=30\r\nShowReportPDF=1\r\nCanPrintReport=0\r\nprjjjgf=abc\r\n");
  writeBytes(dir / "Setting.ini",
             "[set]\r\nIsImportQDUnitPrice=1\r\nIsImportJBXX=2\r\nisError=1\r\nBZSM=1\r\nZJCX=1\r\nTBHFL=1\r\n"
             "MustFix=1\r\nNeedGetByWeb=0\r\nNeedZBImportSXX=1\r\nNeedZBImportBDJ=1\r\nFLSZ_ZY=1\r\n");
  const Settings s = readSettings(dir.path());
  EXPECT_EQ(s.TimeOut, 30);
  EXPECT_TRUE(s.ShowReportPDF);
  EXPECT_FALSE(s.CanPrintReport);
  EXPECT_TRUE(s.IsImportQDUnitPrice);
  EXPECT_EQ(s.IsImportJBXX, 2);
  EXPECT_EQ(s.IsError, 1);
  EXPECT_TRUE(s.BZSM && s.ZJCX && s.TBHFL && s.MustFix && s.NeedZBImportSXX && s.NeedZBImportBDJ);
  EXPECT_FALSE(s.NeedGetByWeb);
  // The program asks for " FLSZ_ZY" with its leading blank; names are trimmed, so it is found.
  EXPECT_TRUE(s.FLSZ_ZY);
  EXPECT_EQ(readPrjjjgf(dir.path()), "abc");
}

TEST(Installation, TitleIsComposedOnlyFromCompleteVersionInfo) {
  VersionInfo v{true, "招标版", "投标版", "水利", "01", "2.3"};
  TsetInfo tender{true, "设置标题", ""};
  TsetInfo bid{false, "", ""};
  // With complete version data the title is the tender or bid title, chosen by the TsetInfo flag,
  // then the area name, '.', the area number and the version, joined by hyphens.
  EXPECT_EQ(composeTitle(tender, v), "招标版-水利.01-2.3");
  EXPECT_EQ(composeTitle(bid, v), "投标版-水利.01-2.3");
  VersionInfo partial = v;
  partial.AreaNo.clear();
  // With any part missing, the tender side falls back to the title in TsetInfo and the bid side to
  // kDefaultAppTitle.
  EXPECT_EQ(composeTitle(tender, partial), "设置标题");
  EXPECT_EQ(composeTitle(bid, partial), kDefaultAppTitle);
  VersionInfo absent;
  EXPECT_EQ(composeTitle(tender, absent), "设置标题");

  TempDir dir;
  // Version.ini is stored in GBK, so readVersionIni must decode it for the UTF-8 titles to match.
  writeBytes(dir / "Version.ini", utf8ToGbk("[SoftVersion]\r\nZBTitle=招标版\r\nTBTitle=投标版\r\nAreaName=水利\r\n"
                                           "AreaNo=01\r\nVersionNo=2.3\r\n"));
  EXPECT_EQ(composeTitle(bid, readVersionIni(dir.path())), "投标版-水利.01-2.3");
}

TEST(Installation, FoldersLieUnderTheInstallationFolder) {
  TempDir dir;
  const Folders f = Folders::under(dir.path());
  EXPECT_EQ(f.projectDir, dir / "我的工程");
  EXPECT_EQ(f.workDir, dir / "我的工程" / "Temp");
  EXPECT_EQ(f.tenderFilesDir, dir / "招标文件");
  EXPECT_EQ(f.bidFilesDir, dir / "投标文件");
  EXPECT_EQ(f.scratchDir, dir / "TempDir");
  // prepare creates the folders, the Temp folder under the project folder included, and calling it
  // again must not fail.
  f.prepare();
  EXPECT_TRUE(std::filesystem::is_directory(f.workDir));
  f.prepare();  // a second start finds them there
}

}  // namespace
}  // namespace varnok
