/*
 * Checks the cell-formatting helpers against fixed tables. It covers which decimal texts count as
 * their own general form and survive a trip through parsing and formatCellNumber, and how date
 * serials render under format codes in the 1900 and 1904 systems. It also checks which format
 * codes are taken for dates and that numbers print in their short form. Each table case streams
 * its input on failure, so a single bad row names itself.
 */
#include <gtest/gtest.h>

#include "shell/numbers.h"
#include "spreadsheet/cell_format.h"

namespace varnok::test {
namespace {

// A text taken as its own general form must be exactly what formatting its number shows.
TEST(CellFormat, GeneralFormTextsAreShownAsWritten) {
  // Rejected texts cover leading or trailing zeros, a negative zero, exponents, lone dots, a plus
  // sign, a thousands separator and the empty text. They also mark the edges: 15 significant
  // digits pass but 16 fail, and 0.00001 passes while 0.000001 fails.
  struct Case {
    const char* text;
    bool general;
  } const cases[] = {
      {"0", true},        {"42", true},          {"-7", true},           {"1250.5", true},
      {"0.125", true},    {"-0.000012", true},   {"0.00001", true},      {"123456789012345", true},
      {"1234567890.12345", true},                {"0.000001", false},    {"1000000000000000", false},
      {"1234567890.123456", false},              {"-0", false},          {"36.20", false},
      {"007", false},     {"1E15", false},       {"1e3", false},         {".5", false},
      {"5.", false},      {"+5", false},         {"", false},            {"1,000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isGeneralForm(c.text), c.general) << c.text;
    if (c.general) {
      // Only accepted texts are parsed, and the result of tryParseDecimal is dereferenced
      // directly. Formatting the number must then give back the text character for character.
      EXPECT_EQ(formatCellNumber(*tryParseDecimal(c.text)), c.text);
    }
  }
}

TEST(CellFormat, DatesShowAsTheirFormatSays) {
  struct Case {
    double serial;
    const char* code;
    const char* shown;
  } const cases[] = {
      {45356, "yyyy\\-mm\\-dd", "2024-03-05"},
      {45356, "yyyy/m/d", "2024/3/5"},
      {45356, "yyyy\"年\"m\"月\"d\"日\"", "2024年3月5日"},
      {45356.5, "yyyy/m/d h:mm", "2024/3/5 12:00"},
      {45356.75, "h:mm AM/PM", "6:00 PM"},
      {45356, "d-mmm-yy", "5-Mar-24"},
      {45356, "dddd", "Tuesday"},
      {0.5208333333, "hh:mm:ss", "12:30:00"},
      {1.5, "[h]:mm", "36:00"},
      {60, "yyyy-mm-dd", "1900-02-29"},  // the day the 1900 system counts but never was
      {61, "yyyy-mm-dd", "1900-03-01"},
      {1, "yyyy-mm-dd", "1900-01-01"},
  };
  // Serial 60 shows as 1900-02-29 and 61 as 1900-03-01, so from 61 on the 1900 count runs one day
  // ahead of the calendar. The fractions .5 and .75 of serial 45356 land at noon and 6 PM on that
  // day.
  for (const auto& c : cases) EXPECT_EQ(formatSerialDate(c.serial, c.code), c.shown) << c.code << " " << c.serial;
  // The third argument selects the 1904 system, where serial 0 is already 1904-01-01; in the 1900
  // system, serial 1 is 1900-01-01.
  EXPECT_EQ(formatSerialDate(0, "yyyy-mm-dd", true), "1904-01-01");
}

TEST(CellFormat, TellsDateFormatsFromNumberFormats) {
  for (const char* code : {"yyyy-mm-dd", "h:mm", "[h]:mm:ss", "m/d/yy", "[$-804]yyyy\"年\"m\"月\""})
    EXPECT_TRUE(isDateFormatCode(code)) << code;
  // Letters such as m or d inside quotes or a color bracket like [Red] do not make a code a date
  // format. A [$-804] locale prefix, by contrast, does not hide one.
  for (const char* code : {"General", "0.00", "#,##0.000", "0.00E+00", "\"m\"0", "[Red]0.0", "0;[Red]-0"})
    EXPECT_FALSE(isDateFormatCode(code)) << code;
  EXPECT_EQ(builtinDateFormat(14), "yyyy/m/d");
  EXPECT_EQ(builtinDateFormat(2), "");
}

TEST(CellFormat, NumbersInTheirShortestForm) {
  EXPECT_EQ(formatCellNumber(12.5), "12.5");
  // A twelve-digit integer stays in plain digits with no exponent.
  EXPECT_EQ(formatCellNumber(500101001001), "500101001001");
  // As a double, 0.1 + 0.2 is not exactly 0.3. Expecting "0.3" shows the formatter rounds the
  // binary error away instead of printing every digit needed to rebuild the double.
  EXPECT_EQ(formatCellNumber(0.1 + 0.2), "0.3");
  EXPECT_EQ(formatCellNumber(-3), "-3");
}

}  // namespace
}  // namespace varnok::test
