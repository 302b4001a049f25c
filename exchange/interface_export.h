#pragma once
// Export of a sub-project's priced bill as an interface file, and the accounting of what the
// written file holds.
#include <filesystem>
#include <string>

#include "data/vn_database.h"
#include "exchange/data_provider.h"
#include "exchange/exchange_report.h"

namespace varnok {

// Has the exchange library write one sub-project's interface file.
class TExportXML {
 public:
  enum class Outcome {
    NoLibrary,   // library or entry point missing: nothing was tried
    Written,     // the file is there
    NotWritten,  // the library ran but left no file (its log says why)
  };

  // installationFolder: where VARNOK.so lives and whose settings the library reads.
  TExportXML(std::filesystem::path installationFolder, ProviderProject project);

  // guidText: the sub-project's bill GUID, the identity of the written file (a new one when empty).
  Outcome run(TVnDataBase& database, const std::filesystem::path& outputPath, const std::string& guidText);

 private:
  std::filesystem::path installationFolder_;
  ProviderProject project_;
};

// Compares the lists the export reads with what the written file holds and adds one account per
// table, named "<label> <table code>", to the report: rows in the list, rows in the file, rows
// left out with the reason, and in textsNotWritable the written texts the file cannot hold as they stand
// (cut at a NUL byte, control characters XML does not allow, bytes that are no GBK text). Adds the
// sub-project's total and the total written to the report's two totals.
void accountExport(ExchangeReport& report, const std::string& label, const TVnDataBase& database,
                   const std::filesystem::path& writtenFile);

}  // namespace varnok
