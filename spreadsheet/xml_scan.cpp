#include "spreadsheet/xml_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "shell/encoding.h"

namespace varnok {
namespace {

// Far beyond any workbook part, and small enough that a hostile part cannot make the open
// elements or one tag's attributes take much memory.
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxAttributes = 1024;

// What the tag scan stops at, looked up once per byte.
enum : std::uint8_t { kSpace = 1, kQuote = 2, kGreater = 4, kLess = 8, kSlash = 16, kEquals = 32 };
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (const unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = kSpace;
  t[static_cast<unsigned char>('"')] = t[static_cast<unsigned char>('\'')] = kQuote;
  t[static_cast<unsigned char>('>')] = kGreater;
  t[static_cast<unsigned char>('<')] = kLess;
  t[static_cast<unsigned char>('/')] = kSlash;
  t[static_cast<unsigned char>('=')] = kEquals;
  return t;
}();
bool is(char c, std::uint8_t classes) { return (kByteClass[static_cast<unsigned char>(c)] & classes) != 0; }
bool isSpace(char c) { return is(c, kSpace); }

std::string_view localName(std::string_view qualified) {
  const auto colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character a reference names ("lt", "#20013", "#x4E2D"), 0 when it names none; an unknown
// reference stays as written.
std::uint32_t reference(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return 0;
  std::uint32_t cp = 0;
  for (char c : digits) {
    const int d = hex ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return 0;
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return cp;
}

}  // namespace

void XmlScanner::fail(std::size_t at, const char* what) const { throw XmlScanError(consumed_ + at, what); }

std::string_view XmlScanner::decoded(std::string_view raw, std::string& scratch) {
  // Most values and texts hold neither; a long text is searched fastest by two vectorised
  // searches, a short value byte by byte.
  std::size_t i = 0;
  if (raw.size() < 32) {
    while (i < raw.size() && raw[i] != '&' && raw[i] != '\r') ++i;
    if (i == raw.size()) return raw;
  } else {
    const void* amp = std::memchr(raw.data(), '&', raw.size());
    const void* cr = std::memchr(raw.data(), '\r', raw.size());
    if (!amp && !cr) return raw;
    i = static_cast<std::size_t>(static_cast<const char*>(!amp ? cr : !cr ? amp : std::min(amp, cr)) - raw.data());
  }
  scratch.assign(raw.data(), i);
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      scratch += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '&') {
      const auto semi = raw.find(';', i + 1);
      const std::uint32_t cp = semi != std::string_view::npos && semi - i <= 12 ? reference(raw.substr(i + 1, semi - i - 1)) : 0;
      if (cp == 0) {
        scratch += c;
      } else {
        appendUtf8(scratch, cp);
        i = semi;
      }
    } else {
      scratch += c;
    }
  }
  return scratch;
}

void XmlScanner::deliverText(std::string_view raw) {
  if (!handler_.wantsText || depth_ == 0 || raw.empty()) return;
  handler_.text(decoded(raw, textScratch_));
}

// One markup token starting with '<' at `at`; returns the position after it, or npos when the
// buffer ends inside it.
std::size_t XmlScanner::tag(std::size_t at, bool last) {
  const std::string_view b = view_;
  constexpr auto npos = std::string_view::npos;
  if (at + 1 >= b.size()) return npos;
  const char c = b[at + 1];
  if (c == '?') {
    const auto close = b.find("?>", at + 2);
    return close == npos ? npos : close + 2;
  }
  if (c == '!') {
    if (b.size() - at < 9 && !last) return npos;  // too short to tell a comment from a section
    if (b.compare(at, 4, "<!--") == 0) {
      const auto close = b.find("-->", at + 4);
      return close == npos ? npos : close + 3;
    }
    if (b.compare(at, 9, "<![CDATA[") == 0) {
      const auto close = b.find("]]>", at + 9);
      if (close == npos) return npos;
      if (handler_.wantsText && depth_ > 0) {
        // Character data as written, only the line ends folded.
        std::string_view raw = b.substr(at + 9, close - at - 9);
        if (raw.find('\r') != npos) {
          textScratch_.clear();
          for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\r') {
              textScratch_ += raw[i];
              continue;
            }
            textScratch_ += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
          }
          raw = textScratch_;
        }
        if (!raw.empty()) handler_.text(raw);
      }
      return close + 3;
    }
    // A document type declaration, with an internal subset in brackets; it declares nothing a
    // workbook part may use.
    int brackets = 0;
    char quote = 0;
    for (std::size_t i = at + 2; i < b.size(); ++i) {
      const char d = b[i];
      if (quote) {
        if (d == quote) quote = 0;
      } else if (d == '"' || d == '\'') {
        quote = d;
      } else if (d == '[') {
        ++brackets;
      } else if (d == ']') {
        --brackets;
      } else if (d == '>' && brackets <= 0) {
        return i + 1;
      }
    }
    return npos;
  }
  if (c == '/') {
    const auto close = b.find('>', at + 2);
    if (close == npos) return npos;
    std::size_t end = close;
    while (end > at + 2 && isSpace(b[end - 1])) --end;
    const std::string_view name = b.substr(at + 2, end - at - 2);
    if (depth_ == 0 || name != open_[depth_ - 1]) fail(at, "结束标记与开始标记不符");
    --depth_;
    handler_.end(localName(name));
    return close + 1;
  }

  // A start tag: its end is the first '>' outside quoted values; a quoted value is passed over
  // in one search.
  std::size_t close = at + 1;
  for (;;) {
    while (close < b.size() && !is(b[close], kQuote | kGreater | kLess)) ++close;
    if (close >= b.size()) return npos;
    const char d = b[close];
    if (d == '>') break;
    if (d == '<') fail(close, "标记中出现“<”");
    const auto endQuote = b.find(d, close + 1);
    if (endQuote == npos) return npos;
    close = endQuote + 1;
  }
  std::size_t i = at + 1;
  while (i < close && !is(b[i], kSpace | kSlash)) ++i;
  const std::string_view name = b.substr(at + 1, i - at - 1);
  if (name.empty()) fail(at, "标记没有名称");
  attributes_.clear();
  bool empty = false;
  while (i < close) {
    if (isSpace(b[i])) {
      ++i;
      continue;
    }
    if (b[i] == '/') {
      if (i + 1 != close) fail(i, "标记中的“/”位置错误");
      empty = true;
      break;
    }
    const std::size_t nameStart = i;
    while (i < close && !is(b[i], kSpace | kEquals | kSlash)) ++i;
    const std::string_view attrName = b.substr(nameStart, i - nameStart);
    while (i < close && isSpace(b[i])) ++i;
    if (i >= close || b[i] != '=') fail(i, "属性缺少“=”");
    ++i;
    while (i < close && isSpace(b[i])) ++i;
    if (i >= close || (b[i] != '"' && b[i] != '\'')) fail(i, "属性值缺少引号");
    const char quote = b[i];
    const auto valueEnd = b.find(quote, i + 1);  // before close: quotes were paired above
    const std::size_t k = attributes_.size();
    if (k >= kMaxAttributes) fail(i, "属性过多");
    if (attributeScratch_.size() <= k) attributeScratch_.resize(k + 1);
    attributes_.push_back({localName(attrName), decoded(b.substr(i + 1, valueEnd - i - 1), attributeScratch_[k])});
    i = valueEnd + 1;
    if (i < close && !is(b[i], kSpace | kSlash)) fail(i, "属性之间缺少空白");
  }
  if (depth_ >= kMaxDepth) fail(at, "元素嵌套过深");
  if (depth_ == open_.size()) open_.emplace_back();
  open_[depth_++].assign(name);
  sawRoot_ = true;
  const std::string_view local = localName(name);
  handler_.start(local, attributes_);
  if (empty) {
    --depth_;
    handler_.end(local);
  }
  return close + 1;
}

std::size_t XmlScanner::scan(bool last) {
  const std::string_view b = view_;
  const std::size_t n = b.size();
  std::size_t p = 0;
  while (p < n) {
    if (b[p] != '<') {
      const void* lt = std::memchr(b.data() + p, '<', n - p);
      if (!lt) {
        if (!last) return p;  // the text may go on in the next piece
        deliverText(b.substr(p));
        return n;
      }
      const auto q = static_cast<std::size_t>(static_cast<const char*>(lt) - b.data());
      deliverText(b.substr(p, q - p));
      p = q;
    }
    const std::size_t next = tag(p, last);
    if (next == std::string_view::npos) return p;
    p = next;
  }
  return p;
}

// A piece is scanned where it lies; only the token its end cuts is copied, to be completed by the
// next piece. Completing it takes no more of that piece than it needs (doubling, so that a long
// token still costs linear time), and the rest of the piece is again scanned in place.
void XmlScanner::feed(std::string_view piece) {
  while (!buffer_.empty()) {
    if (piece.empty()) return;
    const std::size_t held = buffer_.size();
    const std::size_t take = std::min(piece.size(), std::max<std::size_t>(held, 4096));
    buffer_.append(piece.substr(0, take));
    view_ = buffer_;
    const std::size_t used = scan(false);
    consumed_ += used;
    if (used >= held) {  // the cut token is complete: the rest lies in the piece
      piece.remove_prefix(used - held);
      buffer_.clear();
      break;
    }
    buffer_.erase(0, used);
    piece.remove_prefix(take);
  }
  view_ = piece;
  const std::size_t used = scan(false);
  consumed_ += used;
  buffer_.assign(piece.substr(used));
}

void XmlScanner::finish() {
  view_ = buffer_;
  const std::size_t used = scan(true);
  if (used < buffer_.size()) fail(used, "标记不完整");
  if (depth_ > 0) fail(used, "元素没有结束");
  if (!sawRoot_) fail(used, "没有根元素");
}

void decodeWorkbookEscapes(std::string& text) {
  auto escapeAt = [&](std::size_t i) -> int {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
    int v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const int d = hexValue(text[k]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  std::size_t i = text.find("_x");
  if (i == std::string::npos) return;
  std::string out(text, 0, i);
  while (i < text.size()) {
    const int v = escapeAt(i);
    if (v < 0) {
      out += text[i++];
      continue;
    }
    auto cp = static_cast<std::uint32_t>(v);
    std::size_t length = 7;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const int low = escapeAt(i + 7);
      if (low < 0xDC00 || low > 0xDFFF) {
        out += text[i++];  // a lone half of a pair stays as written
        continue;
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
      length = 14;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      out += text[i++];
      continue;
    }
    appendUtf8(out, cp);
    i += length;
  }
  text = std::move(out);
}

}  // namespace varnok
