/*
 * Tests reverseString and jsonQuote. reverseString reverses byte by byte, so a two-byte GBK
 * character comes out split, and applying it twice gives the input back, NUL bytes included.
 * jsonQuote wraps text in double quotes and escapes quotes, backslashes and control bytes.
 */
#include "shell/text_util.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using namespace std::literals;

TEST(ReverseString, ReversesBytes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {""sv, ""sv},
      {"a"sv, "a"sv},
      {"abc"sv, "cba"sv},
      {"ab\0c"sv, "c\0ba"sv},
      {"\xD6\xD0" "1"sv, "1\xD0\xD6"sv},  // a GBK character comes out with its bytes swapped
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(reverseString(in), out);
    EXPECT_EQ(reverseString(reverseString(in)), in);
  }
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

TEST(TextUtil, JsonQuoteEscapesQuotesBackslashesAndControlBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"资质", "\"资质\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\r\n\t", "\"\\r\\n\\t\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("x\0y", 3), "\"x\\u0000y\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(jsonQuote(text), quoted);
}

}  // namespace
}  // namespace varnok
