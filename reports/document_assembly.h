#pragma once
// The whole document of a tender or bid file as one PDF with its outline, built without showing
// the batch printing dialog. Document generation calls it through an injected service, since the
// package layer sits below the reports.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {

class IChildD;
class TSPrjData;
class TVnXmlDataBase;

// Builds, in ProjectDir, the PDF named after the document file with the extension ".PDF" and
// returns its path; an empty path when the assembly failed (after its message through ui).
std::filesystem::path assembleDocument(AppContext& context, UiPort& ui, IChildD& projectWindow,
                                       const std::vector<TSPrjData*>& subProjects, TVnXmlDataBase& xmlData,
                                       const std::filesystem::path& documentPath);

struct AssemblyOptions {
  std::string fixedDate;  // a PDF date such as "D:20240101000000Z": equal input, equal bytes
};
std::filesystem::path assembleDocument(AppContext& context, UiPort& ui, IChildD& projectWindow,
                                       const std::vector<TSPrjData*>& subProjects, TVnXmlDataBase& xmlData,
                                       const std::filesystem::path& documentPath, const AssemblyOptions& options);

}  // namespace varnok
