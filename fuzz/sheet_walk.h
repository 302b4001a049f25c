// What the workbook fuzz targets do with a reader: small limits, then every sheet read and looked at.
#pragma once

#include "spreadsheet/sheet.h"

namespace varnok::fuzz {

inline SheetLimits smallSheetLimits() {
  SheetLimits limits;
  limits.maxPartBytes = 8u << 20;
  limits.maxTextBytes = 8u << 20;
  limits.maxRows = 100000;
  limits.maxColumns = 64;
  limits.maxCellSlots = 1u << 20;
  return limits;
}

// Opening and each sheet must end in cells or a SpreadsheetError.
template <typename Open>
void walkSheets(const Open& open) {
  try {
    const auto book = open();
    for (int i = 0; i < static_cast<int>(book->sheetNames().size()) && i < 8; ++i) {
      try {
        const Sheet s = book->readSheet(i);
        for (int r = 0; r < s.rowCount && r < 64; ++r) (void)s.text(r, 0);
      } catch (const SpreadsheetError&) {
      }
    }
  } catch (const SpreadsheetError&) {
  }
}

}  // namespace varnok::fuzz
