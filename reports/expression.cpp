/*
 * Turns report-template expression text into an ExprNode tree and evaluates that tree against an
 * ExprContext. A recursive-descent Parser walks the text with one cursor and builds nodes in three
 * operator levels (comparison, additive with or/xor, multiplicative with and) above factors. It
 * throws ExpressionError with a 1-based character position. evalNode walks the finished tree,
 * asking the context for names, aggregate values and the current time, and callFunction dispatches
 * calls by upper-cased name. Helpers split memo text into literal and bracketed expression parts,
 * read inline formats, collect aggregate nodes and cache parsed trees per scope.
 */
#include "reports/expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "reports/formats.h"
#include "shell/money.h"
#include "shell/numbers.h"

namespace varnok::reports {

namespace {

// Compares lengths first, then each character through tolower; keywords and the True/False
// literals match in any case this way.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Function and aggregate names are matched in this upper-cased form, which makes call names
// case-insensitive.
std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Bytes at or above 0x80 count as identifier characters, so every byte of a UTF-8 encoded name
// passes through readIdent unchanged.
bool isIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool isIdentChar(char c) { return isIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

using NodePtr = std::unique_ptr<ExprNode>;

NodePtr makeNode(ExprNode::Kind k, std::string name = {}) {
  auto n = std::make_unique<ExprNode>();
  n->kind = k;
  n->name = std::move(name);
  return n;
}

// Holds the text as a view plus a cursor; each parse method leaves pos_ just after what it
// consumed, and the text must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // Trailing text is rejected after skipping blanks, so "1 2" fails at the second number instead
  // of yielding 1.
  NodePtr parseAll() {
    NodePtr n = parseExpr();
    skipSpace();
    if (pos_ < s_.size()) fail("多余的内容");
    return n;
  }

 private:
  // Bounds nested parseExpr/parseFactor frames, so inputs such as thousands of '(' or a long run
  // of unary signs stop with an error rather than exhausting the stack.
  static constexpr int kMaxDepth = 200;

  // The position is reported 1-based, so a failure at the first character reads as character 1.
  [[noreturn]] void fail(std::string_view what) const {
    throw ExpressionError(fmt::format("表达式“{}”第 {} 个字符处{}", s_, pos_ + 1, what));
  }

  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
  }

  // A keyword operator at the current position, not followed by an identifier character.
  bool keyword(std::string_view kw) {
    skipSpace();
    if (pos_ + kw.size() > s_.size() || !iequals(s_.substr(pos_, kw.size()), kw)) return false;
    // This boundary check keeps "order" from being read as the keyword "or" followed by "der".
    if (pos_ + kw.size() < s_.size() && isIdentChar(s_[pos_ + kw.size()])) return false;
    pos_ += kw.size();
    return true;
  }

  bool symbol(std::string_view sym) {
    skipSpace();
    // substr clamps at the end of the text, so a symbol that would run past the end simply does
    // not match.
    if (s_.substr(pos_, sym.size()) != sym) return false;
    pos_ += sym.size();
    return true;
  }

  // Increments depth_ on entry and decrements it in the destructor, so frames unwound by an
  // exception still lower the count.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.fail("嵌套过深");
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };

  NodePtr binary(std::string op, NodePtr a, NodePtr b) {
    auto n = makeNode(ExprNode::Kind::Binary, std::move(op));
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }

  // Comparisons are left-associative, so "a = b = c" parses as "(a = b) = c".
  NodePtr parseExpr() {
    DepthGuard g(*this);
    NodePtr left = parseSimple();
    while (true) {
      std::string op;
      // Two-character operators are tried before their one-character prefixes; otherwise "<" would
      // take the first character of "<=".
      if (symbol("<=")) op = "<=";
      else if (symbol(">=")) op = ">=";
      else if (symbol("<>")) op = "<>";
      else if (symbol("=")) op = "=";
      else if (symbol("<")) op = "<";
      else if (symbol(">")) op = ">";
      else return left;
      left = binary(op, std::move(left), parseSimple());
    }
  }

  // "or" and "xor" share this level with + and -, so "a = 1 or b = 2" groups as "(a = (1 or b)) =
  // 2" and needs parentheses.
  NodePtr parseSimple() {
    NodePtr left = parseTerm();
    while (true) {
      std::string op;
      if (symbol("+")) op = "+";
      else if (symbol("-")) op = "-";
      else if (keyword("or")) op = "or";
      else if (keyword("xor")) op = "xor";
      else return left;
      left = binary(op, std::move(left), parseTerm());
    }
  }

  // "and" binds like *, so "x > 0 and y > 0" groups as "(x > (0 and y)) > 0".
  NodePtr parseTerm() {
    NodePtr left = parseFactor();
    while (true) {
      std::string op;
      if (symbol("*")) op = "*";
      else if (symbol("/")) op = "/";
      else if (keyword("div")) op = "div";
      else if (keyword("mod")) op = "mod";
      else if (keyword("and")) op = "and";
      else return left;
      left = binary(op, std::move(left), parseFactor());
    }
  }

  // Expects pos_ on the opening quote. A doubled quote stands for one quote character, so 'it''s'
  // yields it's. pos_ ends after the closing quote, and the parse fails when the text ends first.
  std::string readQuoted(char q) {
    std::string out;
    ++pos_;
    while (true) {
      if (pos_ >= s_.size()) fail("字符串没有结束");
      if (s_[pos_] == q) {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
          out += q;
          pos_ += 2;
          continue;
        }
        ++pos_;
        return out;
      }
      out += s_[pos_++];
    }
  }

  // The text between '<' and its matching '>', brackets balanced and quotes respected.
  std::string readAngle() {
    // Each nested '<' raises the depth. A '>' inside square brackets or quotes does not close, so
    // <a[x>1]> yields the name a[x>1]. The inner text is returned untrimmed and the closing '>' is
    // consumed.
    const size_t start = ++pos_;
    int angle = 1, square = 0;
    char quote = 0;
    for (; pos_ < s_.size(); ++pos_) {
      const char c = s_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '<') {
        ++angle;
      } else if (c == '[') {
        ++square;
      } else if (c == ']') {
        --square;
      } else if (c == '>' && square <= 0 && --angle == 0) {
        std::string name(s_.substr(start, pos_ - start));
        ++pos_;
        return name;
      }
    }
    fail("缺少“>”");
  }

  std::string readIdent() {
    const size_t start = pos_;
    while (pos_ < s_.size() && isIdentChar(s_[pos_])) ++pos_;
    // Page#, TotalPages#, Line#: a trailing '#' that does not start a character code.
    if (pos_ < s_.size() && s_[pos_] == '#' &&
        (pos_ + 1 >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))))
      ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // Dispatches on the first non-blank character. Unary signs are checked before digits, and "not"
  // is checked as a keyword before identifiers, so "notes" stays an identifier.
  NodePtr parseFactor() {
    DepthGuard g(*this);
    skipSpace();
    if (pos_ >= s_.size()) fail("缺少操作数");
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      NodePtr n = parseExpr();
      if (!symbol(")")) fail("缺少“)”");
      return n;
    }
    // Signs recurse into parseFactor, so "-a * b" parses as (-a) * b and "--1" as two nested unary
    // nodes.
    if (c == '-' || c == '+') {
      ++pos_;
      auto n = makeNode(ExprNode::Kind::Unary, std::string(1, c));
      n->args.push_back(parseFactor());
      return n;
    }
    if (keyword("not")) {
      auto n = makeNode(ExprNode::Kind::Unary, "not");
      n->args.push_back(parseFactor());
      return n;
    }
    if (c == '<') return makeNode(ExprNode::Kind::Lookup, readAngle());
    // An empty [] gives an Array with no args; elements are full expressions separated by commas.
    if (c == '[') {
      ++pos_;
      auto n = makeNode(ExprNode::Kind::Array);
      if (!symbol("]")) {
        do {
          n->args.push_back(parseExpr());
        } while (symbol(","));
        if (!symbol("]")) fail("缺少“]”");
      }
      return n;
    }
    // Adjacent quoted pieces and #n codes join into one text literal, so 'x'#65'y' becomes xAy.
    if (c == '\'' || c == '"' || c == '#') {
      std::string text;
      while (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '"' || s_[pos_] == '#')) {
        if (s_[pos_] == '#') {
          ++pos_;
          int code = 0;
          const size_t st = pos_;
          // At most five digits are read, and codes above 127 keep only their low 7 bits.
          while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) && pos_ - st < 5)
            code = code * 10 + (s_[pos_++] - '0');
          if (pos_ == st) fail("字符代码无效");
          text += static_cast<char>(code & 0x7F);
        } else {
          text += readQuoted(s_[pos_]);
        }
      }
      auto n = makeNode(ExprNode::Kind::Literal);
      n->literal = std::move(text);
      return n;
    }
    // Accepts 1 to 15 hex digits, which keeps stoll inside 64-bit range, since 16^15 < 2^63; $FF
    // gives 255 as a double.
    if (c == '$') {
      ++pos_;
      const size_t st = pos_;
      while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      if (pos_ == st || pos_ - st > 15) fail("十六进制数无效");
      auto n = makeNode(ExprNode::Kind::Literal);
      n->literal = static_cast<double>(std::stoll(std::string(s_.substr(st, pos_ - st)), nullptr, 16));
      return n;
    }
    // A fraction is read only when a digit follows the '.', and an exponent only when digits
    // follow e/E and an optional sign; otherwise the 'e' is left unread. If tryParseDecimal
    // rejects the scanned text, parsing fails.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      const size_t st = pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() &&
          std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
        ++pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      }
      if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        size_t p = pos_ + 1;
        if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
        if (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) {
          pos_ = p;
          while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
      }
      auto v = tryParseDecimal(s_.substr(st, pos_ - st));
      if (!v) fail("数字无效");
      auto n = makeNode(ExprNode::Kind::Literal);
      n->literal = *v;
      return n;
    }
    if (isIdentStart(c)) {
      std::string id = readIdent();
      // True and False in any case are checked before any look-up, so a field cannot shadow them.
      if (iequals(id, "True") || iequals(id, "False")) {
        auto n = makeNode(ExprNode::Kind::Literal);
        n->literal = iequals(id, "True");
        return n;
      }
      // Dataset."Field" and Object.Property name look-ups
      if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size()) {
        // The quotes stay in the name as written, so Orders."Qty" looks up that exact text;
        // readQuoted is called here only to advance pos_.
        if (s_[pos_ + 1] == '"') {
          ++pos_;
          const size_t st = pos_;
          readQuoted('"');
          return makeNode(ExprNode::Kind::Lookup, id + "." + std::string(s_.substr(st, pos_ - st)));
        }
        // Only one dot is joined: A.B.C yields Lookup A.B and leaves .C unread.
        if (isIdentStart(s_[pos_ + 1])) {
          ++pos_;
          return makeNode(ExprNode::Kind::Lookup, id + "." + readIdent());
        }
      }
      // Blanks may separate a function name from '('. A name without '(' becomes a plain Ident,
      // resolved only at evaluation.
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == '(') {
        ++pos_;
        return parseCall(id);
      }
      return makeNode(ExprNode::Kind::Ident, id);
    }
    fail(fmt::format("无法识别“{}”", c));
  }

  // pos_ is already past '('. Aggregates take the form SUM(expr[, Band[, flags]]); SUM(x) leaves
  // band empty, but once a comma follows the value a band name is required. COUNT has no value
  // expression, so COUNT(Band) reads the band directly and COUNT() is allowed.
  NodePtr parseCall(const std::string& name) {
    const std::string u = upper(name);
    static const std::pair<const char*, AggregateFunc> aggs[] = {{"SUM", AggregateFunc::Sum},
                                                                {"AVG", AggregateFunc::Avg},
                                                                {"MIN", AggregateFunc::Min},
                                                                {"MAX", AggregateFunc::Max},
                                                                {"COUNT", AggregateFunc::Count}};
    for (const auto& [an, f] : aggs) {
      if (u != an) continue;
      auto n = makeNode(ExprNode::Kind::Aggregate, u);
      n->func = f;
      if (f != AggregateFunc::Count) n->args.push_back(parseExpr());
      const bool needComma = f != AggregateFunc::Count;
      if (!needComma || symbol(",")) {
        skipSpace();
        if (pos_ < s_.size() && isIdentStart(s_[pos_])) n->band = readIdent();
        else if (needComma) fail("缺少带区名称");
        if (symbol(",")) {
          // Flags must parse to a literal number, so 1+2 or -1 (Binary and Unary nodes) are
          // rejected; the double is truncated to int.
          NodePtr flagsNode = parseExpr();
          if (flagsNode->kind != ExprNode::Kind::Literal || !std::holds_alternative<double>(flagsNode->literal))
            fail("聚合函数的选项必须是数字");
          n->flags = static_cast<int>(std::get<double>(flagsNode->literal));
        }
      }
      if (!symbol(")")) fail("缺少“)”");
      return n;
    }
    // Any other name becomes a Call under its upper-cased name; whether the function exists is
    // checked only in callFunction.
    auto n = makeNode(ExprNode::Kind::Call, u);
    if (!symbol(")")) {
      do {
        n->args.push_back(parseExpr());
      } while (symbol(","));
      if (!symbol(")")) fail("缺少“)”");
    }
    return n;
  }

  // View of the caller's text; the parser does not own it.
  std::string_view s_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// ---- evaluation --------------------------------------------------------------------------

// Code points of a UTF-8 text, for the character-counting string functions.
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the sequence length; invalid lead bytes and stray continuation bytes
    // count as one-byte characters, and a sequence cut off at the end becomes one shorter piece.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    n = std::min(n, s.size() - i);
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Rounds through roundHalfEven before the cast; the ±9.2e18 bound keeps the cast below the int64
// limit of about 9.22e18.
std::int64_t toInt(const Value& v) {
  const double d = roundHalfEven(toNumber(v));
  if (d > 9.2e18 || d < -9.2e18) throw ExpressionError("整数超出范围");
  return static_cast<std::int64_t>(d);
}

bool isTextual(const Value& v) { return std::holds_alternative<std::string>(v); }

// With a null on either side, both sides compare as text. Two texts compare bytewise. Otherwise
// both sides compare numerically when tryNumber yields a number for each, and as text when either
// does not.
int compareValues(const Value& a, const Value& b) {
  if (isNull(a) || isNull(b)) {
    const std::string x = toText(a), y = toText(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (isTextual(a) && isTextual(b)) {
    const auto& x = std::get<std::string>(a);
    const auto& y = std::get<std::string>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const auto x = tryNumber(a), y = tryNumber(b);
  if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
  const std::string tx = toText(a), ty = toText(b);
  return tx < ty ? -1 : tx > ty ? 1 : 0;
}

void argCount(const ExprNode& n, size_t lo, size_t hi) {
  if (n.args.size() < lo || n.args.size() > hi)
    throw ExpressionError(fmt::format("函数 {} 的参数个数不对", n.name));
}

// Declared ahead because evalNode and callFunction call each other.
Value callFunction(const ExprNode& n, ExprContext& ctx);

Value evalNode(const ExprNode& n, ExprContext& ctx) {
  switch (n.kind) {
    case ExprNode::Kind::Literal:
      return n.literal;
    case ExprNode::Kind::Lookup: {
      if (auto v = ctx.lookup(n.name)) return *v;
      throw ExpressionError(fmt::format("未知的变量或字段：{}", n.name));
    }
    // Context names win, so a report variable called Date hides the DATE function; only NOW, DATE
    // and TIME may be written without parentheses.
    case ExprNode::Kind::Ident: {
      if (auto v = ctx.lookup(n.name)) return *v;
      const std::string u = upper(n.name);
      if (u == "NOW" || u == "DATE" || u == "TIME") return callFunction(n, ctx);
      throw ExpressionError(fmt::format("未知的变量：{}", n.name));
    }
    // Array nodes are evaluated element by element only inside FORMAT, so reaching one here means
    // an array was used elsewhere.
    case ExprNode::Kind::Array:
      throw ExpressionError("数组只能作为 Format 的参数");
    case ExprNode::Kind::Aggregate:
      return ctx.aggregate(n);
    case ExprNode::Kind::Unary: {
      // not negates a boolean, negates toBool of a text, and for anything else takes the bitwise
      // complement of the rounded integer, so not 0 gives -1.
      const Value v = evalNode(*n.args[0], ctx);
      if (n.name == "not") {
        if (auto b = std::get_if<bool>(&v)) return !*b;
        if (isTextual(v)) return !toBool(v);
        return static_cast<double>(~toInt(v));
      }
      // Unary plus still converts through toNumber rather than returning the value unchanged.
      if (n.name == "-") return -toNumber(v);
      return toNumber(v);
    }
    case ExprNode::Kind::Binary: {
      const std::string& op = n.name;
      const Value a = evalNode(*n.args[0], ctx);
      // Pascal evaluates both sides; short-circuit keeps guards like "(x <> 0) and (y / x > 1)" working.
      if ((op == "and" || op == "or") && std::holds_alternative<bool>(a)) {
        const bool left = std::get<bool>(a);
        if (op == "and" && !left) return false;
        if (op == "or" && left) return true;
      }
      // The right side is evaluated after the short-circuit check; when the left of and/or is not
      // a boolean, both sides are evaluated.
      const Value b = evalNode(*n.args[1], ctx);
      if (op == "=") return compareValues(a, b) == 0;
      if (op == "<>") return compareValues(a, b) != 0;
      if (op == "<") return compareValues(a, b) < 0;
      if (op == ">") return compareValues(a, b) > 0;
      if (op == "<=") return compareValues(a, b) <= 0;
      if (op == ">=") return compareValues(a, b) >= 0;
      if (op == "+") {
        // Two texts concatenate, so '1' + '2' gives '12', not 3.
        if (isTextual(a) && isTextual(b)) return toText(a) + toText(b);
        if (isTextual(a) || isTextual(b)) {
          // text + number adds when the text is a number, as variants convert; otherwise joins
          const std::string& t = std::get<std::string>(isTextual(a) ? a : b);
          const auto ta = tryNumber(a), tb = tryNumber(b);
          // An empty text never adds; '' + 5 gives the joined text.
          if (ta && tb && !t.empty()) return *ta + *tb;
          return toText(a) + toText(b);
        }
        return toNumber(a) + toNumber(b);
      }
      if (op == "-") return toNumber(a) - toNumber(b);
      if (op == "*") return toNumber(a) * toNumber(b);
      // Division by zero throws instead of producing an infinity.
      if (op == "/") {
        const double d = toNumber(b);
        if (d == 0) throw ExpressionError("除数为零");
        return toNumber(a) / d;
      }
      // Both sides are rounded to 64-bit integers and divided with C++ truncation, so -7 div 2 is
      // -3 and -7 mod 2 is -1. A divisor of -1 is handled apart because the most negative int64
      // divided by -1 overflows.
      if (op == "div" || op == "mod") {
        const std::int64_t x = toInt(a), y = toInt(b);
        if (y == 0) throw ExpressionError("除数为零");
        if (y == -1) return static_cast<double>(op == "div" ? -x : 0);
        return static_cast<double>(op == "div" ? x / y : x % y);
      }
      // With a boolean or text on either side the operators are logical; two numbers get bitwise
      // and/or/xor on rounded integers, so 6 and 3 gives 2.
      if (op == "and" || op == "or" || op == "xor") {
        if (std::holds_alternative<bool>(a) || std::holds_alternative<bool>(b) || isTextual(a) || isTextual(b)) {
          const bool x = toBool(a), y = toBool(b);
          return op == "and" ? (x && y) : op == "or" ? (x || y) : (x != y);
        }
        const std::int64_t x = toInt(a), y = toInt(b);
        return static_cast<double>(op == "and" ? (x & y) : op == "or" ? (x | y) : (x ^ y));
      }
      throw ExpressionError(fmt::format("未知的运算符 {}", op));
    }
    case ExprNode::Kind::Call:
      return callFunction(n, ctx);
  }
  // Reached only for a kind outside the enumeration; returns an empty Value.
  return {};
}

// Matches the upper-cased name in a fixed chain. Arguments are evaluated lazily through arg, so
// IIF evaluates only the branch it picks; n.args.at throws when a function reads an argument that
// was not given.
Value callFunction(const ExprNode& n, ExprContext& ctx) {
  const std::string& f = upper(n.name);
  auto arg = [&](size_t i) { return evalNode(*n.args.at(i), ctx); };
  if (f == "IIF") {
    argCount(n, 3, 3);
    return toBool(arg(0)) ? arg(1) : arg(2);
  }
  // NOW, DATE and TIME ignore any arguments. DATE keeps the whole days and TIME the day fraction
  // of ctx.now(), so 45000.75 gives 45000 and 0.75.
  if (f == "NOW") return DateTimeValue{ctx.now()};
  if (f == "DATE") return DateTimeValue{std::floor(ctx.now())};
  if (f == "TIME") {
    const double t = ctx.now();
    return DateTimeValue{t - std::floor(t)};
  }
  if (f == "FORMATFLOAT") {
    argCount(n, 2, 2);
    return formatFloat(toText(arg(0)), toNumber(arg(1)));
  }
  // The second argument is either an array literal, whose elements become the printf values, or a
  // single value; with one argument the mask gets no values.
  if (f == "FORMAT") {
    argCount(n, 1, 2);
    std::vector<Value> values;
    if (n.args.size() == 2) {
      if (n.args[1]->kind == ExprNode::Kind::Array) {
        for (const auto& a : n.args[1]->args) values.push_back(evalNode(*a, ctx));
      } else {
        values.push_back(arg(1));
      }
    }
    return formatPrintf(toText(arg(0)), values);
  }
  if (f == "FORMATDATETIME") {
    argCount(n, 2, 2);
    const Value v = arg(1);
    // A date-time value supplies its days directly; any other value is converted and taken as a
    // day number.
    const double d = std::holds_alternative<DateTimeValue>(v) ? std::get<DateTimeValue>(v).days : toNumber(v);
    return formatDateTime(toText(arg(0)), d);
  }
  if (f == "DATETOSTR" || f == "DATETIMETOSTR") {
    argCount(n, 1, 1);
    const Value v = arg(0);
    const double d = std::holds_alternative<DateTimeValue>(v) ? std::get<DateTimeValue>(v).days : toNumber(v);
    // DateTimeToStr passes an empty mask, so formatDateTime chooses date-only or date and time
    // from the fraction.
    return formatDateTime(f == "DATETOSTR" ? "yyyy-mm-dd" : "", d);
  }
  if (f == "INTTOSTR") {
    argCount(n, 1, 1);
    return std::to_string(toInt(arg(0)));
  }
  if (f == "FLOATTOSTR" || f == "VARTOSTR") {
    argCount(n, 1, 1);
    return toText(arg(0));
  }
  if (f == "STRTOFLOAT" || f == "STRTOINT") {
    argCount(n, 1, 1);
    const std::string t = toText(arg(0));
    auto v = tryParseDecimal(t);
    if (!v) throw ExpressionError(fmt::format("“{}”不是有效的数值", t));
    // StrToInt truncates toward zero, so '3.9' gives 3 and '-3.9' gives -3.
    return f == "STRTOINT" ? std::trunc(*v) : *v;
  }
  // Works on code points with a 1-based start. A start below 1 counts as 1, and a count of zero or
  // less yields empty text; Copy('abcdef', 2, 3) gives 'bcd'.
  if (f == "COPY") {
    argCount(n, 3, 3);
    const auto chars = characters(toText(arg(0)));
    std::int64_t from = std::max<std::int64_t>(1, toInt(arg(1)));
    const std::int64_t count = toInt(arg(2));
    std::string out;
    for (std::int64_t i = from - 1; i < static_cast<std::int64_t>(chars.size()) && i < from - 1 + count; ++i)
      out += chars[static_cast<size_t>(i)];
    return out;
  }
  // The byte offset of the match is turned into a 1-based character position by counting code
  // points before it; an empty needle or no match gives 0.
  if (f == "POS") {
    argCount(n, 2, 2);
    const std::string sub = toText(arg(0)), s = toText(arg(1));
    const size_t at = s.find(sub);
    if (sub.empty() || at == std::string::npos) return 0.0;
    return static_cast<double>(characters(s.substr(0, at)).size() + 1);
  }
  if (f == "LENGTH") {
    argCount(n, 1, 1);
    return static_cast<double>(characters(toText(arg(0))).size());
  }
  // Strips only space, tab, CR and LF from both ends; all-blank text gives empty text.
  if (f == "TRIM") {
    argCount(n, 1, 1);
    std::string s = toText(arg(0));
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  }
  // Only ASCII bytes change case, which leaves multi-byte UTF-8 sequences intact.
  if (f == "UPPERCASE" || f == "LOWERCASE") {
    argCount(n, 1, 1);
    std::string s = toText(arg(0));
    for (auto& c : s)
      if (static_cast<unsigned char>(c) < 0x80)
        c = static_cast<char>(f == "UPPERCASE" ? std::toupper(c) : std::tolower(c));
    return s;
  }
  if (f == "ROUND") {
    argCount(n, 1, 1);
    return roundHalfEven(toNumber(arg(0)));
  }
  // Trunc and Int both cut toward zero, so Int(-2.5) gives -2.
  if (f == "TRUNC" || f == "INT") {
    argCount(n, 1, 1);
    return std::trunc(toNumber(arg(0)));
  }
  // The sign is kept, so Frac(-2.25) gives -0.25.
  if (f == "FRAC") {
    argCount(n, 1, 1);
    const double v = toNumber(arg(0));
    return v - std::trunc(v);
  }
  if (f == "ABS") {
    argCount(n, 1, 1);
    return std::fabs(toNumber(arg(0)));
  }
  // The three functions every template may use; arguments pass as texts.
  if (f == "ROUNDTO") {
    argCount(n, 2, 2);
    return RoundTo(toText(arg(0)), toText(arg(1)));
  }
  // RMB converts its argument to a number, while RoundTo and RMB2 pass theirs as text.
  if (f == "RMB") {
    argCount(n, 1, 1);
    return RMB(toNumber(arg(0)));
  }
  if (f == "RMB2") {
    argCount(n, 1, 1);
    return RMB2(toText(arg(0)));
  }
  throw ExpressionError(fmt::format("未知的函数：{}", n.name));
}

}  // namespace

// Each call uses a fresh Parser. Names and literals are copied into the tree as strings, so the
// tree does not refer back to text.
std::unique_ptr<ExprNode> parseExpression(std::string_view text) { return Parser(text).parseAll(); }

// A ConvertError raised during evaluation is rethrown as ExpressionError with the same message;
// other exceptions pass through unchanged.
Value evaluate(const ExprNode& node, ExprContext& ctx) {
  try {
    return evalNode(node, ctx);
  } catch (const ConvertError& e) {
    throw ExpressionError(e.what());
  }
}

// Pre-order and depth-first: a node is added before its arguments, and aggregates nested inside
// aggregate arguments are collected too.
void collectAggregates(const ExprNode& node, std::vector<const ExprNode*>& out) {
  if (node.kind == ExprNode::Kind::Aggregate) out.push_back(&node);
  for (const auto& a : node.args) collectAggregates(*a, out);
}

// Copies characters into literal until the open delimiter, then scans for the matching close while
// tracking quotes. When open equals close, nesting is off and the next close ends the part.
std::vector<MemoPart> splitMemo(std::string_view text, std::string_view open, std::string_view close) {
  std::vector<MemoPart> parts;
  std::string literal;
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, open.size()) != open) {
      literal += text[i++];
      continue;
    }
    // find the matching close delimiter
    size_t j = i + open.size();
    int depth = 1;
    char quote = 0;
    while (j < text.size()) {
      const char c = text[j];
      if (quote) {
        if (c == quote) quote = 0;
        ++j;
      } else if (c == '\'' || c == '"') {
        quote = c;
        ++j;
      } else if (open != close && text.substr(j, open.size()) == open) {
        ++depth;
        j += open.size();
      } else if (text.substr(j, close.size()) == close) {
        if (--depth == 0) break;
        j += close.size();
      } else {
        ++j;
      }
    }
    if (depth != 0) {  // unbalanced: the rest is literal text
      literal += std::string(text.substr(i));
      break;
    }
    if (!literal.empty()) parts.push_back({false, std::move(literal), {}});
    literal.clear();
    std::string expr(text.substr(i + open.size(), j - i - open.size()));
    MemoPart part{true, expr, {}};
    // an inline format " #n…", "#d…", "#b…" outside quotes ends the expression
    char q = 0;
    for (size_t k = 0; k + 1 < expr.size(); ++k) {
      const char c = expr[k];
      if (q) {
        if (c == q) q = 0;
        continue;
      }
      if (c == '\'' || c == '"') {
        q = c;
        continue;
      }
      const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(expr[k + 1])));
      // The '#' must follow a space and be followed by n, d or b in any case, so [Total #n%2.2f]
      // gives text Total and format n%2.2f; spaces before the '#' are trimmed from the text.
      if (c == '#' && (kind == 'n' || kind == 'd' || kind == 'b') && k > 0 && expr[k - 1] == ' ') {
        part.format = expr.substr(k + 1);
        part.text = expr.substr(0, k);
        while (!part.text.empty() && part.text.back() == ' ') part.text.pop_back();
        break;
      }
    }
    parts.push_back(std::move(part));
    // Scanning resumes just past the close delimiter.
    i = j + close.size();
  }
  if (!literal.empty()) parts.push_back({false, std::move(literal), {}});
  return parts;
}

// The first letter picks the kind and the rest is the mask. Any letter other than n or d yields
// Boolean, so 'dyyyy' gives DateTime with mask yyyy; empty text gives a default DisplayFormat.
DisplayFormat inlineFormat(const std::string& text) {
  DisplayFormat f;
  if (text.empty()) return f;
  const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  f.kind = k == 'n' ? FormatKind::Numeric : k == 'd' ? FormatKind::DateTime : FormatKind::Boolean;
  f.formatStr = text.substr(1);
  return f;
}

// The key is (scope, text). On a miss the text is parsed and stored; a parse error throws before
// anything is stored. The reference stays valid while the cache lives, because nodes sit behind
// unique_ptr in a std::map.
const ExprNode& ExpressionCache::get(const std::string& text, const void* scope) {
  auto key = std::make_pair(scope, text);
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(std::move(key), parseExpression(text)).first;
  return *it->second;
}

}  // namespace varnok::reports
