/*
 * Evaluates rule arithmetic in two passes. First, substitute upper-cases the UTF-8 text, puts each
 * bracketed name's value (or 0) in its place and converts the result to GBK. Then a recursive
 * descent over those bytes computes the value. expression, term and factor share one lookahead
 * character passed by reference, and each factor fetches its own first character through next.
 * depth_ counts nested factors, and Parse puts the previous result back when an EvalError stops
 * the descent.
 */
#include "expression/expression_parser.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "shell/encoding.h"

namespace varnok {
namespace {

// next skips only spaces, so a tab inside the text ends the evaluation just as the end does.
constexpr char kEnd = '\t';
constexpr double kLargestValue = 99999999999999.9;

struct EvalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every arithmetic step passes through here, so an infinity or NaN becomes an EvalError that Parse
// catches instead of a value.
double checked(double v) {
  if (!std::isfinite(v)) throw EvalError("floating point overflow");
  return v;
}

// Upper-cases ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and full-width letters and leaves
// everything else as it is; for example 0x450 to 0x45F move down by 80 to 0x400 to 0x40F.
char32_t upperOf(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower as even/odd, except for a shifted stretch.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;  // full-width letters
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence; a malformed byte is passed through as itself.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& c) {
  // n is the sequence length read from the lead byte, and 0 marks an invalid lead byte. A
  // truncated sequence or a bad continuation byte returns the lead byte alone, with one byte
  // consumed.
  auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    c = b;
    return 1;
  }
  char32_t v = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      c = b;
      return 1;
    }
    v = (v << 6) | (t & 0x3F);
  }
  c = v;
  return n;
}

// Integer exponents use square-and-multiply: for 2^10, n is 10 (binary 1010), so result picks up b
// = 4 and b = 256 and ends at 1024. A negative integer exponent takes the reciprocal, and a zero
// result there is an error. Other exponents need a non-negative base and go through exp and log.
double power(double base, double exponent) {
  if (exponent == 0) return 1;
  if (base == 0 && exponent > 0) return 0;
  if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0) {
    auto n = static_cast<std::int64_t>(std::fabs(exponent));
    double result = 1, b = base;
    while (n > 0) {
      if (n & 1) result = checked(result * b);
      n >>= 1;
      if (n > 0) b = checked(b * b);
    }
    if (exponent < 0) {
      if (result == 0) throw EvalError("division by zero");
      result = 1 / result;
    }
    return checked(result);
  }
  if (base < 0) throw EvalError("invalid floating point operation");
  return checked(std::exp(exponent * std::log(base)));
}

}  // namespace

std::string upperCaseWide(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t n = decodeUtf8(utf8, i, c);
    if (n == 1 && static_cast<unsigned char>(utf8[i]) >= 0x80) {
      out += utf8[i];  // not UTF-8: keep the byte
    } else {
      appendUtf8(out, upperOf(c));
    }
    i += n;
  }
  return out;
}

// Names are upper-cased with the rest of the text before lookup, and FindVariable matches
// case-sensitively, so only upper-case names are found. Example: "[a]+1" with a variable A valued
// 5 becomes "5+1".
std::string TExpressionParser::substitute(std::string_view text) {
  const std::string upper = upperCaseWide(text);
  std::string out, name;
  bool inside = false;
  for (char ch : upper) {
    if (ch == '[') {
      inside = true;  // the name collected so far stays: [AB[CD] looks up ABCD
    } else if (ch == ']') {
      const TVariable* v = variables_ ? variables_->FindVariable(name) : nullptr;
      if (v) {
        out += v->Value;
        if (first_.empty()) first_ = *v;
      } else {
        out += '0';
      }
      inside = false;
      name.clear();
    } else if (inside) {
      name += ch;
    } else {
      if (ch != '\0') out += ch;
      name.clear();
    }
  }
  return utf8ToGbk(out);
}

char TExpressionParser::next() {
  while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  if (pos_ >= text_.size()) return kEnd;
  return text_[pos_++];
}

double TExpressionParser::expression(char& current) {
  double value = term(current);
  while (current == '+' || current == '-') {
    const char op = current;
    const double t = term(current);
    value = checked(op == '+' ? value + t : value - t);
  }
  return value;
}

// Division by zero yields 0, not an error.
double TExpressionParser::term(char& current) {
  double value = factor(current);
  while (current == '*' || current == '/') {
    const char op = current;
    const double f = factor(current);
    if (op == '*')
      value = checked(value * f);
    else
      value = f == 0 ? 0 : checked(value / f);
  }
  return value;
}

// Example: the run "12.5.7" keeps "12.5", and a run of dots alone reads 0. The characters after
// the kept part are consumed all the same.
double TExpressionParser::number(char& current) {
  std::string run;
  while ((current >= '0' && current <= '9') || current == '.') {
    run += current;
    current = next();
  }
  // The longest leading part that is a decimal number: digits, one point, digits.
  size_t i = 0;
  while (i < run.size() && run[i] != '.') ++i;
  size_t end = i;
  if (i < run.size()) {
    ++i;
    while (i < run.size() && run[i] != '.') ++i;
    end = i;
  }
  std::string digits = run.substr(0, end);
  if (digits.find_first_of("0123456789") == std::string::npos) return 0;
  // A published total can carry an exponent ("1.5E15"); it belongs to the number when the run was
  // one whole decimal and digits follow, optionally signed.
  if (current == 'E' && end == run.size() && text_[pos_ - 2] != ' ' && pos_ < text_.size()) {
    size_t e = pos_;
    if (text_[e] == '+' || text_[e] == '-') ++e;
    const size_t firstDigit = e;
    while (e < text_.size() && text_[e] >= '0' && text_[e] <= '9') ++e;
    if (e > firstDigit) {
      digits += 'E';
      digits.append(text_, pos_, e - pos_);
      pos_ = e;
      current = next();
    }
  }
  return checked(std::strtod(digits.c_str(), nullptr));
}

double TExpressionParser::factor(char& current) {
  // Each level of parentheses or ^ recurses through factor, and this bound stops deep text before
  // it reaches the stack's limit. depth_ is not unwound on the throw; evaluate resets it.
  if (++depth_ > kMaxDepth) throw EvalError("expression nested too deeply");
  current = next();
  double value = 0;
  if (current == '(') {
    char inner = kEnd;
    value = expression(inner);
    current = next();  // taken as the closing bracket, whatever it is
  } else if ((current >= '0' && current <= '9') || current == '.') {
    value = number(current);
  }
  // The exponent is itself a factor, so ^ groups to the right: 2^3^2 is 2^9.
  if (current == '^') value = power(value, factor(current));
  if (current == '{') skipComment(current);
  --depth_;
  return value;
}

void TExpressionParser::skipComment(char& current) {
  for (;;) {
    char c = next();
    if (c == kEnd || c == '}') break;
    // Skipping the second byte of a GBK double-byte character keeps a trail byte equal to '}' from
    // closing the comment.
    if (static_cast<unsigned char>(c) >= 128 && pos_ < text_.size()) ++pos_;  // a double-byte character
  }
  current = next();
}

void TExpressionParser::evaluate() {
  pos_ = 0;
  depth_ = 0;
  if (text_.empty()) {
    result_ = 0;
    return;
  }
  char current = kEnd;
  result_ = expression(current);
}

bool TExpressionParser::Parse(std::string_view text) {
  text_ = substitute(text);
  // Kept so that a failed evaluation leaves the previous result in place, which is 0 for a fresh
  // parser.
  const double before = result_;
  try {
    evaluate();
    return true;
  } catch (const EvalError&) {
    result_ = before;
    return false;
  }
}

double TExpressionParser::value() const { return result_ > kLargestValue ? 0 : result_; }

}  // namespace varnok
