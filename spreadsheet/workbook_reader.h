#pragma once
// Opens a workbook by what its bytes are, not by its name: an .xlsx is a zip archive, an .xls a
// compound document; an .xlsx with an opening password is a compound document holding an
// encrypted package, which is refused with its own message.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "spreadsheet/sheet.h"

namespace varnok {

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  virtual const std::vector<std::string>& sheetNames() const = 0;
  virtual Sheet readSheet(int index) const = 0;
};

// Raises SpreadsheetError (with the file's name in the message) when the file cannot be read.
std::unique_ptr<WorkbookReader> openWorkbook(const std::filesystem::path& file, SheetLimits limits = {});

// Reads one sheet of a file in one go; the message of a failure names the file.
Sheet readWorkbookSheet(const std::filesystem::path& file, int index, SheetLimits limits = {});

}  // namespace varnok
