#pragma once
// The in-memory form of a report template. Coordinates are pixels at 96 dpi, as the template
// stores them; paper sizes and margins are millimetres.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok::reports {

inline constexpr double kPxPerMm = 3.77953;

enum class BandKind {
  ReportTitle, PageHeader, ColumnHeader, Header, MasterData, DetailData, SubdetailData,
  Footer, GroupHeader, GroupFooter, PageFooter, ReportSummary, Child, Overlay
};
enum class ObjectKind { Memo, Line, Shape, Picture, Rich };
enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShiftMode { Always, WhenOverlapped, DontShift };
enum class FormatKind { Text, Numeric, DateTime, Boolean };
enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

// Colours are 0xRRGGBB; no value means transparent.
using Rgb = std::uint32_t;

struct FontSpec {
  std::string name = "Arial";
  int height = -13;  // negative: character height in px at 96 dpi
  Rgb color = 0;
  int style = 0;     // bold 1, italic 2, underline 4, strike-out 8
  double pointSize() const { return (height < 0 ? -height : height) * 0.75; }
  bool operator==(const FontSpec&) const = default;
};

struct FrameSpec {
  int typ = 0;  // left 1, right 2, top 4, bottom 8
  double width = 1;
  Rgb color = 0;
  LineStyle style = LineStyle::Solid;
};

struct DisplayFormat {
  FormatKind kind = FormatKind::Text;
  std::string formatStr;
  std::string decimalSeparator;  // empty: '.'
};

struct ReportObject {
  ObjectKind kind = ObjectKind::Memo;
  std::string className;  // as written in the template
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  FrameSpec frame;
  std::optional<Rgb> fill;
  ShiftMode shiftMode = ShiftMode::Always;
  FontSpec font;

  // memo (and rich text converted to plain text)
  std::string text;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = true, clipped = true, autoWidth = false;
  double gapX = 2, gapY = 1, lineSpacing = 2;
  StretchMode stretchMode = StretchMode::DontStretch;
  bool hideZeros = false, allowExpressions = true;
  std::string openDelimiter = "[", closeDelimiter = "]";
  DisplayFormat format;
  std::string dataSetName, dataField;

  // line
  bool diagonal = false;
  // shape
  ShapeKind shape = ShapeKind::Rectangle;
  // picture: the image file's bytes (BMP, JPEG, PNG or GIF)
  std::string image;
  bool stretched = true, keepAspectRatio = true, center = false;
};

struct Band {
  BandKind kind = BandKind::MasterData;
  std::string className;
  std::string name;
  double top = 0, height = 0;
  bool visible = true;
  bool stretched = false;
  bool startNewPage = false;
  std::string child;  // name of the child band printed right after this one
  bool printChildIfInvisible = false;
  // data bands
  std::string dataSetName;
  int rowCount = 0;
  std::string filter;
  bool printIfDetailEmpty = false;
  // headers and group headers
  bool reprintOnNewPage = false;
  std::string condition;
  // page footer and header
  bool printOnFirstPage = true, printOnLastPage = true;
  bool printAtBottom = false;
  std::vector<ReportObject> objects;
};

struct ReportPage {
  std::string name;
  double paperWidth = 210, paperHeight = 297;  // mm, already oriented
  double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;
  bool titleBeforeHeader = true;
  std::vector<Band> bands;

  double printableWidthPx() const { return (paperWidth - leftMargin - rightMargin) * kPxPerMm; }
  double printableHeightPx() const { return (paperHeight - topMargin - bottomMargin) * kPxPerMm; }
};

struct TemplateVariable {
  std::string name;
  std::string value;  // an expression: text literals are quoted
};

struct DataSetLink {
  std::string dataSet;      // component name
  std::string dataSetName;  // the name expressions use
};

struct ReportTemplate {
  std::string version;
  bool doublePass = false;
  std::string scriptText;
  std::vector<DataSetLink> dataSets;
  std::vector<TemplateVariable> variables;
  std::vector<ReportPage> pages;
  // Everything that is read but not supported, naming the object.
  std::vector<std::string> warnings;

  ReportObject* findObject(const std::string& name);
  const ReportObject* findObject(const std::string& name) const;
  // Sets a variable, adding it when missing.
  void setVariable(const std::string& name, const std::string& value);
};

}  // namespace varnok::reports
