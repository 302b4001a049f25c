/*
 * Connects the report engine's output calls to Qt: PDF writing, printing, watermark pictures and
 * text stamps, and preview and designer callbacks. PDFs are painted by page_painter and, when
 * fixedDate is set, rewritten by makeDeterministic. A text watermark is painted into a one-page
 * stamp PDF beside the file, placed over every page by stampPdf, and the stamp file is then
 * deleted.
 */
#include "reports/render/qt_report_device.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

#include <fmt/format.h>

#include "reports/pdf_tools.h"
#include "reports/render/page_painter.h"

namespace varnok::reports::render {

void QtReportDevice::writePdf(const LayoutResult& layout, const std::filesystem::path& file) {
  render::writePdf(layout, file);
  // An empty fixedDate leaves the file as Qt wrote it.
  if (!fixedDate.empty()) makeDeterministic(file, fixedDate);
}

void QtReportDevice::stampText(const std::filesystem::path& file, const std::string& text) {
  addWatermarkPdf(file, text, 20, 80);
}

bool QtReportDevice::print(const LayoutResult& layout, bool showDialog) {
  ensureGuiApplication();
  QPrinter printer(QPrinter::HighResolution);
  // Without a dialog, or when no chooser is set, prints on the default printer; a chooser that
  // returns false cancels and gives false.
  if (showDialog && choosePrinter && !choosePrinter(printer)) return false;
  printPages(layout, printer);
  return true;
}

void QtReportDevice::preview(const LayoutResult& layout) {
  if (!showPreview) throw VarnokError("报表预览需要图形界面");
  showPreview(layout);
}

void QtReportDevice::design(const std::filesystem::path& templatePath) {
  if (!openDesigner) throw VarnokError("报表设计需要图形界面");
  openDesigner(templatePath);
}

std::string QtReportDevice::watermarkImage(const std::string& text, Rgb color, int widthPx, int heightPx) {
  return makeWatermarkPicture(text, color, widthPx, heightPx);
}

std::string makeWatermarkPicture(const std::string& text, Rgb color, int widthPx, int heightPx) {
  ensureGuiApplication();
  // Each side is clamped to 1..10000 pixels.
  QImage img(std::clamp(widthPx, 1, 10000), std::clamp(heightPx, 1, 10000), QImage::Format_RGB32);
  img.fill(Qt::white);
  if (!text.empty()) {
    QPainter p(&img);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    const QFontMetricsF fm(font);
    const QString unit = QString::fromStdString(text) + QString(12, QLatin1Char(' '));
    // rows run along the diagonal, so they must span the image's diagonal to cover it
    const double diag = std::hypot(img.width(), img.height());
    QString row;
    while (fm.horizontalAdvance(row) < 2 * diag) row += unit;
    // Rows are 200 pixels plus a line apart, measured across the rotated rows.
    const double step = (200 + fm.height()) / std::sin(M_PI / 4);
    p.translate(img.width() / 2.0, img.height() / 2.0);
    p.rotate(-45);
    // one row through the centre, the others a step apart on both sides
    for (double y = -std::floor(diag / step) * step; y <= diag; y += step) p.drawText(QPointF(-diag, y), row);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void makeTextStampPdf(const std::string& text, const std::filesystem::path& file, double fontSize, int lightness) {
  ensureGuiApplication();
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setResolution(static_cast<int>(kDeviceDpi));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p;
  if (!p.begin(&writer)) throw VarnokError(fmt::format("无法写入 PDF 文件 {}", file.string()));
  // Lightness 0..100 becomes a grey level; 80 gives 204.
  const int grey = std::clamp(lightness, 0, 100) * 255 / 100;
  p.setPen(QColor(grey, grey, grey));
  QFont font = toQFont(FontSpec{"宋体", -static_cast<int>(std::lround(fontSize / 0.75)), 0, 0});
  font.setPointSizeF(fontSize);
  p.setFont(font);
  const double w = writer.width(), h = writer.height();
  const QFontMetricsF fm(font, &writer);
  const QString s = QString::fromStdString(text);
  p.translate(w / 2, h / 2);
  p.rotate(-45);
  const double tw = fm.horizontalAdvance(s);
  const double step = fm.height() * 6;
  // Lines are centred horizontally and spaced six line heights apart, from the top of the page to
  // its bottom in the rotated frame.
  for (double y = -h / 2; y <= h / 2; y += step) p.drawText(QPointF(-tw / 2, y), s);
  p.end();
}

void addWatermarkPdf(const std::filesystem::path& file, const std::string& text, double fontSize, int lightness) {
  const std::filesystem::path stamp = std::filesystem::path(file).concat(".stamp.pdf");
  struct Remove {
    std::filesystem::path f;
    // The stamp file is removed on every way out, including when making or applying the stamp
    // throws.
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(f, ec);
    }
  } cleanup{stamp};
  makeTextStampPdf(text, stamp, fontSize, lightness);
  stampPdf(file, stamp);
}

}  // namespace varnok::reports::render
