#include "shell/rich_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "shell/encoding.h"
#include "shell/errors.h"

namespace varnok {

namespace {

// Windows-1252 for the bytes 0x80-0x9F; the rest of the upper half is Latin-1.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Destinations whose content is not text of the document.
const std::set<std::string, std::less<>> kSkippedDestinations = {
    "stylesheet", "info",       "pict",      "header",      "headerl",      "headerr",      "headerf",
    "footer",     "footerl",    "footerr",   "footerf",     "listtable",    "listoverridetable",
    "rsidtbl",    "generator",  "xmlnstbl",  "themedata",   "colorschememapping", "latentstyles",
    "datastore",  "fldinst",    "object",    "nonshppict",  "shppict",      "footnote",     "annotation",
    "bkmkstart",  "bkmkend",    "pnseclvl",  "pntext",      "pntxta",       "pntxtb",       "mmathPr",
    "filetbl",    "revtbl",     "userprops", "docvar",      "template",     "wgrffmtfilter", "pgdsctbl"};

// Where bytes and control words go: Text fills runs, FontTable collects names, ColorTable collects
// components, and Skip drops everything.
enum class Destination { Text, FontTable, ColorTable, Skip };

// Formatting of one group. It is pushed on '{' and restored on '}', and it carries the
// destination, so a skipped group stays skipped down to its own closing brace.
struct State {
  Destination dest = Destination::Text;
  int font = 0;
  int sizeHalf = 24;  // 12 pt when a text gives no size
  bool bold = false, italic = false, underline = false;
  int color = 0;
  ParagraphAlignment alignment = ParagraphAlignment::Left;
  int uc = 1;
};

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  // The input must start, after blanks, with "{\rtf". Parsing stops at the brace that closes the
  // outer group, so anything after it is ignored. VarnokError is raised for other input, for
  // nesting deeper than 5000 groups and for unbalanced braces.
  RichText run() {
    size_t start = in_.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || in_.substr(start, 5) != "{\\rtf")
      throw VarnokError("不是RTF格式的文本。");
    pos_ = start;
    while (pos_ < in_.size()) {
      char c = in_[pos_++];
      if (c == '{') {
        // Flushing before the push gives bytes already read the formatting of the group they were
        // read in.
        flush();
        if (stack_.size() > 5000) throw VarnokError("RTF格式错误：嵌套过深。");
        stack_.push_back(state_);
        // "{\*" marks an ignorable destination; groups nested inside inherit Skip, so the whole
        // group drops out.
        if (in_.substr(pos_, 2) == "\\*") {
          pos_ += 2;
          state_.dest = Destination::Skip;
        }
      } else if (c == '}') {
        flush();
        if (stack_.empty()) throw VarnokError("RTF格式错误：括号不匹配。");
        // A font name whose ';' is missing is still stored when its group closes.
        if (state_.dest == Destination::FontTable) commitFont();
        state_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty()) {
          closed_ = true;
          break;
        }
      } else if (c == '\\') {
        control();
      } else if (c == '\r' || c == '\n') {
        // line ends of the file carry no meaning
      } else {
        byte(static_cast<unsigned char>(c));
      }
    }
    // Reaching the end of the input without the outer closing brace is an error, even if text was
    // read.
    if (!closed_) throw VarnokError("RTF格式错误：括号不匹配。");
    flush();
    // A trailing paragraph without \par is kept only when it has runs.
    if (!paragraph_.runs.empty()) endParagraph();
    return std::move(doc_);
  }

 private:
  // Reads what follows a backslash. A word of letters may take a sign and digits, and one space
  // after it belongs to the word: "\fs24 x" gives fs with 24, and the text starts at x. Digits
  // beyond 100000000 are consumed but no longer added.
  void control() {
    // A backslash at the very end of the input does nothing.
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t s = pos_;
      while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
      std::string_view word = in_.substr(s, pos_ - s);
      bool hasParam = false;
      long param = 0;
      bool negative = false;
      if (pos_ < in_.size() && in_[pos_] == '-') {
        negative = true;
        ++pos_;
      }
      while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
        hasParam = true;
        if (param < 100000000) param = param * 10 + (in_[pos_] - '0');
        ++pos_;
      }
      if (negative) param = -param;
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      controlWord(word, hasParam, static_cast<int>(param));
      return;
    }
    ++pos_;
    switch (c) {
      case '\'': {
        // \'hh needs two more characters; if either is not hex, both are consumed and no byte is
        // produced.
        if (pos_ + 2 > in_.size()) return;
        int hi = hex(in_[pos_]), lo = hex(in_[pos_ + 1]);
        pos_ += 2;
        if (hi >= 0 && lo >= 0) byte(static_cast<unsigned char>(hi * 16 + lo));
        return;
      }
      case '\\':
      case '{':
      // Escaped braces and backslashes become literal text bytes.
      case '}': byte(static_cast<unsigned char>(c)); return;
      case '~': text(" "); return;
      case '_': text("-"); return;
      case '\r':
      // A backslash followed by a line end counts as \par.
      case '\n': controlWord("par", false, 0); return;
      default: return;  // \- optional hyphen, \* outside a group start, and the like
    }
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Dispatch goes by destination first: Skip ignores everything, the colour table takes only
  // components, and the font table takes \f ids or a skipped destination word that hides the rest
  // of that group. on is true for no parameter or a non-zero one, so "\b" and "\b1" set bold and
  // "\b0" clears it.
  void controlWord(std::string_view w, bool hasParam, int p) {
    if (state_.dest == Destination::Skip) return;
    if (state_.dest == Destination::ColorTable) {
      if (w == "red") red_ = p;
      else if (w == "green") green_ = p;
      else if (w == "blue") blue_ = p;
      return;
    }
    if (state_.dest == Destination::FontTable) {
      if (w == "f") fontId_ = p;
      else if (kSkippedDestinations.count(w)) state_.dest = Destination::Skip;
      return;
    }
    if (w == "fonttbl") {
      state_.dest = Destination::FontTable;
      return;
    }
    if (w == "colortbl") {
      state_.dest = Destination::ColorTable;
      // A second \colortbl replaces the first table.
      colors_.clear();
      red_ = green_ = blue_ = 0;
      return;
    }
    if (kSkippedDestinations.count(w)) {
      // Text read before the skip must be flushed now, because appendText drops everything once
      // the destination is Skip.
      flush();
      state_.dest = Destination::Skip;
      return;
    }
    const bool on = !hasParam || p != 0;
    if (w == "ansicpg") codePage_ = p;
    else if (w == "uc") state_.uc = std::max(0, p);
    else if (w == "u") unicode(p);
    else if (w == "par") endParagraph();
    else if (w == "line") text("\n");
    else if (w == "tab") text("\t");
    else if (w == "emdash") text("—");
    else if (w == "endash") text("–");
    else if (w == "lquote") text("‘");
    else if (w == "rquote") text("’");
    else if (w == "ldblquote") text("“");
    else if (w == "rdblquote") text("”");
    else if (w == "bullet") text("•");
    else {
      // Each word from here on may change formatting, so text read under the old formatting is
      // flushed first.
      flush();
      if (w == "pard") state_.alignment = ParagraphAlignment::Left;
      else if (w == "ql") state_.alignment = ParagraphAlignment::Left;
      else if (w == "qc") state_.alignment = ParagraphAlignment::Center;
      else if (w == "qr") state_.alignment = ParagraphAlignment::Right;
      else if (w == "qj") state_.alignment = ParagraphAlignment::Justify;
      else if (w == "plain") {
        // \plain resets character formatting to its defaults and keeps the destination, alignment
        // and uc; the font becomes the one set by \deff.
        State s;
        s.dest = state_.dest;
        s.alignment = state_.alignment;
        s.uc = state_.uc;
        s.font = defaultFont_;
        state_ = s;
      } else if (w == "deff") defaultFont_ = state_.font = p;
      else if (w == "f") state_.font = p;
      else if (w == "fs" && hasParam && p > 0) state_.sizeHalf = p;
      else if (w == "b") state_.bold = on;
      else if (w == "i") state_.italic = on;
      else if (w == "ul") state_.underline = on;
      else if (w == "ulnone") state_.underline = false;
      else if (w == "cf") state_.color = p;
    }
  }

  void byte(unsigned char b) {
    if (state_.dest == Destination::Skip) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (state_.dest == Destination::ColorTable) {
      if (b == ';') {
        // Packed as 0xRRGGBB, each component masked to 8 bits: red 255, green 128 and blue 0 give
        // 0xFF8000.
        colors_.push_back(static_cast<std::uint32_t>((red_ & 0xFF) << 16 | (green_ & 0xFF) << 8 | (blue_ & 0xFF)));
        red_ = green_ = blue_ = 0;
      }
      return;
    }
    if (state_.dest == Destination::FontTable) {
      if (b == ';')
        commitFont();
      else
        fontName_ += static_cast<char>(b);
      return;
    }
    pending_ += static_cast<char>(b);
  }

  // Decodes the collected bytes, trims spaces and stores the name under the last \f id; an empty
  // name leaves any earlier entry in place.
  void commitFont() {
    std::string name = decode(fontName_);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) fonts_[fontId_] = name;
    fontName_.clear();
  }

  std::string decode(const std::string& bytes) const {
    // Code page 936, the starting value, and 0 are read as GBK. Any other \ansicpg is read byte by
    // byte, with 0x80-0x9F mapped through kCp1252High.
    if (codePage_ == 936 || codePage_ == 0) return gbkToUtf8(bytes);
    std::string out;
    for (unsigned char b : bytes)
      appendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    return out;
  }

  void unicode(int p) {
    flush();
    std::uint32_t cp = static_cast<std::uint32_t>(p < 0 ? p + 65536 : p);
    if (cp >= 0xD800 && cp < 0xDC00) {
      highSurrogate_ = cp;
    } else {
      if (cp >= 0xDC00 && cp < 0xE000 && highSurrogate_) cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
      highSurrogate_ = 0;
      std::string s;
      appendUtf8(s, cp);
      appendText(s);
    }
    // The fallback count is set even when only a high surrogate was read.
    skip_ = state_.uc;
  }

  void text(std::string_view s) {
    if (state_.dest != Destination::Text) return;
    flush();
    appendText(s);
  }

  // Pending bytes are decoded together, so a GBK character whose two bytes come from a \' escape
  // and a literal byte is joined before decoding.
  void flush() {
    if (pending_.empty()) return;
    std::string s = decode(pending_);
    pending_.clear();
    appendText(s);
  }

  // A font id missing from the table gives RichRun's default font. The size is half the
  // half-points, so \fs21 gives 10.5. The text joins the last run when every field except the text
  // matches.
  void appendText(std::string_view s) {
    if (state_.dest != Destination::Text || s.empty()) return;
    RichRun run;
    auto f = fonts_.find(state_.font);
    run.font = f != fonts_.end() ? f->second : RichRun{}.font;
    run.sizePt = state_.sizeHalf / 2.0;
    run.bold = state_.bold;
    run.italic = state_.italic;
    run.underline = state_.underline;
    run.color = state_.color > 0 && state_.color < static_cast<int>(colors_.size())
                    ? colors_[static_cast<size_t>(state_.color)]
                    : 0;
    auto& runs = paragraph_.runs;
    if (!runs.empty()) {
      RichRun probe = runs.back();
      probe.text = run.text;
      if (probe == run) {
        runs.back().text += s;
        return;
      }
    }
    run.text = s;
    runs.push_back(std::move(run));
  }

  // The paragraph takes the alignment in force at \par, so a \qc anywhere before it counts. An
  // empty paragraph is still pushed, which keeps blank lines.
  void endParagraph() {
    flush();
    paragraph_.alignment = state_.alignment;
    doc_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = {};
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool closed_ = false;
  State state_;
  std::vector<State> stack_;
  RichText doc_;
  RichParagraph paragraph_;
  std::string pending_;
  int skip_ = 0;
  std::uint32_t highSurrogate_ = 0;
  int codePage_ = 936;
  int defaultFont_ = 0;
  // Font names by the id given with \f in the font table.
  std::map<int, std::string> fonts_;
  int fontId_ = 0;
  std::string fontName_;
  std::vector<std::uint32_t> colors_;  // index 0 is the automatic colour
  int red_ = 0, green_ = 0, blue_ = 0;
};

void escapeText(std::string& out, std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // A stray continuation byte or invalid lead byte is taken as a single byte and dropped; a
    // sequence cut off by the end of the text is clamped to what remains.
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    len = std::min(len, utf8.size() - i);
    std::string_view ch = utf8.substr(i, len);
    i += len;
    if (len == 1) {
      if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\line ";
      } else if (c == '\t') {
        out += "\\tab ";
      } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      }
      continue;
    }
    std::string gbk;
    if (tryUtf8ToGbk(ch, gbk) && !gbk.empty()) {
      for (unsigned char b : gbk) out += fmt::format("\\'{:02x}", b);
      continue;
    }
    // Outside the code page: the Unicode form with '?' for readers that do not know it.
    std::uint32_t cp = 0;
    if (len == 2) cp = (c & 0x1Fu) << 6 | (ch[1] & 0x3Fu);
    if (len == 3) cp = (c & 0x0Fu) << 12 | (ch[1] & 0x3Fu) << 6 | (ch[2] & 0x3Fu);
    if (len == 4) cp = (c & 0x07u) << 18 | (ch[1] & 0x3Fu) << 12 | (ch[2] & 0x3Fu) << 6 | (ch[3] & 0x3Fu);
    auto emit = [&](std::uint32_t unit) {
      out += fmt::format("\\u{}?", unit >= 0x8000 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit));
    };
    if (cp >= 0x10000) {
      emit(0xD800 + ((cp - 0x10000) >> 10));
      emit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      emit(cp);
    }
  }
}

}  // namespace

// Paragraphs are joined by CRLF, with no CRLF after the last, and each '\n' inside a run also
// becomes CRLF.
std::string RichText::plainText() const {
  std::string out;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    if (p) out += "\r\n";
    for (const auto& r : paragraphs[p].runs) {
      for (char c : r.text) {
        if (c == '\n')
          out += "\r\n";
        else
          out += c;
      }
    }
  }
  return out;
}

// Drops empty runs and joins neighbouring runs whose formatting is equal, the same rule appendText
// uses while parsing.
void RichText::normalise() {
  for (auto& p : paragraphs) {
    std::vector<RichRun> joined;
    for (auto& r : p.runs) {
      if (r.text.empty()) continue;
      if (!joined.empty()) {
        RichRun probe = joined.back();
        probe.text = r.text;
        if (probe == r) {
          joined.back().text += r.text;
          continue;
        }
      }
      joined.push_back(std::move(r));
    }
    p.runs = std::move(joined);
  }
}

RichText parseRtf(std::string_view rtf) { return Parser(rtf).run(); }

std::string writeRtf(const RichText& text) {
  std::vector<std::string> fonts;
  std::vector<std::uint32_t> colors;
  // Returns a value's index in the list, appending the value first when it is missing; it both
  // builds the tables and looks the indices up again.
  auto indexOf = [](auto& list, const auto& v) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == v) return i;
    list.push_back(v);
    return list.size() - 1;
  };
  // The default font is entered first, so it gets index 0 and \deff0 names it.
  indexOf(fonts, RichRun{}.font);
  for (const auto& p : text.paragraphs)
    for (const auto& r : p.runs) {
      indexOf(fonts, r.font);
      indexOf(colors, r.color);
    }

  // \ansicpg936 and \fcharset134 match the GBK bytes escapeText writes.
  std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += fmt::format("{{\\f{}\\fnil\\fcharset134 ", i);
    escapeText(out, fonts[i]);
    out += ";}";
  }
  // The colour table starts with an empty automatic entry, which is why \cf is written as the
  // colour's index plus 1.
  out += "}\r\n{\\colortbl ;";
  for (auto c : colors) out += fmt::format("\\red{}\\green{}\\blue{};", c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
  out += "}\r\n\\viewkind4\\uc1";
  for (const auto& p : text.paragraphs) {
    out += "\\pard";
    switch (p.alignment) {
      case ParagraphAlignment::Left: out += "\\ql"; break;
      case ParagraphAlignment::Center: out += "\\qc"; break;
      case ParagraphAlignment::Right: out += "\\qr"; break;
      case ParagraphAlignment::Justify: out += "\\qj"; break;
    }
    for (const auto& r : p.runs) {
      // Every run starts with \plain, so no formatting carries over from the run before. The size
      // goes out in half-points, rounded: 10.5 pt gives \fs21.
      out += fmt::format("\\plain\\f{}\\fs{}\\cf{}", indexOf(fonts, r.font),
                         static_cast<long>(std::lround(r.sizePt * 2)), indexOf(colors, r.color) + 1);
      if (r.bold) out += "\\b";
      if (r.italic) out += "\\i";
      if (r.underline) out += "\\ul";
      out += ' ';
      escapeText(out, r.text);
    }
    // Each paragraph ends with \par, so parseRtf reads back the same number of paragraphs.
    out += "\\par\r\n";
  }
  out += "}\r\n";
  return out;
}

}  // namespace varnok
