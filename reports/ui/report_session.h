#pragma once
// What a report run needs in the windowed program: the Qt device with the print dialog and the
// preview in the reader window, a private PDF scratch area, and the registry.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "reports/render/qt_report_device.h"
#include "reports/report_framework.h"
#include "reports/ui/pdf_viewer.h"
#include "shell/scratch_folder.h"

namespace varnok::reports::ui {

class ReportSession {
 public:
  // choosePrinter left empty shows the system's print dialog.
  ReportSession(const AppContext& context, UiPort& ui, QWidget* parent, PrinterChooser choosePrinter = {});

  ReportEnvironment& env() { return env_; }
  const TReportFactory& factory() const { return factory_; }
  QtPdfViewerPort& viewer() { return viewer_; }
  render::QtReportDevice& device() { return device_; }

 private:
  render::QtReportDevice device_;
  ScratchFolder scratch_{"varnok-report"};
  PdfProduction production_{scratch_.path() / "pdf"};
  QtPdfViewerPort viewer_;
  ReportEnvironment env_;
  TReportFactory factory_ = TReportFactory::standard();
};

}  // namespace varnok::reports::ui
