/*
 * Runs the command-line program at VARNOK_CLI as a child process against a fresh home folder and
 * checks its pack and unpack commands by exit status, printed output and the files they leave. The
 * first test packs a working folder whose project file names one data file, unpacks the result,
 * and then has a project entry pointing outside the folder refused. The second builds archives
 * with packFiles under several passwords and checks which ones unpack, given the home's Config.ini
 * and the --password option.
 */
#include <gtest/gtest.h>

#include <string>

#include "package/archive.h"
#include "package/zip_support.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

std::string cli(const TempDir& home) { return std::string(VARNOK_CLI) + " --home " + home.path().string() + " "; }

TEST(PackageCommands, PackAndUnpackAWorkingFolder) {
  TempDir home;
  writeBytes(home / "w" / "ATemp.arr", std::string("\x01\x00", 2));
  writeBytes(home / "w" / "a.dat", "table");
  writeBytes(home / "w" / "stray.txt", "not packed");
  writeBytes(home / "w" / "ATemp.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bus prjtype=\"sl\"><sprjs><sprj sprjguid=\"{1}\" qdguid=\"\" "
             "sprjname=\"a\" sprjfilename=\"a.dat\"/></sprjs></bus>\n");
  std::string out;
  ASSERT_EQ(test::run(cli(home) + "pack " + (home / "w").string() + " " + (home / "p.QX").string(), &out), 0) << out;
  // The folder holds four files but three entries are expected, and stray.txt, which the project
  // file never names, must not come back after unpacking.
  EXPECT_NE(out.find("3 entries"), std::string::npos) << out;
  out.clear();
  ASSERT_EQ(test::run(cli(home) + "unpack " + (home / "p.QX").string() + " " + (home / "u").string(), &out), 0) << out;
  EXPECT_EQ(readBytes(home / "u" / "a.dat"), "table");
  EXPECT_FALSE(fs::exists(home / "u" / "stray.txt"));

  // A project file naming something outside the folder is refused.
  writeBytes(home / "w" / "ATemp.xml", "<bus prjtype=\"sl\"><sprjs><sprj sprjfilename=\"../secret\"/></sprjs></bus>");
  out.clear();
  // Packing to q.QX keeps the first package out of it; the command must exit non-zero and print
  // the expected failure message.
  EXPECT_NE(test::run(cli(home) + "pack " + (home / "w").string() + " " + (home / "q.QX").string(), &out), 0);
  EXPECT_NE(out.find("压缩文件失败"), std::string::npos) << out;
}

TEST(PackageCommands, DocumentsUseTheDocumentPasswordSetting) {
  // Each case gives an optional Config.ini, the password the archive is really made with, extra
  // command-line text and whether unpacking should work; "setting differs" shows a
  // DocumentPassword setting replaces the built-in password instead of being tried beside it.
  const struct {
    const char* what;
    const char* config;
    const char* archivePassword;
    const char* option;
    bool ok;
  } cases[] = {
      {"built-in default", nullptr, "tv7305", "", true},
      {"setting", "[Archive]\r\nDocumentPassword=abc\r\n", "abc", "", true},
      {"setting differs", "[Archive]\r\nDocumentPassword=abc\r\n", "tv7305", "", false},
      {"given on the command line", nullptr, "xyz", " --password xyz", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new home per case, so one case's Config.ini never reaches the next.
    TempDir home;
    if (c.config) writeBytes(home / "Config.ini", c.config);
    writeBytes(home / "a.txt", "doc");
    ZipWriteOptions options;
    options.password = c.archivePassword;
    ASSERT_TRUE(packFiles(home / "bid.tbs", {{home / "a.txt", "a.txt"}}, options).ok);
    std::string out;
    // c.option starts with its own space, because cli() puts one only before the subcommand.
    const int rc = test::run(cli(home) + "unpack " + (home / "bid.tbs").string() + " " + (home / "u").string() + c.option, &out);
    EXPECT_EQ(rc == 0, c.ok) << out;
    // A refused unpack must also leave no extracted file behind.
    EXPECT_EQ(fs::exists(home / "u" / "a.txt"), c.ok);
  }
}

}  // namespace
}  // namespace varnok
