/*
 * Runs the report expression language from parsing to text. Each row of the first table parses a
 * string, evaluates it against a fake context and compares `toText` of the result. Each row of the
 * second table must raise ExpressionError, either while parsing or while evaluating. Further tests
 * cover the nesting limit, how aggregates are collected, how memos split at brackets, and the
 * FormatFloat, printf-style and display formatters that memos use. MapContext stands in for the
 * report: names come from a map, every aggregate yields 42 and the clock is fixed, so dates and
 * sums come out the same on every run.
 */
#include <gtest/gtest.h>

#include <map>

#include "reports/expression.h"
#include "reports/formats.h"

using namespace varnok::reports;

namespace {

// Fake evaluation context. Its lookups read only the `names` map, so a test controls exactly which
// references resolve.
class MapContext : public ExprContext {
 public:
  // Keys are the full reference text, including any dataset prefix and the inner quotes, for
  // example Dataset."数量".
  std::map<std::string, Value> names;
  // Counts every call to lookup, whether the name is found or not.
  int lookups = 0;
  std::optional<Value> lookup(std::string_view name) override {
    ++lookups;
    auto it = names.find(std::string(name));
    // A miss returns nullopt. The "Unknown" error case expects this to end in ExpressionError.
    if (it == names.end()) return std::nullopt;
    return it->second;
  }
  // Every aggregate node yields 42, whatever its band or arguments. This is why the SUM case
  // expects "42".
  Value aggregate(const ExprNode&) override { return 42.0; }
  // encodeDate gives a day count; later in this file, 2000-01-01 is 36526. The added 0.5 is half a
  // day, so Date formats as 2024年03月05日 and Now formats as 12:00.
  double now() override { return encodeDate(2024, 3, 5) + 0.5; }
};

}  // namespace

struct ExprCase {
  const char* expr;
  const char* expected;  // the value as a memo shows it
};

class ExpressionValues : public testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionValues, Evaluate) {
  MapContext ctx;
  // The bracketed form <Dataset."数量"> and the bare form Dataset."数量" both resolve to this key: 2.5
  // * 4.0 gives "10" and 2.5 * 2 gives "5".
  ctx.names["Dataset.\"数量\""] = 2.5;
  ctx.names["Dataset.\"单价\""] = 4.0;
  ctx.names["Dataset.\"名称\""] = std::string("土方");
  ctx.names["Var1"] = std::string("x");
  // Page# is a plain variable here, so "Page# + 1" gives 4.
  ctx.names["Page#"] = 3.0;
  const auto node = parseExpression(GetParam().expr);
  // The result goes through toText, as a memo would show it: whole numbers print without a
  // fraction ("10", not "10.0") and booleans print as True/False. The expression is streamed on
  // failure so the failing row can be identified.
  EXPECT_EQ(toText(evaluate(*node, ctx)), GetParam().expected) << GetParam().expr;
}

// Rules pinned by these rows: div truncates toward zero (-7 div 2 is -3). A numeric string plus a
// number adds ('12' + 3 is 15), but two strings concatenate. "and" on integers is bitwise (6 and 3
// is 2). Round uses round-half-to-even (2.5 gives 2, 3.5 gives 4). Copy, Pos and Length count
// characters, not UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionValues,
    testing::Values(
        ExprCase{"1 + 2 * 3", "7"}, ExprCase{"(1 + 2) * 3", "9"}, ExprCase{"7 div 2", "3"}, ExprCase{"7 mod 3", "1"},
        ExprCase{"-7 div 2", "-3"}, ExprCase{"10 / 4", "2.5"}, ExprCase{"$FF", "255"}, ExprCase{"1.5e3", "1500"},
        ExprCase{"'It''s'", "It's"}, ExprCase{"'a' + 'b'", "ab"}, ExprCase{"'共' + IntToStr(3) + '页'", "共3页"},
        ExprCase{"'12' + 3", "15"}, ExprCase{"#65#66", "AB"},
        ExprCase{"<Dataset.\"数量\">*<Dataset.\"单价\">", "10"},
        ExprCase{"Dataset.\"数量\" * 2", "5"}, ExprCase{"<Var1> + 'y'", "xy"}, ExprCase{"Page# + 1", "4"},
        ExprCase{"1 < 2", "True"}, ExprCase{"2 <= 1", "False"}, ExprCase{"'b' > 'a'", "True"},
        ExprCase{"1 <> 1", "False"}, ExprCase{"not (1 = 2)", "True"}, ExprCase{"(1 < 2) and (3 > 4)", "False"},
        ExprCase{"(1 < 2) or (3 > 4)", "True"}, ExprCase{"6 and 3", "2"}, ExprCase{"True xor True", "False"},
        ExprCase{"IIF(<Dataset.\"数量\"> > 2, '大', '小')", "大"},
        ExprCase{"IIF(1 = 1, 'ok', 1 / 0)", "ok"},  // only the chosen branch runs
        ExprCase{"FormatFloat('#,##0.00', 1234.5)", "1,234.50"}, ExprCase{"Format('%d-%s', [7, 'x'])", "7-x"},
        ExprCase{"Format('%.3f', 2)", "2.000"}, ExprCase{"Copy('工程量清单', 3, 2)", "量清"},
        ExprCase{"Pos('清', '工程量清单')", "4"}, ExprCase{"Length('工程ab')", "4"}, ExprCase{"Trim('  a b ')", "a b"},
        ExprCase{"UpperCase('abc')", "ABC"}, ExprCase{"Round(2.5)", "2"}, ExprCase{"Round(3.5)", "4"},
        ExprCase{"Trunc(-2.7)", "-2"}, ExprCase{"Frac(2.25)", "0.25"}, ExprCase{"Abs(-3)", "3"},
        ExprCase{"StrToFloat('1.25') * 2", "2.5"}, ExprCase{"FormatDateTime('yyyy年mm月dd日', Date)", "2024年03月05日"},
        ExprCase{"FormatDateTime('hh:nn', Now)", "12:00"}, ExprCase{"RMB(1234.5)", "壹仟贰佰叁拾肆元伍角整"},
        ExprCase{"RMB2('100')", "壹佰元"}, ExprCase{"RoundTo(1234.567, -2)", "1234.57"},
        ExprCase{"SUM(<Dataset.\"数量\">, MasterData1)", "42"}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

struct BadExpr {
  const char* expr;
};
class ExpressionErrors : public testing::TestWithParam<BadExpr> {};

// The parse and the evaluation sit inside one EXPECT_THROW, so a row may fail at either stage: "1
// +" fails while parsing, "1 / 0" only when evaluated.
TEST_P(ExpressionErrors, RaiseExpressionError) {
  MapContext ctx;
  EXPECT_THROW(
      {
        const auto n = parseExpression(GetParam().expr);
        evaluate(*n, ctx);
      },
      ExpressionError)
      << GetParam().expr;
}

// Covers truncated input, an unclosed parenthesis, quote or angle reference, division and mod by
// zero, an unknown name or function, IIF with two arguments, a string times a number, two operands
// with no operator, an empty trailing argument, and non-numeric text passed to RMB.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionErrors,
                         testing::Values(BadExpr{"1 +"}, BadExpr{"(1 + 2"}, BadExpr{"'open"}, BadExpr{"<Dataset.\"x\""},
                                         BadExpr{"1 / 0"}, BadExpr{"5 mod 0"}, BadExpr{"Unknown"},
                                         BadExpr{"NoSuchFunc(1)"}, BadExpr{"IIF(1, 2)"}, BadExpr{"'abc' * 2"},
                                         BadExpr{"1 2"}, BadExpr{"SUM(1, )"}, BadExpr{"RMB('x')"}));

// 5000 nested parentheses must be refused with ExpressionError rather than parsed.
TEST(Expression, DeepNestingIsRefused) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_THROW(parseExpression(deep), ExpressionError);
}

// collectAggregates lists aggregates left to right. The second argument becomes the band and the
// third the flags. COUNT takes its band as its only argument, and MAX with no band leaves the band
// empty.
TEST(Expression, AggregatesCarryBandAndFlags) {
  const auto n = parseExpression("SUM(<A.\"x\">, Band8, 2) + COUNT(Band9) + MAX(<A.\"x\">)");
  std::vector<const ExprNode*> aggs;
  collectAggregates(*n, aggs);
  ASSERT_EQ(aggs.size(), 3u);
  EXPECT_EQ(aggs[0]->func, AggregateFunc::Sum);
  EXPECT_EQ(aggs[0]->band, "Band8");
  EXPECT_EQ(aggs[0]->flags, 2);
  EXPECT_EQ(aggs[1]->func, AggregateFunc::Count);
  EXPECT_EQ(aggs[1]->band, "Band9");
  EXPECT_EQ(aggs[2]->band, "");
}

// Brackets inside a quoted string or a dataset field name do not end an expression. Text after "
// #" inside the brackets becomes the format ("n#,##0.00"). Two expressions with nothing between
// them yield no empty literal part, which is why there are 5 parts.
TEST(Expression, MemoSplitsAtBalancedBrackets) {
  const auto parts = splitMemo("合计：[SUM(<D.\"a[1]\">) #n#,##0.00]元 [IIF(1=1,']','x')][Page#]", "[", "]");
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].text, "合计：");
  EXPECT_TRUE(parts[1].expression);
  EXPECT_EQ(parts[1].text, "SUM(<D.\"a[1]\">)");
  EXPECT_EQ(parts[1].format, "n#,##0.00");
  EXPECT_EQ(parts[2].text, "元 ");
  EXPECT_EQ(parts[3].text, "IIF(1=1,']','x')");
  EXPECT_EQ(parts[4].text, "Page#");
  EXPECT_EQ(parts[4].format, "");
  // An opener with no matching closer leaves the whole string as one literal part.
  const auto open = splitMemo("a [b", "[", "]");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].text, "a [b");
  // Delimiters may be several characters long. The trailing " of" becomes the second, literal
  // part.
  const auto custom = splitMemo("<%Page#%> of", "<%", "%>");
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(custom[0].text, "Page#");
}

struct FloatCase {
  const char* mask;
  double value;
  const char* expected;
};
class FormatFloatTable : public testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTable, Format) {
  EXPECT_EQ(formatFloat(GetParam().mask, GetParam().value), GetParam().expected)
      << GetParam().mask << " " << GetParam().value;
}

// The digits rounded are the decimal ones written in the row: 1.005 and 2.675 have binary values
// just below the half, yet they must give 1.01 and 2.68. A mask with ";" holds
// positive;negative;zero sections. -0.001 rounds to "0.00" with no minus sign. A quoted '¥' is
// copied literally, and an empty mask falls back to the plain number.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFloatTable,
    testing::Values(FloatCase{"0.00", 1.005, "1.01"}, FloatCase{"0.00", 2.675, "2.68"},
                    FloatCase{"#,##0.00", 1234567.891, "1,234,567.89"}, FloatCase{"#,##0.00", -1234.5, "-1,234.50"},
                    FloatCase{"#.##", 0.5, ".5"}, FloatCase{"0.##", 2, "2"}, FloatCase{"0.0#", 2.125, "2.13"},
                    FloatCase{"000", 7, "007"}, FloatCase{"#,##0;(#,##0);零", -1500, "(1,500)"},
                    FloatCase{"#,##0;(#,##0);零", 0, "零"}, FloatCase{"0.00元", 12, "12.00元"},
                    FloatCase{"'¥'#,##0.00", 5, "¥5.00"}, FloatCase{"0.00", -0.001, "0.00"},
                    FloatCase{"0.00E+00", 12345, "1.23E+04"}, FloatCase{"", 1.5, "1.5"}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

struct PrintfCase {
  const char* mask;
  double value;
  const char* expected;
};
class FormatPrintfTable : public testing::TestWithParam<PrintfCase> {};

TEST_P(FormatPrintfTable, Format) {
  // The single number is passed as a one-element argument list, as Format('...', [x]) would pass
  // it.
  EXPECT_EQ(formatPrintf(GetParam().mask, {Value(GetParam().value)}), GetParam().expected) << GetParam().mask;
}

// %d rounds (41.5 gives 42) rather than truncating. %.4d pads with zeros, %x prints uppercase, %n
// and %m insert thousands separators, %m adds the ¥ sign, and %% prints a literal percent.
INSTANTIATE_TEST_SUITE_P(Table, FormatPrintfTable,
                         testing::Values(PrintfCase{"%2.2f", 3.14159, "3.14"}, PrintfCase{"%2.2n", 1234567.5, "1,234,567.50"},
                                         PrintfCase{"%d", 41.5, "42"}, PrintfCase{"%5d", 42, "   42"},
                                         PrintfCase{"%-5d|", 42, "42   |"}, PrintfCase{"%.4d", 7, "0007"},
                                         PrintfCase{"%x", 255, "FF"}, PrintfCase{"%g", 0.5, "0.5"},
                                         PrintfCase{"%.1f%%", 12.34, "12.3%"}, PrintfCase{"%2.2m", 1000, "¥1,000.00"}),
                         [](const auto& p) { return "Case" + std::to_string(p.index); });

// formatValue's last argument hides zeros. Numeric text is formatted as a number, while
// non-numeric text passes through unchanged.
TEST(Formats, DisplayFormatsOfMemos) {
  const DisplayFormat numeric{FormatKind::Numeric, "#,##0.00", ""};
  EXPECT_EQ(formatValue(1234.5, numeric, false), "1,234.50");
  EXPECT_EQ(formatValue(0.0, numeric, true), "") << "HideZeros";
  EXPECT_EQ(formatValue(std::string("12.5"), numeric, false), "12.50") << "numeric text";
  EXPECT_EQ(formatValue(std::string("n/a"), numeric, false), "n/a");
  // The third DisplayFormat field replaces the decimal point, so 1234.5 with "%2.2f" prints
  // "1234,50".
  EXPECT_EQ(formatValue(1234.5, DisplayFormat{FormatKind::Numeric, "%2.2f", ","}, false), "1234,50");
  EXPECT_EQ(formatValue(7.6, DisplayFormat{FormatKind::Numeric, "%d", ""}, false), "8");
  // The Boolean mask lists the false text first and the true text second.
  EXPECT_EQ(formatValue(true, DisplayFormat{FormatKind::Boolean, "否,是", ""}, false), "是");
  EXPECT_EQ(formatValue(false, DisplayFormat{FormatKind::Boolean, "否,是", ""}, false), "否");
  EXPECT_EQ(formatValue(DateTimeValue{encodeDate(2023, 12, 31)}, DisplayFormat{FormatKind::DateTime, "yyyy/m/d", ""}, false),
            "2023-12-31");
  // An empty Value formats as an empty string for any format.
  EXPECT_EQ(formatValue(Value{}, numeric, false), "");
  // encodeDate(1899, 12, 30) is day zero, and toText prints it as an ISO date.
  EXPECT_EQ(toText(DateTimeValue{encodeDate(1899, 12, 30)}), "1899-12-30");
  EXPECT_DOUBLE_EQ(encodeDate(2000, 1, 1), 36526);
}
