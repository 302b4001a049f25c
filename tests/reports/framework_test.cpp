/*
 * Exercises the report framework above the template reader. It covers the factory that makes
 * report classes by code, runReport's dispatch by token and mode, numbered PDF production, the
 * virtual printer's time-out, watermarks, blank-row filling, descriptor tokens, script functions
 * and JSON report data. FakeDevice records what a report asks of the device and writes a text
 * "PDF" with one line per laid-out text line. Viewer records each modal show together with the
 * file's contents. Fixture ties UI, app folders, device, PDF production and viewer into one
 * ReportEnvironment.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "data/records.h"
#include "fake_measurer.h"
#include "reports/fr3_reader.h"
#include "reports/report_catalogue.h"
#include "reports/report_framework.h"
#include "shell/numbers.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

using namespace varnok;
using namespace varnok::reports;
namespace fs = std::filesystem;

namespace {

class FakeDevice : public ReportDevice {
 public:
  // Fixed text metrics, so layout and watermark sizes come out the same on every run.
  test::FixedMeasurer m;
  std::vector<bool> printDialogs;
  std::vector<LayoutResult> previews;
  std::vector<std::string> watermarkCalls;
  // Returned by printerBusy. The time-out test sets it to true so the virtual printer never
  // finishes.
  bool busy = false;

  TextMeasurer& measurer() override { return m; }
  // Writes every text line of every item in page order, so a viewer test can compare the file with
  // plain text such as "标题\n".
  void writePdf(const LayoutResult& layout, const fs::path& file) override {
    std::ofstream out(file);
    for (const auto& p : layout.pages)
      for (const auto& i : p.items)
        for (const auto& l : i.lines) out << l << "\n";
  }
  // Records the showDialog flag of each call, so batch printing can be checked dialog by dialog.
  bool print(const LayoutResult&, bool showDialog) override {
    printDialogs.push_back(showDialog);
    return true;
  }
  void preview(const LayoutResult& layout) override { previews.push_back(layout); }
  void design(const fs::path&) override {}
  // Records "text@WxH" and returns the marker "IMAGE" as the picture bytes, so a test can find it
  // inside the template afterwards.
  std::string watermarkImage(const std::string& text, Rgb, int w, int h) override {
    watermarkCalls.push_back(text + "@" + std::to_string(w) + "x" + std::to_string(h));
    return "IMAGE";
  }
  bool printerBusy() override { return busy; }
  void stampText(const fs::path&, const std::string&) override {}
};

class Viewer : public PdfViewerPort {
 public:
  std::vector<std::pair<fs::path, int>> shown;
  std::vector<std::string> contents;
  // Reads the file while showing it, because production may delete the PDF folder once viewing
  // ends.
  bool showModal(const fs::path& file, int mode) override {
    shown.emplace_back(file, mode);
    std::ifstream in(file);
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }
};

std::string tpl(const std::string& bands) {
  return "<TfrxReport><TfrxReportPage Name=\"P\">" + bands + "</TfrxReportPage></TfrxReport>";
}

struct Fixture : testing::Test {
  test::TempDir dir;
  test::ScriptedUi ui;
  AppContext app;
  FakeDevice device;
  Viewer viewer;
  std::unique_ptr<PdfProduction> production;
  std::unique_ptr<ReportEnvironment> env;
  TReportFactory factory = TReportFactory::standard();

  // The folders are prepared before PdfProduction and the environment are built on them. pollMs of
  // 1 keeps the polling in the virtual-printer tests short.
  void SetUp() override {
    app.folders = Folders::under(dir.path());
    app.folders.prepare();
    production = std::make_unique<PdfProduction>(dir / "scratch");
    env = std::make_unique<ReportEnvironment>(ReportEnvironment{ui, app, device, *production, &viewer, "", 0xC0C0C0, 1});
    env->pollMs = 1;
  }

  fs::path writeTemplate(const std::string& name, const std::string& xml) {
    const fs::path p = dir / name;
    test::writeBytes(p, xml);
    return p;
  }
};

}  // namespace

// Codes are stored in registration order; for example, index 26 is FL with the description 费率设置表.
TEST(ReportFactory, RegistersTheThirtyThreeCodesInOrder) {
  const TReportFactory f = TReportFactory::standard();
  const std::vector<std::string> codes = {
      "PARENT", "JBXX",     "JBXXEX",   "RCJ_ZYCL", "RCJ_CJHZ", "RCJ_JGCL",         "RCJ_JGJX", "GCHZ",    "QTXM",
      "LXXM",   "FDJ",      "SDJ",      "DDJ",      "SSL",      "SSLGX",            "PHB",      "JXTB",    "JZGC",
      "JDGC",   "JSGC",     "CSXM",     "GCLQD",    "GCLQDEX",  "ZBCLHZ",           "JOINPSQD", "GCHZ_SPECIAL_ALL",
      "FL",     "RCJ_DFS",  "QDDE",     "GCZJFB",   "GCLQDFZ",  "GCHZDBD",          "GCQDHZDBD"};
  ASSERT_EQ(f.count(), 33);
  for (int i = 0; i < f.count(); ++i) EXPECT_EQ(f.get(i).code, codes[static_cast<size_t>(i)]);
  EXPECT_EQ(f.get(0).description, "基类");
  EXPECT_EQ(f.get(26).description, "费率设置表");
  EXPECT_EQ(f.get(32).description, "工程汇总多标段");
}

// create matches codes exactly, including case, so "gchz" fails. A code added with an empty
// creator fails with the same message as an unknown code, and the lookup succeeds once setCreator
// supplies one.
TEST(ReportFactory, CreatesByExactCode) {
  TReportFactory f = TReportFactory::standard();
  EXPECT_NE(dynamic_cast<TGCHZReport*>(f.create("GCHZ").get()), nullptr);
  EXPECT_NE(dynamic_cast<TJBXXReport*>(f.create("JBXXEX").get()), nullptr);
  EXPECT_NE(dynamic_cast<TFeeCalReport*>(f.create("FL").get()), nullptr);
  f.add("LATER", {}, "not built yet");
  for (const char* code : {"gchz", "NOPE", "LATER"}) {
    try {
      f.create(code);
      ADD_FAILURE() << code;
    } catch (const VarnokError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Impl [") + code + "] not exist.");
    }
  }
  f.setCreator("LATER", [] { return std::make_unique<TGCHZReport>(); });
  EXPECT_NE(f.create("LATER"), nullptr);
}

// Unlike factory.create, runReport accepts the lowercase token "gchz". [BDMC] comes from
// subProjectName, the dataset field from the GCHZ row's name, and [JBXX_TB_TBR] from the
// basic-info content; the apostrophe in O'Brien must survive. No UI message may appear.
TEST_F(Fixture, LowerCaseTokenSelectsItsClassAndFillsVariables) {
  TVnDataBase db(dir / "sub.dat");
  TDataList& gchz = db.list(TableId::GCHZ);
  gchz.item(gchz.add()).setText(oounit::Name, "建筑工程");
  TJBXXDataList basic;
  TDataItem& v = basic.item(basic.add());
  v.setText(jbxx::Variable, "JBXX_TB_TBR");
  v.setText(jbxx::Content, "O'Brien 水利");
  const fs::path t = writeTemplate("汇总.fr3", tpl("<TfrxMasterData Name=\"M\" Height=\"20\" DataSetName=\"Dataset\">"
                                                   "<TfrxMemoView Name=\"X\" Width=\"600\" Height=\"20\" "
                                                   "Text=\"[BDMC]:[Dataset.&#34;项目名称&#34;]:[JBXX_TB_TBR]\"/>"
                                                   "</TfrxMasterData>"));
  ReportRunRequest req;
  req.database = &db;
  req.projectBasicInfo = &basic;
  req.token = "gchz";
  req.templatePath = t;
  req.subProjectName = "一标段";
  runReport(*env, factory, req);
  ASSERT_EQ(device.previews.size(), 1u);
  const auto& items = device.previews[0].pages.at(0).items;
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].lines.at(0), "一标段:建筑工程:O'Brien 水利");
  EXPECT_TRUE(ui.messages().empty());
}

// Four runs: an unknown token names the template file; JBXX in Print mode with no template reports
// a missing print template; PdfView with index 0 reports a missing preview template under the
// caption 提示; index 5 is part of a batch and stays silent. Only the first message uses the bare
// file name, while the other two use the full path.
TEST_F(Fixture, UnknownTokenAndMissingTemplatesShowTheirMessages) {
  ReportRunRequest req;
  req.token = "XYZ";
  req.templatePath = dir / "表1 封面.fr3";
  runReport(*env, factory, req);
  req.token = "JBXX";
  req.mode = ReportMode::Print;
  runReport(*env, factory, req);
  req.mode = ReportMode::PdfView;
  req.index = 0;
  runReport(*env, factory, req);
  req.index = 5;  // batch: silent
  runReport(*env, factory, req);
  const auto msgs = ui.events(test::ScriptedUi::Kind::Info);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].text, "表1 封面.fr3报表数据集不存在！");
  EXPECT_EQ(msgs[0].caption, "报表");
  EXPECT_EQ(msgs[1].text, "当前打印的报表模板" + req.templatePath.string() + "不存在！");
  EXPECT_EQ(msgs[2].text, "当前预览的报表模板" + req.templatePath.string() + "不存在！");
  EXPECT_EQ(msgs[2].caption, "提示");
  EXPECT_TRUE(device.printDialogs.empty());
}

// Only the first report of a batch (index 0) shows the print dialog.
TEST_F(Fixture, BatchPrintShowsThePrintDialogOnce) {
  const fs::path t = writeTemplate("a.fr3", tpl(""));
  for (int index : {0, 1, 2}) {
    ReportRunRequest req;
    req.token = "FL";
    req.templatePath = t;
    req.mode = ReportMode::Print;
    req.index = index;
    runReport(*env, factory, req);
  }
  EXPECT_EQ(device.printDialogs, (std::vector<bool>{true, false, false}));
}

// A single PdfView writes 1.pdf from the production counter, shows it in mode 1 and then removes
// the PDF folder. The progress caption shows the template name without its extension inside 【】.
TEST_F(Fixture, PdfViewNumbersFilesShowsThemAndClearsTheScratchArea) {
  const fs::path t = writeTemplate("表3 汇总.fr3", tpl("<TfrxReportTitle Name=\"T\" Height=\"20\"><TfrxMemoView Name=\"X\" "
                                                       "Width=\"300\" Height=\"20\" Text=\"标题\"/></TfrxReportTitle>"));
  ReportRunRequest req;
  req.token = "PARENT";
  req.templatePath = t;
  req.mode = ReportMode::PdfView;
  runReport(*env, factory, req);
  ASSERT_EQ(viewer.shown.size(), 1u);
  EXPECT_EQ(viewer.shown[0].first, production->pdfFolder() / "1.pdf");
  EXPECT_EQ(viewer.shown[0].second, 1);
  EXPECT_EQ(viewer.contents[0], "标题\n");
  EXPECT_EQ(production->counter(), 1);
  EXPECT_FALSE(fs::exists(production->pdfFolder())) << "emptied after viewing";
  const auto created = ui.events(test::ScriptedUi::Kind::ProgressCreate);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].text, "正在生成【表3 汇总】");
  EXPECT_EQ(ui.events(test::ScriptedUi::Kind::ProgressClose).size(), 1u);

  // batch: files stay, numbered in order
  production->reset();
  req.index = 2;
  runReport(*env, factory, req);
  runReport(*env, factory, req);
  EXPECT_EQ(production->files(), (std::vector<fs::path>{production->pdfFolder() / "1.pdf", production->pdfFolder() / "2.pdf"}));
  EXPECT_TRUE(fs::exists(production->pdfFolder() / "2.pdf"));
  EXPECT_EQ(viewer.shown.size(), 1u);
}

// Each virtual print adds one numbered file.
TEST_F(Fixture, VirtualPrinterFilesTheJobAndTimesOut) {
  const fs::path t = writeTemplate("b.fr3", tpl(""));
  ReportRunRequest req;
  req.token = "JBXX";
  req.templatePath = t;
  req.mode = ReportMode::VirtualPrint;
  runReport(*env, factory, req);
  runReport(*env, factory, req);
  EXPECT_EQ(production->counter(), 2);
  EXPECT_EQ(production->files().back(), production->pdfFolder() / "2.pdf");
  EXPECT_TRUE(fs::exists(production->pdfFolder() / "2.pdf"));
  EXPECT_TRUE(production->printerDone());

  // With the printer kept busy and a zero time-out, the run must throw EReport2PDFException, and
  // the counter stays at 2.
  device.busy = true;
  app.settings.TimeOut = 0;
  try {
    runReport(*env, factory, req);
    FAIL() << "expected a time-out";
  } catch (const EReport2PDFException& e) {
    EXPECT_STREQ(e.what(), "PDF生成失败");
  }
  EXPECT_EQ(production->counter(), 2);
}

// The expected 377x188 matches a 100 by 50 mm page at 96 pixels per inch with the fraction dropped
// (100 / 25.4 * 96 ≈ 377.95). The returned "IMAGE" must land in Picture1.
TEST_F(Fixture, WatermarkGoesIntoPicturesOnlyWhenTheyExist) {
  const fs::path with = writeTemplate("w.fr3", "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"100\" PaperHeight=\"50\">"
                                               "<TfrxReportTitle Name=\"T\" Height=\"20\"><TfrxPictureView Name=\"Picture1\" "
                                               "Width=\"10\" Height=\"10\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>");
  TReportBase report;
  report.setup(with, nullptr, {}, "", nullptr);
  env->watermarkText = "样本";
  report.prepare(*env);
  ASSERT_EQ(device.watermarkCalls, std::vector<std::string>{"样本@377x188"});
  EXPECT_EQ(report.reportTemplate().findObject("Picture1")->image, "IMAGE");

  // A template with no picture gets no watermark, so the call count stays at 1.
  TReportBase plain;
  plain.setup(writeTemplate("n.fr3", tpl("")), nullptr, {}, "", nullptr);
  plain.prepare(*env);
  EXPECT_EQ(device.watermarkCalls.size(), 1u);
}

// With no data source the fee report still fills 21 blank rows that include the 单价优惠 field.
TEST_F(Fixture, BlankRowsWhenTheSourceIsEmptyAndBzsmPreviewMakesAPdf) {
  TFeeCalReport fl;
  fl.setup(writeTemplate("fl.fr3", tpl("")), nullptr, {}, "", nullptr);
  fl.prepare(*env);
  EXPECT_EQ(fl.mainTable().rowCount(), 21);
  EXPECT_GE(fl.mainTable().fieldIndex("单价优惠"), 0);

  // With BZSM set, preview makes a PDF for the viewer instead of calling device.preview.
  app.settings.BZSM = true;
  fl.preview(*env);
  EXPECT_TRUE(device.previews.empty());
  EXPECT_EQ(viewer.shown.size(), 1u);
}

// Each fee must come from its own field, and a fee left at kNotSetDouble must read as an empty
// Value, not as a number.
TEST_F(Fixture, RateSettingsPrintEachFeeFromItsOwnField) {
  TVnDataBase db(dir / "s.dat");
  auto& rates = db.list(TableId::FLSZ);
  auto& row = rates.item(rates.add());
  row.setDouble(flsz::MeasuresFee, 7.5);
  row.setDouble(flsz::IndirectFee, 1.2);
  row.setDouble(flsz::ProfitFee, 7);
  row.setDouble(flsz::TaxesFee, kNotSetDouble);
  TFeeCalReport fl;
  fl.setup(writeTemplate("fl.fr3", tpl("")), &db, {}, "", nullptr);
  fl.prepare(*env);
  const auto& t = fl.mainTable();
  ASSERT_EQ(t.rowCount(), 1);
  const std::pair<const char*, Value> expected[] = {
      {"管理费", Value{7.5}}, {"规费", Value{1.2}}, {"利润", Value{7.0}}, {"税金", Value{}}};
  for (const auto& [field, value] : expected) EXPECT_EQ(t.get(0, t.fieldIndex(field)), value) << field;
}

TEST(ReportDescriptor, TokenFromTheRpmBesideTheTemplate) {
  test::TempDir dir;
  test::writeBytes(dir / "表1.rpm", "[DataSet]\r\nToken=gchz\r\n");
  EXPECT_EQ(readDescriptorToken(dir / "表1.fr3"), "gchz");
  EXPECT_EQ(readDescriptorToken(dir / "表2.fr3"), "");
  EXPECT_EQ(quoteVariable("it's"), "'it''s'");
}

// Three functions are registered in order with their declarations and categories. The memo then
// calls them in lower, mixed and upper case, and lays them out with empty ReportData.
TEST(ScriptFunctions, RegisteredWithTheirCategoriesAndCallableInAnyCase) {
  const auto& fns = registeredScriptFunctions();
  ASSERT_EQ(fns.size(), 3u);
  EXPECT_EQ(fns[0].declaration, "function RoundTo(value:Double;i:Integer):Variant;");
  EXPECT_EQ(fns[0].category, "按位保留浮点数小数位位数");
  EXPECT_EQ(fns[2].category, "人民币大写转换");
  ReportTemplate t = readTemplate("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
                                  "<TfrxMemoView Name=\"X\" Width=\"600\" Height=\"20\" "
                                  "Text=\"[rmb(12)]|[Rmb2('3.5')]|[ROUNDTO(2.345,-2)]\"/></TfrxReportTitle>"
                                  "</TfrxReportPage></TfrxReport>");
  test::FixedMeasurer m;
  const LayoutResult r = layoutReport(t, ReportData(), m);
  ASSERT_FALSE(r.pages.at(0).items.empty());
  EXPECT_EQ(r.pages[0].items[0].lines.at(0), "壹拾贰元整|叁元伍角|2.35");
}

// showPdfModal returns false for a missing file without calling the viewer.
TEST(PdfViewer, MissingFileIsNotShown) {
  Viewer v;
  EXPECT_FALSE(showPdfModal(v, "/nonexistent/x.pdf", 1));
  EXPECT_TRUE(v.shown.empty());
}

// Dataset names are found regardless of case ("dataset" finds Dataset). Fields keep their JSON
// order, numbers become Float and booleans Boolean, and a surrogate pair becomes one 4-byte UTF-8
// character. null reads as a null value, and an empty array still creates its dataset.
TEST(ReportDataJson, KeepsFieldOrderKindsAndEscapes) {
  const ReportData d = readDataJson(
      "{\"Dataset\": [{\"名称\": \"a\\\"b\\u6c34\\ud83d\\ude00\", \"数量\": -1.5e1, \"是\": true, \"空\": null}],"
      " \"Other\": []}");
  const DataTable* t = d.find("dataset");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->fields().size(), 4u);
  EXPECT_EQ(t->fields()[0].name, "名称");
  EXPECT_EQ(t->fields()[1].kind, FieldKind::Float);
  EXPECT_EQ(t->fields()[2].kind, FieldKind::Boolean);
  EXPECT_EQ(std::get<std::string>(t->get(0, 0)), "a\"b水\xF0\x9F\x98\x80");
  EXPECT_EQ(std::get<double>(t->get(0, 1)), -15);
  EXPECT_TRUE(isNull(t->get(0, 3)));
  ASSERT_NE(d.find("Other"), nullptr);
  // Each of these must raise VarnokError: empty input, a top-level array, an object instead of an
  // array, a non-object row, a misspelled literal, a lone surrogate, trailing text and an
  // unterminated string.
  for (const char* bad : {"", "[]", "{\"A\": {}}", "{\"A\": [1]}", "{\"A\": [{\"x\": tru}]}", "{\"A\": [{\"x\": \"\\ud800\"}]}",
                          "{\"A\": []} x", "{\"A\": [{\"x\": \"open}]}"})
    EXPECT_THROW(readDataJson(bad), VarnokError) << bad;
}
