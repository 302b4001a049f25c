// The exchange library's own small helpers, checked against the program's versions where both exist.
#include <gtest/gtest.h>

#include <cmath>

#include "exchange/library/lib_env.h"
#include "exchange/library/lib_numbers.h"
#include "exchange/library/staging_db.h"
#include "exchange/library/text_codec.h"
#include "shell/encoding.h"
#include "shell/numbers.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

// Checks the exchange library's helpers for numbers, GBK text, ini profiles, the staging database
// and GB2312 output, comparing them with the program's own versions where both exist. Float
// parsing accepts surrounding spaces, a plus sign, exponents and a bare leading or trailing point.
// It yields nothing for empty text, a comma, inf, nan, hex, a dangling exponent, a doubled sign or
// an overflow such as 1e999, while the underflow 1e-999 gives 0.
TEST(ExchangeNumbers, ParseFloat) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"1", 1.0},        {"-2.5", -2.5},     {" 7.00 ", 7.0},  {"+3", 3.0},      {"1E1", 10.0},
               {"1.5e-3", 0.0015}, {".5", 0.5},        {"5.", 5.0},      {"", std::nullopt}, {"abc", std::nullopt},
               {"1,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
               {"1e", std::nullopt}, {"--1", std::nullopt}, {"1e999", std::nullopt}, {"1e-999", 0.0}};
  for (const auto& c : cases) EXPECT_EQ(exlib::parseFloat(c.text), c.value) << "'" << c.text << "'";
}

// Integer parsing takes a leading space and the $ or 0x hex prefixes, but falls back to the
// default 0 on a trailing space, a decimal point or a value past int32 range; 2147483648 is one
// past the maximum, while -2147483648 is kept.
TEST(ExchangeNumbers, ParseInt) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"501", 501},   {" 7", 7},     {"-3", -3},  {"$1F", 31},   {"0x10", 16}, {"abc", 0},
               {"", 0},        {"7 ", 0},     {"1.5", 0},  {"2147483647", 2147483647}, {"2147483648", 0},
               {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(exlib::parseIntOr(c.text, 0), c.value) << "'" << c.text << "'";
}

// Values around 1e15 and 1e-5 probe the edge of exponent notation; 1e15 and 1e-6 come out as 1E15
// and 1E-6, with a capital E and no padding.
TEST(ExchangeNumbers, GeneralFormAgreesWithTheProgram) {
  const double values[] = {0,      1,       -1,        0.1,          12.34,   1200.5,   1234567.89,
                           1e15,   1.5e15,  999999999999999.0, 999999999999999.9, 1e-5, 0.00001234,
                           1e-6,   -2.5e-7, 1.0 / 3,   2.0 / 3,     123456789012345678.0, 0.30000000000000004};
  for (double v : values) EXPECT_EQ(exlib::formatGeneral(v), formatGeneral(v)) << v;
  EXPECT_EQ(exlib::formatGeneral(1e15), "1E15");
  EXPECT_EQ(exlib::formatGeneral(0.000001), "1E-6");
  EXPECT_EQ(exlib::formatGeneral(14814.17), "14814.17");
}

// Covers every lead byte 0x81-0xFE with every trail byte 0x40-0xFE except 0x7F, skipping the pairs
// iconv rejects and checking both directions; at least 21000 pairs must convert.
TEST(ExchangeCodec, EveryDoubleByteCodeAgreesWithIconv) {
  int checked = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      std::string viaIconv;
      if (!tryGbkToUtf8(gbk, viaIconv)) continue;
      ASSERT_EQ(exlib::gbkToUtf8(gbk), viaIconv) << std::hex << lead << trail;
      std::string back;
      ASSERT_TRUE(tryUtf8ToGbk(viaIconv, back));
      ASSERT_EQ(exlib::utf8ToGbk(viaIconv), back) << std::hex << lead << trail;
      ++checked;
    }
  EXPECT_GT(checked, 21000);
}

// An unpaired lead byte becomes U+FFFD, and each byte of a cut UTF-8 sequence, or a whole code
// point outside the code page, becomes one question mark.
TEST(ExchangeCodec, BadInput) {
  EXPECT_EQ(exlib::gbkToUtf8("a\x81"), "a\xEF\xBF\xBD");         // lone lead byte at the end
  EXPECT_EQ(exlib::utf8ToGbk("x\xE6\xB0"), "x??");               // cut UTF-8 sequence
  EXPECT_EQ(exlib::utf8ToGbk("\xF0\x9F\x98\x80"), "?");          // outside the code page
  EXPECT_EQ(exlib::utf8ToGbk("水利A"), utf8ToGbk("水利A"));
  EXPECT_TRUE(exlib::isAscii("Abc 123"));
  EXPECT_FALSE(exlib::isAscii(utf8ToGbk("水")));
}

// Section and key names match without regard to case or surrounding spaces, values are trimmed,
// and the file is read as GBK. iniBool gives its default for a missing file or a non-numeric value
// and treats -1 as true.
TEST(ExchangeSettings, IniValuesFollowProfileRules) {
  TempDir dir;
  writeBytes(dir / "a.ini", utf8ToGbk("; comment\r\n[Other]\r\nArea = 3201 \r\n[ 实名制 ]\r\n是否实名制=1\r\n"
                                      "[Set]\r\nhasbrate=x\r\nOn=-1\r\n"));
  EXPECT_EQ(exlib::iniValue(dir / "a.ini", "other", "AREA"), "3201");
  EXPECT_EQ(exlib::iniValue(dir / "a.ini", "Other", "Missing"), std::nullopt);
  EXPECT_EQ(exlib::iniValue(dir / "none.ini", "Other", "Area"), std::nullopt);
  EXPECT_TRUE(exlib::iniBool(dir / "a.ini", "实名制", "是否实名制", false));
  EXPECT_TRUE(exlib::iniBool(dir / "a.ini", "Set", "HasBRate", true));   // not a number: the default
  EXPECT_FALSE(exlib::iniBool(dir / "a.ini", "Set", "HasBRate", false));
  EXPECT_TRUE(exlib::iniBool(dir / "a.ini", "Set", "On", false));
  EXPECT_FALSE(exlib::iniBool(dir / "none.ini", "Set", "On", false));
}

// The 31 staging tables come in a fixed order starting with Project; JBXX's statement shows the
// column types, and its index is on PHandle.
TEST(ExchangeStaging, SchemaInOrderWithIndexes) {
  const auto& tables = exlib::stagingTables();
  ASSERT_EQ(tables.size(), 31u);
  const char* order[] = {"Project", "JBXX", "JZBF", "JZBF_DEHL", "JZBF_DEQF", "JDBF", "JDBF_DEHL", "JDBF_DEQF",
                         "JSBF", "JSBF_DEHL", "JSBF_DEQF", "CSXM", "CSXM_DEHL", "CSXM_DEQF", "QTXM", "LXXM",
                         "GCHZ", "ZYCL", "CJHZ", "JGCL", "JGJX", "PHB", "PHB_CL", "JXTB", "JXTB_CL", "FDJ",
                         "SDJ", "DDJ", "SSL", "SSLGX", "FLSZ"};
  for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(tables[i].name, order[i]);
  const auto& jbxx = exlib::tableDef(exlib::Tbl::JBXX);
  EXPECT_EQ(exlib::createTableStatement(jbxx),
            "Create Table [JBXX] (Handle Integer Primary Key, PHandle Int, UID GUID, OrdCode Varchar(30), "
            "Name Varchar(255), Unit Varchar(20), Content Varchar(255), Remark Varchar(255), Variable Varchar(30))");
  EXPECT_EQ(exlib::createIndexStatement(jbxx), "Create Index [JBXX_PHandle] On [JBXX](PHandle)");
  EXPECT_EQ(exlib::tableDef(exlib::Tbl::JZBF).columns.size(), 41u);
  EXPECT_EQ(exlib::tableDef(exlib::Tbl::CJHZ).columns.size(), 16u);
  EXPECT_EQ(exlib::tableDef(exlib::Tbl::JXTB).columns.size(), 24u);
}

// Values go in as bound parameters, so quotes, semicolons and SQL keywords are stored verbatim, a
// null value stays NULL, and a successful insert writes no log.
TEST(ExchangeStaging, InsertsBindTextsIntactAndLogFailures) {
  TempDir dir;
  exlib::TDataBaseFile db(dir / "s.db", dir.path());
  ASSERT_TRUE(db.isOpen());
  db.createSchema();
  const std::string quoted = "it's \"quoted\"; Drop Table [FLSZ]; --";
  exlib::SqlValue v[] = {exlib::SqlValue::integer(db.nextHandle()), exlib::SqlValue::integer(0),
                         exlib::SqlValue::null(), exlib::SqlValue::str(quoted), exlib::SqlValue::str(quoted)};
  EXPECT_TRUE(db.insert(exlib::Tbl::FLSZ, v, 5));
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.connection(), "Select Code, Name, MeasuresFee From [FLSZ]", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), quoted);
  EXPECT_EQ(sqlite3_column_type(s, 2), SQLITE_NULL);
  sqlite3_finalize(s);
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNOKLog.txt"));

  // A failing insert costs its row and a log line, nothing more.
  EXPECT_TRUE(db.execute("Drop Table [GCHZ]"));
  exlib::SqlValue w[] = {exlib::SqlValue::integer(db.nextHandle())};
  EXPECT_FALSE(db.insert(exlib::Tbl::GCHZ, w, 1));
  EXPECT_NE(readBytes(dir / "VARNOKLog.txt").find(": ExcuteSQL: no such table: GCHZ\r\n"), std::string::npos);
  EXPECT_EQ(db.nextHandle(), 3);
}

// GB2312 characters pass through, anything else in GBK becomes a hexadecimal character reference,
// and markup such as < is not escaped.
TEST(ExchangeText, WhatGb2312LacksBecomesACharacterReference) {
  const struct {
    const char* utf8;
    const char* written;  // UTF-8 for the GB2312 characters that stay as they are
  } cases[] = {{"水利工程", "水利工程"},
               {"朱镕基", "朱&#x9555;基"},           // 镕 is GBK only
               {"€5", "&#x20AC;5"},                  // the euro sign: one byte in code page 936
               {"ⅰ", "&#x2170;"},                    // a gap in row 2 of GB2312
               {"（全角）", "（全角）"},
               {"a<b", "a<b"}};
  for (const auto& c : cases) {
    const std::string written = exlib::gbkAsGb2312Xml(utf8ToGbk(c.utf8));
    EXPECT_EQ(gbkToUtf8(written), c.written) << c.utf8;
  }
  // A lead byte without its trail is no character: left out, the markup after it kept.
  EXPECT_EQ(exlib::gbkAsGb2312Xml(std::string("A=\"\xB0\" B", 7)), "A=\"\" B");
  // A lone 0xFF byte likewise yields nothing.
  EXPECT_EQ(exlib::gbkAsGb2312Xml(std::string("\xFF", 1)), "");
}

// The exact form keeps enough digits to parse back to the very same double, 0.1 + 0.2 included,
// and writes exponents with a capital E.
TEST(ExchangeNumbers, ExactFormReadsBackAsTheSameNumber) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1 + 0.2, "0.30000000000000004"}, {14814.17, "14814.17"}, {1e-7, "1E-7"},
               {1.0 / 3, "0.3333333333333333"},    {1e15, "1E15"},         {-2.5, "-2.5"}, {0, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(exlib::formatExact(c.value), c.text);
    EXPECT_EQ(exlib::parseFloat(exlib::formatExact(c.value)), c.value);
  }
}

}  // namespace
}  // namespace varnok::test
