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

// Text of a string item (<si> or <is>): its <t>, or the <t> of each rich-text run; phonetic runs
// (<rPh>) are not shown by the sheet.
void appendItemText(const pugi::xml_node& item, std::string& out) {
  for (auto c = item.first_child(); c; c = c.next_sibling()) {
    if (is(c, "t")) out += c.child_value();
    else if (is(c, "r"))
      for (auto t = c.first_child(); t; t = t.next_sibling())
        if (is(t, "t")) out += t.child_value();
  }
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

  std::string readPart(int index) const {
    const auto& e = zip.entries().at(static_cast<std::size_t>(index));
    if (e.encrypted()) throw SpreadsheetError(kPasswordProtectedMessage);
    // The directory states each part's size, and the zip reader refuses data beyond it: a part
    // that claims too much is refused before a single byte is inflated.
    if (e.size > limits.maxPartBytes)
      throw SpreadsheetError(fmt::format("工作簿内容过大，无法读取（{} 解压后 {} MB，超过 {} MB 的上限）", e.name,
                                         e.size >> 20, limits.maxPartBytes >> 20));
    try {
      return zip.read(index);
    } catch (const ZipError& err) {
      damaged(fmt::format("{}：{}", e.name, err.what()));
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

  void loadShared() const {
    if (sharedLoaded) return;
    sharedLoaded = true;
    if (!sharedStringsPart.empty()) {
      pugi::xml_document doc;
      std::string buffer;
      parse(sharedStringsPart, doc, buffer, false);
      for (auto si = child(doc, "sst").first_child(); si; si = si.next_sibling()) {
        if (!is(si, "si")) continue;
        std::string text;
        appendItemText(si, text);
        sharedBytes += text.size();
        shared.push_back(std::move(text));
      }
    }
    if (!stylesPart.empty()) {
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
  }

  std::string cellText(const pugi::xml_node& c, std::uint64_t row, int column) const {
    const std::string_view type = attr(c, "t").value();
    const auto v = child(c, "v");
    if (type == "inlineStr") {
      std::string text;
      appendItemText(child(c, "is"), text);
      return text;
    }
    if (!v) return {};
    const std::string_view value = v.child_value();
    if (type == "s") {
      const auto index = parseIndex(value);
      if (!index || *index >= shared.size())
        damaged(fmt::format("单元格 {}{} 引用的共享字符串 {} 不存在", columnLetters(column + 1), row + 1, value));
      return shared[static_cast<std::size_t>(*index)];
    }
    if (type == "b") return value == "1" || value == "true" ? "TRUE" : "FALSE";
    if (type == "str" || type == "e" || type == "d") return std::string(value);
    const auto number = tryParseDecimal(value);
    if (!number) return std::string(value);
    if (const auto s = attr(c, "s")) {
      const auto style = s.as_uint();
      if (style < xfFormats.size() && !xfFormats[style].empty())
        return formatSerialDate(*number, xfFormats[style], date1904);
    }
    return formatCellNumber(*number);
  }

  Sheet read(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sheets.size())
      throw SpreadsheetError(fmt::format("工作簿中没有第 {} 个工作表", index + 1));
    loadShared();
    Sheet sheet;
    sheet.name = sheets[static_cast<std::size_t>(index)].name;
    pugi::xml_document doc;
    std::string buffer;
    parse(sheets[static_cast<std::size_t>(index)].part, doc, buffer, true);
    std::uint64_t textBytes = sharedBytes;
    std::uint64_t nextRow = 0;
    const auto data = child(child(doc, "worksheet"), "sheetData");
    for (auto r = data.first_child(); r; r = r.next_sibling()) {
      if (!is(r, "row")) continue;
      std::uint64_t row = nextRow;
      if (const auto ra = attr(r, "r")) {
        const auto n = parseIndex(ra.value());
        if (!n || *n == 0 || *n > kMaxSheetRows) damaged(fmt::format("行号 {} 超出范围", ra.value()));
        row = *n - 1;
      }
      if (row >= kMaxSheetRows || row >= limits.maxRows) damaged(fmt::format("行号 {} 超出范围", row + 1));
      nextRow = row + 1;
      int nextColumn = 0;
      for (auto c = r.first_child(); c; c = c.next_sibling()) {
        if (!is(c, "c")) continue;
        std::uint64_t cellRow = row;
        int column = nextColumn;
        if (const auto ref = attr(c, "r")) {
          if (!parseRef(ref.value(), cellRow, column) || cellRow != row)
            damaged(fmt::format("第 {} 行的单元格位置 {} 无效", row + 1, ref.value()));
        }
        if (column >= kMaxSheetColumns) damaged(fmt::format("第 {} 行的单元格超出最后一列", row + 1));
        nextColumn = column + 1;
        std::string text = cellText(c, row, column);
        if (text.empty()) continue;
        if (column >= limits.maxColumns) {
          sheet.note(static_cast<int>(row), column);
          continue;
        }
        textBytes += text.size();
        if (textBytes > limits.maxTextBytes)
          throw SpreadsheetError(fmt::format("工作表“{}”的内容过多，无法读取（超过 {} MB）", sheet.name, limits.maxTextBytes >> 20));
        sheet.set(static_cast<int>(row), column, std::move(text));
        if (sheet.cellSlots > limits.maxCellSlots)
          throw SpreadsheetError(fmt::format("工作表“{}”过大，无法读取（超过 {} 个单元格）", sheet.name, limits.maxCellSlots));
      }
    }
    return sheet;
  }
};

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
