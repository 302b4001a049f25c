/*
 * Paints laid-out report pages with QPainter onto a PDF writer or a printer. paintPage() walks the
 * page's draw items and dispatches each kind to a helper; positions in layout units are multiplied
 * by kScale to reach device units. Text cells share a per-thread cache of the last font so a run
 * of cells in one font builds its QFont only once. writePdf() and printPages() set the device to
 * kDeviceDpi and paint page after page.
 */
#include "reports/render/page_painter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>

#include <fmt/format.h>

#include "reports/render/qt_support.h"
#include "shell/errors.h"

namespace varnok::reports::render {

namespace {

// The last font drawn: cells of a table share it, and building a QFont per cell is costly.
thread_local FontSpec lastFont_{"", 0, 0, 0};
// Valid only together with lastFont_; both are replaced together in drawText().
thread_local QFont lastQFont_;

// Unpacks 0xRRGGBB, so 0xC0C0C0 gives (192, 192, 192).
QColor toQColor(Rgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

Qt::PenStyle penStyle(LineStyle s) {
  switch (s) {
    case LineStyle::Dash: return Qt::DashLine;
    case LineStyle::Dot: return Qt::DotLine;
    case LineStyle::DashDot: return Qt::DashDotLine;
    case LineStyle::DashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

QPen framePen(const FrameSpec& f) {
  QPen pen(toQColor(f.color));
  // Widths below 0.5 are raised to 0.5 so hairline frames still show.
  pen.setWidthF(std::max(0.5, f.width) * kScale);
  pen.setStyle(penStyle(f.style));
  pen.setCapStyle(Qt::SquareCap);
  return pen;
}

QRectF deviceRect(const DrawItem& d) { return QRectF(d.x * kScale, d.y * kScale, d.w * kScale, d.h * kScale); }

void drawLine(QPainter& p, const FrameSpec& f, QPointF a, QPointF b) {
  p.setPen(framePen(f));
  p.drawLine(a, b);
  if (f.style == LineStyle::Double) {  // a second line beside the first
    // A horizontal line is repeated two widths below, any other line two widths to the right; a
    // 1-unit line gets its twin 2 units away.
    const QPointF d = (a.y() == b.y()) ? QPointF(0, 2 * f.width * kScale) : QPointF(2 * f.width * kScale, 0);
    p.drawLine(a + d, b + d);
  }
}

void drawFrame(QPainter& p, const DrawItem& d) {
  // typ is a bit set: 1 left, 2 right, 4 top, 8 bottom; 0 draws nothing.
  if (!d.frame.typ) return;
  const QRectF r = deviceRect(d);
  // All four sides solid are drawn as one rectangle, with the brush cleared so it does not fill
  // the cell.
  if (d.frame.typ == 15 && d.frame.style == LineStyle::Solid) {
    p.setPen(framePen(d.frame));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    return;
  }
  if (d.frame.typ & 1) drawLine(p, d.frame, r.topLeft(), r.bottomLeft());
  if (d.frame.typ & 2) drawLine(p, d.frame, r.topRight(), r.bottomRight());
  if (d.frame.typ & 4) drawLine(p, d.frame, r.topLeft(), r.topRight());
  if (d.frame.typ & 8) drawLine(p, d.frame, r.bottomLeft(), r.bottomRight());
}

// The fill is painted first, the text over it, and the frame last so borders are not covered.
void drawText(QPainter& p, const DrawItem& d) {
  const QRectF r = deviceRect(d);
  if (d.fill) p.fillRect(r, toQColor(*d.fill));
  if (!d.lines.empty()) {
    if (!(d.font == lastFont_)) {
      lastFont_ = d.font;
      lastQFont_ = toQFont(d.font);
    }
    const QFont& font = lastQFont_;
    p.setFont(font);
    p.setPen(toQColor(d.font.color));
    const QFontMetricsF fm(font, p.device());
    // For a 10-unit font height and a spacing of 2 the step is 12, and three lines need 3 × 12 − 2
    // = 34, since the spacing only falls between lines.
    const double lineStep = fm.height() + d.lineSpacing * kScale;
    const QRectF inner = r.adjusted(d.gapX * kScale, d.gapY * kScale, -d.gapX * kScale, -d.gapY * kScale);
    const double textH = static_cast<double>(d.lines.size()) * lineStep - d.lineSpacing * kScale;
    double y = inner.top();
    if (d.vAlign == VAlign::Center) y += (inner.height() - textH) / 2;
    else if (d.vAlign == VAlign::Bottom) y += inner.height() - textH;
    // Clipping costs a clip path per cell in the PDF: only text that overflows needs it.
    bool clip = d.clipped && textH > inner.height() + 0.5;
    std::vector<QString> lines;
    std::vector<double> widths;
    for (const auto& l : d.lines) {
      lines.push_back(QString::fromStdString(l));
      widths.push_back(fm.horizontalAdvance(lines.back()));
      // A line wider than the inner area also turns clipping on, even when the height fits.
      if (d.clipped && widths.back() > inner.width() + 0.5) clip = true;
    }
    if (clip) {
      p.save();
      // The clip is the full cell, so the gaps can still show text that overflows into them.
      p.setClipRect(r);
    }
    for (size_t i = 0; i < lines.size(); ++i, y += lineStep) {
      const QString& line = lines[i];
      const double w = widths[i];
      double x = inner.left();
      if (d.hAlign == HAlign::Right) x = inner.right() - w;
      else if (d.hAlign == HAlign::Center) x = inner.left() + (inner.width() - w) / 2;
      const double baseline = y + fm.ascent();
      // Justifies every line except the last, when it has at least two characters and is narrower
      // than the area.
      if (d.hAlign == HAlign::Block && i + 1 < d.lines.size() && line.size() > 1 && w < inner.width()) {
        // justified: spread the free space between the characters
        const double extra = (inner.width() - w) / static_cast<double>(line.size() - 1);
        double cx = x;
        for (const QChar c : line) {
          p.drawText(QPointF(cx, baseline), QString(c));
          cx += fm.horizontalAdvance(c) + extra;
        }
      } else {
        p.drawText(QPointF(x, baseline), line);
      }
    }
    if (clip) p.restore();
  }
  drawFrame(p, d);
}

void drawShape(QPainter& p, const DrawItem& d) {
  const QRectF r = deviceRect(d);
  p.setPen(framePen(d.frame));
  p.setBrush(d.fill ? QBrush(toQColor(*d.fill)) : Qt::NoBrush);
  switch (d.shape) {
    case ShapeKind::Rectangle: p.drawRect(r); break;
    case ShapeKind::RoundRectangle: {
      // The corner radius is an eighth of the shorter side.
      const double rad = std::min(r.width(), r.height()) / 8;
      p.drawRoundedRect(r, rad, rad);
      break;
    }
    case ShapeKind::Ellipse: p.drawEllipse(r); break;
    case ShapeKind::Triangle: {
      const QPointF pts[] = {QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()};
      p.drawPolygon(pts, 3);
      break;
    }
    case ShapeKind::Diamond: {
      const QPointF pts[] = {QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                             QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())};
      p.drawPolygon(pts, 4);
      break;
    }
    case ShapeKind::Diagonal1: p.drawLine(r.bottomLeft(), r.topRight()); break;
    case ShapeKind::Diagonal2: p.drawLine(r.topLeft(), r.bottomRight()); break;
  }
  // Leaves no fill brush behind for the items drawn after this one.
  p.setBrush(Qt::NoBrush);
}

void drawImage(QPainter& p, const DrawItem& d) {
  const QRectF r = deviceRect(d);
  if (d.fill) p.fillRect(r, toQColor(*d.fill));
  QImage img;
  if (!d.image.empty() &&
      img.loadFromData(reinterpret_cast<const uchar*>(d.image.data()), static_cast<int>(d.image.size()))) {
    QRectF target = r;
    if (!d.stretched) {
      // Not stretched: drawn at its pixel size times kScale from the top-left corner, or centred.
      target = QRectF(r.topLeft(), QSizeF(img.width() * kScale, img.height() * kScale));
      if (d.center) target.moveCenter(r.center());
    } else if (d.keepAspectRatio && img.width() > 0 && img.height() > 0) {
      // Stretched with kept aspect: the smaller ratio wins; a 50×50 image in a 200×100 cell scales
      // by 2 to 100×100.
      const double s = std::min(r.width() / img.width(), r.height() / img.height());
      target.setSize(QSizeF(img.width() * s, img.height() * s));
      if (d.center) target.moveCenter(r.center());
    }
    p.save();
    // The clip keeps an unscaled or centred image that is larger than its cell inside it.
    p.setClipRect(r);
    p.drawImage(target, img);
    p.restore();
  }
  drawFrame(p, d);
}

}  // namespace

void paintPage(QPainter& painter, const LaidOutPage& page) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const auto& d : page.items) {
    switch (d.kind) {
      case DrawItem::Kind::Text: drawText(painter, d); break;
      case DrawItem::Kind::Line:
        drawLine(painter, d.frame, QPointF(d.x * kScale, d.y * kScale), QPointF((d.x + d.w) * kScale, (d.y + d.h) * kScale));
        break;
      case DrawItem::Kind::Shape: drawShape(painter, d); break;
      case DrawItem::Kind::Image: drawImage(painter, d); break;
    }
  }
}

// The first page's size must be set before begin(), which opens the first page; each later page
// sets its size before newPage() so pages of mixed sizes keep their own.
void writePdf(const LayoutResult& layout, const std::filesystem::path& file, const PdfOptions& options) {
  ensureGuiApplication();
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setResolution(static_cast<int>(kDeviceDpi));
  writer.setCreator(QString::fromStdString(options.creator));
  writer.setTitle(QString::fromStdString(options.title));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  auto pageSize = [](const LaidOutPage& p) {
    // ExactMatch keeps the size exactly as given in millimetres.
    return QPageSize(QSizeF(p.widthMm, p.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  };
  if (!layout.pages.empty()) writer.setPageSize(pageSize(layout.pages.front()));
  QPainter painter;
  if (!painter.begin(&writer)) throw VarnokError(fmt::format("无法写入 PDF 文件 {}", file.string()));
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    if (i > 0) {
      writer.setPageSize(pageSize(layout.pages[i]));
      writer.newPage();
    }
    paintPage(painter, layout.pages[i]);
  }
  if (!painter.end()) throw VarnokError(fmt::format("无法写入 PDF 文件 {}", file.string()));
  // Also checks that the file exists after end(), so an output that was not created still raises
  // an error.
  if (!std::filesystem::exists(file)) throw VarnokError(fmt::format("无法写入 PDF 文件 {}", file.string()));
}

void printPages(const LayoutResult& layout, QPrinter& printer) {
  ensureGuiApplication();
  // Full-page mode puts the origin at the paper corner, as paintPage() expects.
  printer.setFullPage(true);
  printer.setResolution(static_cast<int>(kDeviceDpi));
  QPainter painter;
  if (!painter.begin(&printer)) throw VarnokError("打印机无法开始打印");
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    if (i > 0) printer.newPage();
    paintPage(painter, layout.pages[i]);
  }
  // The result of end() is not checked here, unlike in writePdf().
  painter.end();
}

}  // namespace varnok::reports::render
