#include "reports/report_framework.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "data/records.h"
#include "reports/fr3_reader.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"

namespace varnok::reports {

namespace fs = std::filesystem;

bool showPdfModal(PdfViewerPort& viewer, const fs::path& file, int mode) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  return viewer.showModal(file, mode);
}

// ---- PDF production ------------------------------------------------------------------------

PdfProduction::PdfProduction(fs::path root) : root_(std::move(root)) {}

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

fs::path PdfProduction::exportNext() {
  ++counter_;
  fs::path file = pdfFolder() / fmt::format("{}.pdf", counter_);
  files_.push_back(file);
  return file;
}

void PdfProduction::addPrinterTask(const fs::path& task) { task_ = task; }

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

void TReportBase::setup(fs::path templatePath, const TVnDataBase* database, std::vector<std::string> subProjects,
                        std::string subProjectName, const TDataList* projectBasicInfo) {
  templatePath_ = std::move(templatePath);
  database_ = database;
  subProjects_ = std::move(subProjects);
  subProjectName_ = std::move(subProjectName);
  projectBasicInfo_ = projectBasicInfo;
}

std::string quoteVariable(const std::string& text) {
  // A quote inside the text would end the literal early and break the template's expression.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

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

void TReportBase::prepare(ReportEnvironment& env) {
  data_ = ReportData();
  mainTable();  // the report data set "Dataset" reads the object's own table
  template_ = ReportTemplate();
  if (fs::exists(templatePath_)) template_ = readTemplateFile(templatePath_);
  if (!template_.pages.empty()) {
    const ReportPage& first = template_.pages.front();
    ReportObject* pics[] = {template_.findObject("Picture1"), template_.findObject("Picture2")};
    if (pics[0] || pics[1]) {
      const std::string image = env.device.watermarkImage(env.watermarkText, env.watermarkColor,
                                                          static_cast<int>(first.paperWidth * kPxPerMm),
                                                          static_cast<int>(first.paperHeight * kPxPerMm));
      for (ReportObject* p : pics)
        if (p && p->kind == ObjectKind::Picture) p->image = image;
    }
  }
  setReportVariables();
  buildDataSets();
}

LayoutResult TReportBase::layout(ReportEnvironment& env) { return layoutReport(template_, data_, env.device.measurer()); }

void TReportBase::design(ReportEnvironment& env) { env.device.design(templatePath_); }

void TReportBase::preview(ReportEnvironment& env) {
  prepare(env);
  if (env.app.settings.BZSM) {
    pdfView(env, false);
    return;
  }
  env.device.preview(layout(env));
}

void TReportBase::print(ReportEnvironment& env, int index) {
  if (!fs::exists(templatePath_)) {
    env.ui.info("当前打印的报表模板" + templatePath_.string() + "不存在！", "提示");
    return;
  }
  prepare(env);
  env.device.print(layout(env), index <= 0);
}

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
  const LayoutResult laid = layout(env);
  const fs::path file = env.production.exportNext();
  env.device.writePdf(laid, file);
  const int upTo = env.production.counter();
  waitFor(env, [&] {
    if (!batch) return fs::exists(file);
    for (int i = 1; i <= upTo; ++i)
      if (!fs::exists(env.production.pdfFolder() / fmt::format("{}.pdf", i))) return false;
    return true;
  });
  if (!batch) {
    env.ui.progressClose();
    if (env.viewer) showPdfModal(*env.viewer, file, 1);
    env.production.clearScratch();
  }
}

void TReportBase::virtualPrint(ReportEnvironment& env) {
  if (!waitFor(env, [&] { return env.production.printerDone() && !env.device.printerBusy(); }))
    throw EReport2PDFException();
  env.production.beginPrintJob();
  const fs::path task = env.app.folders.projectDir / "Temp.PDF";
  env.production.addPrinterTask(task);
  try {
    prepare(env);
    env.device.writePdf(layout(env), task);
  } catch (...) {
    env.production.printerFinished();  // the job ended; a missing file is simply not listed
    throw;
  }
  env.production.printerFinished();
}

// ---- classes of this registry that need no catalogue data ------------------------------------

namespace {

Value numberOrNull(double v) { return v == kNotSetDouble ? Value{} : Value{v}; }

void fillBlankRows(DataTable& t, int n) {
  for (int i = 0; i < n; ++i) t.appendRow();
}

constexpr int kBlankRows = 21;

}  // namespace

void TJBXXReport::buildDataSets() {
  DataTable& t = mainTable();
  t.addField("UID", FieldKind::Text, 38);
  t.addField("FlagLock", FieldKind::Integer);
  t.addField("序号", FieldKind::Text);
  t.addField("项目名称", FieldKind::Text);
  t.addField("单位", FieldKind::Text);
  t.addField("内容", FieldKind::WideText, 2048);
  t.addField("备注", FieldKind::Text);
  t.addField("引用号", FieldKind::Text);
  t.addField("必填项", FieldKind::Text);
  const TDataList* list = projectBasicInfo_;
  if (!list && database_) list = &database_->list(TableId::JBXX);
  if (!list || list->count() == 0) {
    fillBlankRows(t, kBlankRows);
    return;
  }
  for (int i = 0; i < list->count(); ++i) {
    const TDataItem& it = list->item(i);
    const int r = t.appendRow();
    t.set(r, "UID", guidToString(it.uid()));
    t.set(r, "FlagLock", static_cast<double>(it.flaglock()));
    t.set(r, "序号", it.getText(jbxx::OrdCode));
    t.set(r, "项目名称", it.getText(jbxx::Name));
    t.set(r, "单位", it.getText(jbxx::Unit));
    t.set(r, "内容", it.getText(jbxx::Content));
    t.set(r, "备注", it.getText(jbxx::Remark));
    t.set(r, "引用号", it.getText(jbxx::Variable));
    t.set(r, "必填项", it.getText(jbxx::Required));
  }
}

void TGCHZReport::buildDataSets() {
  DataTable& t = mainTable();
  t.addField("UID", FieldKind::Text, 38);
  t.addField("FlagLock", FieldKind::Integer);
  t.addField("序号", FieldKind::Text);
  t.addField("项目名称", FieldKind::Text);
  t.addField("单位", FieldKind::Text);
  t.addField("备注", FieldKind::Text);
  t.addField("合计", FieldKind::Float);
  t.addField("引用号", FieldKind::Text);
  t.addField("数量", FieldKind::Text);
  t.addField("单价", FieldKind::Float);
  t.addField("型号规格", FieldKind::Text);
  t.addField("Level", FieldKind::Integer);
  t.addField("标段名称", FieldKind::Text);
  if (!database_ || database_->list(TableId::GCHZ).count() == 0) {
    fillBlankRows(t, kBlankRows);
    return;
  }
  const TDataList& list = database_->list(TableId::GCHZ);
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& it = list.item(i);
    const int r = t.appendRow();
    t.set(r, "UID", guidToString(it.uid()));
    t.set(r, "FlagLock", static_cast<double>(it.flaglock()));
    t.set(r, "序号", it.getText(oounit::OrdCode));
    t.set(r, "项目名称", it.getText(oounit::Name));
    t.set(r, "单位", it.getText(oounit::Unit));
    t.set(r, "备注", it.getText(oounit::Remark));
    t.set(r, "合计", numberOrNull(it.getDouble(oounit::Total)));
    t.set(r, "引用号", it.getText(oounit::Variable));
    t.set(r, "数量", it.getText(oounit::Quantity));
    t.set(r, "单价", numberOrNull(it.getDouble(oounit::Price)));
    t.set(r, "型号规格", it.getText(oounit::Code));
    t.set(r, "Level", static_cast<double>(it.getInt(oounit::Level)));
    t.set(r, "标段名称", subProjectName_);
  }
}

void TFeeCalReport::buildDataSets() {
  DataTable& t = mainTable();
  t.addField("UID", FieldKind::Text, 38);
  t.addField("FlagLock", FieldKind::Integer);
  t.addField("序号", FieldKind::Text);
  t.addField("费率名称", FieldKind::Text);
  for (const char* f : {"措施费上限", "措施费下限", "管理费", "规费", "利润", "税金", "单价优惠"})
    t.addField(f, FieldKind::Float);
  t.addField("费率ID", FieldKind::Integer);
  t.addField("备注", FieldKind::Text);
  t.addField("引用号", FieldKind::Text);
  if (!database_ || database_->list(TableId::FLSZ).count() == 0) {
    fillBlankRows(t, kBlankRows);
    return;
  }
  const TDataList& list = database_->list(TableId::FLSZ);
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& it = list.item(i);
    const int r = t.appendRow();
    t.set(r, "UID", guidToString(it.uid()));
    t.set(r, "FlagLock", static_cast<double>(it.flaglock()));
    t.set(r, "序号", it.getText(flsz::Code));
    t.set(r, "费率名称", it.getText(flsz::Name));
    t.set(r, "措施费上限", numberOrNull(it.getDouble(flsz::MeasuresUpper)));
    t.set(r, "措施费下限", numberOrNull(it.getDouble(flsz::MeasuresLower)));
    t.set(r, "管理费", numberOrNull(it.getDouble(flsz::MeasuresFee)));
    t.set(r, "规费", numberOrNull(it.getDouble(flsz::IndirectFee)));
    t.set(r, "利润", numberOrNull(it.getDouble(flsz::ProfitFee)));
    t.set(r, "税金", numberOrNull(it.getDouble(flsz::TaxesFee)));
    t.set(r, "单价优惠", numberOrNull(it.getDouble(flsz::PriceDiscount)));
    t.set(r, "费率ID", static_cast<double>(it.getInt(flsz::RateId)));
    t.set(r, "备注", it.getText(flsz::Remark));
    t.set(r, "引用号", it.getText(flsz::Reference));
  }
}

// ---- registry ------------------------------------------------------------------------------

template <typename T>
ReportCreator creatorOf() {
  return [] { return std::make_unique<T>(); };
}

TReportFactory TReportFactory::standard() {
  TReportFactory f;
  f.add("PARENT", creatorOf<TReportBase>(), "基类");
  f.add("JBXX", creatorOf<TJBXXReport>(), "工程信息数据集");
  f.add("JBXXEX", creatorOf<TJBXXReport>(), "招标说明、投标说明");
  f.add("RCJ_ZYCL", {}, "人材机.主要材料");
  f.add("RCJ_CJHZ", {}, "人材机.人材机汇总");
  f.add("RCJ_JGCL", {}, "人材机.甲供材料");
  f.add("RCJ_JGJX", {}, "人材机.甲供机械");
  f.add("GCHZ", creatorOf<TGCHZReport>(), "工程汇总");
  f.add("QTXM", {}, "其他项目");
  f.add("LXXM", {}, "零星项目");
  f.add("FDJ", {}, "风单价");
  f.add("SDJ", {}, "水单价");
  f.add("DDJ", {}, "电单价");
  f.add("SSL", {}, "砂石料");
  f.add("SSLGX", {}, "砂石料工序");
  f.add("PHB", {}, "配合比");
  f.add("JXTB", {}, "机械台班");
  f.add("JZGC", {}, "建筑工程");
  f.add("JDGC", {}, "机电工程");
  f.add("JSGC", {}, "金属工程");
  f.add("CSXM", {}, "措施项目");
  f.add("GCLQD", {}, "工程量清单单价组织表");
  f.add("GCLQDEX", {}, "定额.单价计算表");
  f.add("ZBCLHZ", {}, "自定义.招标人发出的甲供");
  f.add("JOINPSQD", {}, "自定义.参与评审的清单条目");
  f.add("GCHZ_SPECIAL_ALL", {}, "自定义.分类分项中所有工程中取工程汇总");
  f.add("FL", creatorOf<TFeeCalReport>(), "费率设置表");
  f.add("RCJ_DFS", {}, "人材机.电风水");
  f.add("QDDE", {}, "清单定额");
  f.add("GCZJFB", {}, "工程总价带分部");
  f.add("GCLQDFZ", {}, "工程量清单带分组");
  f.add("GCHZDBD", {}, "工程汇总多标段");
  f.add("GCQDHZDBD", {}, "工程汇总多标段");
  return f;
}

void TReportFactory::add(std::string code, ReportCreator creator, std::string description) {
  pairs_.push_back({std::move(code), std::move(creator), std::move(description)});
}

void TReportFactory::setCreator(const std::string& code, ReportCreator creator) {
  for (auto& p : pairs_)
    if (p.code == code && !p.creator) p.creator = creator;
}

bool TReportFactory::contains(const std::string& code) const {
  return std::any_of(pairs_.begin(), pairs_.end(), [&](const TPair& p) { return p.code == code; });
}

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

std::string readDescriptorToken(const fs::path& templatePath) {
  fs::path rpm = templatePath;
  rpm.replace_extension(".rpm");
  return IniFile(rpm).readString("DataSet", "Token");
}

// ---- runner --------------------------------------------------------------------------------

void runReport(ReportEnvironment& env, const TReportFactory& factory, const ReportRunRequest& request) {
  std::string token = request.token;
  for (auto& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!factory.contains(token)) {
    env.ui.info(request.templatePath.filename().string() + "报表数据集不存在！", "报表");
    return;
  }
  std::unique_ptr<TReportBase> report = factory.create(token);
  report->setup(request.templatePath, request.database, request.subProjects, request.subProjectName,
                request.projectBasicInfo);
  if (token == "JBXXEX") {
    // The explanation variants put the window's statements into the template; until the
    // catalogue brings them, the explanation templates run as plain basic-information reports.
    auto explanation = factory.create("JBXX");
    explanation->setup(request.templatePath, request.database, request.subProjects, request.subProjectName,
                       request.projectBasicInfo);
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
    case ReportMode::PdfView: report->pdfView(env, request.index > 1); break;
    case ReportMode::VirtualPrint: report->virtualPrint(env); break;
  }
}

}  // namespace varnok::reports
