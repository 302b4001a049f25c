/*
 * Tests conversion between doubles and text. formatGeneral writes up to 15 significant digits and
 * switches to exponent form from 1E15 upward and below 0.00001; formatDecimal keeps small
 * magnitudes in plain decimals; formatFixed rounds to a set number of decimals; parseDecimal and
 * tryParseDecimal accept only plain decimal forms; tryParseInt also reads hex; roundHalfEven
 * rounds ties to the even neighbour. A randomized test checks formatGeneral's digits against
 * printf rounding to 15 significant digits.
 */
#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "shell/errors.h"

namespace varnok {
namespace {

struct GeneralCase {
  double value;
  const char* text;
};

// Negative zero prints as "0", and exponents carry no plus sign or leading zeros. The form is
// chosen after rounding: 999999999999999.9 rounds to 16 integer digits and becomes 1E15, while
// 9.99999999999999951e-6 rounds up to 0.00001 and stays in fixed form.
TEST(FormatGeneral, MatchesTheClassicFifteenDigitForm) {
  const GeneralCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-12.0, "-12"},
      {1234.5, "1234.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {100.0, "100"},
      {1e14, "100000000000000"},
      // The integer-digit boundary of the fixed form.
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1E15"},
      {1.5e15, "1.5E15"},
      {999999999999999.9, "1E15"},  // rounds to 16 integer digits
      {123456789012345678.0, "1.23456789012346E17"},
      {-123456789012345678901.0, "-1.23456789012346E20"},
      {1e100, "1E100"},
      // The small-magnitude boundary.
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {-0.00001, "-0.00001"},
      {0.000001, "1E-6"},
      {9.99999999999999951e-6, "0.00001"},  // just below, rounds up to the boundary
      {1.23e-7, "1.23E-7"},
      {1e-100, "1E-100"},
      {kNotSetDouble, "-2147483648"},
      {2147483647.0, "2147483647"},
      {123456789.123456789, "123456789.123457"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatGeneral(c.value), c.text) << "value " << c.value;
}

// The digits come from the shortest text of the value when it has 15 or fewer; they must be
// the digits of printf's rounding to 15, over every magnitude and over short decimals.
TEST(FormatGeneral, DigitsAreThoseOfRoundingToFifteen) {
  // A fixed seed makes the 200000 values the same on every run.
  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-320, 308), decimals(0, 16);
  for (int i = 0; i < 200000; ++i) {
    // Half of the values near 1, half over the whole range, subnormals included.
    double v = mantissa(random) * std::pow(10.0, i % 4 < 2 ? exponent(random) % 31 : exponent(random));
    if (!std::isfinite(v)) continue;
    if (i % 2) v = std::round(v * std::pow(10.0, decimals(random) % 8)) / std::pow(10.0, decimals(random) % 8);
    if (i % 3 == 0) v = -v;
    char buf[64];
    // %.14e keeps 15 significant digits, and strtod turns that text back into the double nearest
    // to printf's rounding.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const double rounded = std::strtod(buf, nullptr);
    if (!std::isfinite(rounded)) continue;  // just below the largest double, rounding overflows
    // The text shows the rounded value: it reads back as exactly that.
    EXPECT_EQ(parseDecimal(formatGeneral(v)), rounded) << buf;
  }
}

// Texts already in the 15-digit form come back character for character after parsing and
// formatting.
TEST(FormatGeneral, FifteenDigitTextsSurviveARoundTrip) {
  const char* texts[] = {"0.123456789012345", "123456789.012345", "-98765.4321098765", "999999999999999",
                         "1.23456789012345E20", "1.5E-10", "0.00001", "3.14159265358979"};
  for (const char* t : texts) EXPECT_EQ(formatGeneral(parseDecimal(t)), t);
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

// Values below 1E15 never use an exponent here; the second check requires the plain text to parse
// to the same double as formatGeneral's text.
TEST(FormatDecimal, KeepsSmallMagnitudesInPlainDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {1234.5, "1234.5"},
      {-12, "-12"},
      {0.00001, "0.00001"},
      {0.000001, "0.000001"},
      {-1.5e-7, "-0.00000015"},
      {1.13686837721616e-13, "0.000000000000113686837721616"},
      {0.7 + 0.1 - 0.8, "-0.000000000000000111022302462516"},
      {999999999999999.0, "999999999999999"},
      {1.5e15, "1.5E15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDecimal(c.value), c.text) << "value " << c.value;
    EXPECT_EQ(parseDecimal(formatDecimal(c.value)), parseDecimal(formatGeneral(c.value))) << c.value;
  }
}

// The decision uses the exact binary value. 1.005 is stored slightly below the half, so it gives
// 1.00, while exact halves such as 0.125 and 2.5 round away from zero. A negative value that
// rounds to zero prints without a minus sign.
TEST(FormatFixed, RoundsExactHalvesAwayAndEverythingElseByItsBinaryValue) {
  const FixedCase cases[] = {
      {0.0, 2, "0.00"},
      {12.3, 2, "12.30"},
      {0.125, 2, "0.13"},   // exact half
      {-0.125, 2, "-0.13"},
      {0.375, 2, "0.38"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {2.5, 0, "3"},        // not to even
      {-2.5, 0, "-3"},
      {1.005, 2, "1.00"},   // 1.00499999999999989...
      {2.675, 2, "2.67"},
      {999.995, 2, "1000.00"},  // 999.99500000000000454...
      {0.999, 2, "1.00"},
      {9.995, 2, "9.99"},
      {-0.001, 2, "0.00"},  // no negative zero
      {-0.004, 2, "0.00"},
      {1e16, 2, "10000000000000000.00"},
      {1125899906842624.25, 1, "1125899906842624.3"},  // 2^50 + 1/4: a half far from the point
      {1.25, 1, "1.3"},
      {1.2345, 3, "1.234"},  // 1.23449999...
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << "value " << c.value << " decimals " << c.decimals;
}

// Accepted forms include an optional sign, a bare leading or trailing point, an exponent,
// surrounding spaces or tabs, and leading zeros. Underflow such as 1e-400 gives 0.
TEST(ParseDecimal, AcceptsPlainDecimalForms) {
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0},       {"1.5", 1.5},    {"+1.5", 1.5},         {"-1.5", -1.5},   {"1.", 1.0},
      {".5", 0.5},      {"-.5", -0.5},   {"1e5", 1e5},          {"1E+5", 1e5},    {"2.5e-3", 0.0025},
      {" 2.5 ", 2.5},   {"\t7\t", 7.0},  {"00012", 12.0},       {"1e-400", 0.0},  {"0.1", 0.1},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const auto& [text, value] : cases) {
    auto parsed = tryParseDecimal(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, value) << text;
    EXPECT_EQ(parseDecimal(text), value) << text;
  }
}

// Rejected inputs include inf, nan, hex, inner spaces, commas, a full-width digit and overflow
// such as 1e400; every one raises ConvertError with the text quoted in the message.
TEST(ParseDecimal, RejectsEverythingElseWithTheConversionMessage) {
  const char* texts[] = {"",     " ",    "inf",   "-inf", "nan",   "infinity", "0x1p3", "0x10", "1 5",
                         "1,5",  "1e",   "e5",    ".",    "+",     "-",        "1.5.2", "++1",  "1e5.5",
                         "1e+",  "1e400", "--1",  "1e 5", "abc",   "1a",       "１"};
  for (const char* t : texts) {
    EXPECT_FALSE(tryParseDecimal(t).has_value()) << t;
    try {
      parseDecimal(t);
      ADD_FAILURE() << "no error for '" << t << "'";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(t) + "' 不是有效的浮点数");
    }
  }
}

// Both 0x/0X and $ mark hex. $FFFFFFFF reads as -1, but 0x100000000 is rejected, and decimal
// values must fit in 32 bits. "-2147483648" reads as kNotSet.
TEST(TryParseInt, ReadsDecimalAndHexadecimal) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"12", 12},
      {" -7 ", -7},
      {"+5", 5},
      {"0", 0},
      {"0x10", 16},
      {"0X1f", 31},
      {"$1F", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", kNotSet},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"1 2", std::nullopt},
      {"12abc", std::nullopt},
      {"1e3", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(tryParseInt(text), value) << "'" << text << "'";
}

// The last case, 2^52 - 0.5, is an exact tie that lies next to the magnitude where doubles stop
// having fractions; it goes to the even 2^52.
TEST(RoundHalfEven, SendsHalvesToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {
      {0.5, 0.0},   {1.5, 2.0},    {2.5, 2.0},          {3.5, 4.0},        {-0.5, 0.0}, {-1.5, -2.0},
      {-2.5, -2.0}, {2.4999, 2.0}, {2.5000001, 3.0},    {-2.6, -3.0},      {7.0, 7.0},  {1e300, 1e300},
      {4503599627370495.5, 4503599627370496.0},  // 2^52 - 0.5
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(roundHalfEven(value), rounded) << value;
}

}  // namespace
}  // namespace varnok
