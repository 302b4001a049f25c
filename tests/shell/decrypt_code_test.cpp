#include "shell/decrypt_code.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeBytes;

// The stand-in plug-in built with the tests answers "plain:" and its argument reversed.
TEST(DecryptCode, CallsThePlugInBesideTheProgram) {
  const fs::path plugins = VARNOK_TEST_PLUGINS;
  ASSERT_TRUE(fs::exists(plugins / "DesHelper.so"));
  EXPECT_EQ(decryptCode(plugins, "ABC123"), "plain:321CBA");
  EXPECT_EQ(decryptCode(plugins, ""), "plain:");
  // 8-bit text goes through unchanged; a zero byte ends it.
  EXPECT_EQ(decryptCode(plugins, std::string_view("\xD6\xD0x\0yz", 6)), "plain:x\xD0\xD6");
  // Loaded and unloaded per call: a second call works the same.
  EXPECT_EQ(decryptCode(plugins, "xy"), "plain:yx");
}

TEST(DecryptCode, EmptyWithoutAUsablePlugIn) {
  TempDir dir;
  EXPECT_EQ(decryptCode(dir.path(), "ABC"), "");
  EXPECT_EQ(decryptCode(dir / "missing", "ABC"), "");
  writeBytes(dir / "DesHelper.so", "not a library");
  EXPECT_EQ(decryptCode(dir.path(), "ABC"), "");
  fs::remove(dir / "DesHelper.so");
  fs::create_directories(dir / "DesHelper.so");
  EXPECT_EQ(decryptCode(dir.path(), "ABC"), "");
}

}  // namespace
}  // namespace varnok
