// report list|data|run, assemble: the shipped forms and the document PDF on the open project
#include <fmt/format.h>

#include <cctype>

#include "cli_registry.h"
#include "cli_session.h"
#include "data/project_xml.h"
#include "data/sub_project.h"
#include "reports/batch_print.h"
#include "reports/document_assembly.h"
#include "reports/pdf_tools.h"
#include "reports/render/qt_report_device.h"
#include "reports/report_catalogue.h"
#include "scratch_folder.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;
using namespace varnok::reports;

// The report side of one command: the device, a private PDF scratch area and the batch object
// over the open project.
struct ReportSide {
  // The members are built in declaration order, and later members use earlier ones; reordering
  // them would pass unbuilt objects.
  render::QtReportDevice device;
  ScratchFolder scratch;
  // scratch is declared above production so its path exists by the time production is built from
  // it.
  PdfProduction production{scratch.path()};
  ReportEnvironment env;
  // The factory comes before batch, which is built from it.
  TReportFactory factory = TReportFactory::standard();
  std::vector<TSPrjData*> subProjects;
  std::unique_ptr<TPrintReport> batch;

  // env is built from device and production, both declared earlier and so already constructed.
  ReportSide(AppContext& ctx, UiPort& ui, TfrmChild& w, int node, const std::string& fixedDate)
      : env{ui, ctx, device, production, nullptr, "", 0xC0C0C0, 10} {
    // The GUI application must exist before the device renders anything.
    render::ensureGuiApplication();
    device.fixedDate = fixedDate;
    // Grid edits are committed before the sub-projects are collected, so the reports read current
    // data.
    w.CommitGrids(false, {});
    for (auto& s : w.subProjects()) subProjects.push_back(s.get());
    // The root node is passed to the batch as 0; a sub-project passes its own 0-based index.
    batch = std::make_unique<TPrintReport>(env, factory, &w, subProjects, &w.projectXml(),
                                           node == kRootNode ? 0 : node, true);
    batch->focusNode(node);
  }
};

// An empty name means the project root. Otherwise the 1-based number becomes 0-based, so a
// subProjectNumber of 2 gives node 1.
int nodeOf(const std::string& subProject) {
  return subProject.empty() ? kRootNode : subProjectNumber(subProject) - 1;
}

// A registry code, or a template name of the mode's folders: the folder it is in and its token.
struct Resolved {
  std::string token, name;
  bool tenderFolder = false;
};
// Lookup order: first the uppercased name as a registry code, then NAME.fr3 in the tender folder
// (tender installations only), then in the bid folder. Only a template match returns a non-empty
// name.
Resolved resolve(const AppContext& ctx, const TReportFactory& factory, const std::string& name) {
  std::string upper = name;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // For example, "gchz" becomes "GCHZ"; if the factory knows it, a token with no template name is
  // returned.
  if (factory.contains(upper)) return {upper, "", false};
  std::vector<bool> folders;
  // In a tender installation the tender folder is searched first, so a same-named tender template
  // wins over the bid one.
  if (ctx.setInfo.IsTender) folders.push_back(true);
  folders.push_back(false);
  for (bool tender : folders) {
    const fs::path t = ctx.folders.exeDir / (tender ? kTenderReportFolder : kBidReportFolder) / (name + ".fr3");
    if (!fs::exists(t)) continue;
    std::string token = readDescriptorToken(t);
    // A template without a token in its descriptor falls back to a token derived from its name and
    // folder, and that token is uppercased like a registry code.
    if (token.empty()) token = fallbackToken(name, tender);
    for (auto& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {token, name, tender};
  }
  throw VarnokError(fmt::format("没有名为“{}”的报表模板或数据集。", name));
}

void printTables(const ReportData& data) {
  for (const auto& t : data.tables()) {
    fmt::print("{} ({} 行)\n", t->name(), t->rowCount());
    for (int r = 0; r < t->rowCount(); ++r) {
      std::string line;
      for (size_t f = 0; f < t->fields().size(); ++f) {
        const Value& v = t->get(r, static_cast<int>(f));
        // Null fields are left out, so a row whose fields are all null prints as an empty indented
        // line.
        if (isNull(v)) continue;
        line += fmt::format("{}{}={}", line.empty() ? "" : " | ", t->fields()[f].name, toText(v));
      }
      fmt::print("  {}\n", line);
    }
  }
}

const RegisterCommands kReportCatalogueCommands([](CLI::App& app, CliEnv& env) {
  auto* report = app.add_subcommand("report", "the forms of the installation on the open project");
  // The report command needs exactly one of list, data or run.
  report->require_subcommand(1);
  // These variables are shared by list, data and run, since only one subcommand runs per
  // invocation.
  auto* subProject = &env.keep();
  auto* name = &env.keep();
  auto* out = &env.keep();
  auto* fixedDate = &env.keep();
  auto* asJson = &env.keepFlag();

  auto* list = report->add_subcommand("list", "the templates the batch dialog lists for a node, in its order");
  list->add_option("--subproject", *subProject, "sub-project (1-based); the project root when omitted");
  // Capturing by value copies the option pointers; env is captured by reference.
  list->callback([=, &env] {
    AppContext ctx = env.context();
    auto w = resume(ctx, env.ui(), cliHooks(env.ui()));
    ReportSide side(ctx, env.ui(), *w, nodeOf(*subProject), "");
    // Tender forms are listed only in a tender installation; bid forms are listed always.
    if (ctx.setInfo.IsTender) {
      fmt::print("招标报表:\n");
      for (const auto& e : side.batch->tenderList()) fmt::print("  {}\n", e.name);
    }
    fmt::print("投标报表:\n");
    for (const auto& e : side.batch->bidList()) fmt::print("  {}\n", e.name);
  });

  auto* data = report->add_subcommand("data", "the tables the class behind a template (or token) builds");
  data->add_option("NAME", *name, "template name (表3-1 封面) or data-set token (GCHZ)")->required();
  // data requires a sub-project because the node indexes subProjects, and at() throws on a number
  // out of range.
  data->add_option("--subproject", *subProject, "sub-project (1-based)")->required();
  data->add_flag("--json", *asJson, "JSON: {table: [{field: value, …}], …}");
  data->callback([=, &env] {
    AppContext ctx = env.context();
    auto w = resume(ctx, env.ui(), cliHooks(env.ui()));
    const int node = nodeOf(*subProject);
    ReportSide side(ctx, env.ui(), *w, node, "");
    const Resolved r = resolve(ctx, side.factory, *name);
    if (r.token.empty()) throw VarnokError(fmt::format("报表“{}”没有数据集。", *name));
    // A template's own token may be absent from the registry.
    if (!side.factory.contains(r.token)) throw VarnokError(fmt::format("{}报表数据集不存在！", *name));
    auto rep = side.factory.create(r.token);
    TSPrjData& s = *side.subProjects.at(static_cast<size_t>(node));
    std::vector<std::string> names;
    std::vector<const TVnDataBase*> dbs;
    for (TSPrjData* p : side.subProjects) {
      names.push_back(p->name());
      dbs.push_back(&p->database());
    }
    // Setup, project, main table and data sets run in this order, and the tables are read only
    // after buildDataSets.
    rep->setup(fs::path(), &s.database(), names, s.name(), &w->projectXml().basicInfo());
    rep->setProject(dbs, w.get());
    rep->mainTable();
    rep->buildDataSets();
    if (*asJson) fmt::print("{}", writeDataJson(rep->data()));
    else printTables(rep->data());
  });

  auto* run = report->add_subcommand("run", "one form to PDF");
  run->add_option("NAME", *name, "template name")->required();
  run->add_option("--subproject", *subProject, "sub-project (1-based); the project root when omitted");
  run->add_option("--out", *out, "the PDF to write")->required();
  run->add_option("--fixed-date", *fixedDate, "PDF date such as D:20240101000000Z: same input, same bytes");
  run->callback([=, &env] {
    AppContext ctx = env.context();
    auto w = resume(ctx, env.ui(), cliHooks(env.ui()));
    ReportSide side(ctx, env.ui(), *w, nodeOf(*subProject), *fixedDate);
    const Resolved r = resolve(ctx, side.factory, *name);
    // A registry code resolves with an empty template name, and run needs an actual template.
    if (r.name.empty()) throw VarnokError("report run 需要模板名称。");
    // The scratch folders are created before the batch writes into them.
    side.production.ensureFolders();
    side.batch->runByName(r.name, r.tenderFolder, ReportMode::VirtualPrint, 2);
    if (side.production.files().empty()) throw VarnokError(fmt::format("报表“{}”没有生成 PDF。", *name));
    // Only the last PDF produced is copied, overwriting any existing file at --out.
    fs::copy_file(side.production.files().back(), *out, fs::copy_options::overwrite_existing);
    fmt::print("{} 页\n", pdfPageCount(*out));
  });

  auto* assemble = app.add_subcommand("assemble", "the whole document PDF with its outline, as the generation builds it");
  auto* project = &env.keep();
  auto* asTender = &env.keepFlag();
  auto* asBid = &env.keepFlag();
  assemble->add_option("PROJECT", *project, "project working folder or package (default: the open project)");
  assemble->add_option("--out", *out, "the PDF to write")->required();
  assemble->add_option("--fixed-date", *fixedDate, "PDF date such as D:20240101000000Z: same input, same bytes");
  assemble->add_flag("--tender", *asTender, "the tender document whatever the installation's mode");
  assemble->add_flag("--bid", *asBid, "the bid document whatever the installation's mode");
  assemble->callback([=, &env] {
    // Opens the given folder or package, or the open project when none is given, in the mode
    // --tender or --bid forces.
    CommandProject target(env.context(), *project, *asTender, *asBid, env.ui());
    TfrmChild& w = *target.window;
    w.CommitGrids(false, {});
    std::vector<TSPrjData*> subs;
    for (auto& s : w.subProjects()) subs.push_back(s.get());
    // A project without a file name is named "工程" in the document.
    const fs::path documentName = w.fileName().empty() ? fs::path("工程") : fs::path(w.fileName()).filename();
    AssemblyOptions options;
    options.fixedDate = *fixedDate;
    const fs::path pdf = assembleDocument(target.ctx, env.ui(), w, subs, w.projectXml(), documentName, options);
    if (pdf.empty()) throw VarnokError("文档 PDF 未能生成。");
    const fs::path written = fs::absolute(*out);
    std::error_code ec;
    // Folder creation errors are ignored; copy_file then throws if the target cannot be written.
    fs::create_directories(written.parent_path(), ec);
    fs::copy_file(pdf, written, fs::copy_options::overwrite_existing);
    // The assembled file is removed once copied; a failed removal is ignored.
    fs::remove(pdf, ec);
    fmt::print("{} 页\n", pdfPageCount(written));
    // Outline entries print recursively, two spaces per level, page number before title.
    std::function<void(const std::vector<OutlineEntry>&, int)> show = [&](const auto& items, int level) {
      for (const auto& e : items) {
        fmt::print("{}{} {}\n", std::string(static_cast<size_t>(level) * 2, ' '), e.page, e.title);
        show(e.children, level + 1);
      }
    };
    show(readOutline(written), 0);
  });
});

}  // namespace
}  // namespace varnok::cli
