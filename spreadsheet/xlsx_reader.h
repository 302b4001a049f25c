#pragma once
// Office Open XML workbooks (.xlsx), read with the program's zip reader and pugixml: the sheets in
// workbook order, shared and inline strings, numbers, booleans, formulas' cached values and dates
// as their number format shows them.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/sheet.h"

namespace varnok {

class XlsxReader {
 public:
  // Raises SpreadsheetError when the file is not a readable workbook.
  explicit XlsxReader(const std::filesystem::path& file, SheetLimits limits = {});
  // A workbook held in memory; the bytes must outlive the reader.
  static XlsxReader fromMemory(std::string_view bytes, SheetLimits limits = {});
  ~XlsxReader();
  XlsxReader(XlsxReader&&) noexcept;
  XlsxReader& operator=(XlsxReader&&) noexcept;

  // Names of the worksheets in the workbook's order (chart sheets are not worksheets).
  const std::vector<std::string>& sheetNames() const;
  // The cells of one worksheet (0-based); raises SpreadsheetError on damage.
  Sheet readSheet(int index) const;

  struct Impl;

 private:
  explicit XlsxReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d_;
};

}  // namespace varnok
