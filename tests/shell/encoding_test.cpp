#include "shell/encoding.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(Encoding, ChineseWordsHaveTheirCodePage936Bytes) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"中文", "\xD6\xD0\xCE\xC4"},
      {"提示", "\xCC\xE1\xCA\xBE"},
      {"工程", "\xB9\xA4\xB3\xCC"},
      {"壹仟零伍元整", "\xD2\xBC\xC7\xAA\xC1\xE3\xCE\xE9\xD4\xAA\xD5\xFB"},
      {"a中1", "a\xD6\xD0" "1"},
      {"—", "\xA1\xAA"},  // the Windows table's mapping, not the GB2312 one
      {"€", "\x80"},
      {"", ""},
  };
  for (const auto& [utf8, gbk] : cases) {
    EXPECT_EQ(utf8ToGbk(utf8), gbk) << utf8;
    EXPECT_EQ(gbkToUtf8(gbk), utf8) << utf8;
    std::string strict;
    EXPECT_TRUE(tryUtf8ToGbk(utf8, strict)) << utf8;
    EXPECT_EQ(strict, gbk);
    EXPECT_TRUE(tryGbkToUtf8(gbk, strict)) << utf8;
    EXPECT_EQ(strict, utf8);
  }
}

TEST(Encoding, BadInputIsReplacedOrRefused) {
  const std::pair<std::string_view, const char*> badGbk[] = {
      {"\xD6", "\xEF\xBF\xBD"},                // lead byte at the end
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},      // byte with no mapping
      {"\xD6 \xD6\xD0", "\xEF\xBF\xBD 中"},  // lead with a bad trail: the trail counts again
  };
  for (const auto& [gbk, utf8] : badGbk) {
    EXPECT_EQ(gbkToUtf8(gbk), utf8);
    std::string out;
    EXPECT_FALSE(tryGbkToUtf8(gbk, out));
  }
  const std::pair<std::string_view, const char*> badUtf8[] = {
      {"😀", "?"},           // not in the code page
      {"x\xC3", "x?"},       // truncated sequence
      {"\xE4\xB8\xAD\xFF", "\xD6\xD0?"},
  };
  for (const auto& [utf8, gbk] : badUtf8) {
    EXPECT_EQ(utf8ToGbk(utf8), gbk);
    std::string out;
    EXPECT_FALSE(tryUtf8ToGbk(utf8, out));
  }
}

TEST(Encoding, GbkPrefixNeverSplitsACharacter) {
  const std::string_view text = "a\xD6\xD0\xCE\xC4" "b";  // a中文b
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, ""},         {1, "a"},    {2, "a"},    {3, "a\xD6\xD0"}, {4, "a\xD6\xD0"},
      {5, "a\xD6\xD0\xCE\xC4"},     {6, text},   {100, text},
  };
  for (const auto& [max, prefix] : cases) EXPECT_EQ(gbkPrefix(text, max), prefix) << max;
  // A lone lead byte at the very end counts as one byte.
  EXPECT_EQ(gbkPrefix("ab\xD6", 3), "ab\xD6");
  EXPECT_EQ(gbkPrefix("ab\xD6" "c", 3), "ab");
}

}  // namespace
}  // namespace varnok
