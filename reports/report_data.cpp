/*
 * Keeps report data as named tables of typed fields and rows, and moves them to and from JSON
 * text. A DataTable holds its field definitions and rows, and its set converts each value to the
 * field's kind. A ReportData owns the tables, and both tables and fields are looked up by name
 * without regard to ASCII case. The JSON reader builds tables as it goes, adding each field the
 * first time any row names it. The writer puts tables, rows and fields out in their stored order.
 */
#include "reports/report_data.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "shell/encoding.h"
#include "shell/numbers.h"
#include "shell/text_util.h"

namespace varnok::reports {

namespace {
// Compares byte by byte, ignoring ASCII case, so "Name" and "NAME" find the same field or table.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Cuts a UTF-8 text to at most n characters.
std::string cutChars(const std::string& s, int n) {
  // Counts only lead bytes, those not of the form 10xxxxxx, so with n = 2, "中文A" is cut at byte 6,
  // the lead byte of A, and gives "中文"; shorter texts come back whole.
  int count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}
}  // namespace

int DataTable::addField(const std::string& name, FieldKind kind, int size) {
  // A duplicate name returns the existing index and keeps that field's first kind and size.
  if (const int i = fieldIndex(name); i >= 0) return i;
  fields_.push_back({name, kind, size});
  // Earlier rows get an empty cell for the new field, so every row stays as wide as the field
  // list.
  for (auto& r : rows_) r.emplace_back();
  return static_cast<int>(fields_.size()) - 1;
}

int DataTable::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (iequals(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

int DataTable::appendRow() {
  rows_.emplace_back(fields_.size());
  return rowCount() - 1;
}

void DataTable::set(int row, std::string_view field, const Value& v) {
  const int f = fieldIndex(field);
  if (f < 0) throw ExpressionError(fmt::format("数据集 {} 没有字段 {}", name_, field));
  // An unknown field throws ExpressionError, and a row out of range throws from at(). A null value
  // is stored as it is for any kind.
  Value& cell = rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(f));
  const DataField& def = fields_[static_cast<size_t>(f)];
  if (isNull(v)) {
    cell = v;
    return;
  }
  switch (def.kind) {
    case FieldKind::Text:
    case FieldKind::WideText:
      cell = cutChars(toText(v), def.size);
      break;
    case FieldKind::Float:
      cell = toNumber(v);
      break;
    case FieldKind::Integer:
      // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
      cell = std::trunc(toNumber(v));
      break;
    case FieldKind::Boolean:
      cell = toBool(v);
      break;
  }
}

const Value& DataTable::get(int row, int field) const {
  return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
}

DataTable& ReportData::add(const std::string& name) {
  // A second table with the same name, in any case, returns the first one, so repeated names in a
  // data file add their rows to one table.
  if (DataTable* t = find(name)) return *t;
  tables_.push_back(std::make_unique<DataTable>(name));
  return *tables_.back();
}

DataTable* ReportData::find(std::string_view name) {
  for (auto& t : tables_)
    if (iequals(t->name(), name)) return t.get();
  return nullptr;
}

const DataTable* ReportData::find(std::string_view name) const { return const_cast<ReportData*>(this)->find(name); }

namespace {

// A small JSON reader for data files: objects keep their member order, which becomes the
// field order of the tables.
class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  // The top level must be an object whose members are tables, and nothing but whitespace may
  // follow its closing brace; {} gives no tables.
  ReportData document() {
    ReportData data;
    expect('{');
    if (!peekIs('}')) {
      do {
        const std::string name = string();
        expect(':');
        table(data.add(name));
      } while (take(','));
    }
    expect('}');
    space();
    if (p_ != s_.size()) fail("多余的内容");
    return data;
  }

 private:
  [[noreturn]] void fail(std::string_view what) const {
    throw VarnokError(fmt::format("数据文件不是有效的 JSON（位置 {}）：{}", p_, what));
  }
  void space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
  }
  bool peekIs(char c) {
    space();
    return p_ < s_.size() && s_[p_] == c;
  }
  bool take(char c) {
    if (!peekIs(c)) return false;
    ++p_;
    return true;
  }
  void expect(char c) {
    if (!take(c)) fail(fmt::format("缺少“{}”", c));
  }

  void table(DataTable& t) {
    if (!take('[')) fail(fmt::format("数据集 {} 必须是行对象的数组", t.name()));
    if (!peekIs(']')) {
      do {
        // The row is appended before its braces are checked, and a field first named in a later
        // row is added to all earlier rows as null.
        const int r = t.appendRow();
        if (!take('{')) fail(fmt::format("数据集 {} 的行必须是对象", t.name()));
        if (!peekIs('}')) {
          do {
            const std::string field = string();
            expect(':');
            // The field takes the kind of its first value. A null first value leaves it Text, and
            // later values are converted to that kind by set.
            FieldKind kind = FieldKind::Text;
            const Value v = value(kind);
            if (t.fieldIndex(field) < 0) t.addField(field, kind, 1 << 20);  // texts taken whole
            try {
              t.set(r, field, v);
            } catch (const ExpressionError& e) {
              // The row number in the message counts from 1.
              fail(fmt::format("数据集 {} 第 {} 行：{}", t.name(), r + 1, e.what()));
            }
          } while (take(','));
        }
        expect('}');
      } while (take(','));
    }
    expect(']');
  }

  Value value(FieldKind& kind) {
    space();
    if (p_ >= s_.size()) fail("缺少值");
    const char c = s_[p_];
    if (c == '"') {
      kind = FieldKind::Text;
      return string();
    }
    // true and false are matched only by their leading letters.
    if (s_.substr(p_, 4) == "true" || s_.substr(p_, 5) == "false") {
      kind = FieldKind::Boolean;
      const bool b = s_[p_] == 't';
      p_ += b ? 4 : 5;
      return b;
    }
    if (s_.substr(p_, 4) == "null") {
      p_ += 4;
      return Value{};
    }
    // Takes the longest run of digits, signs, dots and e or E, and tryParseDecimal decides whether
    // it is a number; an empty run fails.
    const size_t start = p_;
    while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '-' || s_[p_] == '+' ||
                              s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E'))
      ++p_;
    auto d = tryParseDecimal(s_.substr(start, p_ - start));
    if (p_ == start || !d) fail("值必须是文字、数值、真假或 null");
    kind = FieldKind::Float;
    return *d;
  }

  // Reads exactly four hex digits in either case, or fails.
  std::uint32_t hex4() {
    if (p_ + 4 > s_.size()) fail("\\u 转义不完整");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[p_++];
      const int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                    : (h >= 'a' && h <= 'f')                    ? h - 'a' + 10
                    : (h >= 'A' && h <= 'F')                    ? h - 'A' + 10
                                                                : -1;
      if (d < 0) fail("\\u 转义无效");
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
  }

  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      if (p_ >= s_.size()) fail("文字没有结束");
      const char c = s_[p_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= s_.size()) fail("转义不完整");
      const char e = s_[p_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(p_, 2) == "\\u") {
            p_ += 2;
            const std::uint32_t low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else fail("代理对无效");
          }
          // A lone surrogate of either half fails instead of being written as UTF-8.
          if (cp >= 0xD800 && cp <= 0xDFFF) fail("代理对无效");
          appendUtf8(out, cp);
          break;
        }
        default: fail("转义无效");
      }
    }
  }

  std::string_view s_;
  size_t p_ = 0;
};

}  // namespace

ReportData readDataJson(std::string_view json) { return JsonReader(json).document(); }

namespace {
// Numbers use formatGeneral, true and false are written bare, and every other value is quoted as
// text.
std::string jsonValue(const Value& v) {
  if (isNull(v)) return "null";
  if (const double* d = std::get_if<double>(&v)) return formatGeneral(*d);
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  return jsonQuote(toText(v));
}
}  // namespace

std::string writeDataJson(const ReportData& data) {
  std::string out = "{";
  bool firstTable = true;
  for (const auto& t : data.tables()) {
    // Each table starts on its own line, and each row is a one-line object indented two spaces,
    // with its fields in table order.
    out += fmt::format("{}\n{}: [", firstTable ? "" : ",", jsonQuote(t->name()));
    firstTable = false;
    for (int r = 0; r < t->rowCount(); ++r) {
      out += r ? ",\n  {" : "\n  {";
      for (size_t f = 0; f < t->fields().size(); ++f)
        out += fmt::format("{}{}: {}", f ? ", " : "", jsonQuote(t->fields()[f].name), jsonValue(t->get(r, static_cast<int>(f))));
      out += "}";
    }
    // A table with no rows is written as [] on the same line.
    out += t->rowCount() ? "\n]" : "]";
  }
  return out + "\n}\n";
}

}  // namespace varnok::reports
