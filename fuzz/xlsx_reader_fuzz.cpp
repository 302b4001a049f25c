// Any bytes as an .xlsx workbook: listing its sheets and reading each must end in cells or a
// SpreadsheetError, within the memory bounds the limits set.
//
// Bytes that begin with "PK" are taken as the whole file. Mutations of a real file mostly break a
// checksum and stop in the zip reader, so other bytes reach the XML directly: the first byte picks
// one part of a small valid workbook and the rest replaces that part, packed here as a stored zip.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/sheet_walk.h"
#include "spreadsheet/xlsx_reader.h"

namespace {

void le16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF); }
void le32(std::string& s, std::uint32_t v) { le16(s, v & 0xFFFF), le16(s, v >> 16); }

std::string storedZip(const std::array<std::pair<const char*, std::string_view>, 6>& parts) {
  std::string out, central;
  for (const auto& [name, data] : parts) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto nameLen = static_cast<unsigned>(std::string_view(name).size());
    const auto size = static_cast<std::uint32_t>(data.size());
    le32(out, 0x04034b50), le16(out, 20), le16(out, 0), le16(out, 0), le32(out, 0), le32(out, crc);
    le32(out, size), le32(out, size), le16(out, nameLen), le16(out, 0);
    out += name;
    out += data;
    le32(central, 0x02014b50), le16(central, 20), le16(central, 20), le16(central, 0), le16(central, 0);
    le32(central, 0), le32(central, crc), le32(central, size), le32(central, size), le16(central, nameLen);
    le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0), le32(central, 0), le32(central, offset);
    central += name;
  }
  const auto cdOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  const auto count = static_cast<unsigned>(parts.size());
  le32(out, 0x06054b50), le16(out, 0), le16(out, 0), le16(out, count), le16(out, count);
  le32(out, static_cast<std::uint32_t>(central.size())), le32(out, cdOffset), le16(out, 0);
  return out;
}

constexpr std::string_view kRels =
    R"(<Relationships><Relationship Id="r" Type="x/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
constexpr std::string_view kWorkbook =
    R"(<workbook><workbookPr date1904="0"/><sheets><sheet name="甲" r:id="rId1"/></sheets></workbook>)";
constexpr std::string_view kWorkbookRels =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="x/styles" Target="/xl/styles.xml"/></Relationships>)";
constexpr std::string_view kShared = R"(<sst><si><t>项目</t></si><si><r><t>乙</t></r><rPh><t>x</t></rPh></si></sst>)";
constexpr std::string_view kStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy-mm-dd h:mm AM/PM"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
constexpr std::string_view kSheet =
    R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" s="1"><v>45356.5</v></c><c t="inlineStr"><is><t>行</t></is></c></row></sheetData></worksheet>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string packed;
  std::string_view bytes = input;
  if (!input.starts_with("PK") && !input.empty()) {
    std::array<std::pair<const char*, std::string_view>, 6> parts = {{{"_rels/.rels", kRels},
                                                                      {"xl/workbook.xml", kWorkbook},
                                                                      {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                                                                      {"xl/sharedStrings.xml", kShared},
                                                                      {"xl/styles.xml", kStyles},
                                                                      {"xl/worksheets/sheet1.xml", kSheet}}};
    parts[static_cast<std::size_t>(input[0]) % parts.size()].second = input.substr(1);
    packed = storedZip(parts);
    bytes = packed;
  }
  fuzz::walkSheets([&] { return std::make_unique<XlsxReader>(XlsxReader::fromMemory(bytes, fuzz::smallSheetLimits())); });
  return 0;
}
