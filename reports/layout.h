#pragma once
// Lays a template out over data into pages of positioned drawing items, independent of any
// drawing library. Text is measured through TextMeasurer, which the renderer provides.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_data.h"
#include "reports/template_model.h"
#include "reports/value.h"

namespace varnok::reports {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Advance width of a UTF-8 text in px at 96 dpi.
  virtual double width(const FontSpec& font, std::string_view text) = 0;
  // Height of one line (ascent + descent) in px at 96 dpi.
  virtual double lineHeight(const FontSpec& font) = 0;
};

struct DrawItem {
  enum class Kind { Text, Line, Shape, Image } kind = Kind::Text;
  std::string name;          // the template object it comes from
  double x = 0, y = 0, w = 0, h = 0;  // px at 96 dpi from the paper's top-left corner
  FrameSpec frame;
  std::optional<Rgb> fill;
  // text
  std::vector<std::string> lines;
  FontSpec font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  double gapX = 2, gapY = 1, lineSpacing = 2;
  bool clipped = true;
  // shape
  ShapeKind shape = ShapeKind::Rectangle;
  // image
  std::string image;
  bool stretched = true, keepAspectRatio = true, center = false;
};

struct LaidOutPage {
  double widthMm = 210, heightMm = 297;
  std::vector<DrawItem> items;
};

struct LayoutOptions {
  // Values the application supplies; looked up after data fields and system names.
  std::map<std::string, Value> values;
  // "Now" of the run (days since 1899-12-30); the clock when not given.
  std::optional<double> now;
};

struct LayoutResult {
  std::vector<LaidOutPage> pages;
  std::vector<std::string> warnings;
};

LayoutResult layoutReport(const ReportTemplate& tpl, const ReportData& data, TextMeasurer& measurer,
                          const LayoutOptions& options = {});

// Splits text into lines that fit width: paragraphs at line breaks, then breaks after blanks,
// around every CJK character, and inside an overlong word at the character that overflows.
std::vector<std::string> wrapText(std::string_view text, double width, const FontSpec& font, TextMeasurer& measurer,
                                  bool wordWrap = true);

}  // namespace varnok::reports
