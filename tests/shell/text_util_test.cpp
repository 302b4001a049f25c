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
