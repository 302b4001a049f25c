#pragma once
// Qt pieces of report output: the application object, fonts and text measurement.
#include <QFont>
#include <QImage>

#include "reports/layout.h"

namespace varnok::reports::render {

// Makes sure a QGuiApplication exists; without a display it runs on the offscreen platform.
void ensureGuiApplication();

// Registers the substitutions for the Chinese font names templates use (宋体, 黑体 …), unless a
// real font of that name is installed. Called by ensureGuiApplication.
void installFontSubstitutions();

// The Qt font for a template font; CJK text falls back to a font whose PDF text extracts well.
QFont toQFont(const FontSpec& font);

// Measures text for the layout at the resolution the PDF is drawn with.
class QtTextMeasurer : public TextMeasurer {
 public:
  QtTextMeasurer();
  double width(const FontSpec& font, std::string_view text) override;
  double lineHeight(const FontSpec& font) override;

 private:
  QImage device_;
};

// Device units per layout pixel: pages are drawn at 1200 dpi, the layout is 96 dpi.
inline constexpr double kDeviceDpi = 1200.0;
inline constexpr double kScale = kDeviceDpi / 96.0;

}  // namespace varnok::reports::render
