#pragma once
// The report device of the program: PDF through QPdfWriter, printing through QPrinter.
#include <QPrinter>

#include <functional>
#include <string>

#include "reports/render/qt_support.h"
#include "reports/report_framework.h"

namespace varnok::reports::render {

class QtReportDevice : public ReportDevice {
 public:
  // The GUI supplies the dialogs and windows; without them printing goes to the default
  // printer without a dialog, and preview and design report that they need the GUI.
  std::function<bool(QPrinter&)> choosePrinter;
  std::function<void(const LayoutResult&)> showPreview;
  std::function<void(const std::filesystem::path&)> openDesigner;
  // A PDF date ("D:20240101000000Z"): every PDF gets it and an ID from its content, so equal
  // reports give equal files. Empty: the real time.
  std::string fixedDate;

  TextMeasurer& measurer() override { return measurer_; }
  void writePdf(const LayoutResult& layout, const std::filesystem::path& file) override;
  bool print(const LayoutResult& layout, bool showDialog) override;
  void preview(const LayoutResult& layout) override;
  void design(const std::filesystem::path& templatePath) override;
  std::string watermarkImage(const std::string& text, Rgb color, int widthPx, int heightPx) override;
  void stampText(const std::filesystem::path& file, const std::string& text) override;

 private:
  QtTextMeasurer measurer_;
};

// The watermark picture: white, the text followed by twelve blanks repeated across the width,
// in rows rotated by 45 degrees, in the given colour. PNG bytes.
std::string makeWatermarkPicture(const std::string& text, Rgb color, int widthPx, int heightPx);

// A one-page PDF (A4) with the text drawn diagonally across the page in light grey, for
// stamping onto other PDFs. fontSize in points; lightness 0 (black) … 100 (white).
void makeTextStampPdf(const std::string& text, const std::filesystem::path& file, double fontSize = 20,
                      int lightness = 80);

// Stamps the text on every page of file (the document assembly's watermark call); the stamp
// file lives beside file only while it is applied.
void addWatermarkPdf(const std::filesystem::path& file, const std::string& text, double fontSize = 20,
                     int lightness = 80);

}  // namespace varnok::reports::render
