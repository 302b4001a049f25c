#include "spreadsheet/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "package/zip_reader.h"
#include "shell/numbers.h"
#include "spreadsheet/cell_format.h"
#include "spreadsheet/xml_scan.h"

namespace varnok {
namespace {

constexpr unsigned kParseOptions = pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
constexpr int kMaxSheetColumns = 16384;
constexpr std::uint64_t kMaxSheetRows = 1048576;

[[noreturn]] void damaged(const std::string& detail) {
  throw SpreadsheetError("工作簿已损坏，无法读取（" + detail + "）");
}

// Element names compared without their namespace prefix ("x:row" is "row").
std::string_view local(const char* name) {
  std::string_view s(name);
  const auto colon = s.find(':');
  return colon == std::string_view::npos ? s : s.substr(colon + 1);
}
bool is(const pugi::xml_node& n, std::string_view name) { return n.type() == pugi::node_element && local(n.name()) == name; }
pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (is(c, name)) return c;
  return {};
}
// Attribute by local name ("r:id" matches "id" only when asked with the prefix-free name).
pugi::xml_attribute attr(const pugi::xml_node& n, std::string_view name) {
  for (auto a = n.first_attribute(); a; a = a.next_attribute())
    if (local(a.name()) == name) return a;
  return {};
}

std::string folderOf(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of the part that names it.
std::string resolve(const std::string& baseFolder, std::string_view target) {
  std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : baseFolder + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const auto slash = std::min(joined.find('/', start), joined.size());
    const std::string part = joined.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

bool endsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail; }

// "B12" to a 0-based row and column; false for anything else.
bool parseRef(std::string_view ref, std::uint64_t& row, int& column) {
  std::size_t i = 0;
  std::uint64_t col = 0;
  while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
    col = col * 26 + static_cast<std::uint64_t>(std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    if (col > kMaxSheetColumns || ++i > 3) return false;
  }
  if (col == 0 || i == ref.size()) return false;
  std::uint64_t r = 0;
  const auto [p, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (ec != std::errc() || p != ref.data() + ref.size() || r == 0 || r > kMaxSheetRows) return false;
  row = r - 1;
  column = static_cast<int>(col - 1);
  return true;
}

std::optional<std::uint64_t> parseIndex(std::string_view s) {
  std::uint64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

struct XlsxReader::Impl {
  std::string bytes;  // the file's content when the reader owns it
  ZipReader zip;
  SheetLimits limits;
  std::string workbookPart;
  bool date1904 = false;
  struct SheetRef {
    std::string name, part;
  };
  std::vector<SheetRef> sheets;
  std::vector<std::string> names;
  std::string sharedStringsPart, stylesPart;
  // Loaded with the first sheet read.
  mutable bool sharedLoaded = false;
  mutable std::vector<std::string> shared;
  mutable std::uint64_t sharedBytes = 0;
  mutable std::vector<std::string> xfFormats;  // per cell style: its date format code, empty when none

  Impl(ZipReader z, SheetLimits l) : zip(std::move(z)), limits(l) {}

  int findPart(const std::string& name) const {
    int i = zip.find(name);
    if (i >= 0) return i;
    // Some writers differ from the relationship's spelling in letter case only.
    const auto& entries = zip.entries();
    for (std::size_t k = 0; k < entries.size(); ++k)
      if (std::equal(entries[k].name.begin(), entries[k].name.end(), name.begin(), name.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
        return static_cast<int>(k);
    return -1;
  }

  void checkPart(int index) const {
    const auto& e = zip.entries().at(static_cast<std::size_t>(index));
    if (e.encrypted()) throw SpreadsheetError(kPasswordProtectedMessage);
    // The directory states each part's size, and the zip reader refuses data beyond it: a part
    // that claims too much is refused before a single byte is inflated.
    if (e.size > limits.maxPartBytes)
      throw SpreadsheetError(fmt::format("工作簿内容过大，无法读取（{} 解压后 {} MB，超过 {} MB 的上限）", e.name,
                                         e.size >> 20, limits.maxPartBytes >> 20));
  }

  std::string readPart(int index) const {
    checkPart(index);
    try {
      return zip.read(index);
    } catch (const ZipError& err) {
      damaged(fmt::format("{}：{}", zip.entries()[static_cast<std::size_t>(index)].name, err.what()));
    }
  }

  void parse(const std::string& part, pugi::xml_document& doc, std::string& buffer, bool required) const {
    const int index = findPart(part);
    if (index < 0) {
      if (required) damaged("缺少 " + part);
      return;
    }
    buffer = readPart(index);
    const auto result = doc.load_buffer_inplace(buffer.data(), buffer.size(), kParseOptions);
    if (!result) damaged(fmt::format("{} 第 {} 字节：{}", part, result.offset, result.description()));
  }

  // Relationship id to (type, resolved target) of a part's .rels.
  std::unordered_map<std::string, std::pair<std::string, std::string>> relationships(const std::string& part) const {
    const std::string folder = folderOf(part);
    const std::string relsPart = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    pugi::xml_document doc;
    std::string buffer;
    parse(relsPart, doc, buffer, false);
    std::unordered_map<std::string, std::pair<std::string, std::string>> out;
    for (auto r = child(doc, "Relationships").first_child(); r; r = r.next_sibling())
      if (is(r, "Relationship"))
        out[attr(r, "Id").value()] = {attr(r, "Type").value(), resolve(folder, attr(r, "Target").value())};
    return out;
  }

  void open() {
    workbookPart = "xl/workbook.xml";
    for (const auto& [id, rel] : relationships(""))
      if (endsWith(rel.first, "/officeDocument")) workbookPart = rel.second;
    pugi::xml_document doc;
    std::string buffer;
    parse(workbookPart, doc, buffer, true);
    const auto workbook = child(doc, "workbook");
    if (!workbook) damaged("没有工作簿");
    date1904 = attr(child(workbook, "workbookPr"), "date1904").as_bool();
    const auto rels = relationships(workbookPart);
    for (const auto& [id, rel] : rels) {
      if (endsWith(rel.first, "/sharedStrings")) sharedStringsPart = rel.second;
      if (endsWith(rel.first, "/styles")) stylesPart = rel.second;
    }
    for (auto s = child(workbook, "sheets").first_child(); s; s = s.next_sibling()) {
      if (!is(s, "sheet")) continue;
      const auto rel = rels.find(attr(s, "id").value());
      if (rel == rels.end()) damaged(fmt::format("工作表“{}”没有内容", attr(s, "name").value()));
      if (!endsWith(rel->second.first, "/worksheet")) continue;
      sheets.push_back({attr(s, "name").value(), rel->second.second});
      names.push_back(sheets.back().name);
    }
  }

  // Shared strings and the cell styles' date formats, loaded with the first sheet read.
  void loadShared() const;
  void loadStyles() const;

  // Streams a part through the XML scan; raises SpreadsheetError on damage.
  void stream(const std::string& part, XmlHandler& handler, bool required) const {
    const int index = findPart(part);
    if (index < 0) {
      if (required) damaged("缺少 " + part);
      return;
    }
    checkPart(index);
    XmlScanner scanner(handler);
    try {
      zip.read(index, {}, [&](const char* d, std::size_t n) { scanner.feed(std::string_view(d, n)); });
      scanner.finish();
    } catch (const ZipError& err) {
      damaged(fmt::format("{}：{}", part, err.what()));
    } catch (const XmlScanError& err) {
      damaged(fmt::format("{} 第 {} 字节：{}", part, err.offset(), err.what()));
    }
  }

  Sheet read(int index) const;
};

namespace {

// Counts toward the text budget for each shared string besides its bytes, so that a part of
// millions of empty items is bounded too.
constexpr std::uint64_t kStringOverhead = sizeof(std::string);

// Text of the string items of <sst>: each <si>'s <t>, or the <t> of each rich-text run; phonetic
// runs (<rPh>) are not shown by the sheet.
class SharedStringScan : public XmlHandler {
 public:
  explicit SharedStringScan(const XlsxReader::Impl& book) : book_(book) {}
  void start(std::string_view name, const std::vector<XmlAttribute>&) override {
    ++depth_;
    if (depth_ == 1) inTable_ = !seenTable_ && name == "sst", seenTable_ = seenTable_ || inTable_;
    else if (depth_ == 2) inItem_ = inTable_ && name == "si";
    else if (depth_ == 3 && inItem_) {
      if (name == "t") textDepth_ = 3;
      inRun_ = name == "r";
    } else if (depth_ == 4 && inRun_ && name == "t") {
      textDepth_ = 4;
    }
    wantsText = textDepth_ == depth_;
  }
  void end(std::string_view) override {
    if (depth_ == textDepth_) textDepth_ = 0;
    if (depth_ == 3) inRun_ = false;
    if (depth_ == 2 && inItem_) {
      inItem_ = false;
      decodeWorkbookEscapes(text_);
      book_.sharedBytes += text_.size() + kStringOverhead;
      if (book_.sharedBytes > book_.limits.maxTextBytes)
        throw SpreadsheetError(fmt::format("工作簿的共享字符串过多，无法读取（超过 {} MB）", book_.limits.maxTextBytes >> 20));
      book_.shared.push_back(std::move(text_));
      text_.clear();
    }
    if (depth_ == 1) inTable_ = false;
    --depth_;
    wantsText = false;
  }
  void text(std::string_view data) override {
    if (depth_ == textDepth_) text_ += data;
  }

 private:
  const XlsxReader::Impl& book_;
  int depth_ = 0, textDepth_ = 0;
  bool inTable_ = false, seenTable_ = false, inItem_ = false, inRun_ = false;
  std::string text_;
};

// The value digits of an attribute as a count; 0 for anything else, as a missing style is.
unsigned leadingNumber(std::string_view s) {
  unsigned v = 0;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (v > 100000000u) return 0;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return v;
}

// The cells of the first <sheetData> of a <worksheet>: rows and cells in order, each cell's
// first <v>, or the string item of its first <is>.
class SheetScan : public XmlHandler {
 public:
  SheetScan(const XlsxReader::Impl& book, Sheet& sheet) : book_(book), sheet_(sheet), textBytes_(book.sharedBytes) {}

  void start(std::string_view name, const std::vector<XmlAttribute>& attributes) override {
    ++depth_;
    switch (depth_) {
      case 1:
        inWorksheet_ = !seenWorksheet_ && name == "worksheet";
        seenWorksheet_ = seenWorksheet_ || inWorksheet_;
        break;
      case 2:
        inData_ = inWorksheet_ && !seenData_ && name == "sheetData";
        seenData_ = seenData_ || inData_;
        break;
      case 3:
        if (inData_ && name == "row") startRow(attributes);
        break;
      case 4:
        if (inRow_ && name == "c") startCell(attributes);
        break;
      case 5:
        if (!inCell_) break;
        if (name == "v" && !hasValue_) {
          hasValue_ = true;
          textDepth_ = 5;
          target_ = &value_;
        } else if (name == "is" && !seenItem_) {
          seenItem_ = inItem_ = true;
        }
        break;
      case 6:
        if (!inItem_) break;
        if (name == "t") {
          textDepth_ = 6;
          target_ = &item_;
        }
        inRun_ = name == "r";
        break;
      case 7:
        if (inRun_ && name == "t") {
          textDepth_ = 7;
          target_ = &item_;
        }
        break;
      default: break;
    }
    wantsText = textDepth_ == depth_;
  }

  void end(std::string_view) override {
    if (depth_ == textDepth_) textDepth_ = 0;
    switch (depth_) {
      case 1: inWorksheet_ = false; break;
      case 2: inData_ = false; break;
      case 3: inRow_ = false; break;
      case 4:
        if (inCell_) finishCell();
        inCell_ = false;
        break;
      case 5: inItem_ = false; break;
      case 6: inRun_ = false; break;
      default: break;
    }
    --depth_;
    wantsText = false;
  }

  void text(std::string_view data) override {
    if (depth_ == textDepth_) target_->append(data);
  }

 private:
  enum class Type { Number, Shared, Inline, Boolean, Text };

  static const XmlAttribute* find(const std::vector<XmlAttribute>& attributes, std::string_view name) {
    for (const auto& a : attributes)
      if (a.name == name) return &a;
    return nullptr;
  }

  void startRow(const std::vector<XmlAttribute>& attributes) {
    std::uint64_t row = nextRow_;
    if (const auto* r = find(attributes, "r")) {
      const auto n = parseIndex(r->value);
      if (!n || *n == 0 || *n > kMaxSheetRows) damaged(fmt::format("行号 {} 超出范围", r->value));
      row = *n - 1;
    }
    if (row >= kMaxSheetRows || row >= book_.limits.maxRows) damaged(fmt::format("行号 {} 超出范围", row + 1));
    nextRow_ = row + 1;
    row_ = row;
    nextColumn_ = 0;
    inRow_ = true;
  }

  void startCell(const std::vector<XmlAttribute>& attributes) {
    std::uint64_t cellRow = row_;
    int column = nextColumn_;
    type_ = Type::Number;
    style_ = -1;
    for (const auto& a : attributes) {
      if (a.name == "r") {
        if (!parseRef(a.value, cellRow, column) || cellRow != row_)
          damaged(fmt::format("第 {} 行的单元格位置 {} 无效", row_ + 1, a.value));
      } else if (a.name == "t") {
        const std::string_view t = a.value;
        type_ = t == "s" ? Type::Shared
                : t == "inlineStr" ? Type::Inline
                : t == "b" ? Type::Boolean
                : (t == "str" || t == "e" || t == "d") ? Type::Text
                : Type::Number;
      } else if (a.name == "s") {
        style_ = static_cast<int>(leadingNumber(a.value));
      }
    }
    if (column >= kMaxSheetColumns) damaged(fmt::format("第 {} 行的单元格超出最后一列", row_ + 1));
    nextColumn_ = column + 1;
    column_ = column;
    inCell_ = true;
    hasValue_ = seenItem_ = inItem_ = false;
    value_.clear();
    item_.clear();
  }

  std::string cellText() {
    if (type_ == Type::Inline) {
      decodeWorkbookEscapes(item_);
      return std::move(item_);
    }
    if (!hasValue_) return {};
    switch (type_) {
      case Type::Shared: {
        const auto index = parseIndex(value_);
        if (!index || *index >= book_.shared.size())
          damaged(fmt::format("单元格 {}{} 引用的共享字符串 {} 不存在", columnLetters(column_ + 1), row_ + 1, value_));
        return book_.shared[static_cast<std::size_t>(*index)];
      }
      case Type::Boolean: return value_ == "1" || value_ == "true" ? "TRUE" : "FALSE";
      case Type::Text: return std::move(value_);
      default: break;
    }
    const bool date = style_ >= 0 && static_cast<std::size_t>(style_) < book_.xfFormats.size() &&
                      !book_.xfFormats[static_cast<std::size_t>(style_)].empty();
    if (!date && isGeneralForm(value_)) return std::move(value_);
    const auto number = tryParseDecimal(value_);
    if (!number) return std::move(value_);
    if (date) return formatSerialDate(*number, book_.xfFormats[static_cast<std::size_t>(style_)], book_.date1904);
    return formatCellNumber(*number);
  }

  void finishCell() {
    std::string text = cellText();
    if (text.empty()) return;
    const int row = static_cast<int>(row_);
    if (column_ >= book_.limits.maxColumns) {
      sheet_.note(row, column_);
      return;
    }
    textBytes_ += text.size();
    if (textBytes_ > book_.limits.maxTextBytes)
      throw SpreadsheetError(fmt::format("工作表“{}”的内容过多，无法读取（超过 {} MB）", sheet_.name, book_.limits.maxTextBytes >> 20));
    sheet_.set(row, column_, std::move(text));
    if (sheet_.cellSlots > book_.limits.maxCellSlots)
      throw SpreadsheetError(fmt::format("工作表“{}”过大，无法读取（超过 {} 个单元格）", sheet_.name, book_.limits.maxCellSlots));
  }

  const XlsxReader::Impl& book_;
  Sheet& sheet_;
  std::uint64_t textBytes_;
  int depth_ = 0, textDepth_ = 0;
  bool inWorksheet_ = false, seenWorksheet_ = false, inData_ = false, seenData_ = false, inRow_ = false;
  bool inCell_ = false, hasValue_ = false, seenItem_ = false, inItem_ = false, inRun_ = false;
  std::uint64_t nextRow_ = 0, row_ = 0;
  int nextColumn_ = 0, column_ = 0;
  Type type_ = Type::Number;
  int style_ = -1;
  std::string value_, item_;
  std::string* target_ = &value_;
};

}  // namespace

void XlsxReader::Impl::loadShared() const {
  if (sharedLoaded) return;
  try {
    if (!sharedStringsPart.empty()) {
      SharedStringScan scan(*this);
      stream(sharedStringsPart, scan, false);
    }
    loadStyles();
  } catch (...) {
    shared.clear();
    sharedBytes = 0;
    xfFormats.clear();
    throw;
  }
  sharedLoaded = true;
}

void XlsxReader::Impl::loadStyles() const {
  if (stylesPart.empty()) return;
  pugi::xml_document doc;
  std::string buffer;
  parse(stylesPart, doc, buffer, false);
  const auto styleSheet = child(doc, "styleSheet");
  std::unordered_map<int, std::string> custom;
  for (auto f = child(styleSheet, "numFmts").first_child(); f; f = f.next_sibling())
    if (is(f, "numFmt")) custom[attr(f, "numFmtId").as_int()] = attr(f, "formatCode").value();
  for (auto xf = child(styleSheet, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
    if (!is(xf, "xf")) continue;
    const int id = attr(xf, "numFmtId").as_int();
    std::string code;
    if (const auto it = custom.find(id); it != custom.end()) {
      if (isDateFormatCode(it->second)) code = it->second;
    } else {
      code = builtinDateFormat(id);
    }
    xfFormats.push_back(std::move(code));
  }
}

Sheet XlsxReader::Impl::read(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= sheets.size())
    throw SpreadsheetError(fmt::format("工作簿中没有第 {} 个工作表", index + 1));
  loadShared();
  Sheet sheet;
  sheet.name = sheets[static_cast<std::size_t>(index)].name;
  SheetScan scan(*this, sheet);
  stream(sheets[static_cast<std::size_t>(index)].part, scan, true);
  return sheet;
}

namespace {
std::unique_ptr<XlsxReader::Impl> openImpl(ZipReader zip, SheetLimits limits) {
  auto impl = std::make_unique<XlsxReader::Impl>(std::move(zip), limits);
  impl->open();
  return impl;
}
ZipReader openZip(std::string_view bytes) {
  try {
    return ZipReader::fromMemory(bytes, kStandardZipSignatures);
  } catch (const ZipError& e) {
    damaged(e.what());
  }
}
}  // namespace

XlsxReader::XlsxReader(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

XlsxReader::XlsxReader(const std::filesystem::path& file, SheetLimits limits) {
  try {
    d_ = openImpl(ZipReader(file, kStandardZipSignatures), limits);
  } catch (const ZipError& e) {
    damaged(e.what());
  }
}

XlsxReader XlsxReader::fromMemory(std::string_view bytes, SheetLimits limits) {
  return XlsxReader(openImpl(openZip(bytes), limits));
}

XlsxReader::~XlsxReader() = default;
XlsxReader::XlsxReader(XlsxReader&&) noexcept = default;
XlsxReader& XlsxReader::operator=(XlsxReader&&) noexcept = default;

const std::vector<std::string>& XlsxReader::sheetNames() const { return d_->names; }
Sheet XlsxReader::readSheet(int index) const { return d_->read(index); }

}  // namespace varnok
