#pragma once
// The expression language of report templates: a Pascal subset with name look-ups.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/template_model.h"
#include "reports/value.h"

namespace varnok::reports {

enum class AggregateFunc { Sum, Avg, Min, Max, Count };

struct ExprNode {
  enum class Kind { Literal, Lookup, Ident, Array, Unary, Binary, Call, Aggregate } kind = Kind::Literal;
  Value literal;
  std::string name;  // look-up name, identifier, function name or operator ("not", "-", "+", "div" …)
  std::vector<std::unique_ptr<ExprNode>> args;
  // aggregates
  AggregateFunc func = AggregateFunc::Sum;
  std::string band;  // empty: the engine picks the default band
  int flags = 0;     // 1 count invisible bands, 2 running total
};

// What an expression reads from the report run.
class ExprContext {
 public:
  virtual ~ExprContext() = default;
  // A name as a memo or <…> names it: Dataset."Field", system names, application values and
  // report variables. std::nullopt when the name is unknown.
  virtual std::optional<Value> lookup(std::string_view name) = 0;
  // The current value of an aggregate node.
  virtual Value aggregate(const ExprNode& node) = 0;
  // "Now" of the run (days since 1899-12-30).
  virtual double now() = 0;
};

// Parses one expression; raises ExpressionError with the position.
std::unique_ptr<ExprNode> parseExpression(std::string_view text);
Value evaluate(const ExprNode& node, ExprContext& ctx);

// Every aggregate node below node, in order.
void collectAggregates(const ExprNode& node, std::vector<const ExprNode*>& out);

// One bracketed part of a memo text.
struct MemoPart {
  bool expression = false;
  std::string text;    // literal text, or the expression without its inline format
  std::string format;  // inline format after " #": "n%2.2f", "n#,##0.00", "dyyyy-mm-dd", "bNo,Yes"
};
// Splits a memo text at its delimiters; brackets nest and quotes hide delimiters.
std::vector<MemoPart> splitMemo(std::string_view text, std::string_view open, std::string_view close);
// The display format an inline format stands for.
DisplayFormat inlineFormat(const std::string& text);

// Parsed expressions, kept for the run so aggregates keep their identity. The scope (the memo
// an expression belongs to) keeps equal texts of different memos apart: each memo's SUM has
// its own total.
class ExpressionCache {
 public:
  const ExprNode& get(const std::string& text, const void* scope = nullptr);

 private:
  std::map<std::pair<const void*, std::string>, std::unique_ptr<ExprNode>> cache_;
};

}  // namespace varnok::reports
