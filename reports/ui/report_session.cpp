#include "reports/ui/report_session.h"

namespace varnok::reports::ui {

ReportSession::ReportSession(const AppContext& context, UiPort& ui, QWidget* parent, PrinterChooser choosePrinter)
    : viewer_(parent, choosePrinter), env_{ui, context, device_, production_, &viewer_, "", 0xC0C0C0, 10} {
  device_.choosePrinter = choosePrinter ? std::move(choosePrinter) : systemPrinterChooser(parent);
  // A preview is the laid-out report as a PDF in the reader window.
  device_.showPreview = [this](const LayoutResult& layout) {
    const auto file = scratch_.path() / "预览.pdf";
    device_.writePdf(layout, file);
    showPdfModal(viewer_, file, 1);
    std::error_code ec;
    std::filesystem::remove(file, ec);
  };
}

}  // namespace varnok::reports::ui
