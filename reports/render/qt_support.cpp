/*
 * Prepares Qt for report output and measures text for the layout. ensureGuiApplication creates the
 * application object once per process and installs the font substitutions. toQFont turns a
 * template font into a QFont. QtTextMeasurer measures with that QFont on a 1×1 image set to
 * kDeviceDpi, then divides by kScale so that results come back in layout pixels.
 */
#include "reports/render/qt_support.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cstdlib>
#include <mutex>

namespace varnok::reports::render {

namespace {
// Static storage for the argc/argv that the QGuiApplication keeps referring to for its whole life.
int g_argc = 1;
char g_arg0[] = "varnok";
char* g_argv[] = {g_arg0, nullptr};

const char* kSerifCjk = "AR PL UMing CN";
const char* kSansCjk = "WenQuanYi Micro Hei";
}  // namespace

void ensureGuiApplication() {
  static std::once_flag once;
  // call_once runs this block at most once, even with several threads. It runs
  // installFontSubstitutions even when another part of the program has already created the
  // application.
  std::call_once(once, [] {
    if (!QGuiApplication::instance()) {
      // The offscreen platform is chosen only when no platform and no X11 or Wayland display is
      // set. The last argument 0 keeps any value that is already there.
      if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
      new QGuiApplication(g_argc, g_argv);  // lives for the process, as Qt expects
    }
    installFontSubstitutions();
  });
}

void installFontSubstitutions() {
  const QStringList installed = QFontDatabase::families();
  auto substitute = [&](const QString& family, const char* replacement) {
    // A real installed family of that name (case-insensitive) takes priority, so no substitution
    // is registered for it.
    if (installed.contains(family, Qt::CaseInsensitive)) return;
    QFont::insertSubstitution(family, QString::fromUtf8(replacement));
  };
  for (const char* serif : {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋", "仿宋_GB2312", "FangSong", "楷体", "楷体_GB2312",
                            "KaiTi", "隶书", "幼圆"})
    substitute(QString::fromUtf8(serif), kSerifCjk);
  for (const char* sans : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"}) substitute(QString::fromUtf8(sans), kSansCjk);
  for (const char* latin : {"Arial", "Tahoma", "Verdana", "MS Sans Serif", "Microsoft Sans Serif"})
    substitute(QString::fromUtf8(latin), "DejaVu Sans");
  for (const char* latin : {"Times New Roman", "Courier New"}) substitute(QString::fromUtf8(latin), "DejaVu Serif");
}

QFont toQFont(const FontSpec& font) {
  QFont f;
  // The template family comes first. The serif CJK family is the second choice, for glyphs the
  // first one lacks.
  f.setFamilies({QString::fromStdString(font.name), QString::fromUtf8(kSerifCjk)});
  // A size of zero or less falls back to 9.75 points.
  f.setPointSizeF(font.pointSize() > 0 ? font.pointSize() : 9.75);
  // Bits of style: 1 bold, 2 italic, 4 underline, 8 strike-out. For example, 5 gives bold
  // underlined text.
  f.setBold(font.style & 1);
  f.setItalic(font.style & 2);
  f.setUnderline(font.style & 4);
  f.setStrikeOut(font.style & 8);
  f.setKerning(false);
  return f;
}

QtTextMeasurer::QtTextMeasurer() : device_(1, 1, QImage::Format_RGB32) {
  ensureGuiApplication();
  // Converts dots per inch to dots per metre, rounded: 1200 / 0.0254 = 47244.09, which gives
  // 47244.
  const int dpm = static_cast<int>(kDeviceDpi / 0.0254 + 0.5);
  device_.setDotsPerMeterX(dpm);
  device_.setDotsPerMeterY(dpm);
}

double QtTextMeasurer::width(const FontSpec& font, std::string_view text) {
  const QFontMetricsF fm(toQFont(font), &device_);
  // Advance in device units divided by kScale (1200/96 = 12.5). For example, 125 device units
  // become 10 layout pixels.
  return fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) / kScale;
}

double QtTextMeasurer::lineHeight(const FontSpec& font) {
  const QFontMetricsF fm(toQFont(font), &device_);
  return fm.height() / kScale;
}

}  // namespace varnok::reports::render
