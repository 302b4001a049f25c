/*
 * Builds a full report document as a PDF with a batch print report. It sets up the Qt rendering
 * device with the optional fixed date, a scratch folder for the PDF production, and a report
 * environment and standard report factory, then lets TPrintReport assemble the sub-projects into
 * documentPath and returns the path it gives.
 */
#include "reports/document_assembly.h"

#include "reports/batch_print.h"
#include "reports/render/qt_report_device.h"
#include "shell/scratch_folder.h"

namespace varnok {

namespace fs = std::filesystem;

fs::path assembleDocument(AppContext& context, UiPort& ui, IChildD& projectWindow,
                          const std::vector<TSPrjData*>& subProjects, TVnXmlDataBase& xmlData,
                          const fs::path& documentPath, const AssemblyOptions& options) {
  reports::render::ensureGuiApplication();
  reports::render::QtReportDevice device;
  device.fixedDate = options.fixedDate;
  ScratchFolder scratch("varnok-pdf");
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
  // Same as above with default options, so no fixed date is set.
  return assembleDocument(context, ui, projectWindow, subProjects, xmlData, documentPath, AssemblyOptions{});
}

}  // namespace varnok
