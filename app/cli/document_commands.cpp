// generate, preflight: the tender or bid document of the open project and the look at one.
#include <fmt/format.h>

#include "cli_registry.h"
#include "cli_session.h"
#include "cli_ui.h"
#include "shell/dialog_rules.h"
#include "shell/errors.h"
#include "package/disc_burner.h"
#include "window/burn_dialog.h"
#include "window/document_generation.h"
#include "window/document_preflight.h"
#include "window/project_session.h"

#include "reports/document_assembly.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;

// The report assembly of the reports subsystem.
DocumentAssemblyFn documentAssembly() {
  // A lambda picks the overload without options.
  return [](AppContext& c, UiPort& u, IChildD& w, const std::vector<TSPrjData*>& s, TVnXmlDataBase& x,
            const fs::path& document) { return assembleDocument(c, u, w, s, x, document); };
}

// Registers generate, preflight and burn. The kept option pointers are captured by value and env
// by reference; each callback resumes the open project itself.
const RegisterCommands kDocumentCommands([](CLI::App& app, CliEnv& env) {
  auto* generate = app.add_subcommand("generate", "generate the open project's tender (.zbs) or bid (.tbs) document");
  auto* out = &env.keep();
  generate->add_option("--out", *out, "document file (default: the project's name in the mode's document folder)");
  generate->callback([&env, out] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    const bool tender = ctx.setInfo.IsTender;
    std::string chosen = trimmedText(*out);
    // With no --out, the path is the mode's document folder plus the window's file name and the
    // mode's extension: file name Road in tender mode gives tenderFilesDir/Road.zbs. A given path
    // is made absolute.
    if (chosen.empty())
      chosen = ((tender ? ctx.folders.tenderFilesDir : ctx.folders.bidFilesDir) /
                (w->fileName() + (tender ? ".zbs" : ".tbs")))
                   .string();
    else
      chosen = fs::absolute(chosen).string();
    // A save dialog only offers folders that exist; the command line may name a new one.
    std::error_code ec;
    fs::create_directories(fs::path(chosen).parent_path(), ec);
    // Failure to create the folder stops the command before anything is generated.
    if (ec) throw VarnokError(fmt::format("无法创建文件夹 {}：{}", fs::path(chosen).parent_path().string(), ec.message()));
    // The save dialog inside generation is answered with the chosen path, while the open and
    // folder dialogs get empty answers.
    AnsweringUi answering(ui, {"", chosen, ""});
    const auto result = generateDocument(ctx, answering, *w, {documentAssembly(), {}, {}});
    // keep runs before the result is checked, so what generation changed in the project persists
    // even when no document came out.
    keep(*w, ctx);
    // The package path prints once generation started, the document only once it was produced, and
    // the PDF only when one was made.
    if (result.started) fmt::print("工程文件: {}\n", result.package.string());
    if (result.produced) fmt::print("标书文件: {}\n", result.document.string());
    if (!result.pdf.empty()) fmt::print("标书PDF: {}\n", result.pdf.string());
    if (!result.produced) throw VarnokError("标书未生成。");
  });

  auto* preflight = app.add_subcommand("preflight", "look at a generated document before it is sent (never changes it)");
  auto* document = &env.keep();
  auto* tenderFile = &env.keep();
  auto* json = &env.keepFlag();
  preflight->add_option("DOCUMENT", *document)->required();
  preflight->add_option("--tender", *tenderFile, "the tender document (.zbs) or package (.QX) the bid started from");
  preflight->add_flag("--json", *json, "the result as JSON");
  preflight->callback([&env, document, tenderFile, json] {
    // Preflight reads only the installation context and never resumes a window, so it needs no
    // open project.
    const AppContext ctx = env.context();
    PreflightOptions options;
    options.tender = *tenderFile;
    const auto report = preflightDocument(ctx, fs::absolute(*document), options);
    fmt::print("{}", *json ? preflightJson(report) : preflightText(report));
    // The whole report is printed before a failed check turns into an error.
    if (!report.passed()) throw VarnokError("预检未通过。");
  });

  auto* burn = app.add_subcommand("burn", "burn a document of the open project to a disc or a disc image (stdio:IMAGE.iso)");
  auto* file = &env.keep();
  auto* device = &env.keep();
  auto* list = &env.keepFlag();
  burn->add_option("FILE", *file, "the document to burn");
  burn->add_option("--device", *device, "a recorder, or stdio:IMAGE.iso for an image file");
  burn->add_flag("--list-devices", *list, "list the recorders");
  burn->callback([&env, file, device, list] {
    // --list-devices prints the recorders and then the image-target prefix. With no FILE the
    // command ends there; otherwise it goes on to burn.
    if (*list) {
      const auto names = recorderNames();
      // A failed recorder query prints to stderr and lists no recorders, but the image target is
      // still offered.
      if (!names) fmt::print(stderr, "刻录机初始化失败！\n");
      for (const auto& r : names.value_or(std::vector<std::string>{})) fmt::print("{}\n", r);
      fmt::print("{}映像文件路径\n", kImageTargetPrefix);
      if (file->empty()) return;
    }
    if (file->empty() || device->empty()) throw VarnokError("请给出要刻录的文件和刻录机(--device)。");
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    TfrmCD dialog(ctx, ui, *w);
    // shown counts the log lines already printed, so each printLog call prints only the lines
    // added since the last call.
    std::size_t shown = 0;
    const auto printLog = [&] {
      for (; shown < dialog.log().size(); ++shown) fmt::print("{}\n", dialog.log()[shown]);
    };
    dialog.show();
    printLog();
    // The dialog's checks run in show(), and burning is refused when they leave burning disabled.
    if (!dialog.burnEnabled()) throw VarnokError("检查未通过，不能刻录。");
    dialog.selectRecorder(*device);
    dialog.addChosenFile(fs::absolute(*file));
    printLog();
    dialog.burn();
    printLog();
    // Success is judged by the dialog having closed with OK, not by burn() returning.
    if (!dialog.closedWithOk()) throw VarnokError("刻录未完成。");
  });
});

}  // namespace
}  // namespace varnok::cli
