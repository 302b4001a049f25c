#include "spreadsheet/xlsx_writer.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <fmt/format.h>

#include "package/zip_writer.h"
#include "spreadsheet/sheet.h"

namespace varnok {
namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr std::size_t kMaxCellCharacters = 32767;  // what a spreadsheet program keeps in one cell
constexpr std::size_t kFlushBytes = 128 * 1024;
// Deflate level 1: the sheet XML is repetitive enough that the fastest level still packs it
// to a fraction, and export speed matters more than the last few percent of size.
constexpr int kDeflateLevel = 1;

// Every part opens with the same declaration.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                          "\n";

constexpr std::string_view kContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

constexpr std::string_view kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

constexpr std::string_view kSheetHead =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/>)";

constexpr std::string_view kSheetTail =
    R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

std::string part(std::string_view body) {
  std::string out(kDeclaration);
  out += body;
  return out;
}

// A relationships part of (type, target) pairs, numbered rId1, rId2, … in order.
std::string relationships(std::initializer_list<std::pair<std::string_view, std::string_view>> list) {
  std::string out(kDeclaration);
  out += R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  int id = 0;
  for (const auto& [type, target] : list)
    out += fmt::format(R"(<Relationship Id="rId{}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/{}" Target="{}"/>)",
                       ++id, type, target);
  out += "</Relationships>";
  return out;
}

void appendNumber(std::string& out, double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void appendHex4(std::string& out, unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

// Whether s at i begins "_xHHHH_", which a reader takes for an escaped character.
bool escapeLike(std::string_view s, std::size_t i) {
  if (i + 7 > s.size() || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  for (std::size_t k = i + 2; k < i + 6; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
  return true;
}

// Length of the valid UTF-8 sequence at s[i] (a lead byte >= 0x80), 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  unsigned min;
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  unsigned cp = c & (0x7Fu >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  return n;
}

// Text as XML character data or attribute value. Characters XML cannot carry (controls) take
// the workbook form _xHHHH_, and an underscore that would read as such a form is itself escaped; a carriage
// return goes as a reference because readers fold a literal one into a line feed; bytes that are
// not UTF-8 become U+FFFD rather than making the whole sheet unreadable. Returns the count of
// characters.
std::size_t appendEscaped(std::string& out, std::string_view s) {
  std::size_t characters = 0;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    ++characters;
    if (c >= 0x80) {
      const std::size_t n = utf8Length(s, i);
      if (n) {
        i += n;
        continue;
      }
      out.append(s.data() + run, i - run);
      out += "\xEF\xBF\xBD";
      run = ++i;
      continue;
    }
    const char* replacement = nullptr;
    switch (c) {
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      case '&': replacement = "&amp;"; break;
      case '"': replacement = "&quot;"; break;  // also serves in attribute values
      case '\r': replacement = "&#13;"; break;
      case '_':
        if (escapeLike(s, i)) replacement = "_x005F_";
        break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n') {
          out.append(s.data() + run, i - run);
          out += "_x";
          appendHex4(out, c);
          out += '_';
          run = ++i;
          continue;
        }
    }
    if (replacement) {
      out.append(s.data() + run, i - run);
      out += replacement;
      run = i + 1;
    }
    ++i;
  }
  out.append(s.data() + run, s.size() - run);
  return characters;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Column width as the file stores it: the character count turned into pixels of the default
// font's digit (7 px) plus 5 px of padding, then back into 1/256 character units.
double storedWidth(double characters) {
  constexpr double kDigit = 7, kPadding = 5;
  const double pixels = std::floor(characters * kDigit + 0.5) + kPadding;
  return std::floor(pixels / kDigit * 256) / 256;
}

}  // namespace

XlsxWriter::XlsxWriter(std::filesystem::path target, const std::string& sheetName) : target_(std::move(target)) {
  ZipWriteOptions options;
  options.signatures = kStandardZipSignatures;
  options.level = kDeflateLevel;
  try {
    zip_ = std::make_unique<ZipWriter>(target_, options);
    zip_->addBytes("[Content_Types].xml", part(kContentTypes));
    zip_->addBytes("_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}}));
    std::string workbook = part(
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<bookViews><workbookView/></bookViews><sheets><sheet name=")");
    appendEscaped(workbook, sheetName);
    workbook += R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    zip_->addBytes("xl/workbook.xml", workbook);
    zip_->addBytes("xl/_rels/workbook.xml.rels",
                   relationships({{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}}));
    zip_->addBytes("xl/styles.xml", part(kStyles));
    zip_->beginEntry("xl/worksheets/sheet1.xml");
  } catch (const ZipError& e) {
    zip_.reset();
    throw SpreadsheetError(fmt::format("写入工作簿失败（{}）：{}", e.what(), target_.string()));
  }
  xml_.reserve(kFlushBytes + 64 * 1024);
  xml_ = kDeclaration;
  xml_ += kSheetHead;
}

XlsxWriter::~XlsxWriter() = default;  // the zip writer removes its unfinished archive

void XlsxWriter::fail(std::string_view what) const {
  throw SpreadsheetError(fmt::format("写入工作簿失败（{}）：{}", what, target_.string()));
}

void XlsxWriter::flush(bool force) {
  if (!zip_) fail("工作簿已关闭");
  if (!force && xml_.size() < kFlushBytes) return;
  try {
    zip_->appendEntry(xml_);
  } catch (const ZipError& e) {
    fail(e.what());
  }
  xml_.clear();
}

const std::string& XlsxWriter::letters(int column) {
  if (static_cast<std::size_t>(column) >= letters_.size()) letters_.resize(static_cast<std::size_t>(column) + 1);
  auto& s = letters_[static_cast<std::size_t>(column)];
  if (s.empty()) s = columnLetters(column + 1);
  return s;
}

void XlsxWriter::setColumnWidth(int column, double width) {
  if (inSheetData_) fail("列宽须在单元格之前设定");
  if (column < 0 || column >= kMaxColumns || !std::isfinite(width) || width < 0 || width > 255)
    fail(fmt::format("列宽 {} {}", column + 1, width));
  widths_.emplace_back(column, width);
}

void XlsxWriter::startSheetData() {
  if (inSheetData_) return;
  inSheetData_ = true;
  if (!widths_.empty()) {
    xml_ += "<cols>";
    for (const auto& [column, width] : widths_) {
      const std::string n = std::to_string(column + 1);
      xml_ += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"";
      appendNumber(xml_, storedWidth(width));
      xml_ += "\" customWidth=\"1\"/>";
    }
    xml_ += "</cols>";
  }
  xml_ += "<sheetData>";
}

// Opens the cell's element up to its attributes; the row is opened (and the last one closed)
// as needed.
void XlsxWriter::startCell(int row, int column) {
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
    fail(fmt::format("单元格位置 {} 行 {} 列超出工作表", row + 1, column + 1));
  if (row < row_ || (row == row_ && column <= column_))
    fail(fmt::format("单元格 {}{} 不按次序", columnLetters(column + 1), row + 1));
  startSheetData();
  if (row != row_) {
    if (row_ >= 0) xml_ += "</row>";
    row_ = row;
    rowNumber_ = std::to_string(row + 1);
    xml_ += "<row r=\"";
    xml_ += rowNumber_;
    xml_ += "\">";
  }
  column_ = column;
  xml_ += "<c r=\"";
  xml_ += letters(column);
  xml_ += rowNumber_;
  xml_ += '"';
}

void XlsxWriter::writeText(int row, int column, std::string_view utf8) {
  startCell(row, column);
  const bool preserve = !utf8.empty() && (isXmlSpace(utf8.front()) || isXmlSpace(utf8.back()));
  xml_ += preserve ? R"( t="inlineStr"><is><t xml:space="preserve">)" : R"( t="inlineStr"><is><t>)";
  if (appendEscaped(xml_, utf8) > kMaxCellCharacters)
    fail(fmt::format("单元格 {}{} 的文字超过 {} 个字符", letters(column), row + 1, kMaxCellCharacters));
  xml_ += "</t></is></c>";
  flush(false);
}

void XlsxWriter::writeNumber(int row, int column, double value) {
  if (!std::isfinite(value)) fail(fmt::format("单元格 {}{} 的数值无效", columnLetters(column + 1), row + 1));
  startCell(row, column);
  xml_ += "><v>";
  appendNumber(xml_, value);
  xml_ += "</v></c>";
  flush(false);
}

void XlsxWriter::save() {
  if (!zip_) fail("工作簿已关闭");
  startSheetData();
  if (row_ >= 0) xml_ += "</row>";
  xml_ += kSheetTail;
  flush(true);
  try {
    zip_->endEntry();
    zip_->finish();
  } catch (const ZipError& e) {
    zip_.reset();
    fail(e.what());
  }
  zip_.reset();
}

double textWidth(std::string_view utf8) {
  double units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) units += 1;
    else if (c >= 0xC0) units += c >= 0xE0 ? 2 : 1;  // lead bytes only; CJK is three-byte UTF-8
  }
  return units;
}

}  // namespace varnok
