// A bill report of 30 rows a page with Chinese text and framed cells, rendered through the
// template engine and, for comparison, by drawing the same cells straight into QPdfWriter.
// Prints both times, their ratio (target: at most 3) and the time per page at three sizes.
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <vector>

#include "bench/realistic_project.h"
#include "reports/fr3_reader.h"
#include "reports/layout.h"
#include "reports/render/page_painter.h"
#include "reports/render/qt_support.h"
#include "shell/numbers.h"

using namespace varnok::reports;
using Clock = std::chrono::steady_clock;

namespace {

// Both paths print the same cells: cellText reads them from one generated project, viaTemplate
// feeds them as a ReportData table through the parsed template, the layout and the PDF writer, and
// direct paints them cell by cell with QPainter. viaTemplate also stores its layout time in
// g_layoutSeconds, so main reads that value just after each viaTemplate call. main warms both
// paths once, then times each at 100, 250 and 500 pages and prints one row per size.
constexpr int kRowsPerPage = 30;
constexpr double kRowHeight = 31;
// The widths add up to 718, the width of the title and footer memos and of the painted table.
const double kWidths[] = {60, 280, 60, 100, 100, 118};
const char* kFields[] = {"序号", "名称", "单位", "数量", "单价", "合价"};

std::string templateXml() {
  std::string cells;
  double left = 0;
  for (int i = 0; i < 6; ++i) {
    // The cell's text names its Dataset field in quotes written as &#34;, because the attribute
    // value is itself in double quotes.
    cells += "<TfrxMemoView Name=\"C" + std::to_string(i) + "\" Left=\"" + std::to_string(left) + "\" Top=\"0\" Width=\"" +
             std::to_string(kWidths[i]) + "\" Height=\"" + std::to_string(kRowHeight) +
             "\" Frame.Typ=\"15\" ParentFont=\"False\" Font.Name=\"宋体\" Font.Height=\"-13\" VAlign=\"vaCenter\" Text=\"[Dataset.&#34;" +
             kFields[i] + "&#34;]\"/>";
    // The running sum gives the cells left edges of 0, 60, 340, 400, 500 and 600.
    left += kWidths[i];
  }
  return "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
         "TopMargin=\"10\" BottomMargin=\"10\"><TfrxPageHeader Name=\"PH\" Height=\"60\" Top=\"0\">"
         "<TfrxMemoView Name=\"T\" Width=\"718\" Height=\"40\" HAlign=\"haCenter\" Text=\"分类分项工程量清单计价表\"/>"
         "</TfrxPageHeader><TfrxMasterData Name=\"MD\" Height=\"" + std::to_string(kRowHeight) +
         "\" Top=\"80\" DataSetName=\"Dataset\">" + cells +
         "</TfrxMasterData><TfrxPageFooter Name=\"PF\" Height=\"30\" Top=\"200\"><TfrxMemoView Name=\"F\" Width=\"718\" "
         "Height=\"20\" HAlign=\"haCenter\" Text=\"第 [Page#] 页 共 [TotalPages#] 页\"/></TfrxPageFooter></TfrxReportPage></TfrxReport>";
}

// The bills of a generated bill of quantities, as many as the largest report prints.
const std::vector<const varnok::bench::Bill*>& bills() {
  // 500 × 30 = 15,000 bills, one per row of the 500-page run. The fixed seed makes every run print
  // the same text.
  static const varnok::bench::RealisticProject project({.bills = 500 * kRowsPerPage}, 41);
  // The pointers stay valid because they point into a static project that is never changed.
  static const std::vector<const varnok::bench::Bill*> all = [] {
    std::vector<const varnok::bench::Bill*> v;
    for (const auto& w : project.works())
      for (const auto& s : w.sections)
        for (const auto& b : s.bills) v.push_back(&b);
    return v;
  }();
  return all;
}

std::string cellText(int row, int col) {
  // The row wraps around the bill list, so any row count can be printed.
  const auto& b = *bills()[static_cast<std::size_t>(row) % bills().size()];
  switch (col) {
    // The number counts across pages, so the first row of page 2 (row 30) shows 31.
    case 0: return std::to_string(row + 1);
    case 1: return b.name;
    case 2: return b.unit;
    case 3: return varnok::formatGeneral(b.quantity);
    case 4: return varnok::formatFixed(varnok::bench::yuan(b.price), 2);
    default: return varnok::formatFixed(b.total, 2);
  }
}

ReportData makeData(int rows) {
  ReportData d;
  DataTable& t = d.add("Dataset");
  for (const char* f : kFields) t.addField(f, FieldKind::Text);
  for (int r = 0; r < rows; ++r) {
    const int row = t.appendRow();
    for (int c = 0; c < 6; ++c) t.set(row, kFields[c], cellText(r, c));
  }
  return d;
}

double g_layoutSeconds = 0;

double viaTemplate(int pages, const std::filesystem::path& out) {
  // The data is built before the clock starts, so this timing excludes producing the cell text.
  const ReportData data = makeData(pages * kRowsPerPage);
  const auto start = Clock::now();
  const ReportTemplate tpl = readTemplate(templateXml());
  render::QtTextMeasurer measurer;
  const LayoutResult layout = layoutReport(tpl, data, measurer);
  // This covers parsing and layout only, not writing the PDF.
  g_layoutSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A page-count mismatch is only reported, and the timing is still returned.
  if (static_cast<int>(layout.pages.size()) != pages)
    std::fprintf(stderr, "expected %d pages, got %zu\n", pages, layout.pages.size());
  render::writePdf(layout, out);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double direct(int pages, const std::filesystem::path& out) {
  const auto start = Clock::now();
  QPdfWriter writer(QString::fromStdString(out.string()));
  writer.setResolution(static_cast<int>(render::kDeviceDpi));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&writer);
  // Every coordinate is in template units and multiplied by k for the device, as is the pen width.
  const double k = render::kScale;
  // These match the template's 10 mm left and top margins.
  const double ox = 10 * kPxPerMm, oy = 10 * kPxPerMm;
  QFont font = render::toQFont(FontSpec{"宋体", -13, 0, 0});
  QFont title = render::toQFont(FontSpec{});
  QPen pen(Qt::black);
  pen.setWidthF(k);
  p.setPen(pen);
  for (int pg = 0; pg < pages; ++pg) {
    if (pg > 0) writer.newPage();
    p.setFont(title);
    p.drawText(QRectF(ox * k, oy * k, 718 * k, 40 * k), Qt::AlignHCenter, QStringLiteral("分类分项工程量清单计价表"));
    p.setFont(font);
    for (int r = 0; r < kRowsPerPage; ++r) {
      const int row = pg * kRowsPerPage + r;
      double x = ox;
      // Rows start 60 units below the top margin, under the title.
      const double y = oy + 60 + r * kRowHeight;
      for (int c = 0; c < 6; ++c) {
        const QRectF cell(x * k, y * k, kWidths[c] * k, kRowHeight * k);
        p.drawRect(cell);
        p.drawText(cell.adjusted(2 * k, 0, -2 * k, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(cellText(row, c)));
        x += kWidths[c];
      }
    }
    p.setFont(title);
    // The total page count is already known here, so the footer text is complete when drawn.
    p.drawText(QRectF(ox * k, (oy + 1046.9 - 30) * k, 718 * k, 20 * k), Qt::AlignHCenter,
               QStringLiteral("第 %1 页 共 %2 页").arg(pg + 1).arg(pages));
  }
  // end() finishes the PDF before the clock stops, so writing the file is included in the time.
  p.end();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  // Fonts and painting need the GUI application to exist before any QFont is made.
  render::ensureGuiApplication();
  const auto dir = std::filesystem::temp_directory_path() / "varnok_reports_bench";
  std::filesystem::create_directories(dir);
  // The first call also builds the static project, so neither that nor font loading falls in the
  // timed runs.
  viaTemplate(5, dir / "warm.pdf");  // fonts loaded once before timing
  direct(5, dir / "warm2.pdf");
  std::printf("%8s %12s %10s %12s %8s %14s\n", "pages", "template s", "layout s", "direct s", "ratio",
              "template ms/pg");
  for (int pages : {100, 250, 500}) {
    const double t = viaTemplate(pages, dir / "template.pdf");
    const double d = direct(pages, dir / "direct.pdf");
    // t/d is the figure held against the target of 3. The last column is 1000·t/pages, so 2 s over
    // 100 pages prints 20.00.
    std::printf("%8d %12.3f %10.3f %12.3f %8.2f %14.2f\n", pages, t, g_layoutSeconds, d, t / d, 1000 * t / pages);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
