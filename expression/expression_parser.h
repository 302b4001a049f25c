#pragma once
#include <string>
#include <string_view>

#include "expression/variables.h"

namespace varnok {

// The arithmetic of the rule files: bracketed variable names are replaced by their values and
// the text is evaluated with + - * / ^ and parentheses. It never reports a syntax error: an
// unusable character ends the evaluation, an unknown name counts as 0, and an arithmetic error
// leaves the value at 0. A number may carry an exponent ("1.5E15", "1.1E-16"), as totals are
// published with one. One evaluator per text.
class TExpressionParser {
 public:
  explicit TExpressionParser(const TVariables* variables) : variables_(variables) {}

  // True when the evaluation ran to its end, false when an arithmetic error stopped it.
  bool Parse(std::string_view text);
  // The result; anything above 99,999,999,999,999.9 reads as 0.
  double value() const;
  // The first variable met during substitution, or the empty variable.
  const TVariable& FirstVariable() const { return first_; }

  // The text after substitution, as the evaluation reads it (GBK bytes).
  const std::string& substituted() const { return text_; }

  // Deepest nesting of parentheses and powers the evaluator follows; deeper text is an error.
  static constexpr int kMaxDepth = 256;

 private:
  std::string substitute(std::string_view text);
  void evaluate();
  char next();
  double expression(char& current);
  double term(char& current);
  double factor(char& current);
  double number(char& current);
  void skipComment(char& current);

  const TVariables* variables_;
  std::string text_;
  size_t pos_ = 0;
  int depth_ = 0;
  double result_ = 0;
  TVariable first_;
};

// Upper case of a UTF-8 text for the letters that have an upper-case form.
std::string upperCaseWide(std::string_view utf8);

}  // namespace varnok
