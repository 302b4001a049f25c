/*
 * Tests the report layout engine by building template XML in strings, reading it with readTemplate
 * and laying it out against in-memory ReportData under a FixedMeasurer. Each test then checks
 * which named items land on which page, their joined text lines and their positions. The helpers
 * build a page whose printable area is 100 mm high, memo views with explicit geometry, a one-field
 * table holding 1..n, and per-page text lists. The wrap table pins where wrapText breaks lines.
 * The other tests cover paging, page headers and footers, master-detail, groups, stretching, row
 * counts, variables and warnings.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_measurer.h"
#include "reports/fr3_reader.h"
#include "reports/layout.h"

using namespace varnok::reports;
using varnok::test::FixedMeasurer;

namespace {

// A page whose printable height is exactly 100 mm (377.953 px).
std::string page(const std::string& bands) {
  // Paper 120 mm high with 10 mm top and bottom margins leaves the 100 mm printable height. bands
  // is spliced in raw, so callers pass band XML with quotes and angle brackets already written as
  // entities (&#34;, &#60;, &#62;).
  return "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"120\" LeftMargin=\"10\" "
         "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">" + bands + "</TfrxReportPage></TfrxReport>";
}

// Numbers go through std::to_string, so they appear with six decimals. extra is inserted as raw
// attributes before Text, which lets callers add stretch, format or spacing settings.
std::string memo(const std::string& name, const std::string& text, const std::string& extra = "",
                 double top = 0, double height = 20, double left = 0, double width = 300) {
  return "<TfrxMemoView Name=\"" + name + "\" Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
         "\" Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\" " + extra +
         " Text=\"" + text + "\"/>";
}

// The field is Float and row i holds i + 1, so page and group sums are easy to predict; 40 rows
// run 1..40.
ReportData rows(const std::string& table, int n, const std::string& field = "No") {
  ReportData d;
  DataTable& t = d.add(table);
  t.addField(field, FieldKind::Float);
  for (int i = 0; i < n; ++i) t.set(t.appendRow(), field, static_cast<double>(i + 1));
  return d;
}

// Texts of the items named name, page by page.
std::vector<std::vector<std::string>> textsOf(const LayoutResult& r, const std::string& name) {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : r.pages) {
    // Every page gets an entry even when nothing matches, so callers can index by page; an empty
    // vector means the item is absent on that page.
    out.emplace_back();
    for (const auto& i : p.items)
      if (i.name == name) {
        std::string s;
        // A multi-line item becomes one string with '|' between lines, the same form the wrap
        // table uses.
        for (const auto& l : i.lines) s += (s.empty() ? "" : "|") + l;
        out.back().push_back(s);
      }
  }
  return out;
}

// Returns the nth (0-based) item with that name, or nullptr. nth counts down only on name matches
// because && short-circuits.
const DrawItem* item(const LaidOutPage& p, const std::string& name, int nth = 0) {
  for (const auto& i : p.items)
    if (i.name == name && nth-- == 0) return &i;
  return nullptr;
}

LayoutResult run(const std::string& xml, const ReportData& data, LayoutOptions options = {}) {
  FixedMeasurer m;
  // The template is held in a function-static that each call overwrites, so it outlives the
  // returned result; results from separate calls share this one object.
  static ReportTemplate keep;
  keep = readTemplate(xml);
  return layoutReport(keep, data, m, options);
}

}  // namespace

// One wrapText case: the input text, the available width in px, and the expected lines.
struct WrapCase {
  const char* text;
  double width;
  const char* expected;  // lines joined with '|'
};
class WrapTable : public testing::TestWithParam<WrapCase> {};

// FontSpec{} is the default font. The cases below are consistent with the fixed measurer giving 6
// px per Latin character and 12 px per CJK character.
TEST_P(WrapTable, BreaksLikeTheTemplateEngine) {
  FixedMeasurer m;
  const auto lines = wrapText(GetParam().text, GetParam().width, FontSpec{}, m);
  std::string joined;
  for (const auto& l : lines) joined += (joined.empty() ? "" : "|") + l;
  EXPECT_EQ(joined, GetParam().expected);
}

// Worked at those widths: "abc def" is 42 px and fits in 48; "abcdefghij" is cut after 6
// characters at 36 px; "ab土" is 24 px, so "方" overflows 30; "C25混" is exactly 30 and still fits;
// CRLF splits lines; empty text joins to an empty string; width 1 still places one character.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapTable,
    testing::Values(WrapCase{"abc def ghi", 48, "abc def|ghi"},        // break at the blank
                    WrapCase{"abcdefghij", 36, "abcdef|ghij"},          // overlong word cut where it overflows
                    WrapCase{"土方开挖运输", 36, "土方开|挖运输"},      // every CJK character is a break point
                    WrapCase{"ab土方", 30, "ab土|方"}, WrapCase{"line1\r\nline2", 100, "line1|line2"},
                    WrapCase{"", 50, ""}, WrapCase{"x", 1, "x"},        // one character per line at least
                    WrapCase{"C25混凝土", 30, "C25混|凝土"}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

TEST(Layout, BillListBreaksPagesAndRepeatsHeaderAndFooter) {
  // 377.95 px printable: header 30, footer 30 → 317.95 for rows of 20 px = 15 rows a page.
  const std::string xml = page(
      "<TfrxPageHeader Name=\"PH\" Height=\"30\" Top=\"0\">" + memo("Head", "清单") + "</TfrxPageHeader>"
      "<TfrxMasterData Name=\"MD\" Height=\"20\" Top=\"50\" DataSetName=\"Dataset\">" +
      memo("Row", "[Dataset.&#34;No&#34;]") + "</TfrxMasterData>"
      "<TfrxPageFooter Name=\"PF\" Height=\"30\" Top=\"200\">" +
      memo("Foot", "第[Page#]页 共[TotalPages#]页 小计[SUM(&#60;Dataset.&#34;No&#34;&#62;)]") + "</TfrxPageFooter>");
  // Forty rows give rows 1–15, 16–30 and 31–40 on the three pages.
  const LayoutResult r = run(xml, rows("Dataset", 40));
  ASSERT_EQ(r.pages.size(), 3u);
  const auto rowsPerPage = textsOf(r, "Row");
  EXPECT_EQ(rowsPerPage[0].size(), 15u);
  EXPECT_EQ(rowsPerPage[1].size(), 15u);
  EXPECT_EQ(rowsPerPage[2].size(), 10u);
  EXPECT_EQ(rowsPerPage[1].front(), "16");
  const auto heads = textsOf(r, "Head");
  // The page header prints exactly once on every page.
  for (const auto& h : heads) EXPECT_EQ(h.size(), 1u);
  const auto feet = textsOf(r, "Foot");
  // The footer SUM covers only the current page: 1..15 = 120, 16..30 = 345, 31..40 = 355.
  // TotalPages# already reads 3 on the first page.
  EXPECT_EQ(feet[0][0], "第1页 共3页 小计120");
  EXPECT_EQ(feet[1][0], "第2页 共3页 小计345");
  EXPECT_EQ(feet[2][0], "第3页 共3页 小计355");
  const DrawItem* f = item(r.pages[0], "Foot");
  ASSERT_NE(f, nullptr);
  // Expected y is the top margin plus the printable height minus the 30 px footer band, so the
  // footer's bottom edge meets the bottom margin.
  EXPECT_NEAR(f->y, 10 * kPxPerMm + 100 * kPxPerMm - 30, 0.01) << "the page footer sits at the bottom";
  // No item may reach past the paper height minus the bottom margin (110 mm), allowing 0.01 px.
  for (const auto& p : r.pages)
    for (const auto& i : p.items) EXPECT_LE(i.y + i.h, (120 - 10) * kPxPerMm + 0.01) << i.name;
}

TEST(Layout, FirstAndLastPageSwitchesTitleAndSummary) {
  const std::string xml = page(
      "<TfrxReportTitle Name=\"RT\" Height=\"40\" Top=\"0\">" + memo("Title", "标题") + "</TfrxReportTitle>"
      "<TfrxPageHeader Name=\"PH\" Height=\"20\" Top=\"50\" PrintOnFirstPage=\"False\">" + memo("Head", "续表") +
      "</TfrxPageHeader><TfrxMasterData Name=\"MD\" Height=\"20\" Top=\"80\" DataSetName=\"Dataset\">" +
      memo("Row", "[Dataset.&#34;No&#34;]") + "</TfrxMasterData>"
      "<TfrxReportSummary Name=\"RS\" Height=\"20\" Top=\"120\">" + memo("Total", "合计[SUM(&#60;Dataset.&#34;No&#34;&#62;,MD)]") +
      "</TfrxReportSummary><TfrxPageFooter Name=\"PF\" Height=\"20\" Top=\"160\" PrintOnLastPage=\"False\">" +
      memo("Foot", "[Page#]") + "</TfrxPageFooter>");
  // With a 40 px title on page 1 and a 20 px header on later pages, 30 rows of 20 px spill onto at
  // least two pages.
  const LayoutResult r = run(xml, rows("Dataset", 30));
  ASSERT_GE(r.pages.size(), 2u);
  const auto title = textsOf(r, "Title");
  const auto head = textsOf(r, "Head");
  const auto total = textsOf(r, "Total");
  const auto foot = textsOf(r, "Foot");
  const size_t last = r.pages.size() - 1;
  EXPECT_EQ(title[0].size(), 1u);
  EXPECT_TRUE(head[0].empty()) << "PrintOnFirstPage=False";
  for (size_t p = 1; p < r.pages.size(); ++p) {
    EXPECT_TRUE(title[p].empty());
    EXPECT_EQ(head[p].size(), 1u);
  }
  // The summary prints only on the last page, and its SUM over MD covers all 30 rows: 1 + … + 30 =
  // 465.
  EXPECT_EQ(total[last], std::vector<std::string>{"合计465"});
  EXPECT_TRUE(foot[last].empty()) << "PrintOnLastPage=False";
  // The footer still prints on the first page because only PrintOnLastPage is switched off.
  EXPECT_EQ(foot[0].size(), 1u);
}

TEST(Layout, MasterDetailFollowsIdAndSkipsEmptyDetail) {
  // Builds a master band over Dataset, a detail band over frxDatasetDehl and a detail footer; only
  // PrintIfDetailEmpty varies between the two runs.
  const auto build = [](const char* printIfEmpty) {
    return page(std::string("<TfrxMasterData Name=\"M\" Height=\"20\" Top=\"0\" DataSetName=\"Dataset\" PrintIfDetailEmpty=\"") +
                printIfEmpty + "\">" + memo("MRow", "[Dataset.&#34;Name&#34;]") +
                "</TfrxMasterData><TfrxDetailData Name=\"D\" Height=\"20\" Top=\"40\" DataSetName=\"frxDatasetDehl\">" +
                memo("DRow", "[frxDatasetDehl.&#34;Name&#34;]") + "</TfrxDetailData>"
                "<TfrxFooter Name=\"DF\" Height=\"20\" Top=\"70\">" +
                memo("DSum", "[SUM(&#60;frxDatasetDehl.&#34;Qty&#34;&#62;)]") + "</TfrxFooter>");
  };
  ReportData d;
  DataTable& m = d.add("Dataset");
  m.addField("ID", FieldKind::Integer);
  m.addField("Name", FieldKind::Text);
  for (int i = 1; i <= 3; ++i) {
    const int r = m.appendRow();
    m.set(r, "ID", static_cast<double>(i));
    m.set(r, "Name", "M" + std::to_string(i));
  }
  DataTable& det = d.add("frxDatasetDehl");
  det.addField("PID", FieldKind::Integer);
  det.addField("Name", FieldKind::Text);
  det.addField("Qty", FieldKind::Float);
  // Detail rows as (PID, Qty): two under master 1, none under master 2 and one under master 3.
  const std::pair<int, double> lines[] = {{1, 1.5}, {1, 2}, {3, 4}};
  for (const auto& [pid, qty] : lines) {
    const int r = det.appendRow();
    det.set(r, "PID", static_cast<double>(pid));
    det.set(r, "Name", "D" + std::to_string(pid));
    det.set(r, "Qty", qty);
  }
  // With PrintIfDetailEmpty False, M2 has no detail rows, so its master row is dropped.
  const auto skipped = textsOf(run(build("False"), d), "MRow");
  EXPECT_EQ(skipped[0], (std::vector<std::string>{"M1", "M3"}));
  const LayoutResult all = run(build("True"), d);
  EXPECT_EQ(textsOf(all, "MRow")[0], (std::vector<std::string>{"M1", "M2", "M3"}));
  // Detail rows must appear under the master whose ID equals their PID, although the template
  // states no link between the bands.
  EXPECT_EQ(textsOf(all, "DRow")[0], (std::vector<std::string>{"D1", "D1", "D3"}));
  // Footer sums are per master: 1.5 + 2 = 3.5 for M1 and 4 for M3. M2 gets no footer even though
  // its master row prints.
  EXPECT_EQ(textsOf(all, "DSum")[0], (std::vector<std::string>{"3.5", "4"})) << "a detail footer per master row with details";
}

TEST(Layout, GroupsCloseWithTheirOwnSums) {
  const std::string xml = page(
      "<TfrxGroupHeader Name=\"GH\" Height=\"20\" Top=\"0\" Condition=\"Dataset.&#34;G&#34;\">" + memo("GName", "[Dataset.&#34;G&#34;]") +
      "</TfrxGroupHeader><TfrxMasterData Name=\"MD\" Height=\"20\" Top=\"30\" DataSetName=\"Dataset\">" +
      memo("Row", "[Dataset.&#34;V&#34;]") + "</TfrxMasterData><TfrxGroupFooter Name=\"GF\" Height=\"20\" Top=\"60\">" +
      memo("GSum", "[Dataset.&#34;G&#34;]:[SUM(&#60;Dataset.&#34;V&#34;&#62;,MD)]/[COUNT(MD)]") +
      "</TfrxGroupFooter><TfrxReportSummary Name=\"RS\" Height=\"20\" Top=\"90\">" +
      memo("All", "[SUM(&#60;Dataset.&#34;V&#34;&#62;,MD)] [MIN(&#60;Dataset.&#34;V&#34;&#62;,MD)] [MAX(&#60;Dataset.&#34;V&#34;&#62;,MD)] [AVG(&#60;Dataset.&#34;V&#34;&#62;,MD)]") +
      "</TfrxReportSummary>");
  ReportData d;
  DataTable& t = d.add("Dataset");
  t.addField("G", FieldKind::Text);
  t.addField("V", FieldKind::Float);
  // The rows are already ordered by G, which gives three groups.
  const std::pair<const char*, double> data[] = {{"甲", 1}, {"甲", 2}, {"乙", 10}, {"丙", 5}, {"丙", 7}};
  for (const auto& [g, v] : data) {
    const int r = t.appendRow();
    t.set(r, "G", std::string(g));
    t.set(r, "V", v);
  }
  const LayoutResult r = run(xml, d);
  EXPECT_EQ(textsOf(r, "GName")[0], (std::vector<std::string>{"甲", "乙", "丙"}));
  // Each group footer sums and counts only its own rows: 1 + 2 = 3 over 2 rows, 10 over 1 row, 5 +
  // 7 = 12 over 2 rows.
  EXPECT_EQ(textsOf(r, "GSum")[0], (std::vector<std::string>{"甲:3/2", "乙:10/1", "丙:12/2"}));
  // The summary aggregates all five rows: sum 25, minimum 1, maximum 10, average 25 / 5 = 5. Whole
  // numbers print without decimals.
  EXPECT_EQ(textsOf(r, "All")[0], (std::vector<std::string>{"25 1 10 5"}));
  // order on the page: header, rows, footer of each group
  std::vector<std::string> order;
  // Items are listed in drawing order. That order must be header, rows and footer for each group,
  // with the summary last.
  for (const auto& i : r.pages[0].items) order.push_back(i.name);
  const std::vector<std::string> expected = {"GName", "Row", "Row", "GSum", "GName", "Row", "GSum",
                                             "GName", "Row", "Row", "GSum", "All"};
  EXPECT_EQ(order, expected);
}

TEST(Layout, StretchedMemoPushesObjectsBelowAndAlignsCells) {
  // Name stretches to fit its text. Below lies under Name's 0–64 px span; Aside starts at x 100,
  // clear of that span; Cell sits beside Name and uses smMaxHeight.
  const std::string xml = page(
      "<TfrxMasterData Name=\"MD\" Height=\"20\" Top=\"0\" DataSetName=\"Dataset\" Stretched=\"True\">" +
      memo("Name", "[Dataset.&#34;T&#34;]", "StretchMode=\"smActualHeight\" GapY=\"1\" LineSpacing=\"2\"", 0, 20, 0, 64) +
      memo("Below", "下", "", 20, 10, 0, 64) + memo("Aside", "旁", "", 20, 10, 100, 50) +
      memo("Cell", "格", "StretchMode=\"smMaxHeight\"", 0, 20, 64, 30) + "</TfrxMasterData>");
  ReportData d;
  DataTable& t = d.add("Dataset");
  t.addField("T", FieldKind::Text);
  t.set(t.appendRow(), "T", std::string("一二三四五六七八九十甲乙丙"));  // 13 CJK chars in 60 px: 5 a line, 3 lines
  const LayoutResult r = run(xml, d);
  const LaidOutPage& p = r.pages.at(0);
  const DrawItem* name = item(p, "Name");
  const DrawItem* below = item(p, "Below");
  const DrawItem* aside = item(p, "Aside");
  const DrawItem* cell = item(p, "Cell");
  ASSERT_TRUE(name && below && aside && cell);
  ASSERT_EQ(name->lines.size(), 3u);
  // 3 × 14 + 2 = 44 px, where 12 is the line height this expectation takes from the fixed
  // measurer.
  EXPECT_DOUBLE_EQ(name->h, 3 * (12 + 2) + 2 * 1.0);  // lines × (height + spacing) + 2 × GapY
  // Name grows from 20 to 44 px, so Below moves from y 20 to y 44.
  EXPECT_DOUBLE_EQ(below->y - name->y, name->h) << "moved down by the growth";
  EXPECT_DOUBLE_EQ(aside->y - name->y, 20) << "not below the memo horizontally: stays";
  // The band's new bottom is Below's 44 + 10 = 54 px, and Cell grows to fill that height.
  EXPECT_DOUBLE_EQ(cell->h, name->h + 10) << "smMaxHeight fills the stretched band";
}

TEST(Layout, RowCountStartNewPageAndChildBands) {
  // Blank has no data set but RowCount 3, so it prints three times with Line# running 1..3. Each
  // print is followed by its Child band Kid. Paged sets StartNewPage.
  const std::string xml = page(
      "<TfrxMasterData Name=\"Blank\" Height=\"20\" Top=\"0\" RowCount=\"3\" Child=\"Kid\">" + memo("B", "[Line#]") +
      "</TfrxMasterData><TfrxChild Name=\"Kid\" Height=\"10\" Top=\"30\">" + memo("K", "子", "", 0, 10) +
      "</TfrxChild><TfrxMasterData Name=\"Never\" Height=\"20\" Top=\"50\">" + memo("N", "x") + "</TfrxMasterData>"
      "<TfrxMasterData Name=\"Paged\" Height=\"20\" Top=\"80\" DataSetName=\"Dataset\" StartNewPage=\"True\">" +
      memo("P", "[Dataset.&#34;No&#34;]") + "</TfrxMasterData>");
  const LayoutResult r = run(xml, rows("Dataset", 3));
  // The first page holds Blank's output and Paged's first row; each of Paged's remaining two rows
  // adds one page.
  ASSERT_EQ(r.pages.size(), 3u);
  EXPECT_EQ(textsOf(r, "B")[0], (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(textsOf(r, "K")[0].size(), 3u) << "the child follows each row";
  EXPECT_TRUE(textsOf(r, "N")[0].empty()) << "no data set and RowCount 0: never printed";
  // Paged's first row does not force a new page; it shares page 1 with Blank.
  EXPECT_EQ(textsOf(r, "P")[0], (std::vector<std::string>{"1"}));
  EXPECT_EQ(textsOf(r, "P")[1], (std::vector<std::string>{"2"}));
  EXPECT_EQ(textsOf(r, "P")[2], (std::vector<std::string>{"3"}));
}

TEST(Layout, VariablesValuesAndFormatsInMemos) {
  // The template is read directly here so that variables can be set on it before layout.
  ReportTemplate tpl = readTemplate(page(
      "<TfrxReportTitle Name=\"RT\" Height=\"100\" Top=\"0\">" + memo("V", "[BDMC]/[ZJ]/[Twice]/[App]") +
      memo("R", "[RMB(ZJ)]", "", 20) + memo("F", "[ZJ]", "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\"", 40) +
      memo("Z", "[Zero]", "HideZeros=\"True\"", 60) + memo("E", "a[1/0]b", "", 80) + "</TfrxReportTitle>"));
  // Variable values are expressions. The quoted string is a literal, Twice refers to ZJ in angle
  // brackets, and App comes from LayoutOptions::values rather than the template.
  tpl.setVariable("BDMC", "'一标段'");
  tpl.setVariable("ZJ", "1234.5");
  tpl.setVariable("Twice", "<ZJ> * 2");
  tpl.setVariable("Zero", "0");
  FixedMeasurer m;
  LayoutOptions o;
  o.values["App"] = std::string("应用");
  const LayoutResult r = layoutReport(tpl, ReportData(), m, o);
  // Twice evaluates 1234.5 × 2 = 2469, which prints without a fraction.
  EXPECT_EQ(textsOf(r, "V")[0][0], "一标段/1234.5/2469/应用");
  // RMB spells 1234.5 as an amount in capital Chinese numerals.
  EXPECT_EQ(textsOf(r, "R")[0][0], "壹仟贰佰叁拾肆元伍角整");
  // fkNumeric with #,##0.00 adds the thousands separator and two decimals to 1234.5.
  EXPECT_EQ(textsOf(r, "F")[0][0], "1,234.50");
  // HideZeros turns the value 0 into empty text.
  EXPECT_EQ(textsOf(r, "Z")[0][0], "");
  EXPECT_EQ(textsOf(r, "E")[0][0], "ab") << "a failing expression prints nothing and is reported";
  ASSERT_FALSE(r.warnings.empty());
  // The last warning must name memo E followed by a full-width colon.
  EXPECT_NE(r.warnings.back().find("E："), std::string::npos);
}

TEST(Layout, UnknownDataSetIsWarnedNotPrinted) {
  const LayoutResult r = run(page("<TfrxMasterData Name=\"MD\" Height=\"20\" DataSetName=\"Missing\">" + memo("X", "x") +
                                  "</TfrxMasterData>"),
                             ReportData());
  EXPECT_TRUE(textsOf(r, "X")[0].empty());
  // Exactly one warning is given, and it names the missing data set.
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("Missing"), std::string::npos);
}

TEST(Layout, BandTallerThanThePageDoesNotLoop) {
  const LayoutResult r = run(page("<TfrxMasterData Name=\"MD\" Height=\"500\" DataSetName=\"Dataset\">" + memo("X", "x") +
                                  "</TfrxMasterData>"),
                             rows("Dataset", 3));
  // A 500 px band exceeds the 377.95 px printable height, yet each of the 3 rows still lands on
  // its own page instead of being retried forever.
  EXPECT_EQ(r.pages.size(), 3u);
}
