// The bid document of a project with three sub-projects of 20,000 item rows each: the reports
// rendered one by one against the assembly of the same reports into one PDF, the assembly at twice
// the rows, the whole generation against the assembly and the archive alone, and the preflight of
// the document against opening its package. Each measure is repeated (second argument, default 3)
// in one run; the ratios are of the best times, printed with their spread and in processor seconds.
#include <sys/resource.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/realistic_project.h"
#include "data/records.h"
#include "package/document_build.h"
#include "package/working_folder.h"
#include "reports/batch_print.h"
#include "reports/document_assembly.h"
#include "reports/render/qt_report_device.h"
#include "reports/render/qt_support.h"
#include "shell/archive_passwords.h"
#include "shell/folders.h"
#include "shell/numbers.h"
#include "shell/scratch_folder.h"
#include "shell/silent_ui.h"
#include "window/document_generation.h"
#include "window/document_preflight.h"
#include "window/project_session.h"

namespace fs = std::filesystem;
using namespace varnok;
using Clock = std::chrono::steady_clock;

namespace {

// Processor seconds of this process and the children it waited for (pdftotext): unlike the
// clock, hardly moved by the other work of a shared machine.
double processorSeconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    ::getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

double lastProcessorSeconds = 0;  // of the last call of seconds()

double seconds(const std::function<void()>& f) {
  const double c0 = processorSeconds();
  const auto t0 = Clock::now();
  f();
  lastProcessorSeconds = processorSeconds() - c0;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Answers the save dialog with the document's path; everything else as SilentUi.
class BenchUi : public SilentUi {
 public:
  std::string saveAnswer;
  // A message means the run went off its path: shown, so that the figures are not mistaken.
  void info(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  }
  std::string chooseSaveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return saveAnswer;
  }
};

bool copyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// An installation in a scratch folder with a bid project of three sub-projects, each a generated
// priced sub-project of its own. Sub-projects are added in tender mode, as a tender is made; the
// project is then reopened as the bidder opens it.
struct BidProject {
  ScratchFolder home{"varnok-document-bench"};
  AppContext ctx;
  BenchUi ui;
  std::unique_ptr<TfrmChild> w;
  int itemRows = 0;

  explicit BidProject(int rowsPerSubProject) {
    if (!copyTree(fs::path(VARNOK_SOURCE_DIR) / "installation" / "default", home.path()))
      throw std::runtime_error("installation not copied");
    ctx.folders = Folders::under(home.path());
    ctx.folders.prepare();
    ctx.settings = readSettings(home.path());
    // Only the assembly and the archive: no explanation PDFs to import, no check dialog.
    ctx.settings.BZSM = ctx.settings.TBHFL = ctx.settings.MustFix = false;
    ctx.setInfo.IsTender = true;
    TPrjAttri a;
    a.ProjectName = "引水枢纽工程";
    a.CompanyName = "河务局";
    SessionHooks hooks;
    int named = 1;
    hooks.askSubProjectName = [&named](const std::string&) -> std::optional<std::string> {
      return fmt::format("第{}标段", ++named);
    };
    w = TfrmChild::open(ctx, ui, {a, "", true}, false, {}, hooks);
    if (!w) throw std::runtime_error("project not opened");
    while (w->subProjects().size() < 3) {
      w->focusNode(w->tree().projectNode());
      if (!w->newSubProject()) throw std::runtime_error("sub-project not added");
    }
    std::uint64_t seed = 0;
    for (auto& s : w->subProjects()) {
      // The template's rows give way to the generated ones, whose figures agree throughout.
      for (const auto& t : tableCatalog())
        if (t.id != TableId::JBXX) s->database().list(t.id).clear();
      bench::RealisticProject({.itemRows = rowsPerSubProject}, ++seed).fill(s->database());
      // The declared bid total is the project's, not each sub-project's.
      s->database().basicInfo().clear();
      for (TableId t : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM})
        itemRows += s->database().list(t).count();
    }
    fillBasicInfo();
    w->RefreshGrids();
    if (!w->saveWorkingFolder()) throw std::runtime_error("working folder not saved");
    const std::string fileName = w->fileName();
    // The saved package is opened again as the bidder opens a project: unpacked into the working
    // folder, which closing the tender's window emptied.
    const fs::path package = home.path() / "tender.QX";
    fs::copy_file(ctx.folders.projectDir / TfrmChild::kPackageTempName, package, fs::copy_options::overwrite_existing);
    w->close();
    w.reset();
    if (!unpackPackage(package, ctx.folders.workDir, "")) throw std::runtime_error("package not unpacked");
    ctx.setInfo.IsTender = false;
    w = TfrmChild::open(ctx, ui, {a, fileName, false}, false, {}, {});
    if (!w || w->subProjects().size() != 3) throw std::runtime_error("project not reopened");
    setInfo("JBXX_TB_TBR", "水利建设集团");
    double total = 0;
    for (auto& s : w->subProjects()) {
      const auto& summary = s->database().list(TableId::GCHZ);
      for (int i = 0; i < summary.count(); ++i)
        if (summary.item(i).getText(oounit::Variable) == "YSST_GCHZ_HJ") total += summary.item(i).getDouble(oounit::Total);
    }
    setInfo("YSST_GCHZ_HJ", formatGeneral(total));
    fillBasicInfo();
    w->RefreshGrids();
  }
  // Every row the mode requires is filled, so that the saves' checks pass.
  void fillBasicInfo() {
    auto& info = w->projectXml().basicInfo();
    for (int i = 0; i < info.count(); ++i)
      if (info.item(i).getText(jbxx::Content).empty()) info.item(i).setText(jbxx::Content, "已填");
  }
  void setInfo(const std::string& variable, const std::string& content) {
    auto& info = w->projectXml().basicInfo();
    for (int i = 0; i < info.count(); ++i)
      if (info.item(i).getText(jbxx::Variable) == variable) info.item(i).setText(jbxx::Content, content);
  }
  std::vector<TSPrjData*> subProjects() {
    std::vector<TSPrjData*> out;
    for (auto& s : w->subProjects()) out.push_back(s.get());
    return out;
  }

  // Every bid form of every node, each rendered to its own PDF and nothing merged.
  double oneByOne() {
    reports::render::QtReportDevice device;
    ScratchFolder scratch("varnok-pdf");
    reports::PdfProduction production(scratch.path());
    reports::ReportEnvironment env{ui, ctx, device, production, nullptr, "", 0xC0C0C0, 10};
    const reports::TReportFactory factory = reports::TReportFactory::standard();
    reports::TPrintReport batch(env, factory, w.get(), subProjects(), &w->projectXml(), 0, true);
    return seconds([&] {
      production.reset();
      production.ensureFolders();
      for (int node = reports::kRootNode; node < batch.nodeCount(); ++node) {
        batch.focusNode(node);
        for (const auto& e : batch.bidList())
          if (e.name != reports::kOtherSpecialtyReport) batch.runByName(e.name, false, reports::ReportMode::VirtualPrint, 2);
      }
    });
  }
  fs::path assembled;
  double assemble() {
    return seconds([&] {
      assembled = assembleDocument(ctx, ui, *w, subProjects(), w->projectXml(), ctx.folders.bidFilesDir / "投标.tbs");
    });
  }
};

// The times of one measure over the repetitions, by the clock and in processor seconds: the best
// is what the machine can do, the worst shows how much the other work on it disturbed the run.
struct Times {
  std::vector<double> runs, processor;
  // Records one run: its clock seconds and the processor seconds seconds() saw.
  void add(double wall, double cpu) {
    runs.push_back(wall);
    processor.push_back(cpu);
  }
  void add(double wall) { add(wall, lastProcessorSeconds); }
  static double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
  static double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
  std::string text() const {
    return fmt::format("best {:.2f} s, worst {:.2f} s (+{:.0f}%); processor best {:.2f} s", best(runs), worst(runs),
                       100 * (worst(runs) / best(runs) - 1), best(processor));
  }
};

// A ratio of the best times, with the range of the ratios measured side by side in each
// repetition, and the same ratio in processor seconds.
void printRatio(const char* what, const Times& top, const Times& bottom, double target) {
  std::vector<double> each;
  for (std::size_t i = 0; i < top.runs.size() && i < bottom.runs.size(); ++i) each.push_back(top.runs[i] / bottom.runs[i]);
  const double ratio = Times::best(top.runs) / Times::best(bottom.runs);
  const double cpu = Times::best(top.processor) / std::max(1e-9, Times::best(bottom.processor));
  fmt::print("  {}: {:.3f} (target at most {}: {}), per repetition {:.3f}–{:.3f}; in processor seconds {:.3f}\n", what,
             ratio, target, ratio <= target ? "met" : "NOT met", Times::best(each), Times::worst(each), cpu);
}

}  // namespace

int main(int argc, char** argv) {
  reports::render::ensureGuiApplication();
  // 20,000 item rows a sub-project: sections, bills and their norms.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int repetitions = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
  // "preflight": one generation, then only the preflight's measures (for profiling it).
  const bool preflightOnly = argc > 3 && std::string(argv[3]) == "preflight";
  BidProject a(rows);
  {
    BidProject warm(150);  // fonts and templates loaded once before timing
    warm.assemble();
  }
  Times separate, assembly;
  for (int r = 0; r < (preflightOnly ? 1 : repetitions); ++r) {
    if (!preflightOnly) separate.add(a.oneByOne());
    assembly.add(a.assemble());
    if (a.assembled.empty()) return fmt::print(stderr, "assembly failed\n"), 1;
  }
  fmt::print("{} item rows in 3 sub-projects, {} repetitions\n", a.itemRows, repetitions);
  if (!preflightOnly) {
    fmt::print("reports one by one: {}\nassembled: {}\n", separate.text(), assembly.text());
    printRatio("assembly ÷ reports one by one", assembly, separate, 1.15);
  }

  // The generation: package (packed beside the assembly), assembly, archive (its own preflight is
  // timed below).
  const fs::path document = a.ctx.folders.bidFilesDir / "引水枢纽工程.tbs";
  a.ui.saveAnswer = document.string();
  GenerationServices services;
  services.assemble = [](AppContext& c, UiPort& u, IChildD& w, const std::vector<TSPrjData*>& s, TVnXmlDataBase& x,
                         const fs::path& d) { return assembleDocument(c, u, w, s, x, d); };
  services.preflight = [](const fs::path&) -> std::optional<PreflightReport> { return std::nullopt; };
  GenerationOutcome outcome;
  Times generation, alone, writing, packing;
  for (int r = 0; r < (preflightOnly ? 1 : repetitions); ++r) {
    generation.add(seconds([&] { outcome = generateDocument(a.ctx, a.ui, *a.w, services); }));
    if (!outcome.produced) return fmt::print(stderr, "generation failed: {}\n", outcome.failure), 1;
    // The same two steps alone: the assembly and the archive of the package and that PDF.
    double both = a.assemble();
    double bothProcessor = lastProcessorSeconds;
    DocumentBuild build;
    build.exeDir = a.ctx.folders.exeDir;
    build.projectDir = a.ctx.folders.projectDir;
    build.workDir = a.ctx.folders.workDir;
    build.projectName = a.w->attributes().ProjectName;
    build.companyName = a.w->attributes().CompanyName;
    build.package = outcome.package;
    build.document = a.ctx.folders.bidFilesDir / "单独.tbs";
    build.pdf = a.assembled;
    build.password = documentPassword(a.ctx.folders.exeDir);
    DocumentBuildResult archived;
    both += seconds([&] { archived = buildDocument(build); });
    bothProcessor += lastProcessorSeconds;
    if (!archived.ok) return fmt::print(stderr, "archive failed: {}\n", archived.message), 1;
    alone.add(both, bothProcessor);
    // The step the generation adds, in its two parts: the working folder written on the caller's
    // thread, then the package packed, which the generation does beside the assembly.
    std::optional<TfrmChild::PendingPackage> pending;
    writing.add(seconds([&] { pending = a.w->beginSave(); }));
    if (!pending) return fmt::print(stderr, "working folder not written\n"), 1;
    packing.add(seconds([&] { pending->pack(); }));
  }
  fmt::print(
      "generation: {}\nassembly and archive alone: {}\nwriting the working folder alone: {}\npacking the package "
      "alone: {}\n",
      generation.text(), alone.text(), writing.text(), packing.text());
  printRatio("generation ÷ (assembly + archive)", generation, alone, 1.10);

  // Preflight of the document against opening its package as the program opens a project.
  const fs::path package = outcome.package;
  const auto megabytes = [](const fs::path& f) {
    std::error_code ec;
    const auto n = fs::file_size(f, ec);
    return ec ? 0.0 : static_cast<double>(n) / 1e6;
  };
  fmt::print("document {:.1f} MB; package {:.1f} MB, PDF {:.1f} MB\n", megabytes(outcome.document), megabytes(package),
             megabytes(fs::exists(outcome.pdf) ? outcome.pdf : a.assembled));
  const TPrjAttri attributes = a.w->attributes();
  PreflightReport report;
  PreflightOptions noChecks;
  noChecks.runChecks = false;
  Times preflight, withoutChecks, pdfText, opening, unpackingDocument;
  for (int r = 0; r < repetitions; ++r) {
    a.w.reset();
    preflight.add(seconds([&] { report = preflightDocument(a.ctx, outcome.document); }));
    unpackingDocument.add(seconds([&] {
      ScratchFolder opened("varnok-document");
      if (!unpackPackage(outcome.document, opened.path(), documentPassword(a.ctx.folders.exeDir)))
        throw std::runtime_error("document not unpacked");
    }));
    // Where the preflight's time goes: the points without the checks, and (once) the whole PDF's
    // text, which it no longer reads.
    withoutChecks.add(seconds([&] { preflightDocument(a.ctx, outcome.document, noChecks); }));
    if (r == 0) pdfText.add(seconds([&] { pdfTextOf(fs::exists(outcome.pdf) ? outcome.pdf : a.assembled); }));
    opening.add(seconds([&] {
      if (!unpackPackage(package, a.ctx.folders.workDir, "")) throw std::runtime_error("package not unpacked");
      a.w = TfrmChild::open(a.ctx, a.ui, {attributes, package.stem().string(), false}, false, {}, {});
    }));
  }
  fmt::print(
      "preflight ({}): {}\n  without the checks: {}\n  unpacking the whole document alone: {}\n  the whole PDF's text "
      "alone: {}\nopening the package: {}\n",
      report.passed() ? "passed" : "failed", preflight.text(), withoutChecks.text(), unpackingDocument.text(),
      pdfText.text(), opening.text());
  printRatio("preflight ÷ opening the package", preflight, opening, 2);
  printRatio("preflight without the checks ÷ opening", withoutChecks, opening, 2);
  if (!report.passed()) fmt::print("{}", preflightText(report));

  if (preflightOnly) return 0;
  a.w.reset();
  BidProject b(2 * rows);
  Times doubled;
  for (int r = 0; r < repetitions; ++r) doubled.add(b.assemble());
  fmt::print("{} item rows assembled: {}\n", b.itemRows, doubled.text());
  printRatio("doubling the rows", doubled, assembly, 2.2);
  return 0;
}
