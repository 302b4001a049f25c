/*
 * Tests three UI helpers: the busy bar's step, which adds n and wraps to 0 once the sum reaches
 * the maximum; the progress bar's clamp; and the parsing of a "|"-separated file filter into
 * description and pattern pairs.
 */
#include "shell/ui_port.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(BusyBar, AdvancesAndWrapsAtTheMaximum) {
  struct Case {
    int position, n, maximum, expected;
  } cases[] = {{0, 5, 100, 5}, {90, 5, 100, 95}, {95, 5, 100, 0}, {98, 5, 100, 0}, {3, 1, 100, 4}, {0, 5, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(busyBarAdvance(c.position, c.n, c.maximum), c.expected) << c.position << "+" << c.n << " of " << c.maximum;
}

TEST(ProgressBar, OutOfRangeBecomesAHundred) {
  EXPECT_EQ(progressBarPosition(0), 0);
  EXPECT_EQ(progressBarPosition(42), 42);
  EXPECT_EQ(progressBarPosition(100), 100);
  // Anything outside 0..100 becomes 100, even below the range.
  EXPECT_EQ(progressBarPosition(-1), 100);
  EXPECT_EQ(progressBarPosition(101), 100);
}

TEST(FileFilters, DescriptionsAndPatternsInPairs) {
  auto f = parseFileFilter("QX文件（*.zbs;*.QX）|*.zbs;*.QX");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].description, "QX文件（*.zbs;*.QX）");
  EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.zbs", "*.QX"}));

  // Fields alternate between description and patterns, and the patterns split on ";". Two pairs
  // here give two filters.
  f = parseFileFilter("招标文件(*.招标文件;*.补充文件)|*.招标文件;*.补充文件|全部|*.*");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.招标文件", "*.补充文件"}));
  EXPECT_EQ(f[1].description, "全部");
  EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.*"}));

  f = parseFileFilter("*.QX|*.QX");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].description, "*.QX");
  // An empty string yields no filter at all.
  EXPECT_TRUE(parseFileFilter("").empty());
}

}  // namespace
}  // namespace varnok
