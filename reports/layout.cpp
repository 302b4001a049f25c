/*
 * Lays out a report template against its data as pages of draw items. layoutReport builds one
 * Engine per call. For each template page, runPage finds the page-level bands, builds a tree of
 * data bands with their headers, footers and groups, and registers accumulators for aggregate
 * calls in footer expressions. It then flows bands down the page with showBand, which starts a new
 * page when a band does not fit. The Engine is also the expression context: it resolves field
 * names against the current row of each table in rows_ and answers aggregate calls. Page-count
 * references are written as a marker and are patched by finishTotals only after every page exists.
 */
#include "reports/layout.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "reports/expression.h"
#include "reports/formats.h"

namespace varnok::reports {

namespace {

// Compares byte by byte, ignoring case through std::tolower; strings of different lengths never
// match.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The text that stands for the page count until the last page is known.
const std::string kTotalPagesMark = "\x01TOTALPAGES\x01";

// Decodes the code point that starts at byte i and reports its byte length in len. A byte that
// cannot start a UTF-8 sequence, or a sequence that would run past the end, is taken as one byte
// whose value is the byte itself; continuation bytes are not checked. Example: C3 A9 gives len 2
// and cp = (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0xE9.
std::uint32_t decodeChar(std::string_view s, size_t i, size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  if (len == 1) return c;
  std::uint32_t cp = c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// Each character in these ranges counts as a break opportunity on both sides, so text without
// spaces can still wrap.
bool isCjk(std::uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Per-character widths, cached per font: wrapping measures every character of every memo.
class WidthCache {
 public:
  // The measurer is held by reference, so it must outlive the cache.
  explicit WidthCache(TextMeasurer& m) : m_(m) {}
  // ch is the bytes of one code point. The measurer is asked only the first time a character is
  // seen in a font. The transparent hash lets find take the string_view directly, without building
  // a string.
  double charWidth(const FontSpec& f, std::string_view ch) {
    auto& table = tableFor(f);
    auto it = table.widths.find(ch);
    if (it != table.widths.end()) return it->second;
    const double w = m_.width(f, ch);
    table.widths.emplace(std::string(ch), w);
    return w;
  }
  // Measured once per font; -1 means not measured yet.
  double lineHeight(const FontSpec& f) {
    auto& table = tableFor(f);
    if (table.lineHeight < 0) table.lineHeight = m_.lineHeight(f);
    return table.lineHeight;
  }

 private:
  // With is_transparent and std::equal_to<>, the width map can be searched by string_view.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct Table {
    FontSpec font;
    std::unordered_map<std::string, double, Hash, std::equal_to<>> widths;
    double lineHeight = -1;
  };
  // Memos mostly share a few fonts: a short list beats hashing the font per character.
  Table& tableFor(const FontSpec& f) {
    // Consecutive calls usually ask for the same font as the previous call.
    if (last_ && last_->font == f) return *last_;
    for (auto& t : tables_)
      if (t->font == f) return *(last_ = t.get());
    // Tables are held through unique_ptr, so last_ stays valid when tables_ reallocates.
    tables_.push_back(std::make_unique<Table>());
    tables_.back()->font = f;
    return *(last_ = tables_.back().get());
  }
  TextMeasurer& m_;
  std::vector<std::unique_ptr<Table>> tables_;
  Table* last_ = nullptr;
};

// Splits text into paragraphs at '\n', dropping one trailing '\r' from each. With wordWrap, each
// paragraph is filled greedily up to width. A line breaks at the last space or CJK opportunity, or
// inside a word when there is none. Without wordWrap, each paragraph becomes one line of any
// length. An empty text yields one empty line, and a trailing '\n' yields a final empty line.
std::vector<std::string> wrapWithCache(std::string_view text, double width, const FontSpec& font, WidthCache& cache,
                                       bool wordWrap) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (!wordWrap) {
      out.emplace_back(para);
    } else {
      // greedy fill; breakAt is the byte after the last break opportunity in the current line
      std::string line;
      double lineW = 0;
      size_t breakLen = 0;   // bytes of line kept when breaking at the opportunity
      size_t resumeAt = 0;   // bytes of line carried to the next line start (after the opportunity)
      bool haveBreak = false;
      size_t i = 0;
      while (i < para.size()) {
        size_t len = 1;
        const std::uint32_t cp = decodeChar(para, i, len);
        const std::string_view ch = para.substr(i, len);
        const double cw = cache.charWidth(font, ch);
        // An overflowing character forces a break, except a space, which may hang past the edge. A
        // character on an empty line also never forces a break, so a character wider than width is
        // still placed and the loop moves on.
        if (lineW + cw > width && !line.empty() && cp != ' ') {
          // Example, width 50, every character 10 wide, text "ab cd ef": the space after "d" is
          // kept at width 60 with breakLen 6. "e" then overflows, "ab cd" is emitted without its
          // trailing space, and the next line is "ef". Without an opportunity, the whole line is
          // emitted and the character starts the next one.
          if (haveBreak && breakLen > 0) {
            std::string rest = line.substr(resumeAt);
            std::string kept = line.substr(0, breakLen);
            while (!kept.empty() && kept.back() == ' ') kept.pop_back();
            out.push_back(kept);
            line = rest;
          } else {
            out.push_back(line);
            line.clear();
          }
          // measure the carried part again
          lineW = 0;
          for (size_t k = 0; k < line.size();) {
            size_t l2 = 1;
            decodeChar(line, k, l2);
            lineW += cache.charWidth(font, std::string_view(line).substr(k, l2));
            k += l2;
          }
          haveBreak = false;
          breakLen = resumeAt = 0;
          // i is not advanced, so the overflowing character is tried on the new line.
          continue;  // place the same character again
        }
        // A space never triggers a break; the line may be broken just after it.
        if (cp == ' ') {
          line += ' ';
          lineW += cw;
          haveBreak = true;
          breakLen = resumeAt = line.size();
          ++i;
          continue;
        }
        if (isCjk(cp) && !line.empty()) {  // a break opportunity before every CJK character
          haveBreak = true;
          breakLen = resumeAt = line.size();
        }
        line.append(ch);
        lineW += cw;
        if (isCjk(cp)) {  // and after it
          haveBreak = true;
          breakLen = resumeAt = line.size();
        }
        i += len;
      }
      while (!line.empty() && line.back() == ' ' && line.size() > 1 && lineW > width) line.pop_back();
      out.push_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

// ---- the band tree -----------------------------------------------------------------------

struct DataNode {
  // The data band that prints once for each row.
  const Band* band = nullptr;
  // header and footer are the Header and Footer bands that buildTree attached to this band; either
  // may be null.
  const Band* header = nullptr;
  const Band* footer = nullptr;
  // Group headers that stood directly above the band, in top order, outermost first.
  std::vector<const Band*> groupHeaders;
  std::vector<const Band*> groupFooters;  // parallel to groupHeaders; null when none
  // Data nodes printed under each row of this band.
  std::vector<DataNode*> details;
  // Null when the band names no dataset; band->rowCount then decides how many times the band
  // prints.
  const DataTable* table = nullptr;
};

// Running values of one aggregate call. Each printed row of dataBand feeds them, and they are
// cleared after owner prints unless bit value 2 is set in the node's flags.
struct Accumulator {
  const ExprNode* node = nullptr;
  const Band* dataBand = nullptr;
  const Band* owner = nullptr;
  // min and max hold meaning only once count > 0; accumulate seeds both from the first value.
  double sum = 0, min = 0, max = 0;
  long count = 0;
  void reset() {
    sum = min = max = 0;
    count = 0;
  }
};

// A memo or other object prepared for placing: content evaluated, size after stretching.
struct Prepared {
  const ReportObject* obj = nullptr;
  std::string text;
  std::vector<std::string> lines;
  // top includes shift, and height includes growth.
  double top = 0, height = 0;
  // growth is how much the memo stretched. shift is how far objects above it that grew pushed it
  // down.
  double growth = 0, shift = 0;
  // The text still holds the page-count marker, so it is wrapped again once the total is known.
  bool needsTotal = false;
};

// Holds all state for one layout pass. As ExprContext it answers names and aggregates during
// evaluation, so a value depends on rows_ and the accumulators at the moment a band is prepared.
// run moves the result out, so an Engine is used once.
class Engine : public ExprContext {
 public:
  Engine(const ReportTemplate& t, const ReportData& d, TextMeasurer& m, const LayoutOptions& o)
      : tpl_(t), data_(d), cache_(m), options_(o) {
    // A fixed time from the options makes Date and Time repeatable. Otherwise the local clock is
    // read once, so every use in the run agrees.
    if (o.now) {
      now_ = *o.now;
    } else {
      const std::time_t tt = std::time(nullptr);
      std::tm tm{};
      localtime_r(&tt, &tm);
      // A day number plus the time of day as a fraction. Example: 18:00 adds 64800 / 86400 = 0.75.
      now_ = encodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
             (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
    }
  }

  // Every template page adds to one result, and page numbers continue across template pages.
  // Totals are patched last because they count every page.
  LayoutResult run() {
    if (tpl_.pages.empty()) result_.warnings.push_back("报表模板没有报表页");
    for (const auto& page : tpl_.pages) runPage(page);
    finishTotals();
    return std::move(result_);
  }

  // ---- ExprContext ----
  std::optional<Value> lookup(std::string_view rawName) override {
    std::string_view name = rawName;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) return std::nullopt;
    // Dataset."Field" (also Dataset.Field)
    size_t dot = name.find(".\"");
    std::string_view ds, field;
    // Quoted form: Orders."Unit Price" splits into dataset Orders and field Unit Price. The name
    // must end with the quote.
    if (dot != std::string_view::npos && name.size() > dot + 2 && name.back() == '"') {
      ds = name.substr(0, dot);
      field = name.substr(dot + 2, name.size() - dot - 3);
    } else if ((dot = name.find('.')) != std::string_view::npos) {
      ds = name.substr(0, dot);
      field = name.substr(dot + 1);
    }
    // A prefix that names no dataset falls through to the other lookups. A known dataset with an
    // unknown field raises ExpressionError.
    if (!ds.empty()) {
      if (const DataTable* t = data_.find(ds)) {
        const int f = t->fieldIndex(field);
        if (f < 0) throw ExpressionError(fmt::format("数据集 {} 没有字段 {}", t->name(), field));
        // A table that is not being printed reads its first row. A table with no rows gives a null
        // Value.
        const int row = currentRow(t);
        if (row < 0) return Value{};
        return t->get(row, f);
      }
    }
    // The page number counted over the whole run.
    if (iequals(name, "Page") || iequals(name, "Page#")) return static_cast<double>(pageNo_);
    if (iequals(name, "TotalPages") || iequals(name, "TotalPages#")) {
      // Returns a marker string; prepareBand detects it and finishTotals replaces it.
      usedTotal_ = true;
      return kTotalPagesMark;
    }
    if (iequals(name, "Line") || iequals(name, "Line#")) return static_cast<double>(line_);
    // Date is the whole-day part of now_, and Time is the fraction.
    if (iequals(name, "Date")) return DateTimeValue{std::floor(now_)};
    if (iequals(name, "Time")) return DateTimeValue{now_ - std::floor(now_)};
    // Option values win over template variables of the same name.
    for (const auto& [k, v] : options_.values)
      if (iequals(k, name)) return v;
    for (const auto& var : tpl_.variables) {
      if (!iequals(var.name, name)) continue;
      // A value that contains CRLF is returned as text. Any other non-empty value is evaluated as
      // an expression, which may look up further variables. The depth limit stops reference
      // cycles, and the guard lowers the depth on return or on throw.
      if (var.value.find("\r\n") != std::string::npos) return var.value;
      if (var.value.empty()) return std::string();
      if (varDepth_ > 16) throw ExpressionError(fmt::format("变量 {} 循环引用", var.name));
      ++varDepth_;
      struct Guard {
        int& d;
        ~Guard() { --d; }
      } g{varDepth_};
      return evaluate(exprs_.get(var.value), *this);
    }
    return std::nullopt;
  }

  // Accumulators are keyed by node address, as registerAggregates stored them. Avg over no values
  // gives 0, and so do Min and Max.
  Value aggregate(const ExprNode& node) override {
    auto it = accumulators_.find(&node);
    if (it == accumulators_.end()) return 0.0;  // not in a footer: nothing collected
    const Accumulator& a = it->second;
    switch (node.func) {
      case AggregateFunc::Sum: return a.sum;
      case AggregateFunc::Count: return static_cast<double>(a.count);
      case AggregateFunc::Avg: return a.count ? a.sum / static_cast<double>(a.count) : 0.0;
      case AggregateFunc::Min: return a.min;
      case AggregateFunc::Max: return a.max;
    }
    return 0.0;
  }

  double now() override { return now_; }

 private:
  // ---- data rows ----
  int currentRow(const DataTable* t) const {
    // rows_ holds the row being printed for each table. Tables without an entry read row 0, or -1
    // when they have no rows.
    auto it = rows_.find(t);
    if (it != rows_.end()) return it->second;
    return t->rowCount() > 0 ? 0 : -1;
  }

  void warnOnce(const std::string& w) {
    // Each distinct warning text is reported once per run, in the order first seen.
    if (warned_.insert(w).second) result_.warnings.push_back(w);
  }

  // A bracket's content: a name first, an expression otherwise.
  Value evalText(const std::string& text, const void* scope = nullptr) {
    // A bracket that names a field, variable or built-in value is resolved directly; anything else
    // is parsed and evaluated.
    if (auto v = lookup(text)) return *v;
    return evaluate(exprs_.get(text, scope), *this);
  }

  // ---- building the tree ----
  void buildTree(const ReportPage& page) {
    // Rebuilt for each template page. nodes_ owns every node, and roots_ lists the top-level ones
    // in page order.
    nodes_.clear();
    roots_.clear();
    // Only bands that take part in the data tree are kept; runPage finds the page-level bands
    // separately.
    std::vector<const Band*> sorted;
    for (const auto& b : page.bands) {
      switch (b.kind) {
        case BandKind::Header: case BandKind::Footer: case BandKind::MasterData: case BandKind::DetailData:
        case BandKind::SubdetailData: case BandKind::GroupHeader: case BandKind::GroupFooter:
          sorted.push_back(&b);
          break;
        default:
          break;
      }
    }
    // Position on the page decides the structure. Each Header and GroupHeader belongs to the next
    // data band below it. The stable sort keeps bands with equal tops in template order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Band* a, const Band* b) { return a->top < b->top; });
    const Band* pendingHeader = nullptr;
    std::vector<const Band*> pendingGroups;
    DataNode* lastMaster = nullptr;
    DataNode* lastDetail = nullptr;
    // Pairs of (node, index into its groupHeaders) in opening order.
    std::vector<std::pair<DataNode*, size_t>> openGroups;  // group headers waiting for footers
    for (const Band* b : sorted) {
      switch (b->kind) {
        case BandKind::Header: pendingHeader = b; break;
        case BandKind::GroupHeader: pendingGroups.push_back(b); break;
        case BandKind::MasterData: case BandKind::DetailData: case BandKind::SubdetailData: {
          auto node = std::make_unique<DataNode>();
          node->band = b;
          node->header = pendingHeader;
          node->groupHeaders = pendingGroups;
          node->groupFooters.assign(pendingGroups.size(), nullptr);
          pendingHeader = nullptr;
          pendingGroups.clear();
          if (!b->dataSetName.empty()) {
            node->table = data_.find(b->dataSetName);
            // The node is destroyed at break. Its header and groups were already taken from the
            // pending lists, so they are dropped with it.
            if (!node->table) {  // the band goes, and with it its header and groups
              warnOnce(fmt::format("{}：数据集 {} 不存在，带区不打印", b->name, b->dataSetName));
              break;
            }
          }
          for (size_t i = 0; i < node->groupHeaders.size(); ++i) openGroups.emplace_back(node.get(), i);
          DataNode* raw = node.get();
          nodes_.push_back(std::move(node));
          // A MasterData band starts a new root. DetailData attaches to the last master, and
          // SubdetailData attaches to the last detail. A detail without a master, or a subdetail
          // without a detail, becomes a root itself, with a warning.
          if (b->kind == BandKind::MasterData || (b->kind == BandKind::DetailData && !lastMaster) ||
              (b->kind == BandKind::SubdetailData && !lastDetail)) {
            if (b->kind != BandKind::MasterData) warnOnce(fmt::format("{}：没有上级数据带区，按主数据带区打印", b->name));
            roots_.push_back(raw);
            lastMaster = raw;
            // A new root ends the previous detail, so a later subdetail needs a new detail band
            // first.
            lastDetail = nullptr;
          } else if (b->kind == BandKind::DetailData) {
            lastMaster->details.push_back(raw);
            lastDetail = raw;
          } else {
            lastDetail->details.push_back(raw);
          }
          break;
        }
        case BandKind::Footer: {
          bool attached = false;
          // A footer goes to the most recently created node that has no footer yet.
          for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
            if (!(*it)->footer) {
              (*it)->footer = b;
              attached = true;
              break;
            }
          if (!attached) warnOnce(fmt::format("{}：页脚没有对应的数据带区，不打印", b->name));
          break;
        }
        case BandKind::GroupFooter: {
          bool attached = false;
          // A group footer closes the most recently opened group header that still lacks a footer,
          // across all nodes.
          for (auto it = openGroups.rbegin(); it != openGroups.rend(); ++it)
            if (!it->first->groupFooters[it->second]) {
              it->first->groupFooters[it->second] = b;
              attached = true;
              break;
            }
          if (!attached) warnOnce(fmt::format("{}：分组页脚没有对应的分组页眉，不打印", b->name));
          break;
        }
        default: break;
      }
    }
    // Headers and groups left with no data band below them never print.
    if (pendingHeader) warnOnce(fmt::format("{}：页眉下面没有数据带区，不打印", pendingHeader->name));
    for (const Band* g : pendingGroups) warnOnce(fmt::format("{}：分组页眉下面没有数据带区，不打印", g->name));
  }

  const Band* findBand(const ReportPage& page, BandKind k) const {
    // Returns the first band of the kind; later bands of the same kind are ignored.
    for (const auto& b : page.bands)
      if (b.kind == k) return &b;
    return nullptr;
  }

  const Band* findBandByName(const ReportPage& page, const std::string& name) const {
    // Band names match regardless of case.
    for (const auto& b : page.bands)
      if (iequals(b.name, name)) return &b;
    return nullptr;
  }

  // Scans footers, group footers, the page footer, the summary and child bands for aggregate calls
  // in memo expressions, and makes one accumulator per call. An aggregate without a band argument
  // counts the data band its footer belongs to. When the footer is tied to no node, it counts the
  // first root.
  void registerAggregates(const ReportPage& page) {
    accumulators_.clear();
    auto ownerDefault = [&](const Band& owner) -> const Band* {
      for (const auto& n : nodes_) {
        if (n->footer == &owner) return n->band;
        for (const Band* gf : n->groupFooters)
          if (gf == &owner) return n->band;
      }
      return roots_.empty() ? nullptr : roots_.front()->band;
    };
    for (const auto& b : page.bands) {
      if (b.kind != BandKind::Footer && b.kind != BandKind::GroupFooter && b.kind != BandKind::PageFooter &&
          b.kind != BandKind::ReportSummary && b.kind != BandKind::Child)
        continue;
      for (const auto& o : b.objects) {
        if ((o.kind != ObjectKind::Memo && o.kind != ObjectKind::Rich) || !o.allowExpressions) continue;
        for (const auto& part : splitMemo(o.text, o.openDelimiter, o.closeDelimiter)) {
          if (!part.expression) continue;
          const ExprNode* root = nullptr;
          try {
            // Parsed with the same text and scope that memoText later passes to evalText;
            // aggregate() finds accumulators by node address.
            root = &exprs_.get(part.text, &o);
          } catch (const ExpressionError&) {
            continue;  // reported when the memo is printed
          }
          std::vector<const ExprNode*> aggs;
          collectAggregates(*root, aggs);
          for (const ExprNode* a : aggs) {
            Accumulator acc;
            acc.node = a;
            acc.owner = &b;
            // When a named band is not found, dataBand stays null, so the accumulator never
            // collects and reports zeros.
            acc.dataBand = a->band.empty() ? ownerDefault(b) : findBandByName(page, a->band);
            if (!acc.dataBand) warnOnce(fmt::format("{}：聚合函数的带区 {} 不存在", o.name, a->band));
            accumulators_.emplace(a, acc);
          }
        }
      }
    }
  }

  // Called once for each printed data row of dataBand, visible or not. Each matching aggregate's
  // argument is evaluated in the current row. Count adds 1 for every row; the other functions skip
  // null values. Example: values 4, null and 8 give sum 12, count 2, Avg 6, Min 4 and Max 8.
  void accumulate(const Band& dataBand) {
    for (auto& [node, acc] : accumulators_) {
      if (acc.dataBand != &dataBand) continue;
      double v = 1;
      if (node->func != AggregateFunc::Count) {
        try {
          const Value val = evaluate(*node->args[0], *this);
          if (isNull(val)) continue;
          v = toNumber(val);
        } catch (const ExpressionError& e) {
          warnOnce(fmt::format("聚合函数：{}", e.what()));
          continue;
        }
      }
      if (acc.count == 0) acc.min = acc.max = v;
      acc.min = std::min(acc.min, v);
      acc.max = std::max(acc.max, v);
      acc.sum += v;
      ++acc.count;
    }
  }

  // Clears the accumulators a band owns once it has printed, so the next group or footer starts
  // from zero; bit value 2 in the node's flags keeps a running value.
  void resetOwned(const Band& owner) {
    for (auto& [node, acc] : accumulators_)
      if (acc.owner == &owner && !(node->flags & 2)) acc.reset();
  }

  // ---- preparing a band ----
  std::string memoText(const ReportObject& o) {
    // A memo bound to a dataset field shows that field formatted and ignores its text. An error
    // becomes a warning and empty text.
    if (!o.dataSetName.empty() && !o.dataField.empty()) {
      try {
        const Value v = evalText(o.dataSetName + ".\"" + o.dataField + "\"");
        return formatValue(v, o.format, o.hideZeros);
      } catch (const VarnokError& e) {
        warnOnce(fmt::format("{}：{}", o.name, e.what()));
        return {};
      }
    }
    // Without expressions the text is shown as written, brackets included.
    if (!o.allowExpressions) return o.text;
    std::string out;
    for (const auto& part : splitMemo(o.text, o.openDelimiter, o.closeDelimiter)) {
      if (!part.expression) {
        out += part.text;
        continue;
      }
      try {
        const Value v = evalText(part.text, &o);
        // A format given inside the bracket overrides the memo's own format. A part that fails
        // adds nothing, and the rest of the memo still prints.
        out += formatValue(v, part.format.empty() ? o.format : inlineFormat(part.format), o.hideZeros);
      } catch (const VarnokError& e) {
        warnOnce(fmt::format("{}：{}", o.name, e.what()));
      }
    }
    return out;
  }

  double textHeight(const ReportObject& o, size_t lineCount) {
    // Lines times (line height plus spacing), plus gapY above and below, plus part of the frame
    // width when frame bits 4 or 8 are set. Example: 3 lines, line height 15, spacing 2, gapY 1
    // gives 3 × 17 + 2 = 53.
    const double lh = cache_.lineHeight(o.font) + o.lineSpacing;
    double h = static_cast<double>(lineCount) * lh + 2 * o.gapY;
    if (o.frame.typ & 4) h += (o.frame.width - 1) / 2;
    if (o.frame.typ & 8) h += o.frame.width / 2;
    return h;
  }

  std::vector<std::string> wrapMemo(const ReportObject& o, const std::string& text) {
    // Wrapping uses the inner width, minus gapX on both sides and at least 1.
    const double w = std::max(1.0, o.width - 2 * o.gapX);
    return wrapWithCache(text, w, o.font, cache_, o.wordWrap);
  }

  // Evaluates a band's objects and stretches them; returns the band height.
  double prepareBand(const Band& band, std::vector<Prepared>& out) {
    out.clear();
    for (const auto& o : band.objects) {
      Prepared p;
      p.obj = &o;
      p.top = o.top;
      p.height = o.height;
      if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Rich) {
        p.text = memoText(o);
        // For sizing, text with the page-count marker is wrapped with "0" in its place.
        // finishTotals wraps it again with the real count, but the height stays as sized here.
        p.needsTotal = p.text.find(kTotalPagesMark) != std::string::npos;
        p.lines = wrapMemo(o, p.needsTotal ? replaceTotal(p.text, "0") : p.text);
        // Only visible stretching memos grow, and they never shrink below their designed height.
        if (o.visible && o.stretchMode != StretchMode::DontStretch) {
          const double auto_ = textHeight(o, p.lines.size());
          if (auto_ > p.height) {
            p.growth = auto_ - p.height;
            p.height = auto_;
          }
        }
      }
      out.push_back(std::move(p));
    }
    // shift objects below a grown memo
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return out[a].obj->top < out[b].obj->top; });
    for (size_t ii = 0; ii < order.size(); ++ii) {
      Prepared& p = out[order[ii]];
      if (p.obj->shiftMode == ShiftMode::DontShift) continue;
      for (size_t jj = 0; jj < ii; ++jj) {
        const Prepared& q = out[order[jj]];
        if (q.growth + q.shift <= 0) continue;
        const ReportObject& a = *q.obj;
        const ReportObject& b = *p.obj;
        // Uses the designed positions, with 0.01 of tolerance for touching edges. Example: a memo
        // at top 10, height 20, grows by 15. An overlapping object at top 30 shifts by 15 to top
        // 45, and anything under it also shifts by 15.
        const bool below = b.top >= a.top + a.height - 0.01;
        const bool overlapsX = b.left < a.left + a.width && a.left < b.left + b.width;
        if (below && overlapsX) p.shift = std::max(p.shift, q.shift + q.growth);
      }
      p.top = p.obj->top + p.shift;
    }
    double height = band.height;
    // A stretched band takes the height of its lowest visible object, taller or shorter than
    // designed, and keeps its designed height when that bottom is not above 0. MaxHeight objects
    // then extend down to the band's bottom.
    if (band.stretched && !out.empty()) {
      double maxBottom = 0;
      for (const auto& p : out)
        if (p.obj->visible) maxBottom = std::max(maxBottom, p.top + p.height);
      height = std::max(maxBottom, 0.0);
      if (maxBottom <= 0) height = band.height;
      for (auto& p : out)
        if (p.obj->stretchMode == StretchMode::MaxHeight && p.obj->visible) p.height = std::max(p.height, height - p.top);
    }
    return height;
  }

  static std::string replaceTotal(std::string s, const std::string& total) {
    // Replaces every occurrence of the marker.
    for (size_t at; (at = s.find(kTotalPagesMark)) != std::string::npos;) s.replace(at, kTotalPagesMark.size(), total);
    return s;
  }

  // Turns band-relative positions into page positions, using margins in mm times kPxPerMm plus
  // bandY. Items go onto the last page, so a page must already be started.
  void place(const std::vector<Prepared>& prepared, double bandY) {
    const double ox = page_->leftMargin * kPxPerMm;
    const double oy = page_->topMargin * kPxPerMm + bandY;
    for (const auto& p : prepared) {
      const ReportObject& o = *p.obj;
      if (!o.visible) continue;
      DrawItem d;
      d.name = o.name;
      d.x = ox + o.left;
      d.y = oy + p.top;
      d.w = o.width;
      d.h = p.height;
      d.frame = o.frame;
      d.fill = o.fill;
      switch (o.kind) {
        case ObjectKind::Memo:
        case ObjectKind::Rich:
          d.kind = DrawItem::Kind::Text;
          d.lines = p.lines;
          d.font = o.font;
          d.hAlign = o.hAlign;
          d.vAlign = o.vAlign;
          d.gapX = o.gapX;
          d.gapY = o.gapY;
          d.lineSpacing = o.lineSpacing;
          d.clipped = o.clipped;
          break;
        case ObjectKind::Line:
          d.kind = DrawItem::Kind::Line;
          if (!o.diagonal) {
            // A straight line is collapsed to horizontal or vertical by its longer side.
            if (o.width > o.height) d.h = 0;
            else d.w = 0;
          }
          break;
        case ObjectKind::Shape:
          d.kind = DrawItem::Kind::Shape;
          d.shape = o.shape;
          break;
        case ObjectKind::Picture:
          d.kind = DrawItem::Kind::Image;
          d.image = o.image;
          d.stretched = o.stretched;
          d.keepAspectRatio = o.keepAspectRatio;
          d.center = o.center;
          break;
      }
      // Records the page and index of the item about to be pushed, so finishTotals can wrap its
      // text again.
      if (p.needsTotal) pendingTotals_.push_back({result_.pages.size() - 1, currentItems().size(), p.text, &o});
      currentItems().push_back(std::move(d));
    }
  }

  std::vector<DrawItem>& currentItems() { return result_.pages.back().items; }

  // ---- page flow ----
  double footerReserve() const {
    // Space kept free at the bottom for the page footer. None is kept on page 1 of the run when
    // the footer is not printed there.
    if (!pageFooter_) return 0;
    if (pageNo_ == 1 && !pageFooter_->printOnFirstPage) return 0;
    return pageFooter_->height;
  }

  double freeSpace() const { return page_->printableHeightPx() - footerReserve() - curY_; }

  // Title, page header, column header and reprinted headers go in that order, with the title first
  // when titleBeforeHeader is set. inPageStart_ lets them print without a fit check. pageEmpty_ is
  // set only afterwards, so a band too tall for a fresh page is placed and clipped instead of
  // starting pages without end.
  void startPage() {
    LaidOutPage lp;
    lp.widthMm = page_->paperWidth;
    lp.heightMm = page_->paperHeight;
    result_.pages.push_back(std::move(lp));
    // pageNo_ counts across the whole run; pageInRun_ restarts for each template page.
    ++pageNo_;
    ++pageInRun_;
    curY_ = 0;
    inPageStart_ = true;
    const bool first = pageInRun_ == 1;
    if (first && title_ && page_->titleBeforeHeader) showBand(*title_);
    if (pageHeader_ && !(first && !pageHeader_->printOnFirstPage)) showBand(*pageHeader_);
    if (first && title_ && !page_->titleBeforeHeader) showBand(*title_);
    if (columnHeader_) showBand(*columnHeader_);
    for (const Band* h : reprint_) showBand(*h);
    inPageStart_ = false;
    pageEmpty_ = true;
  }

  void endPage(bool last) {
    // The footer goes at the bottom of the printable area, whatever curY_ is. It is skipped on the
    // run's first or last page when its flags say so.
    if (pageFooter_) {
      const bool first = pageInRun_ == 1;
      const bool skip = (first && !pageFooter_->printOnFirstPage) || (last && !pageFooter_->printOnLastPage);
      if (!skip) {
        std::vector<Prepared> prepared;
        prepareBand(*pageFooter_, prepared);
        place(prepared, page_->printableHeightPx() - pageFooter_->height);
        resetOwned(*pageFooter_);
      }
    }
  }

  void newPage() {
    endPage(false);
    startPage();
  }

  // Places a band at the current position, breaking the page when it does not fit.
  void showBand(const Band& band, bool isDataRow = false) {
    // An invisible band places nothing but still feeds aggregates and may print its child.
    if (!band.visible) {
      if (isDataRow) accumulate(band);
      showChild(band);
      return;
    }
    std::vector<Prepared> prepared;
    double h = prepareBand(band, prepared);
    // When the band does not fit and the page already holds data, the page breaks and the band is
    // prepared again, since values such as Page change.
    if (!inPageStart_ && h > freeSpace() + 0.01 && !pageEmpty_) {
      newPage();
      h = prepareBand(band, prepared);
    } else if (!inPageStart_ && h > freeSpace() + 0.01) {
      warnOnce(fmt::format("{}：带区高于可打印区域，超出部分被截去", band.name));
    }
    place(prepared, curY_);
    curY_ += h;
    if (!inPageStart_) pageEmpty_ = false;
    if (isDataRow) accumulate(band);
    // Resetting after accumulate means a footer's own totals clear right after it prints.
    resetOwned(band);
    showChild(band);
  }

  void showChild(const Band& band) {
    // A missing target, or one that is not a Child band, only warns. The depth limit of 32 stops
    // chains that lead back to themselves.
    if (band.child.empty()) return;
    const Band* child = findBandByName(*page_, band.child);
    if (!child || child->kind != BandKind::Child) {
      warnOnce(fmt::format("{}：子带区 {} 不存在", band.name, band.child));
      return;
    }
    if (++childDepth_ > 32) {
      --childDepth_;
      warnOnce(fmt::format("{}：子带区循环引用", band.name));
      return;
    }
    // An invisible child with printChildIfInvisible goes through showBand, which places nothing
    // for it but follows its own child.
    if (child->visible || child->printChildIfInvisible) showBand(*child);
    --childDepth_;
  }

  // Rows of a node under the current rows of its parents.
  std::vector<int> rowsOf(const DataNode& n, const DataNode* parent) {
    std::vector<int> rows;
    if (!n.table) {
      // A band without a dataset prints rowCount times, as rows 0 to rowCount-1.
      for (int i = 0; i < n.band->rowCount; ++i) rows.push_back(i);
      return rows;
    }
    int pidField = -1, idField = -1;
    // A node on a different table from its parent keeps only rows whose PID equals the parent's
    // current ID. When either field is missing, every row passes this test.
    if (parent && parent->table && parent->table != n.table) {
      pidField = n.table->fieldIndex("PID");
      idField = parent->table->fieldIndex("ID");
    }
    const Value parentId = (pidField >= 0 && idField >= 0 && currentRow(parent->table) >= 0)
                               ? parent->table->get(currentRow(parent->table), idField)
                               : Value{};
    const int saved = currentRow(n.table);
    for (int r = 0; r < n.table->rowCount(); ++r) {
      if (pidField >= 0 && idField >= 0) {
        const Value& pid = n.table->get(r, pidField);
        const auto a = tryNumber(pid), b = tryNumber(parentId);
        // Compared as numbers when both convert and neither is null, otherwise by their text.
        const bool same = (a && b && !isNull(pid) && !isNull(parentId)) ? *a == *b : toText(pid) == toText(parentId);
        if (!same) continue;
      }
      if (!n.band->filter.empty()) {
        // The filter sees this table on the candidate row. The saved row is restored after the
        // loop.
        rows_[n.table] = r;
        try {
          if (!toBool(evalText(n.band->filter))) continue;
        } catch (const VarnokError& e) {
          warnOnce(fmt::format("{}：筛选条件 {}", n.band->name, e.what()));
          continue;
        }
      }
      rows.push_back(r);
      // For a dataset band, a positive rowCount caps how many rows print.
      if (n.band->rowCount > 0 && static_cast<int>(rows.size()) >= n.band->rowCount) break;
    }
    rows_[n.table] = saved;
    return rows;
  }

  // For each node, prints its header before the first row and walks its rows with their details
  // under each one. Groups open and close when a condition's text changes. Group footers and the
  // footer follow the last row. A node with no printed rows prints nothing at all, not even its
  // header or footer.
  void showTree(const std::vector<DataNode*>& nodes, const DataNode* parent) {
    for (DataNode* n : nodes) {
      if (!n->table && n->band->rowCount == 0) continue;
      const std::vector<int> rows = rowsOf(*n, parent);
      bool any = false;
      std::vector<std::string> groupValues(n->groupHeaders.size());
      for (size_t ri = 0; ri < rows.size(); ++ri) {
        if (n->table) rows_[n->table] = rows[ri];
        // Unless printIfDetailEmpty is set, a row whose details have no rows is skipped, and it
        // does not take part in group tracking.
        if (!n->band->printIfDetailEmpty && !n->details.empty()) {
          bool detailRows = false;
          for (const DataNode* d : n->details)
            if ((d->table || d->band->rowCount > 0) && !rowsOf(*d, n).empty()) detailRows = true;
          if (!detailRows) continue;
        }
        // group values of this row
        std::vector<std::string> values(n->groupHeaders.size());
        for (size_t g = 0; g < values.size(); ++g) {
          try {
            values[g] = toText(evalText(n->groupHeaders[g]->condition));
          } catch (const VarnokError& e) {
            warnOnce(fmt::format("{}：分组条件 {}", n->groupHeaders[g]->name, e.what()));
          }
        }
        if (!any) {
          if (n->header) {
            showBand(*n->header);
            if (n->header->reprintOnNewPage) reprint_.push_back(n->header);
          }
          for (const Band* gh : n->groupHeaders) openGroup(*gh);
        } else {
          // Finds the first level whose value changed; all inner levels close and reopen with it.
          // Example with groups Country and City: moving from (FR, Paris) to (FR, Lyon) reopens
          // only City. Moving to (DE, Berlin) closes City and then Country, then opens Country and
          // then City.
          size_t changed = values.size();
          for (size_t g = 0; g < values.size(); ++g)
            if (values[g] != groupValues[g]) {
              changed = g;
              break;
            }
          if (changed < values.size()) {
            // footers close with the previous row's values
            const int row = n->table ? rows_[n->table] : 0;
            if (n->table) rows_[n->table] = rows[ri - 1];
            for (size_t g = values.size(); g-- > changed;) closeGroup(*n, g);
            if (n->table) rows_[n->table] = row;
            for (size_t g = changed; g < values.size(); ++g) openGroup(*n->groupHeaders[g]);
          }
        }
        groupValues = values;
        any = true;
        line_ = static_cast<int>(ri) + 1;
        // startNewPage breaks before every row but the first, unless the page is still empty.
        if (n->band->startNewPage && ri > 0 && !pageEmpty_) newPage();
        showBand(*n->band, true);
        showTree(n->details, n);
        // A detail node on the same table moves that table's row. Restoring it lets the footers
        // after the loop see this node's last row.
        if (n->table) rows_[n->table] = rows[ri];
      }
      if (any) {
        // Inner groups close first.
        for (size_t g = n->groupHeaders.size(); g-- > 0;) closeGroup(*n, g);
        if (n->footer) showBand(*n->footer);
        // Once the node is done, its header stops reprinting on new pages.
        if (n->header) std::erase(reprint_, n->header);
      }
    }
  }

  void openGroup(const Band& gh) {
    showBand(gh);
    // Repeated at the top of each new page until closeGroup removes it.
    if (gh.reprintOnNewPage) reprint_.push_back(&gh);
  }

  void closeGroup(const DataNode& n, size_t g) {
    if (n.groupFooters[g]) showBand(*n.groupFooters[g]);
    std::erase(reprint_, n.groupHeaders[g]);
  }

  // Page-level bands, reprints and current rows reset for each template page. pageNo_ and the
  // pending totals carry across template pages.
  void runPage(const ReportPage& page) {
    page_ = &page;
    title_ = findBand(page, BandKind::ReportTitle);
    pageHeader_ = findBand(page, BandKind::PageHeader);
    columnHeader_ = findBand(page, BandKind::ColumnHeader);
    pageFooter_ = findBand(page, BandKind::PageFooter);
    summary_ = findBand(page, BandKind::ReportSummary);
    reprint_.clear();
    rows_.clear();
    pageInRun_ = 0;
    buildTree(page);
    registerAggregates(page);
    startPage();
    showTree(roots_, nullptr);
    if (summary_) showBand(*summary_);
    endPage(true);
  }

  void finishTotals() {
    // The total counts the pages of every template page in the run. Only the lines are wrapped
    // again; height and position stay as laid out with "0".
    const std::string total = std::to_string(result_.pages.size());
    for (const auto& t : pendingTotals_) {
      DrawItem& d = result_.pages[t.page].items[t.item];
      d.lines = wrapMemo(*t.obj, replaceTotal(t.text, total));
    }
  }

  // page and item index into result_.pages. They stay valid because pages and items are only
  // appended.
  struct PendingTotal {
    size_t page, item;
    std::string text;
    const ReportObject* obj;
  };

  const ReportTemplate& tpl_;
  const ReportData& data_;
  WidthCache cache_;
  const LayoutOptions& options_;
  double now_ = 0;
  ExpressionCache exprs_;
  LayoutResult result_;
  std::set<std::string> warned_;
  // The row being printed for each table; it also drives field lookups from expressions.
  std::map<const DataTable*, int> rows_;
  std::vector<std::unique_ptr<DataNode>> nodes_;
  std::vector<DataNode*> roots_;
  std::map<const ExprNode*, Accumulator> accumulators_;
  // Header and group-header bands that are repeated at the top of each new page while their node
  // or group is open.
  std::vector<const Band*> reprint_;
  std::vector<PendingTotal> pendingTotals_;
  const ReportPage* page_ = nullptr;
  const Band *title_ = nullptr, *pageHeader_ = nullptr, *columnHeader_ = nullptr, *pageFooter_ = nullptr,
             *summary_ = nullptr;
  // line_ is the 1-based row number within the node being printed. varDepth_ and childDepth_ limit
  // recursion.
  int pageNo_ = 0, pageInRun_ = 0, line_ = 0, varDepth_ = 0, childDepth_ = 0;
  double curY_ = 0;
  bool inPageStart_ = false, pageEmpty_ = true, usedTotal_ = false;
};

}  // namespace

std::vector<std::string> wrapText(std::string_view text, double width, const FontSpec& font, TextMeasurer& measurer,
                                  bool wordWrap) {
  // Uses a fresh cache on each call, so widths are measured again every time.
  WidthCache cache(measurer);
  return wrapWithCache(text, width, font, cache, wordWrap);
}

LayoutResult layoutReport(const ReportTemplate& tpl, const ReportData& data, TextMeasurer& measurer,
                          const LayoutOptions& options) {
  // A new Engine for each call, so no state is shared between layouts.
  return Engine(tpl, data, measurer, options).run();
}

}  // namespace varnok::reports
