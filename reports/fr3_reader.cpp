/*
 * Reads a TfrxReport XML template, plain or gzip-compressed, into a ReportTemplate. readTemplate
 * inflates gzip input and checks that the text starts with '<'. XmlTokenizer then builds an XElem
 * tree, and Builder walks it from page to band to object, turning attribute strings into numbers,
 * colours, flags and enums. Unsupported features and unreadable values add entries to the
 * template's warnings rather than failing, while malformed XML throws TemplateError with a byte
 * offset. Hex-encoded PropData attributes are walked by PropReader to reach datasets, variables,
 * picture bytes and RTF text; attribute values pass through decodeValue for entities and GBK
 * conversion.
 */
#include "reports/fr3_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "shell/encoding.h"
#include "shell/numbers.h"

namespace varnok::reports {

// Searches every page, band and object in document order and returns the first object whose name
// matches, or nullptr; when names repeat, the earliest one wins.
ReportObject* ReportTemplate::findObject(const std::string& name) {
  for (auto& page : pages)
    for (auto& band : page.bands)
      for (auto& obj : band.objects)
        if (obj.name == name) return &obj;
  return nullptr;
}

// Reuses the non-const search; the cast only drops const to call it, and the pointer goes back out
// as const.
const ReportObject* ReportTemplate::findObject(const std::string& name) const {
  return const_cast<ReportTemplate*>(this)->findObject(name);
}

// Overwrites the first variable with this name, otherwise appends, so this call never adds a
// duplicate; duplicates already read from the template stay and only the first is updated.
void ReportTemplate::setVariable(const std::string& name, const std::string& value) {
  for (auto& v : variables)
    if (v.name == name) {
      v.value = value;
      return;
    }
  variables.push_back({name, value});
}

namespace fr3 {

// Decodes each lead byte into a continuation count n (1 to 3), requires every continuation byte to
// be 10xxxxxx, then rejects overlong forms, code points above 0x10FFFF and surrogates. Example:
// "\xC0\x80" decodes to 0 with n 1 and fails as overlong.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      // A sequence cut off by the end of the string makes the whole string invalid.
      if (i + k >= s.size()) return false;
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// Resolves the five named XML entities and decimal or hex character references into UTF-8; any
// reference that cannot be resolved keeps its '&' as a literal byte, and scanning resumes right
// after it.
std::string decodeValue(std::string_view raw) {
  std::string bytes;
  bytes.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      bytes += raw[i];
      continue;
    }
    const size_t semi = raw.find(';', i);
    // The ';' must come within 10 bytes of the '&', else the '&' is literal; for "&amp;" the
    // distance is 4.
    if (semi == std::string_view::npos || semi - i > 10) {
      bytes += raw[i];
      continue;
    }
    const std::string_view ent = raw.substr(i + 1, semi - i - 1);
    std::uint32_t cp = 0;
    bool ok = true;
    if (ent == "quot") cp = '"';
    else if (ent == "amp") cp = '&';
    else if (ent == "lt") cp = '<';
    else if (ent == "gt") cp = '>';
    else if (ent == "apos") cp = '\'';
    else if (ent.size() > 1 && ent[0] == '#') {
      const bool hex = ent[1] == 'x' || ent[1] == 'X';
      const std::string_view digits = ent.substr(hex ? 2 : 1);
      ok = !digits.empty();
      for (char c : digits) {
        const int d = (c >= '0' && c <= '9') ? c - '0'
                      : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                      : -1;
        // Stopping once the accumulator passes 0x10FFFF keeps a long digit run from overflowing
        // the 32-bit value during the multiply.
        if (d < 0 || cp > 0x10FFFF) {
          ok = false;
          break;
        }
        cp = cp * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
      }
      // Zero is refused as well, so "&#0;" stays as literal text.
      if (cp > 0x10FFFF || cp == 0) ok = false;
    } else {
      ok = false;
    }
    if (!ok) {
      bytes += raw[i];
      continue;
    }
    // A reference above 127 in an ANSI file would stand for a code-page byte; such files never
    // write one, so a real code point is the safer reading.
    appendUtf8(bytes, cp);
    // Setting i to the ';' lets the loop's ++i step past the whole reference.
    i = semi;
  }
  // Validity is judged on the whole decoded value, so one non-UTF-8 byte sends all of it through
  // gbkToUtf8.
  if (isValidUtf8(bytes)) return bytes;
  return gbkToUtf8(bytes);
}

// Inflates in 64 KiB chunks; 16 + MAX_WBITS makes zlib expect a gzip header. Init failure, corrupt
// data, output beyond the limit and input that ends before the stream end all throw TemplateError.
std::string gunzip(std::string_view data) {
  constexpr size_t kLimit = 64u << 20;  // no real template comes near this
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw TemplateError("报表模板无法解压");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  std::array<char, 65536> buf{};
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf.data());
    zs.avail_out = static_cast<uInt>(buf.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw TemplateError("报表模板压缩数据已损坏");
    }
    // buf.size() - avail_out is the number of bytes this inflate call produced.
    out.append(buf.data(), buf.size() - zs.avail_out);
    // The limit is checked after appending, so output may pass kLimit by up to one chunk before
    // the throw.
    if (out.size() > kLimit) {
      inflateEnd(&zs);
      throw TemplateError("报表模板解压后过大");
    }
    // Z_OK with all input used and output space still free means inflate is waiting for input that
    // never comes; without this check the loop would spin forever on a truncated stream.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      throw TemplateError("报表模板压缩数据不完整");
    }
  }
  inflateEnd(&zs);
  return out;
}

std::string rtfToText(std::string_view rtf) {
  std::string raw;  // code-page bytes and UTF-8 mixed: collected per run
  std::string out;
  int codePage = 936;
  int ucSkip = 1;
  int depth = 0;
  // skipDepth holds the depth of the outermost skipped group; nested groups inside it go on
  // skipping until the '}' that brings depth back to it.
  int skipDepth = -1;  // inside a destination group that carries no text
  int pendingSkip = 0;
  auto flushRaw = [&] {
    if (raw.empty()) return;
    // With the default code page 936 every run goes through gbkToUtf8; runs under 65001, or under
    // another page when already valid UTF-8, are kept as they are.
    out += (codePage == 65001 || isValidUtf8(raw)) && codePage != 936 ? raw : gbkToUtf8(raw);
    raw.clear();
  };
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      // "{\*" marks an ignorable destination; it is only recorded when not already skipping, so
      // the outer group keeps control.
      if (i + 2 < rtf.size() && rtf[i + 1] == '\\' && rtf[i + 2] == '*' && skipDepth < 0) skipDepth = depth;
      continue;
    }
    if (c == '}') {
      if (skipDepth == depth) skipDepth = -1;
      --depth;
      continue;
    }
    // Literal CR and LF in RTF source are formatting, not text.
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      if (pendingSkip > 0) {
        --pendingSkip;
        continue;
      }
      if (skipDepth < 0) raw += c;
      continue;
    }
    // control word or symbol
    if (i + 1 >= rtf.size()) break;
    const char n = rtf[i + 1];
    if (n == '\'') {
      // The strtol end check requires both characters to be hex digits; "\'d6" yields the byte
      // 0xD6.
      if (i + 3 < rtf.size()) {
        const std::string hex(rtf.substr(i + 2, 2));
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        if (pendingSkip > 0) --pendingSkip;
        else if (skipDepth < 0 && end && *end == '\0') raw += static_cast<char>(v);
      }
      // Together with the loop's ++i this passes the backslash, the quote and both hex digits.
      i += 3;
      continue;
    }
    // Control symbols: escaped backslash and braces become literal text, every other symbol is
    // dropped.
    if (!std::isalpha(static_cast<unsigned char>(n))) {
      if (skipDepth < 0 && (n == '\\' || n == '{' || n == '}')) raw += n;
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    const std::string word(rtf.substr(i + 1, j - i - 1));
    bool hasNum = false;
    long num = 0;
    bool neg = false;
    if (j < rtf.size() && rtf[j] == '-') {
      neg = true;
      ++j;
    }
    while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) {
      hasNum = true;
      // The parameter is capped at 1000000, so a long digit run cannot overflow num.
      num = std::min(num * 10 + (rtf[j] - '0'), 1000000L);
      ++j;
    }
    if (neg) num = -num;
    // One space after a control word is its delimiter and not part of the text.
    if (j < rtf.size() && rtf[j] == ' ') ++j;
    // i is set to j - 1 so the loop's ++i lands on the first character after the control word.
    i = j - 1;
    if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict" ||
        word == "header" || word == "footer") {
      // Marks the current group as skipped; the '}' that closes this depth ends the skip.
      if (skipDepth < 0) skipDepth = depth;
    } else if (word == "ansicpg" && hasNum) {
      // Flushing first makes the bytes already collected convert under the old code page.
      flushRaw();
      codePage = static_cast<int>(num);
    } else if (word == "uc" && hasNum) {
      ucSkip = static_cast<int>(std::clamp(num, 0L, 4L));
    } else if (word == "u" && hasNum) {
      if (skipDepth < 0) {
        flushRaw();
        appendUtf8(out, static_cast<std::uint32_t>(num < 0 ? num + 65536 : num));
      }
      // The skip count is set even inside skipped groups, so the fallback characters there are
      // consumed the same way.
      pendingSkip = ucSkip;
    } else if ((word == "par" || word == "line") && skipDepth < 0) {
      flushRaw();
      out += "\r\n";
    } else if (word == "tab" && skipDepth < 0) {
      raw += '\t';
    }
  }
  flushRaw();
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

}  // namespace fr3

namespace {

using fr3::decodeValue;

// One parsed element: its name, attributes in document order with values already decoded, and its
// children. offset is the byte position of its '<', used in error messages; character data between
// elements is not kept.
struct XElem {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<XElem> children;
  size_t offset = 0;

  // The first attribute with this name wins; the pointer refers into attrs and is nullptr when the
  // name is absent.
  const std::string* attr(std::string_view n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    return nullptr;
  }
};

// Every parse error goes through here, so each message carries a byte offset.
[[noreturn]] void fail(size_t offset, std::string_view what) {
  throw TemplateError(fmt::format("报表模板格式错误（位置 {}）：{}", offset, what));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Any byte other than whitespace, '=', '<', '>', '/' and quotes counts as a name character; names
// are not checked beyond that.
bool isNameChar(char c) {
  return !isSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\'';
}

// Attributes "name="value" …" up to '>' or '/>' (or the end, for PropData item strings).
size_t parseAttributes(std::string_view s, size_t i, std::vector<std::pair<std::string, std::string>>& out,
                       size_t base) {
  // Returns the index of the character that stopped the scan, not past it, so callers inspect what
  // follows. base is added only to reported offsets, which lets PropData payloads report a
  // position in the outer document. Values go through decodeValue.
  while (true) {
    while (i < s.size() && isSpace(s[i])) ++i;
    // '?' ends the scan so "?>" can close a declaration; the string's end ends it for PropData
    // item strings.
    if (i >= s.size() || s[i] == '>' || s[i] == '/' || s[i] == '?') return i;
    const size_t start = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    if (i == start) fail(base + i, "属性名称无效");
    std::string name(s.substr(start, i - start));
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size() || s[i] != '=') fail(base + i, fmt::format("属性 {} 缺少值", name));
    ++i;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) fail(base + i, fmt::format("属性 {} 缺少引号", name));
    const char q = s[i++];
    // The value runs to the next quote of the same kind, so the other kind may appear inside it.
    const size_t end = s.find(q, i);
    if (end == std::string_view::npos) fail(base + i, fmt::format("属性 {} 的值没有结束", name));
    out.emplace_back(std::move(name), decodeValue(s.substr(i, end - i)));
    i = end + 1;
  }
}

// Recursive-descent reader over a string_view, with pos_ advancing as elements are consumed. The
// view must outlive the tokenizer; elements copy the strings they keep.
class XmlTokenizer {
 public:
  explicit XmlTokenizer(std::string_view s) : s_(s) {}

  // Skips the BOM, declarations and comments, then parses exactly one root element; whatever
  // follows the root is not read.
  XElem parseDocument() {
    skipProlog();
    if (pos_ >= s_.size() || s_[pos_] != '<') fail(pos_, "没有根元素");
    XElem root = parseElement(0);
    return root;
  }

 private:
  // The depth cap bounds parseElement's recursion, so deeply nested input fails with an error
  // instead of exhausting the stack.
  static constexpr int kMaxDepth = 64;

  void skipProlog() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (true) {
      while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
      // Processing instructions are skipped whole up to "?>".
      if (s_.substr(pos_, 2) == "<?") {
        const size_t e = s_.find("?>", pos_);
        if (e == std::string_view::npos) fail(pos_, "XML 声明没有结束");
        pos_ = e + 2;
      } else if (s_.substr(pos_, 4) == "<!--") {
        skipComment();
      } else if (s_.substr(pos_, 2) == "<!") {
        const size_t e = s_.find('>', pos_);
        if (e == std::string_view::npos) fail(pos_, "声明没有结束");
        pos_ = e + 1;
      } else {
        return;
      }
    }
  }

  void skipComment() {
    // The search starts after "<!--", so "<!-->" is not taken as its own end.
    const size_t e = s_.find("-->", pos_ + 4);
    if (e == std::string_view::npos) fail(pos_, "注释没有结束");
    pos_ = e + 3;
  }

  // Parses one element from its '<': name, attributes, then either "/>" or children up to a
  // matching end tag, leaving pos_ just past the element.
  XElem parseElement(int depth) {
    if (depth > kMaxDepth) fail(pos_, "元素嵌套过深");
    XElem e;
    e.offset = pos_;
    ++pos_;  // '<'
    const size_t start = pos_;
    while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
    if (pos_ == start) fail(pos_, "元素名称无效");
    e.name = std::string(s_.substr(start, pos_ - start));
    // base 0, because tokenizer positions are already offsets in the whole document.
    pos_ = parseAttributes(s_, pos_, e.attrs, 0);
    if (pos_ >= s_.size()) fail(pos_, fmt::format("元素 {} 没有结束", e.name));
    if (s_[pos_] == '/') {
      if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '>') fail(pos_, "缺少 '>'");
      pos_ += 2;
      return e;
    }
    if (s_[pos_] != '>') fail(pos_, "缺少 '>'");
    ++pos_;
    while (true) {
      // Character data is skipped by jumping straight to the next '<'.
      const size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) fail(pos_, fmt::format("元素 {} 没有结束标记", e.name));
      pos_ = lt;
      if (s_.substr(pos_, 4) == "<!--") {
        skipComment();
        continue;
      }
      if (s_.substr(pos_, 2) == "</") {
        const size_t gt = s_.find('>', pos_);
        if (gt == std::string_view::npos) fail(pos_, "结束标记没有结束");
        // The end tag's name is trimmed of trailing whitespace and must equal the start tag's name
        // exactly, case included.
        std::string_view closing = s_.substr(pos_ + 2, gt - pos_ - 2);
        while (!closing.empty() && isSpace(closing.back())) closing.remove_suffix(1);
        if (closing != e.name) fail(pos_, fmt::format("结束标记 {} 与元素 {} 不符", closing, e.name));
        pos_ = gt + 1;
        return e;
      }
      // Any other '<' starts a child element, one level deeper.
      e.children.push_back(parseElement(depth + 1));
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// ---- attribute conversion ----------------------------------------------------------------

bool iequals(std::string_view a, std::string_view b) {
  // Compares byte by byte through std::tolower, so it is case-insensitive for ASCII only.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Commas become dots so comma-decimal values parse: "12,5" is read as "12.5". The result is
// whatever tryParseDecimal returns for that text.
std::optional<double> toNumber(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return tryParseDecimal(text);
}

// One entry of the colour-name table, a name with its numeric colour value.
struct ColorName {
  const char* name;
  std::int64_t value;
};
// Values are stored with red in the low byte, e.g. clRed is 0x0000FF; toColor swaps them into Rgb.
// Negative entries are system colours, and the two largest values mark "no colour".
constexpr ColorName kColorNames[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
    {"clNone", 0x1FFFFFFF},  {"clWindowText", -16777208}, {"clBtnFace", -16777201},
    {"clWindow", -16777211}, {"clBtnText", -16777198},    {"clDefault", 0x20000000}};

// A parsed TColor: ok false when unreadable, none for clNone (transparent).
struct ParsedColor {
  // ok false means unreadable; none true with ok true means transparent, in which case rgb is 0.
  bool ok = false;
  bool none = false;
  Rgb rgb = 0;
};
// Wraps a plain readable colour.
ParsedColor rgbColor(Rgb c) { return {true, false, c}; }

// TColor to RGB. System colours map to their usual Windows values.
ParsedColor toColor(const std::string& text) {
  // Names are tried first, case-insensitively; only when none matches is the text parsed as a
  // number, and values outside -2^32 to 2^32-1 are unreadable.
  std::int64_t v = 0;
  bool found = false;
  for (const auto& c : kColorNames)
    if (iequals(text, c.name)) {
      v = c.value;
      found = true;
    }
  if (!found) {
    auto n = toNumber(text);
    if (!n || *n < -4294967296.0 || *n > 4294967295.0) return {};
    v = static_cast<std::int64_t>(*n);
  }
  // clNone and clDefault both come back as transparent.
  if (v == 0x1FFFFFFF || v == 0x20000000) return {true, true, 0};
  // Only three system colours map to fixed values; every other negative value, clWindowText and
  // clBtnText among them, becomes black.
  if (v < 0) {
    switch (v) {
      case -16777201: return rgbColor(0xF0F0F0);
      case -16777211: return rgbColor(0xFFFFFF);
      case -16777196: return rgbColor(0xA0A0A0);
      default: return rgbColor(0x000000);
    }
  }
  const auto u = static_cast<std::uint32_t>(v);
  // Swaps the low and high bytes and drops the top byte: 0x00C08040 becomes 0x4080C0, and clRed
  // 0x0000FF becomes 0xFF0000.
  return rgbColor(((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF));
}

// The position of a name in the array is the enum value, so each array must list names in the
// enum's order. Numeric text is accepted as the index when in range: "2" against the shift-mode
// names gives value 2.
template <typename E, size_t N>
std::optional<E> toEnum(const std::string& text, const std::array<const char*, N>& names) {
  for (size_t i = 0; i < N; ++i)
    if (iequals(text, names[i])) return static_cast<E>(i);
  if (auto n = tryParseInt(text); n && *n >= 0 && static_cast<size_t>(*n) < N) return static_cast<E>(*n);
  return std::nullopt;
}

// Turns the XElem tree into a ReportTemplate held in t_, adding warnings as it goes. Fonts cascade
// from root to page to band to object, each level copying its parent's FontSpec before applying
// its own attributes.
class Builder {
 public:
  ReportTemplate build(const XElem& root) {
    // Only a TfrxReport root is accepted; anything else throws.
    if (root.name != "TfrxReport") fail(root.offset, fmt::format("根元素是 {}，不是报表", root.name));
    if (auto v = root.attr("Version")) t_.version = *v;
    if (auto v = root.attr("EngineOptions.DoublePass")) t_.doublePass = boolOf(*v, false);
    if (auto v = root.attr("ScriptText.Text")) t_.scriptText = *v;
    // PropData is read before the child elements, and both may add datasets and variables to the
    // same lists.
    if (auto v = root.attr("PropData")) readRootPropData(*v, root.offset);
    // rootFont stays default-constructed; the root element's own font attributes are not read.
    FontSpec rootFont;
    for (const auto& child : root.children) {
      if (child.name == "TfrxReportPage") {
        readPage(child, rootFont);
      } else if (child.name == "TfrxDataPage") {
        // Data pages and styles are passed over with no warning.
        continue;
      } else if (child.name == "TfrxDialogPage") {
        warn(child, "对话框页面不受支持，已略过");
      } else if (child.name == "Datasets") {
        for (const auto& item : child.children) addDataSet(item.attrs);
      } else if (child.name == "Variables") {
        for (const auto& item : child.children) addVariable(item.attrs);
      } else if (child.name == "Styles") {
        continue;
      } else {
        warn(child, "不受支持的报表元素，已略过");
      }
    }
    checkScript(root);
    // Moving t_ out leaves the builder's template empty after the call.
    return std::move(t_);
  }

 private:
  // "True" or "False" in any case, or "1" or "0"; any other text gives dflt.
  static bool boolOf(const std::string& v, bool dflt) {
    if (iequals(v, "True") || v == "1") return true;
    if (iequals(v, "False") || v == "0") return false;
    return dflt;
  }

  // Warnings take the form name（class）：message, with "?" when the element has no Name.
  void warn(const XElem& e, std::string_view what) {
    const std::string* name = e.attr("Name");
    t_.warnings.push_back(fmt::format("{}（{}）：{}", name ? *name : std::string("?"), e.name, what));
  }

  // A missing attribute gives dflt quietly; a present but non-numeric one gives dflt and a
  // warning.
  double num(const XElem& e, const char* key, double dflt) {
    const std::string* v = e.attr(key);
    if (!v) return dflt;
    auto n = toNumber(*v);
    if (!n) {
      warn(e, fmt::format("{} 的值“{}”不是数字，按 {} 处理", key, *v, formatGeneral(dflt)));
      return dflt;
    }
    return *n;
  }
  int integer(const XElem& e, const char* key, int dflt) {
    // Values beyond ±1e9 fall back to dflt without a warning; others are truncated toward zero, so
    // "12.9" becomes 12.
    const double d = num(e, key, dflt);
    return d > 1e9 || d < -1e9 ? dflt : static_cast<int>(d);
  }
  bool flag(const XElem& e, const char* key, bool dflt) {
    const std::string* v = e.attr(key);
    return v ? boolOf(*v, dflt) : dflt;
  }
  std::string text(const XElem& e, const char* key) {
    const std::string* v = e.attr(key);
    return v ? *v : std::string();
  }
  // A missing attribute gives dflt quietly; an unrecognised value adds a warning and gives dflt.
  template <typename E, size_t N>
  E enumOf(const XElem& e, const char* key, E dflt, const std::array<const char*, N>& names) {
    const std::string* v = e.attr(key);
    if (!v) return dflt;
    if (auto r = toEnum<E>(*v, names)) return *r;
    warn(e, fmt::format("{} 的值“{}”无法识别", key, *v));
    return dflt;
  }

  // A height of 0 is replaced by -13 and the style is masked to four bits; a transparent or
  // unreadable colour keeps the inherited one.
  void readFont(const XElem& e, FontSpec& f) {
    if (auto v = e.attr("Font.Name")) f.name = *v;
    f.height = integer(e, "Font.Height", f.height);
    if (f.height == 0) f.height = -13;
    f.style = integer(e, "Font.Style", f.style) & 15;
    if (auto v = e.attr("Font.Color")) {
      if (auto c = toColor(*v); c.ok && !c.none) f.color = c.rgb;
    }
  }

  void readFrame(const XElem& e, FrameSpec& fr) {
    // Frame settings are not inherited: a missing Typ is 0 and a width of zero or less becomes 1.
    fr.typ = integer(e, "Frame.Typ", 0) & 15;
    fr.width = num(e, "Frame.Width", 1);
    if (fr.width <= 0) fr.width = 1;
    if (auto v = e.attr("Frame.Color")) {
      if (auto c = toColor(*v); c.ok && !c.none) fr.color = c.rgb;
    }
    static const std::array<const char*, 6> styles{"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"};
    fr.style = enumOf<LineStyle>(e, "Frame.Style", LineStyle::Solid, styles);
  }

  // PaperSize 8 gives 297×420, 11 gives 148×210, and 9 or any other value 210×297. Orientation
  // swaps these defaults before PaperWidth and PaperHeight, which override them: PaperSize 11
  // landscape with no width or height gives 210×148.
  void readPage(const XElem& e, const FontSpec& rootFont) {
    ReportPage p;
    p.name = text(e, "Name");
    const int paperSize = integer(e, "PaperSize", 9);
    double w = 210, h = 297;
    if (paperSize == 8) {
      w = 297;
      h = 420;
    } else if (paperSize == 11) {
      w = 148;
      h = 210;
    }
    if (iequals(text(e, "Orientation"), "poLandscape")) std::swap(w, h);
    p.paperWidth = num(e, "PaperWidth", w);
    p.paperHeight = num(e, "PaperHeight", h);
    p.leftMargin = num(e, "LeftMargin", 10);
    p.rightMargin = num(e, "RightMargin", 10);
    p.topMargin = num(e, "TopMargin", 10);
    p.bottomMargin = num(e, "BottomMargin", 10);
    // Sizes out of range, or margins leaving one pixel or less to print on, reset the whole page
    // to 210×297 with margins of 10.
    if (p.paperWidth <= 1 || p.paperHeight <= 1 || p.paperWidth > 5000 || p.paperHeight > 5000 ||
        p.printableWidthPx() <= 1 || p.printableHeightPx() <= 1) {
      warn(e, "纸张或页边距无效，按 A4 处理");
      p.paperWidth = 210;
      p.paperHeight = 297;
      p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = 10;
    }
    p.titleBeforeHeader = flag(e, "TitleBeforeHeader", true);
    // These features only add warnings; the page is still built.
    if (integer(e, "Columns", 0) > 1) warn(e, "多栏页面不受支持，按单栏输出");
    if (!text(e, "DataSetName").empty()) warn(e, "页面数据集不受支持");
    if (flag(e, "EndlessHeight", false)) warn(e, "无限高度页面不受支持");
    if (flag(e, "PrintOnPreviousPage", false)) warn(e, "接续上一页打印不受支持");
    FontSpec pageFont = rootFont;
    readFont(e, pageFont);
    for (const auto& child : e.children) readBand(child, p, pageFont);
    t_.pages.push_back(std::move(p));
  }

  // Several class names map to the same kind. Classes not in the table, TfrxOverlay among them,
  // are dropped with a warning, taking their objects with them.
  void readBand(const XElem& e, ReportPage& page, const FontSpec& pageFont) {
    static const std::vector<std::pair<const char*, BandKind>> kinds = {
        {"TfrxReportTitle", BandKind::ReportTitle},     {"TfrxPageHeader", BandKind::PageHeader},
        {"TfrxColumnHeader", BandKind::ColumnHeader},   {"TfrxHeader", BandKind::Header},
        {"TfrxMasterData", BandKind::MasterData},       {"TfrxDataBand4", BandKind::MasterData},
        {"TfrxDetailData", BandKind::DetailData},       {"TfrxDataBand5", BandKind::DetailData},
        {"TfrxSubdetailData", BandKind::SubdetailData}, {"TfrxDataBand6", BandKind::SubdetailData},
        {"TfrxFooter", BandKind::Footer},               {"TfrxGroupHeader", BandKind::GroupHeader},
        {"TfrxGroupFooter", BandKind::GroupFooter},     {"TfrxPageFooter", BandKind::PageFooter},
        {"TfrxReportSummary", BandKind::ReportSummary}, {"TfrxChild", BandKind::Child}};
    Band b;
    b.className = e.name;
    bool known = false;
    for (const auto& [n, k] : kinds)
      if (e.name == n) {
        b.kind = k;
        known = true;
      }
    if (!known) {
      warn(e, e.name == "TfrxOverlay" ? "覆盖带区不受支持，已略过" : "不受支持的页面对象，已略过");
      return;
    }
    b.name = text(e, "Name");
    b.top = num(e, "Top", 0);
    // A negative height is clamped to 0, and below a negative row count likewise.
    b.height = std::max(0.0, num(e, "Height", 0));
    b.visible = flag(e, "Visible", true);
    b.stretched = flag(e, "Stretched", false);
    b.startNewPage = flag(e, "StartNewPage", false);
    b.child = text(e, "Child");
    b.printChildIfInvisible = flag(e, "PrintChildIfInvisible", false);
    b.dataSetName = text(e, "DataSetName");
    b.rowCount = std::max(0, integer(e, "RowCount", 0));
    b.filter = text(e, "Filter");
    b.printIfDetailEmpty = flag(e, "PrintIfDetailEmpty", false);
    b.reprintOnNewPage = flag(e, "ReprintOnNewPage", false);
    b.condition = text(e, "Condition");
    b.printOnFirstPage = flag(e, "PrintOnFirstPage", true);
    b.printOnLastPage = flag(e, "PrintOnLastPage", true);
    b.printAtBottom = flag(e, "PrintAtBottom", false);
    if (flag(e, "FooterAfterEach", false)) warn(e, "每行后打印页脚不受支持");
    for (const char* k : {"KeepTogether", "KeepHeader", "KeepFooter", "AllowSplit", "ResetPageNumbers"})
      if (flag(e, k, false)) warn(e, fmt::format("{} 不受支持", k));
    if (integer(e, "Columns", 0) > 1) warn(e, "多栏带区不受支持，按单栏输出");
    // printAtBottom is still stored on the band even though it draws a warning.
    if (b.printAtBottom) warn(e, "PrintAtBottom 不受支持");
    FontSpec bandFont = pageFont;
    // A band reads its own font when ParentFont is False or when it names a font; objects read
    // theirs only when ParentFont is False.
    if (flag(e, "ParentFont", true) == false || e.attr("Font.Name")) readFont(e, bandFont);
    for (const auto& child : e.children) readObject(child, b, bandFont);
    page.bands.push_back(std::move(b));
  }

  // Five class names map to object kinds; any other object is dropped with a warning. Geometry,
  // frame, fill, shift mode and font are read for every kind, then the kind's own reader runs.
  void readObject(const XElem& e, Band& band, const FontSpec& bandFont) {
    ReportObject o;
    o.className = e.name;
    if (e.name == "TfrxMemoView" || e.name == "TfrxSysMemoView") o.kind = ObjectKind::Memo;
    else if (e.name == "TfrxLineView") o.kind = ObjectKind::Line;
    else if (e.name == "TfrxShapeView") o.kind = ObjectKind::Shape;
    else if (e.name == "TfrxPictureView") o.kind = ObjectKind::Picture;
    else if (e.name == "TfrxRichView") o.kind = ObjectKind::Rich;
    else {
      warn(e, "不受支持的对象，已略过");
      return;
    }
    o.name = text(e, "Name");
    o.left = num(e, "Left", 0);
    o.top = num(e, "Top", 0);
    o.width = num(e, "Width", 0);
    o.height = num(e, "Height", 0);
    o.visible = flag(e, "Visible", true);
    readFrame(e, o.frame);
    // Fill.BackColor is preferred over Color when both are present. A transparent value clears
    // fill, and an unreadable one leaves it as it was.
    const char* fillKey = e.attr("Fill.BackColor") ? "Fill.BackColor" : "Color";
    if (auto v = e.attr(fillKey)) {
      if (auto c = toColor(*v); c.ok) o.fill = c.none ? std::optional<Rgb>() : std::optional<Rgb>(c.rgb);
    }
    static const std::array<const char*, 3> shifts{"smAlways", "smWhenOverlapped", "smDontShift"};
    o.shiftMode = enumOf<ShiftMode>(e, "ShiftMode", ShiftMode::Always, shifts);
    o.font = bandFont;
    if (!flag(e, "ParentFont", true)) readFont(e, o.font);

    // Rich objects go through readMemo too, so alignment and format apply; readRich later replaces
    // the text when PropData holds RTF.
    if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Rich) readMemo(e, o);
    if (o.kind == ObjectKind::Line) o.diagonal = flag(e, "Diagonal", false);
    if (o.kind == ObjectKind::Shape) {
      static const std::array<const char*, 7> shapes{"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                                                     "skDiamond",   "skDiagonal1",      "skDiagonal2"};
      o.shape = enumOf<ShapeKind>(e, "Shape", ShapeKind::Rectangle, shapes);
    }
    if (o.kind == ObjectKind::Picture) readPicture(e, o);
    if (o.kind == ObjectKind::Rich) readRich(e, o);
    // Child elements of an object are not read beyond this warning.
    if (!e.children.empty()) warn(e, "对象的附加设置（如条件高亮）不受支持");
    band.objects.push_back(std::move(o));
  }

  void readMemo(const XElem& e, ReportObject& o) {
    // Text takes precedence over Memo.Text.
    if (auto v = e.attr("Text")) o.text = *v;
    else if (auto old = e.attr("Memo.Text")) o.text = *old;
    static const std::array<const char*, 4> h{"haLeft", "haRight", "haCenter", "haBlock"};
    static const std::array<const char*, 3> v{"vaTop", "vaBottom", "vaCenter"};
    static const std::array<const char*, 3> s{"smDontStretch", "smActualHeight", "smMaxHeight"};
    static const std::array<const char*, 4> k{"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
    o.hAlign = enumOf<HAlign>(e, "HAlign", HAlign::Left, h);
    o.vAlign = enumOf<VAlign>(e, "VAlign", VAlign::Top, v);
    o.stretchMode = enumOf<StretchMode>(e, "StretchMode", StretchMode::DontStretch, s);
    o.wordWrap = flag(e, "WordWrap", true);
    o.clipped = flag(e, "Clipped", true);
    o.autoWidth = flag(e, "AutoWidth", false);
    o.gapX = num(e, "GapX", 2);
    o.gapY = num(e, "GapY", 1);
    o.lineSpacing = num(e, "LineSpacing", 2);
    o.hideZeros = flag(e, "HideZeros", false);
    o.allowExpressions = flag(e, "AllowExpressions", true);
    // Split at the first comma, both halves non-empty: "[,]" gives "[" and "]", "<%,%>" gives "<%"
    // and "%>". An invalid form warns and leaves the delimiters unchanged.
    const std::string delims = text(e, "ExpressionDelimiters");
    if (!delims.empty()) {
      const size_t comma = delims.find(',');
      if (comma == std::string::npos || comma == 0 || comma + 1 >= delims.size()) {
        warn(e, fmt::format("表达式分隔符“{}”无效", delims));
      } else {
        o.openDelimiter = delims.substr(0, comma);
        o.closeDelimiter = delims.substr(comma + 1);
      }
    }
    o.format.kind = enumOf<FormatKind>(e, "DisplayFormat.Kind", FormatKind::Text, k);
    o.format.formatStr = text(e, "DisplayFormat.FormatStr");
    // The separator is kept as the full string; its length is not checked here.
    o.format.decimalSeparator = text(e, "DisplayFormat.DecimalSeparator");
    o.dataSetName = text(e, "DataSetName");
    o.dataField = text(e, "DataField");
    if (o.autoWidth) warn(e, "AutoWidth 不受支持");
    // Any multiple of 360 counts as horizontal, so 360 passes quietly and 90 warns.
    if (integer(e, "Rotation", 0) % 360 != 0) warn(e, "旋转文字不受支持，按水平输出");
    if (!text(e, "Highlight.Condition").empty()) warn(e, "条件高亮不受支持");
    if (flag(e, "SuppressRepeated", false)) warn(e, "SuppressRepeated 不受支持");
    if (flag(e, "AllowHTMLTags", false)) warn(e, "HTML 标记不受支持，按原文输出");
  }

  // Decodes hex-digit pairs, stopping at the first pair with a non-hex character and dropping an
  // odd final digit: "4A6b" gives the bytes 0x4A 0x6B.
  static std::string hexToBytes(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    auto val = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      const int a = val(hex[i]), b = val(hex[i + 1]);
      if (a < 0 || b < 0) break;
      out += static_cast<char>(a * 16 + b);
    }
    return out;
  }

  // A property stream as Delphi's TWriter writes it: (ShortString name, typed value)*, 00.
  // Calls onValue(name, type, payload) for string-like and binary values and for list items.
  class PropReader {
   public:
    // b_ is a view, so the buffer must outlive the reader; p_ is the read cursor and only moves
    // forward.
    explicit PropReader(std::string_view b) : b_(b) {}
    // A zero byte ends a list or property sequence, as does the end of the buffer.
    bool atEnd() const { return p_ >= b_.size() || b_[p_] == 0; }
    // One length byte (0..255), then that many bytes.
    std::string shortString() {
      need(1);
      const auto n = static_cast<unsigned char>(b_[p_++]);
      need(n);
      std::string s(b_.substr(p_, n));
      p_ += n;
      return s;
    }
    std::uint8_t byte() {
      need(1);
      return static_cast<std::uint8_t>(b_[p_++]);
    }
    // Little-endian: the byte at p_ + 3 is the most significant.
    std::uint32_t u32() {
      need(4);
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b_[p_ + static_cast<size_t>(i)]);
      p_ += 4;
      return v;
    }
    std::string bytes(size_t n) {
      need(n);
      std::string s(b_.substr(p_, n));
      p_ += n;
      return s;
    }
    // Reads one value; string and binary payloads are returned, lists go to each item.
    using ItemFn = std::function<void(std::uint8_t, const std::string&)>;
    // Most type codes have their fixed-size payload skipped. Codes 0x06, 0x07, 0x0A, 0x0C and 0x14
    // hand their payload to onItem, lists recurse until a zero byte, 0x0B reads strings until an
    // empty one, and 0x0E reads collections. Unknown codes, reads past the end and nesting beyond
    // 16 throw out_of_range.
    void value(const ItemFn& onItem, int depth = 0) {
      if (depth > 16) throw std::out_of_range("nesting");
      const std::uint8_t type = byte();
      switch (type) {
        case 0x00: case 0x08: case 0x09: case 0x0D: return;
        case 0x01:
          while (!atEnd()) value(onItem, depth + 1);
          byte();
          return;
        case 0x02: bytes(1); return;
        case 0x03: bytes(2); return;
        case 0x04: case 0x0F: bytes(4); return;
        case 0x05: bytes(10); return;
        case 0x10: case 0x11: case 0x13: bytes(8); return;
        case 0x06: case 0x07: onItem(type, shortString()); return;
        case 0x0A: case 0x0C: case 0x14: onItem(type, bytes(u32())); return;
        case 0x12: {
          const std::uint32_t n = u32();
          // A count larger than the whole buffer cannot fit, so it is refused before the byte
          // length n * 2 is computed.
          if (n > b_.size()) throw std::out_of_range("wide string");
          bytes(size_t{n} * 2);
          return;
        }
        case 0x0B:
          while (!shortString().empty()) {}
          return;
        case 0x0E: {
          // Values inside a collection are never reported. Each item may begin with a small
          // integer, then holds name/value pairs up to a zero byte; a final byte closes the
          // collection.
          const ItemFn ignore = [](std::uint8_t, const std::string&) {};
          while (!atEnd()) {
            const std::uint8_t t = static_cast<std::uint8_t>(b_[p_]);
            if (t >= 0x02 && t <= 0x04) value(ignore, depth + 1);
            byte();  // list marker of the item
            while (!atEnd()) {
              shortString();
              value(ignore, depth + 1);
            }
            byte();
          }
          byte();
          return;
        }
        default: throw std::out_of_range("type");
      }
    }

   private:
    void need(size_t n) const {
      if (p_ + n > b_.size()) throw std::out_of_range("short");
    }
    std::string_view b_;
    size_t p_ = 0;
  };

  // Decodes the hex, then reads name/value pairs until the end marker, calling onProp with the
  // property name for each payload the value reports (each list item repeats the name). Returns
  // false when the stream is cut short or malformed; callbacks already run for earlier properties
  // keep their effect.
  template <typename F>
  bool forEachProperty(const std::string& hex, F&& onProp) {
    const std::string bin = hexToBytes(hex);
    PropReader r(bin);
    try {
      while (!r.atEnd()) {
        const std::string name = r.shortString();
        r.value([&](std::uint8_t type, const std::string& payload) { onProp(name, type, payload); });
      }
    } catch (const std::out_of_range&) {
      return false;
    }
    return true;
  }

  // Each Datasets or Variables item is a string of name="value" attributes parsed with
  // parseAttributes; an unreadable item adds a warning and the remaining items are still read.
  void readRootPropData(const std::string& hex, size_t offset) {
    const bool ok = forEachProperty(hex, [&](const std::string& name, std::uint8_t, const std::string& payload) {
      if (name != "Datasets" && name != "Variables") return;
      std::vector<std::pair<std::string, std::string>> attrs;
      try {
        parseAttributes(payload, 0, attrs, offset);
      } catch (const TemplateError&) {
        t_.warnings.push_back(fmt::format("报表属性数据中的 {} 项无法读取", name));
        return;
      }
      if (name == "Datasets") addDataSet(attrs);
      else addVariable(attrs);
    });
    if (!ok) t_.warnings.push_back("报表属性数据（PropData）不完整，已读取可用部分");
  }

  // Only DataSet and DataSetName are read, a later repeat overriding an earlier one; a link
  // without DataSetName is dropped.
  void addDataSet(const std::vector<std::pair<std::string, std::string>>& attrs) {
    DataSetLink d;
    for (const auto& [k, v] : attrs) {
      if (k == "DataSet") d.dataSet = v;
      if (k == "DataSetName") d.dataSetName = v;
    }
    if (!d.dataSetName.empty()) t_.dataSets.push_back(std::move(d));
  }

  void addVariable(const std::vector<std::pair<std::string, std::string>>& attrs) {
    TemplateVariable var;
    for (const auto& [k, v] : attrs) {
      if (k == "Name") var.name = v;
      if (k == "Value") var.value = v;
    }
    // Empty names are dropped too.
    if (var.name.empty() || var.name[0] == ' ') return;  // a category heading
    t_.variables.push_back(std::move(var));
  }

  // Reads the display flags, then takes image bytes from the Data property of Picture.PropData; if
  // several Data properties occur, the last one sets the image.
  void readPicture(const XElem& e, ReportObject& o) {
    o.stretched = flag(e, "Stretched", true);
    o.keepAspectRatio = flag(e, "KeepAspectRatio", true);
    o.center = flag(e, "Center", false);
    if (!text(e, "DataField").empty()) warn(e, "数据字段图片不受支持");
    const std::string* hex = e.attr("Picture.PropData");
    if (!hex) return;
    forEachProperty(*hex, [&](const std::string& name, std::uint8_t type, const std::string& payload) {
      if (name != "Data" || type != 0x0A) return;
      // The class name and an optional size precede the image; find the image by its signature.
      static const std::array<std::string_view, 5> magics{"BM", "\xFF\xD8\xFF", "\x89PNG", "GIF8", "\xD7\xCD\xC6\x9A"};
      // The earliest signature found from index 1 on wins, and everything from there to the
      // payload's end becomes the image.
      size_t best = std::string::npos;
      for (auto m : magics) {
        const size_t at = payload.find(m, 1);
        if (at != std::string::npos && at < best) best = at;
      }
      if (best == std::string::npos) warn(e, "图片数据无法识别");
      else o.image = payload.substr(best);
    });
  }

  // The warning is added for every rich object, even when it has no PropData.
  void readRich(const XElem& e, ReportObject& o) {
    warn(e, "富文本按纯文本输出");
    const std::string* hex = e.attr("PropData");
    if (!hex) return;
    forEachProperty(*hex, [&](const std::string& name, std::uint8_t type, const std::string& payload) {
      // Only a RichEdit property with binary payload is used, replacing the text readMemo set.
      if (name == "RichEdit" && type == 0x0A) o.text = fr3::rtfToText(payload);
    });
  }

  // Collects every non-empty attribute whose name starts with "On", through the whole tree in
  // document order.
  static void collectHandlers(const XElem& e, std::vector<std::string>& out) {
    for (const auto& [k, v] : e.attrs)
      if (k.rfind("On", 0) == 0 && !v.empty()) out.push_back(v);
    for (const auto& c : e.children) collectHandlers(c, out);
  }

  // The script is not run; anything more than empty blocks is reported.
  void checkScript(const XElem& root) {
    // Strips comments and string literals, lowercases the rest and splits on whitespace; any word
    // inside begin…end other than begin or end counts as code. "begin end." passes, while "begin
    // ShowMessage('x'); end." yields words "showmessage(", "x", ")" inside the block and draws the
    // warning.
    std::string s;
    const std::string& src = t_.scriptText;
    for (size_t i = 0; i < src.size(); ++i) {
      if (src.compare(i, 2, "//") == 0) {
        while (i < src.size() && src[i] != '\n') ++i;
      } else if (src[i] == '{') {
        while (i < src.size() && src[i] != '}') ++i;
      } else if (src.compare(i, 2, "(*") == 0) {
        const size_t e = src.find("*)", i + 2);
        i = e == std::string::npos ? src.size() : e + 1;
      } else if (src[i] == '\'') {
        // A literal becomes " x ", which counts as a word and keeps its neighbours apart.
        s += ' ';
        ++i;
        while (i < src.size() && src[i] != '\'') ++i;
        s += "x ";
      } else {
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(src[i])));
      }
    }
    std::istringstream words(s);
    std::string w;
    int depth = 0;
    bool code = false;
    while (words >> w) {
      while (!w.empty() && (w.back() == ';' || w.back() == '.')) w.pop_back();
      // depth is floored at 0, so stray "end" words cannot push it negative.
      if (w == "begin") ++depth;
      else if (w == "end") depth = std::max(0, depth - 1);
      else if (depth > 0 && !w.empty()) code = true;
    }
    if (!code) return;
    std::vector<std::string> handlers;
    collectHandlers(root, handlers);
    std::string list;
    // The event handler names are joined with a separator into one warning.
    for (const auto& h : handlers) list += (list.empty() ? "" : "、") + h;
    t_.warnings.push_back(list.empty() ? std::string("报表脚本含有代码，脚本不执行")
                                       : fmt::format("报表脚本含有代码，脚本不执行（事件：{}）", list));
  }

  ReportTemplate t_;
};

}  // namespace

// Gzip is recognised by the bytes 0x1F 0x8B. The BOM and whitespace are skipped only to check for
// '<', so binary or encrypted input fails here with its own message; the tokenizer then parses
// from the start and skips the BOM itself.
ReportTemplate readTemplate(std::string_view bytes) {
  std::string inflated;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B) {
    inflated = fr3::gunzip(bytes);
    // bytes now views inflated, which lives until return and so covers the tokenizer and Builder,
    // who copy what they keep.
    bytes = inflated;
  }
  size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < bytes.size() && isSpace(bytes[i])) ++i;
  if (i >= bytes.size() || bytes[i] != '<') throw TemplateError("报表模板已加密或不是报表模板文件");
  XmlTokenizer tok(bytes);
  return Builder().build(tok.parseDocument());
}

// Reads the whole file in binary; a file that cannot be opened throws TemplateError naming the
// path.
ReportTemplate readTemplateFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TemplateError(fmt::format("报表模板{}不存在！", file.string()));
  std::ostringstream ss;
  ss << in.rdbuf();
  return readTemplate(ss.str());
}

}  // namespace varnok::reports
