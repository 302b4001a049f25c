/*
 * Exercises TExpressionParser over TVariables. A parameterised table fixes both the parse result
 * and the value for each input, covering precedence, input that stops being read partway while
 * keeping the value so far, division by zero giving 0, and cases that must report failure.
 * Separate tests cover which variable is reported first, upper-casing before an exact lookup, a
 * nesting limit that fails instead of exhausting the stack, and how FindVariable trims and picks
 * among duplicates.
 */
#include <gtest/gtest.h>

#include "expression/expression_parser.h"

namespace varnok {
namespace {

// Five variables across three tables; BIG and TINY probe the large and small limits, and A is
// deliberately not defined.
TVariables sampleVariables() {
  TVariables v;
  v.AddVariable("JZBF", "JZBF.JAHJ", TGUID{}, nullptr, "1500.5");
  v.AddVariable("GCHZ", "B", TGUID{}, nullptr, "7");
  v.AddVariable("QTXM", "NEG", TGUID{}, nullptr, "-3");
  v.AddVariable("QTXM", "BIG", TGUID{}, nullptr, "1.5E15");
  v.AddVariable("QTXM", "TINY", TGUID{}, nullptr, "1.13686837721616E-13");
  return v;
}

// parsed defaults to true and is false only for inputs whose parse must fail, such as 1E400 and
// (0-8)^(1/3).
struct EvalCase {
  const char* text;
  double expected;
  bool parsed = true;
};

class EvaluatorCases : public testing::TestWithParam<EvalCase> {};

TEST_P(EvaluatorCases, YieldsTheValueTheGrammarFixes) {
  const auto vars = sampleVariables();
  TExpressionParser p(&vars);
  // The value is checked even when the parse fails; every failing case expects 0.
  EXPECT_EQ(p.Parse(GetParam().text), GetParam().parsed) << GetParam().text;
  EXPECT_DOUBLE_EQ(p.value(), GetParam().expected) << GetParam().text;
}

// Notable pins include -2^2 = -4, so unary minus binds looser than ^, and 2^3^2 = 512, so ^ groups
// from the right. A tab ends the read while a space does not: "1+2\t+3" gives 3.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, EvaluatorCases,
    testing::Values(EvalCase{"[JZBF.JAHJ]", 1500.5}, EvalCase{"[jzbf.jahj]", 1500.5}, EvalCase{"[ JZBF.JAHJ ]", 1500.5},
                    EvalCase{"[A]+[B]", 7}, EvalCase{"2+3*4", 14}, EvalCase{"(2+3)*4", 20}, EvalCase{"(2+3", 5},
                    EvalCase{"(2+3x*4", 20}, EvalCase{"1]", 10}, EvalCase{"10/0", 0}, EvalCase{"10/0+1", 1},
                    EvalCase{"6/0*3", 0}, EvalCase{"-5", -5}, EvalCase{"2*-3", -3}, EvalCase{"-2^2", -4},
                    EvalCase{"2^3^2", 512}, EvalCase{"2^-1", 0}, EvalCase{"5{注释}+1", 6},
                    EvalCase{"5{comment}+1", 6}, EvalCase{"{注释}5+1", 0}, EvalCase{"1+2 +3", 6},
                    EvalCase{"1+2\t+3", 3}, EvalCase{"", 0}, EvalCase{"99999999999999.9", 99999999999999.9},
                    EvalCase{"100000000000000", 0}, EvalCase{"[BIG]", 0}, EvalCase{"[BIG]/1000", 1.5e12},
                    EvalCase{"[TINY]+1", 1 + 1.13686837721616e-13}, EvalCase{"[TINY]*1000", 1.13686837721616e-10},
                    EvalCase{"2E3", 2000}, EvalCase{"2e+3+1", 2001}, EvalCase{"2E-3", 0.002}, EvalCase{"2E", 2},
                    EvalCase{"2E+", 2}, EvalCase{"2 E3", 2}, EvalCase{"1.5.5E3", 1.5}, EvalCase{"1E400", 0, false}, EvalCase{"1+2x+5", 3},
                    EvalCase{"abc", 0}, EvalCase{"12.34.56", 12.34}, EvalCase{"1.+1", 2}, EvalCase{".5*2", 1},
                    EvalCase{"..+4", 4}, EvalCase{"2*[NEG]", -3}, EvalCase{"[AB[JZBF.JAHJ]", 0},
                    EvalCase{"2^0.5*2^0.5", 2}, EvalCase{"0^0", 1}, EvalCase{"0^3", 0}, EvalCase{"2^10", 1024},
                    EvalCase{"4^(0-1)", 0.25}, EvalCase{"(0-8)^(1/3)", 0, false}, EvalCase{"0^(0-1)", 0, false},
                    EvalCase{"10^400", 0, false}, EvalCase{"7+{unclosed", 7}, EvalCase{"((((1+1", 2}));

TEST(Evaluator, FirstVariableIsTheFirstFoundDuringSubstitution) {
  const auto vars = sampleVariables();
  TExpressionParser p(&vars);
  // A is undefined, so B, found second in the text, is the first variable resolved.
  p.Parse("[A]+[B]+[JZBF.JAHJ]");
  EXPECT_EQ(p.FirstVariable().Name, "B");
  EXPECT_EQ(p.FirstVariable().TableCode, "GCHZ");

  TExpressionParser none(&vars);
  none.Parse("[X]+1");
  EXPECT_TRUE(none.FirstVariable().empty());
}

TEST(Evaluator, ReferencesAreUpperCasedBeforeTheExactLookup) {
  TVariables vars;
  // The two names differ only in case; the lowercase reference is upper-cased and then matched
  // exactly, so it hits the second entry, value 9.
  vars.AddVariable("LXGZ", "LXGZ.RG~Ex", TGUID{}, nullptr, "5");
  vars.AddVariable("LXGZ", "LXGZ.RG~EX", TGUID{}, nullptr, "9");
  TExpressionParser p(&vars);
  p.Parse("[lxgz.rg~ex]");
  EXPECT_DOUBLE_EQ(p.value(), 9);
  // Accented and full-width letters are upper-cased too, while 金 stays unchanged.
  EXPECT_EQ(upperCaseWide("aé金ｂ"), "AÉ金Ｂ");
}

TEST(Evaluator, DeepNestingEndsTheEvaluationInsteadOfTheStack) {
  TExpressionParser p(nullptr);
  // 100000 open brackets must end in a failed parse with value 0; 100 unclosed levels still
  // evaluate to 2.
  EXPECT_FALSE(p.Parse(std::string(100000, '(') + "1"));
  EXPECT_DOUBLE_EQ(p.value(), 0);
  TExpressionParser q(nullptr);
  EXPECT_TRUE(q.Parse(std::string(100, '(') + "1+1"));
  EXPECT_DOUBLE_EQ(q.value(), 2);
}

TEST(Variables, LookupTrimsBothSidesAndTakesTheFirstOfDuplicates) {
  TVariables vars;
  // Whitespace is trimmed from stored names and queries alike; the first duplicate wins, matching
  // is case-sensitive, and the table code alone finds nothing.
  vars.AddVariable("GCHZ", " GCHZ.HJ\t", TGUID{}, nullptr, "1");
  vars.AddVariable("GCHZ", "GCHZ.HJ", TGUID{}, nullptr, "2");
  ASSERT_NE(vars.FindVariable("\nGCHZ.HJ "), nullptr);
  EXPECT_EQ(vars.FindVariable("GCHZ.HJ")->Value, "1");
  EXPECT_EQ(vars.FindVariable("gchz.hj"), nullptr);
  EXPECT_EQ(vars.FindVariable("GCHZ"), nullptr);
}

}  // namespace
}  // namespace varnok
