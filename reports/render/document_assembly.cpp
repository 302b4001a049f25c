#include "reports/document_assembly.h"

#include <stdlib.h>

#include "reports/batch_print.h"
#include "reports/render/qt_report_device.h"
#include "shell/folders.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

// The PDF scratch area of one assembly: private to this process, gone afterwards.
class PrivateScratch {
 public:
  PrivateScratch() {
    std::string pattern = (fs::temp_directory_path() / "varnok-pdf-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw VarnokError("无法创建临时文件夹。");
    path_ = pattern;
  }
  ~PrivateScratch() { deleteFolderTree(path_); }
  PrivateScratch(const PrivateScratch&) = delete;
  PrivateScratch& operator=(const PrivateScratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

fs::path assembleDocument(AppContext& context, UiPort& ui, IChildD& projectWindow,
                          const std::vector<TSPrjData*>& subProjects, TVnXmlDataBase& xmlData,
                          const fs::path& documentPath, const AssemblyOptions& options) {
  reports::render::ensureGuiApplication();
  reports::render::QtReportDevice device;
  device.fixedDate = options.fixedDate;
  PrivateScratch scratch;
  reports::PdfProduction production(scratch.path());
  reports::ReportEnvironment env{ui, context, device, production, nullptr, "", 0xC0C0C0, 10};
  const reports::TReportFactory factory = reports::TReportFactory::standard();
  reports::TPrintReport batch(env, factory, &projectWindow, subProjects, &xmlData, 0, true);
  batch.setDocumentDate(options.fixedDate);
  return batch.assemble(documentPath);
}

fs::path assembleDocument(AppContext& context, UiPort& ui, IChildD& projectWindow,
                          const std::vector<TSPrjData*>& subProjects, TVnXmlDataBase& xmlData,
                          const fs::path& documentPath) {
  return assembleDocument(context, ui, projectWindow, subProjects, xmlData, documentPath, AssemblyOptions{});
}

}  // namespace varnok
