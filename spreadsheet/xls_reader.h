#pragma once
// Excel 97–2003 workbooks (.xls, BIFF8) through freexl, in a child process for each step (a
// damaged file cannot harm this one). freexl gives formula cells empty and dates in ISO form
// ("2024-03-05"), which is what this reader then shows for them.
#include <filesystem>
#include <string>
#include <vector>

#include "spreadsheet/sheet.h"

namespace varnok {

class XlsReader {
 public:
  // Raises SpreadsheetError when the file is not a readable workbook or is password-protected.
  explicit XlsReader(const std::filesystem::path& file, SheetLimits limits = {});
  ~XlsReader();
  XlsReader(const XlsReader&) = delete;
  XlsReader& operator=(const XlsReader&) = delete;

  const std::vector<std::string>& sheetNames() const { return names_; }
  Sheet readSheet(int index) const;

 private:
  std::filesystem::path file_;
  SheetLimits limits_;
  std::vector<std::string> names_;
};

}  // namespace varnok
