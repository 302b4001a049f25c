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

// The lossy forms keep what they have learnt of the code page in tables; every character must
// still convert exactly as the converter library does it.
TEST(Encoding, EveryCharacterConvertsAsTheConverterLibraryDoes) {
  auto strictOrEmpty = [](std::string_view gbk) {
    std::string out;
    return tryGbkToUtf8(gbk, out) ? out : std::string();
  };
  // What a byte converts to when it is read on its own (a lead byte at the end is not a text).
  auto single = [&](unsigned char b) {
    const std::string one(1, static_cast<char>(b));
    const std::string s = strictOrEmpty(one);
    return s.empty() ? std::string("\xEF\xBF\xBD") : s;
  };
  int pairs = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    EXPECT_EQ(gbkToUtf8(std::string(1, static_cast<char>(lead))), single(static_cast<unsigned char>(lead))) << lead;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string whole = strictOrEmpty(gbk);
      if (!whole.empty()) ++pairs;
      // Not a character: the lead byte is read alone and the trail starts anew.
      const std::string expected = !whole.empty() ? whole
                                   : single(static_cast<unsigned char>(lead)) +
                                         (trail < 0x80 ? std::string(1, static_cast<char>(trail))
                                                       : single(static_cast<unsigned char>(trail)));
      ASSERT_EQ(gbkToUtf8(gbk), expected) << lead << " " << trail;
    }
  }
  EXPECT_GT(pairs, 21000);  // the code page's double-byte characters

  int mapped = 0;
  for (std::uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    appendUtf8(utf8, cp);
    std::string strict;
    const bool ok = tryUtf8ToGbk(utf8, strict);
    mapped += ok;
    ASSERT_EQ(utf8ToGbk(utf8), ok ? strict : "?") << cp;
    ASSERT_EQ(utf8ToGbk("a" + utf8 + "b"), "a" + (ok ? strict : std::string("?")) + "b") << cp;
  }
  EXPECT_GT(mapped, 21000);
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
