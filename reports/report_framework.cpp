/*
 * Runs one report: runReport upper-cases the request's token, looks it up in a TReportFactory
 * registry of codes and creators, builds the report object, hands it the project data and
 * dispatches by the design flag and the mode. Every mode except design first calls prepare, which
 * rebuilds the data, reloads the template, paints the watermark pictures and then calls the
 * virtual adjustTemplate, setReportVariables and buildDataSets in that order, so subclasses fill
 * data after the variables exist. PDF output goes through a shared PdfProduction that numbers
 * files 1.pdf, 2.pdf … in its PDF folder, and waitFor polls until the files appear or the
 * configured time-out passes.
 */
#include "reports/report_framework.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "data/records.h"
#include "reports/fr3_reader.h"
#include "reports/report_catalogue.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"
#include "shell/write_journal.h"

namespace varnok::reports {

namespace fs = std::filesystem;

// An error from the existence test counts as a missing file, so the viewer is not opened on a path
// that cannot be checked.
bool showPdfModal(PdfViewerPort& viewer, const fs::path& file, int mode) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  return viewer.showModal(file, mode);
}

// ---- PDF production ------------------------------------------------------------------------

PdfProduction::PdfProduction(fs::path root) : root_(std::move(root)) {}

// Creation errors go into ec and are not raised; only the PDF folder is tested afterwards, so a
// missing PDF folder raises VarnokError with its path while the report folder is not checked.
void PdfProduction::ensureFolders() const {
  std::error_code ec;
  fs::create_directories(pdfFolder(), ec);
  fs::create_directories(reportFolder(), ec);
  if (!fs::is_directory(pdfFolder())) throw VarnokError(fmt::format("无法创建文件夹 {}", pdfFolder().string()));
}

void PdfProduction::reset() {
  counter_ = 0;
  files_.clear();
  printerDone_ = true;
}

// The counter goes up before the name is made, so after reset the first call gives PDF/1.pdf and
// the second PDF/2.pdf; the file is listed before anything has written it.
fs::path PdfProduction::exportNext() {
  ++counter_;
  fs::path file = pdfFolder() / fmt::format("{}.pdf", counter_);
  files_.push_back(file);
  return file;
}

void PdfProduction::addPrinterTask(const fs::path& task) { task_ = task; }

// The printer's output is copied to the next number without advancing the counter first: with
// counter 2 it goes to 3.pdf, and only a successful copy lists it and makes the counter 3. A
// failed copy, such as a task file that never appeared, leaves counter and list as they were, but
// printerDone is set either way so the next virtualPrint can start.
void PdfProduction::printerFinished() {
  ensureFolders();
  const fs::path target = pdfFolder() / fmt::format("{}.pdf", counter_ + 1);
  std::error_code ec;
  fs::copy_file(task_, target, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    files_.push_back(target);
    ++counter_;
  }
  printerDone_ = true;
}

void PdfProduction::clearScratch() const { clearFolder(root_); }

// ---- report object -------------------------------------------------------------------------

TReportBase::TReportBase() = default;
TReportBase::~TReportBase() = default;

// The pointers are stored without ownership; database and basic information must stay valid while
// the report's operations run.
void TReportBase::setup(fs::path templatePath, const TVnDataBase* database, std::vector<std::string> subProjects,
                        std::string subProjectName, const TDataList* projectBasicInfo) {
  templatePath_ = std::move(templatePath);
  database_ = database;
  subProjects_ = std::move(subProjects);
  subProjectName_ = std::move(subProjectName);
  projectBasicInfo_ = projectBasicInfo;
}

// Example: it's becomes 'it''s', and an empty text becomes ''.
std::string quoteVariable(const std::string& text) {
  // A quote inside the text would end the literal early and break the template's expression.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// BDMC always gets the sub-project name; each basic-information row with a non-empty Variable
// column adds a variable holding its quoted Content, and a later row with the same variable name
// replaces the earlier value through setVariable.
void TReportBase::setReportVariables() {
  template_.setVariable("BDMC", quoteVariable(subProjectName_));
  if (!projectBasicInfo_) return;
  for (int i = 0; i < projectBasicInfo_->count(); ++i) {
    const TDataItem& item = projectBasicInfo_->item(i);
    const std::string var = item.getText(jbxx::Variable);
    if (!var.empty()) template_.setVariable(var, quoteVariable(item.getText(jbxx::Content)));
  }
}

void TReportBase::buildDataSets() {}

// Resetting data_ first means each run starts with only the empty Dataset table; a template path
// that does not exist leaves an empty template with no pages, which skips the watermark step.
void TReportBase::prepare(ReportEnvironment& env) {
  data_ = ReportData();
  mainTable();  // the report data set "Dataset" reads the object's own table
  template_ = ReportTemplate();
  if (fs::exists(templatePath_)) template_ = readTemplateFile(templatePath_);
  if (!template_.pages.empty()) {
    const ReportPage& first = template_.pages.front();
    ReportObject* pics[] = {template_.findObject("Picture1"), template_.findObject("Picture2")};
    if (pics[0] || pics[1]) {
      // Picture1 and Picture2 get the same image, sized to the first page's paper in pixels: A4
      // 210 x 297 mm gives 793 x 1122 px after truncation. An object with one of these names but
      // another kind is left alone.
      const std::string image = env.device.watermarkImage(env.watermarkText, env.watermarkColor,
                                                          static_cast<int>(first.paperWidth * kPxPerMm),
                                                          static_cast<int>(first.paperHeight * kPxPerMm));
      for (ReportObject* p : pics)
        if (p && p->kind == ObjectKind::Picture) p->image = image;
    }
  }
  adjustTemplate();
  setReportVariables();
  buildDataSets();
}

LayoutResult TReportBase::layout(ReportEnvironment& env) { return layoutReport(template_, data_, env.device.measurer()); }

void TReportBase::design(ReportEnvironment& env) { env.device.design(templatePath_); }

// With the BZSM setting on, preview goes through the PDF path instead of the on-screen preview;
// pdfView calls prepare itself, so on that path the report is prepared twice.
void TReportBase::preview(ReportEnvironment& env) {
  prepare(env);
  if (env.app.settings.BZSM) {
    pdfView(env, false);
    return;
  }
  env.device.preview(layout(env));
}

// The print dialog is offered only for index 0 or below; a positive index prints at once.
void TReportBase::print(ReportEnvironment& env, int index) {
  if (!fs::exists(templatePath_)) {
    env.ui.info("当前打印的报表模板" + templatePath_.string() + "不存在！", "提示");
    return;
  }
  prepare(env);
  env.device.print(layout(env), index <= 0);
}

// In batch mode a missing template is skipped without a message so the batch can go on.
void TReportBase::pdfView(ReportEnvironment& env, bool batch) {
  if (!fs::exists(templatePath_)) {
    if (!batch) env.ui.info("当前预览的报表模板" + templatePath_.string() + "不存在！", "提示");
    return;
  }
  prepare(env);
  exportPdf(env, batch);
}

namespace {
// Polls until done() or the time-out, letting window messages run between tests.
bool waitFor(ReportEnvironment& env, const std::function<bool()>& done) {
  // TimeOut is in seconds, so 30 gives a 30000 ms limit. The condition is tested before each
  // message pump and sleep, so one that is already true returns at once without pumping.
  const auto limit = std::chrono::milliseconds(static_cast<long long>(env.app.settings.TimeOut) * 1000);
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start >= limit) return false;
    env.ui.processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(env.pollMs));
  }
  return true;
}
}  // namespace

void TReportBase::exportPdf(ReportEnvironment& env, bool batch) {
  env.production.ensureFolders();
  if (!batch) {
    env.ui.progressCreate("正在生成【" + templatePath_.stem().string() + "】");
    env.ui.progressStart(100);
    env.ui.progressSetPosition(50);
  }
  // The progress bar stays at a fixed 50 of 100 while the layout and the PDF are produced.
  const LayoutResult laid = layout(env);
  const fs::path file = env.production.exportNext();
  env.device.writePdf(laid, file);
  // In batch mode the wait covers every file numbered 1 up to the current counter, e.g. 1.pdf to
  // 3.pdf after the third report, because earlier files of the batch may still be being written; a
  // single export waits only for its own file.
  const int upTo = env.production.counter();
  waitFor(env, [&] {
    if (!batch) return fs::exists(file);
    for (int i = 1; i <= upTo; ++i)
      if (!fs::exists(env.production.pdfFolder() / fmt::format("{}.pdf", i))) return false;
    return true;
  });
  // Only a single export shows the file and then empties the whole scratch area after the viewer
  // closes; in batch mode the numbered files stay for the caller.
  if (!batch) {
    env.ui.progressClose();
    if (env.viewer) showPdfModal(*env.viewer, file, 1);
    env.production.clearScratch();
  }
}

// Waits until the previous job has been filed and the device is idle, else raises
// EReport2PDFException. beginPrintJob marks the job as running, and printerFinished clears the
// mark on both the normal and the failure path, so an exception from prepare or writePdf still
// lets the next job start.
void TReportBase::virtualPrint(ReportEnvironment& env) {
  if (!waitFor(env, [&] { return env.production.printerDone() && !env.device.printerBusy(); }))
    throw EReport2PDFException();
  env.production.beginPrintJob();
  const fs::path task = env.app.folders.projectDir / "Temp.PDF";
  env.production.addPrinterTask(task);
  journalBeforeOverwrite(task);  // the printer writes it in place
  try {
    prepare(env);
    env.device.writePdf(layout(env), task);
  } catch (...) {
    env.production.printerFinished();  // the job ended; a missing file is simply not listed
    throw;
  }
  env.production.printerFinished();
}

// ---- registry ------------------------------------------------------------------------------

template <typename T>
ReportCreator creatorOf() {
  return [] { return std::make_unique<T>(); };
}

// Codes are kept in this order and looked up by the first exact match; JBXX and JBXXEX share one
// class, and runReport handles JBXXEX on its own path.
TReportFactory TReportFactory::standard() {
  TReportFactory f;
  f.add("PARENT", creatorOf<TReportBase>(), "基类");
  f.add("JBXX", creatorOf<TJBXXReport>(), "工程信息数据集");
  f.add("JBXXEX", creatorOf<TJBXXReport>(), "招标说明、投标说明");
  f.add("RCJ_ZYCL", creatorOf<TZYCLReport>(), "人材机.主要材料");
  f.add("RCJ_CJHZ", creatorOf<TCJHZReport>(), "人材机.人材机汇总");
  f.add("RCJ_JGCL", creatorOf<TJGCLReport>(), "人材机.甲供材料");
  f.add("RCJ_JGJX", creatorOf<TJGJXReport>(), "人材机.甲供机械");
  f.add("GCHZ", creatorOf<TGCHZReport>(), "工程汇总");
  f.add("QTXM", creatorOf<TQTXMReport>(), "其他项目");
  f.add("LXXM", creatorOf<TLXXMReport>(), "零星项目");
  f.add("FDJ", creatorOf<TFDReport>(), "风单价");
  f.add("SDJ", creatorOf<TSDReport>(), "水单价");
  f.add("DDJ", creatorOf<TDDReport>(), "电单价");
  f.add("SSL", creatorOf<TSSLReport>(), "砂石料");
  f.add("SSLGX", creatorOf<TSSLGXReport>(), "砂石料工序");
  f.add("PHB", creatorOf<TPHBReport>(), "配合比");
  f.add("JXTB", creatorOf<TConstructReport>(), "机械台班");
  f.add("JZGC", creatorOf<TJZGCReport>(), "建筑工程");
  f.add("JDGC", creatorOf<TJDGCReport>(), "机电工程");
  f.add("JSGC", creatorOf<TJSGCReport>(), "金属工程");
  f.add("CSXM", creatorOf<TCSXMReport>(), "措施项目");
  f.add("GCLQD", creatorOf<TGCLQDReport>(), "工程量清单单价组织表");
  f.add("GCLQDEX", creatorOf<TGCLQDEXReport>(), "定额.单价计算表");
  f.add("ZBCLHZ", creatorOf<TJGCLANDJGJX>(), "自定义.招标人发出的甲供");
  f.add("JOINPSQD", creatorOf<TJOINPSQDItemsReport>(), "自定义.参与评审的清单条目");
  f.add("GCHZ_SPECIAL_ALL", creatorOf<TGCHZ_SpecialAllReport>(), "自定义.分类分项中所有工程中取工程汇总");
  f.add("FL", creatorOf<TFeeCalReport>(), "费率设置表");
  f.add("RCJ_DFS", creatorOf<TDFSReport>(), "人材机.电风水");
  f.add("QDDE", creatorOf<TQDDEReport>(), "清单定额");
  f.add("GCZJFB", creatorOf<TGCZJFBReport>(), "工程总价带分部");
  f.add("GCLQDFZ", creatorOf<TGCLQDFZReport>(), "工程量清单带分组");
  f.add("GCHZDBD", creatorOf<TGCHZDBDReport>(), "工程汇总多标段");
  f.add("GCQDHZDBD", creatorOf<TGCQDHZDBDReport>(), "工程汇总多标段");
  return f;
}

void TReportFactory::add(std::string code, ReportCreator creator, std::string description) {
  pairs_.push_back({std::move(code), std::move(creator), std::move(description)});
}

// Fills every entry with this code whose creator is still empty; an entry that already has a
// creator keeps it.
void TReportFactory::setCreator(const std::string& code, ReportCreator creator) {
  for (auto& p : pairs_)
    if (p.code == code && !p.creator) p.creator = creator;
}

bool TReportFactory::contains(const std::string& code) const {
  return std::any_of(pairs_.begin(), pairs_.end(), [&](const TPair& p) { return p.code == code; });
}

// A matching code with an empty creator ends the search, so a later entry with the same code is
// never tried and the same error is raised as for an unknown code.
std::unique_ptr<TReportBase> TReportFactory::create(const std::string& code) const {
  for (const auto& p : pairs_)
    if (p.code == code) {
      if (!p.creator) break;
      return p.creator();
    }
  throw VarnokError(fmt::format("Impl [{}] not exist.", code));
}

const std::vector<ScriptFunction>& registeredScriptFunctions() {
  static const std::vector<ScriptFunction> functions = {
      {"function RoundTo(value:Double;i:Integer):Variant;", "按位保留浮点数小数位位数"},
      {"function RMB(Value:Double):string;", "人民币大写转换"},
      {"function RMB2(Value:Double):string;", "人民币大写转换"}};
  return functions;
}

// Only the extension is swapped, so a template named Summary.fr3 is described by Summary.rpm in
// the same folder.
std::string readDescriptorToken(const fs::path& templatePath) {
  fs::path rpm = templatePath;
  rpm.replace_extension(".rpm");
  return IniFile(rpm).readString("DataSet", "Token");
}

// ---- runner --------------------------------------------------------------------------------

void runReport(ReportEnvironment& env, const TReportFactory& factory, const ReportRunRequest& request) {
  // Upper-casing lets lower-case ASCII letters in the token match the registered codes, so gchz
  // finds GCHZ.
  std::string token = request.token;
  for (auto& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An unknown token only shows a message; a code registered without a creator still reaches
  // create, which throws.
  if (!factory.contains(token)) {
    env.ui.info(request.templatePath.filename().string() + "报表数据集不存在！", "报表");
    return;
  }
  std::unique_ptr<TReportBase> report = factory.create(token);
  report->setup(request.templatePath, request.database, request.subProjects, request.subProjectName,
                request.projectBasicInfo);
  report->setProject(request.subProjectDatabases, request.window);
  // JBXXEX runs through a separate TJBXXReport set to explanation; only design, preview and print
  // are handled on this path, and the other modes end without output.
  if (token == "JBXXEX") {
    auto explanation = std::make_unique<TJBXXReport>();
    explanation->setup(request.templatePath, request.database, request.subProjects, request.subProjectName,
                       request.projectBasicInfo);
    explanation->setProject(request.subProjectDatabases, request.window);
    explanation->setExplanation(true);
    if (request.designMode) explanation->design(env);
    else if (request.mode == ReportMode::Preview) explanation->preview(env);
    else if (request.mode == ReportMode::Print) explanation->print(env, request.index);
    return;
  }
  if (request.designMode) {
    report->design(env);
    return;
  }
  switch (request.mode) {
    case ReportMode::Preview: report->preview(env); break;
    case ReportMode::Print: report->print(env, request.index); break;
    // PdfView counts as batch only when index is above 1, so indices 0 and 1 show the file and
    // clear the scratch area afterwards.
    case ReportMode::PdfView: report->pdfView(env, request.index > 1); break;
    case ReportMode::VirtualPrint: report->virtualPrint(env); break;
  }
}

}  // namespace varnok::reports
