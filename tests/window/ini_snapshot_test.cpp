/*
 * Checks that IniSnapshot reads an INI file exactly as IniFile does. For each lookup, both must
 * agree on hasKey, readString and readInteger, including when they fall back to the default. The
 * test runs on a GBK file built to contain awkward lines, then on the bundled GridColumns.ini key
 * by key, and finally on a missing file.
 */
#include <gtest/gtest.h>

#include "shell/ini_file.h"
#include "support/temp_dir.h"
#include "window_test_support.h"

namespace varnok::test {
namespace {

TEST(IniSnapshot, ReadsAsIniFileDoes) {
  TempDir dir;
  const std::string text =
      "; comment\r\n[Grid]\r\n a_Order = 3 \r\nA_CAPTION=\"名称\"\r\nb=1\r\nb=2\r\n;c=5\r\n[grid]\r\nd=4\r\n"
      "[Other]\r\nx='q'\r\ny=\r\nnoequals\r\n";
  // The text is stored as GBK, so both readers decode the same non-ASCII bytes.
  writeBytes(dir / "t.ini", utf8ToGbk(text));
  IniFile file(dir / "t.ini");
  IniSnapshot snap(dir / "t.ini");
  // The lookups vary the case of sections and keys, and hit the duplicate b, the commented-out c,
  // the second [grid] section, a quoted value, an empty value, a line without '=' and a missing
  // section.
  const std::pair<const char*, const char*> lookups[] = {
      {"Grid", "a_Order"}, {"GRID", "a_caption"}, {"Grid", "b"}, {"Grid", "c"}, {"Grid", "d"},
      {"other", "x"},      {"Other", "y"},        {"Other", "noequals"}, {"Missing", "a"}};
  for (const auto& [s, k] : lookups) {
    SCOPED_TRACE(std::string(s) + "/" + k);
    EXPECT_EQ(snap.hasKey(s, k), file.hasKey(s, k));
    EXPECT_EQ(snap.readString(s, k, "def"), file.readString(s, k, "def"));
    EXPECT_EQ(snap.readInteger(s, k, -7), file.readInteger(s, k, -7));
  }
}

TEST(IniSnapshot, AgreesWithIniFileOverTheBundledGridColumns) {
  const auto path = bundledInstallation() / "GridColumns.ini";
  IniFile file(path);
  const auto& snap = bundledGridColumns();
  ASSERT_TRUE(snap.exists());
  // Every key of a few sections, compared value by value.
  for (const char* section : {"DataViewjbxx", "DataViewJZGC", "DataViewqtzyxm"}) {
    const auto keys = file.keys(section);
    ASSERT_FALSE(keys.empty()) << section;
    // The key lists are compared as sequences, so their order must match too.
    EXPECT_EQ(snap.keys(section), keys);
    for (const auto& k : keys) EXPECT_EQ(snap.readString(section, k), file.readString(section, k)) << k;
  }
}

TEST(IniSnapshot, MissingFileGivesDefaults) {
  IniSnapshot snap(std::filesystem::path("/nonexistent/dir/x.ini"));
  EXPECT_FALSE(snap.exists());
  EXPECT_EQ(snap.readInteger("a", "b", 9), 9);
  EXPECT_TRUE(snap.readBool("a", "b", true));
}

}  // namespace
}  // namespace varnok::test
