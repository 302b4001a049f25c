// Any bytes as an .xlsx workbook: listing its sheets and reading each must end in cells or a
// SpreadsheetError, within the memory bounds the limits set.
#include <cstdint>
#include <string_view>

#include "spreadsheet/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  SheetLimits limits;
  limits.maxPartBytes = 8u << 20;
  limits.maxTextBytes = 8u << 20;
  limits.maxRows = 100000;
  limits.maxColumns = 64;
  try {
    const auto book = XlsxReader::fromMemory(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    for (int i = 0; i < static_cast<int>(book.sheetNames().size()) && i < 8; ++i) {
      try {
        const Sheet s = book.readSheet(i);
        for (int r = 0; r < s.rowCount && r < 64; ++r) (void)s.text(r, 0);
      } catch (const SpreadsheetError&) {
      }
    }
  } catch (const SpreadsheetError&) {
  }
  return 0;
}
