/*
 * Checks that documentPassword and setupPassword read the [Archive] section of Config.ini in the
 * given folder and otherwise fall back to built-in values. The cases show that the section and key
 * names match in any letter case, that blanks around a value are trimmed, and that each key
 * overrides its value independently of the other.
 */
#include <gtest/gtest.h>

#include "shell/archive_passwords.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

TEST(ArchivePasswords, SettingsOverrideTheBuiltInValues) {
  const struct {
    const char* what;
    const char* config;  // nullptr: no Config.ini
    const char* document;
    const char* setup;
  } cases[] = {
      {"no file", nullptr, "tv7305", "Rt3Hm8Qa6Ne1Wz"},
      {"no section", "[Other]\r\nTimeOut=5\r\n", "tv7305", "Rt3Hm8Qa6Ne1Wz"},
      {"both set", "[Archive]\r\nDocumentPassword=doc1\r\nSetupPassword=set1\r\n", "doc1", "set1"},
      {"one set", "[archive]\r\nsetuppassword = s2 \r\n", "tv7305", "s2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (c.config) test::writeBytes(dir / "Config.ini", c.config);
    EXPECT_EQ(documentPassword(dir.path()), c.document);
    EXPECT_EQ(setupPassword(dir.path()), c.setup);
  }
}

}  // namespace
}  // namespace varnok
