// new, open, save, close, set-basic-info, add-subproject, rename-subproject, delete-subproject,
// design-mode, import-interface, export-interface: the project window without its window.
#include <fmt/format.h>

#include <strings.h>

#include <chrono>
#include <cstdlib>

#include "cli_registry.h"
#include "cli_session.h"
#include "cli_ui.h"
#include "service_commands.h"
#include "scratch_folder.h"
#include "exchange/interface_commands.h"
#include "package/attribute_file.h"
#include "package/tender_intake.h"
#include "package/working_folder.h"
#include "shell/dialog_rules.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/main_frame_menus.h"
#include "shell/numbers.h"
#include "shell/safe_file.h"
#include "shell/write_journal.h"
#include "window/design_mode.h"
#include "window/main_frame.h"
#include "window/project_session.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;

// The package import of Open, as the main frame does it, with the password from the command line.
// The frame owns the window it opened; none when the package was not opened.
std::unique_ptr<MainFrame> importPackage(AppContext& ctx, UiPort& ui, const fs::path& package,
                                         const std::string& password, bool fromTenderFile) {
  MainFrameServices services;
  // The frame's password prompt always gets the command-line password, even an empty one, so it
  // never asks.
  services.askPassword = [password]() -> std::optional<std::string> { return password; };
  services.sessionHooks = cliHooks(ui);
  auto frame = std::make_unique<MainFrame>(ctx, ui, std::move(services));
  // A package from a tender intake goes through openPackage with true. A package named directly
  // goes through openProjectPackage.
  const bool opened = fromTenderFile ? frame->openPackage(package, true) : frame->openProjectPackage(package);
  // When the package did not open, the frame is destroyed on return and the caller gets null.
  if (!opened || !frame->child()) return nullptr;
  return frame;
}

// The document or tender file the main frame's Open takes, chosen in its open dialog.
std::unique_ptr<MainFrame> openDocument(AppContext& ctx, UiPort& documentUi, const std::string& password) {
  MainFrameServices services;
  services.askPassword = [password]() -> std::optional<std::string> { return password; };
  services.sessionHooks = cliHooks(documentUi);
  auto frame = std::make_unique<MainFrame>(ctx, documentUi, std::move(services));
  // open() runs the frame's open dialog. The caller's documentUi answers that dialog with the
  // chosen file.
  frame->open();
  if (!frame->child()) return nullptr;
  return frame;
}

// A package named without an extension is given the one Open looks for.
fs::path withPackageExtension(fs::path target) {
  // "proj" becomes "proj.QX", while "proj.bak" keeps its own extension.
  if (!target.has_extension()) target += ".QX";
  return target;
}

void requireTenderMode(const AppContext& ctx, const char* action) {
  // In bid mode this throws, with the action's name placed in the message.
  if (!ctx.setInfo.IsTender) throw VarnokError(fmt::format("投标状态下不能{}，请在招标状态下操作。", action));
}

// Refuses while another project is open, and only then clears the project working folder and
// prepares the folders. Reversing the order would wipe an open project.
void startNewProject(AppContext& ctx) {
  refuseSecondProject(ctx);
  clearFolder(ctx.folders.projectDir);
  ctx.folders.prepare();
}

void printSubProjects(TfrmChild& w) {
  // Numbers from 1, the numbering rename-subproject and delete-subproject take.
  for (int i = 0; i < w.subProjectCount(); ++i) fmt::print("{}. {}\n", i + 1, w.subProject(i).name());
}

const RegisterCommands kSessionCommands([](CLI::App& app, CliEnv& env) {
  // new
  auto* create = app.add_subcommand("new", "create a project (tender mode) or take in a tender file (bid mode)");
  auto* name = &env.keep();
  auto* company = &env.keep();
  auto* password = &env.keep();
  auto* lockPassword = &env.keep();
  auto* tenderFile = &env.keep();
  create->add_option("--name", *name, "工程名称");
  create->add_option("--company", *company, "建设单位");
  create->add_option("--password", *password, "工程密码 (bid mode: the password of the tender's project)");
  create->add_option("--lock-password", *lockPassword, "清单锁定密码");
  create->add_option("--tender-file", *tenderFile, "bid mode: the tender file to take in");
  create->callback([&env, name, company, password, lockPassword, tenderFile] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    refuseSecondProject(ctx);  // before anything below may clear the working area
    std::error_code ec;
    // In bid mode the tender file is checked before the guard below exists, so these failures
    // leave the working area alone. The error_code form reports a bad path instead of throwing
    // filesystem_error.
    if (!ctx.setInfo.IsTender) {
      if (tenderFile->empty()) throw VarnokError("投标状态下新建工程须给出招标文件（--tender-file）。");
      if (!fs::is_regular_file(*tenderFile, ec))
        throw VarnokError(fmt::format("招标文件 {} 不存在。", fs::absolute(*tenderFile).string()));
    }
    // A project that was not made leaves nothing in the working area, not even the area.
    struct DropUnfinished {
      const fs::path& dir;
      bool existed;
      bool done = false;
      // Runs on every exit before done is set, including exceptions. A folder that existed before
      // is emptied, and one this command created is removed with its tree.
      ~DropUnfinished() {
        if (done) return;
        if (existed)
          clearFolder(dir);
        else
          deleteFolderTree(dir);
      }
    } unfinished{ctx.folders.projectDir, fs::is_directory(ctx.folders.projectDir, ec)};
    startNewProject(ctx);
    std::unique_ptr<TfrmChild> created;
    std::unique_ptr<MainFrame> frame;
    if (ctx.setInfo.IsTender) {
      // Each password goes in twice, as entry and confirmation, so the confirmation check always
      // agrees.
      const ProjectAttrFields fields{*name, *company, *password, *password, *lockPassword, *lockPassword};
      if (const auto problem = checkProjectAttrFields(fields)) throw VarnokError(problem->message);
      TPrjAttri attri;
      applyProjectAttrFields(fields, attri);
      // In tender mode created owns the window. In bid mode the frame owns it.
      created = TfrmChild::open(ctx, ui, {attri, "", true}, false, {}, cliHooks(ui));
    } else {
      TenderIntake intake(ctx.folders, ui);
      intake.importFile(*tenderFile);
      // The intake's log is printed even when a later step fails.
      for (const auto& line : intake.log()) fmt::print("{}\n", line);
      // Confirming records the tender in the installation (BusConf.xml, Version.ini): only a
      // tender file that brought its project gets that far.
      const auto package = intake.packagePath();
      if (!package) throw VarnokError("招标文件中没有工程文件。");
      TPrjAttri attri;
      if (!intake.confirm(attri)) throw VarnokError("招标文件未导入。");
      ctx.prjAttri = attri;  // as the main frame's New: the intake's attributes go on to the package import
      frame = importPackage(ctx, ui, *package, *password, true);
    }
    // The window comes from whichever path ran: the frame in bid mode or created in tender mode.
    TfrmChild* w = frame ? frame->child() : created.get();
    if (!w) throw VarnokError("工程未能新建。");
    // Kept before done is set, so a failure while keeping still removes the unfinished area.
    keep(*w, ctx);
    unfinished.done = true;
    fmt::print("工程: {}\n", w->attributes().ProjectName);
    printSubProjects(*w);
  });

  // open
  auto* open = app.add_subcommand("open", "open a project package (.QX), a tender or bid document (.zbs, .tbs) or "
                                          "(bid mode) a tender file");
  auto* file = &env.keep();
  auto* openPassword = &env.keep();
  open->add_option("FILE", *file)->required();
  open->add_option("--password", *openPassword, "工程密码");
  open->callback([&env, file, openPassword] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    refuseSecondProject(ctx);
    // An absolute path appears in the error message and is the answer given to the open dialog.
    const fs::path chosen = fs::absolute(*file);
    std::error_code ec;
    if (!fs::is_regular_file(chosen, ec)) throw VarnokError(fmt::format("文件 {} 不存在。", chosen.string()));
    // The open kind depends on the file and the mode. An unsupported file fails before the working
    // area is cleared.
    const OpenKind kind = openKind(chosen, ctx.setInfo.IsTender);
    if (kind == OpenKind::Unsupported) throw VarnokError(kCannotOpenMessage);
    startNewProject(ctx);
    // The open dialog is answered with the chosen path. Only non-package files use it.
    AnsweringUi documentUi(ui, {chosen.string(), "", ""});
    auto frame = kind == OpenKind::Package ? importPackage(ctx, ui, chosen, *openPassword, false)
                                           : openDocument(ctx, documentUi, *openPassword);
    if (!frame) {
      // Unlike new, a failed open empties the working area but leaves the folder.
      clearFolder(ctx.folders.projectDir);
      throw VarnokError("工程未能打开。");
    }
    TfrmChild* w = frame->child();
    keep(*w, ctx);
    fmt::print("工程: {}\n", w->attributes().ProjectName);
    printSubProjects(*w);
  });

  // save
  auto* save = app.add_subcommand("save", "save the open project as a package");
  auto* saveAs = &env.keep();
  save->add_option("--as", *saveAs, "package file (default: the mode's document folder and the project's file name)");
  save->callback([&env, saveAs] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    // The time measured covers resuming, saving and copying, and is reported through ui.info.
    const auto started = std::chrono::steady_clock::now();
    auto w = resume(ctx, ui, cliHooks(ui));
    const std::string chosen = trimmedText(*saveAs);
    // By default the package goes to the mode's document folder, under the name packageFileName
    // derives from the window's file name. --as is made absolute and gets .QX when it has no
    // extension.
    const fs::path target = chosen.empty()
                                ? (ctx.setInfo.IsTender ? ctx.folders.tenderFilesDir : ctx.folders.bidFilesDir) /
                                      packageFileName(w->fileName())
                                : withPackageExtension(fs::absolute(chosen));
    // Saving leaves the package as kPackageTempName in the project folder. If that file is
    // missing, the save counts as failed too.
    if (!w->saveWorkingFolder()) throw VarnokError("工程未保存。");
    const fs::path package = ctx.folders.projectDir / TfrmChild::kPackageTempName;
    std::error_code ec;
    if (!fs::is_regular_file(package, ec)) throw VarnokError("工程未保存。");
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    // The package is copied to the target before the temporary one is removed. The session is kept
    // afterwards.
    copyFileSafely(package, target);
    removeFileJournaled(package);
    keep(*w, ctx);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    ui.info(saveDoneMessage(ms), "提示");
    fmt::print("{}\n", target.string());
  });

  // close
  app.add_subcommand("close", "close the open project (--answer yes saves it, no drops the changes)")
      ->callback([&env] {
        AppContext ctx = env.context();
        UiPort& ui = env.ui();
        auto w = resume(ctx, ui, cliHooks(ui));
        if (!w->close()) throw VarnokError("工程未关闭");
        fmt::print("工程已关闭\n");
      });

  // set-basic-info
  auto* setInfo = app.add_subcommand("set-basic-info", "set the 内容 of the basic-information row with this 引用号");
  auto* variable = &env.keep();
  auto* value = &env.keep();
  setInfo->add_option("VARIABLE", *variable, "引用号, e.g. JBXX_ZB_ZBR");
  setInfo->add_option("VALUE", *value);
  auto* fromService = &addServiceLookupOptions(*setInfo);
  setInfo->callback([&env, variable, value, fromService] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    // With --from-service, VARIABLE and VALUE are ignored.
    if (!fromService->kind.empty()) {
      fillBasicInfoFromService(*w, *fromService, ctx, ui);
      keep(*w, ctx);
      return;
    }
    if (variable->empty()) throw VarnokError("set-basic-info 需要 VARIABLE 和 VALUE，或 --from-service。");
    auto& binding = *w->bindingOf("DataViewjbxx");
    auto& grid = w->grid("DataViewjbxx");
    // The column positions come from the binding's field names, not from fixed indexes.
    const int reference = binding.fieldPosition("引用号");
    const int content = binding.fieldPosition("内容");
    int row = -1;
    // Case-insensitive match where the first row wins. A reference column outside the grid ends
    // the search, which then reports that no row was found.
    for (int r = 0; r < grid.rowCount() && row < 0 && reference < grid.columnCount(); ++r)
      if (::strcasecmp(grid.cell(r, reference).c_str(), variable->c_str()) == 0) row = r;
    if (row < 0) throw VarnokError(fmt::format("基本信息中没有引用号为 {} 的行。", *variable));
    // The row is focused before editing, as a click would do.
    grid.setFocusedRow(row);
    // A content column outside the grid, or an edit the window refuses, both raise the same error.
    if (content >= grid.columnCount() || !w->editCell(grid, row, content, *value))
      throw VarnokError(fmt::format("基本信息[{}]不能修改。", *variable));
    keep(*w, ctx);
    fmt::print("{} = {}\n", *variable, *value);
  });

  // add-subproject, rename-subproject, delete-subproject
  auto* add = app.add_subcommand("add-subproject", "add a sub-project (tender mode)");
  auto* addName = &env.keep();
  add->add_option("NAME", *addName)->required();
  add->callback([&env, addName] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    // The mode is checked before the project is resumed.
    requireTenderMode(ctx, "新建单项工程");
    // The name reaches the window only through the hooks, since newSubProject takes no argument.
    auto w = resume(ctx, ui, cliHooks(ui, *addName));
    // The window acts on the focused node, so the project node is focused first.
    w->focusNode(w->tree().projectNode());
    if (!w->newSubProject()) throw VarnokError("单项工程未能新建。");
    keep(*w, ctx);
    printSubProjects(*w);
  });

  auto* rename = app.add_subcommand("rename-subproject", "rename sub-project N (1-based; tender mode)");
  auto* renameIndex = &env.keep();
  auto* renameName = &env.keep();
  rename->add_option("N", *renameIndex)->required();
  rename->add_option("NAME", *renameName)->required();
  rename->callback([&env, renameIndex, renameName] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    requireTenderMode(ctx, "重命名单项工程");
    auto w = resume(ctx, ui, cliHooks(ui, *renameName));
    // subProjectNumber reads the 1-based N, and subProjectNode finds that sub-project's tree node.
    w->focusNode(&subProjectNode(*w, subProjectNumber(*renameIndex)));
    if (!w->renameSubProject()) throw VarnokError("单项工程未能重命名。");
    keep(*w, ctx);
    printSubProjects(*w);
  });

  auto* remove = app.add_subcommand("delete-subproject", "delete sub-project N (1-based; --answer ok confirms)");
  auto* removeIndex = &env.keep();
  remove->add_option("N", *removeIndex)->required();
  // Unlike add and rename, this runs in either mode.
  remove->callback([&env, removeIndex] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    w->focusNode(&subProjectNode(*w, subProjectNumber(*removeIndex)));
    // A declined or failed deletion is not an error. The state is kept only after a deletion, and
    // the list is printed either way.
    if (w->deleteSubProject()) keep(*w, ctx);
    printSubProjects(*w);
  });

  // design-mode
  auto* design = app.add_subcommand("design-mode", "switch design mode (二次开发) of the open project on or off");
  auto* state = &env.keep();
  auto* code = &env.keep();
  design->add_option("STATE", *state, "on or off (without: show the state)")->check(CLI::IsMember({"on", "off"}));
  design->add_option("--code", *code, "the access code");
  design->callback([&env, state, code] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    const auto show = [&w] { fmt::print("设计模式：{}\n", w->editMode().design ? "开" : "关"); };
    // With no STATE, or a STATE the window is already in, the command only prints the state and
    // needs no code.
    if (state->empty() || (*state == "on") == w->editMode().design) {
      show();
      return;
    }
    // The prompt answers with --code, which is empty when the option is not given.
    const PasswordPrompt prompt = [code]() -> std::optional<std::string> { return *code; };
    // The window says nothing about a wrong code; the command line must still fail.
    if (!toggleDesignMode(w->designModeFlag(), w->tender(), designAccessCode(ctx.folders.exeDir), prompt, *w, ui))
      throw VarnokError("设计模式未改变。");
    keep(*w, ctx);
    show();
  });

  // import-interface, export-interface
  auto* imp = app.add_subcommand("import-interface", "import an interface file into a sub-project");
  // Static because CLI11 binds the positional list to it and the callback reads it after parsing.
  // It takes one or two values.
  static std::vector<std::string> impArgs;
  auto* impIndex = &env.keep();
  auto* impTender = &env.keepFlag();
  auto* impBid = &env.keepFlag();
  imp->add_option("ARGS", impArgs, "[PROJECT] FILE: project working folder or package (default: the open project), "
                                   "then the interface file")
      ->required()
      ->expected(1, 2);
  imp->add_option("--subproject", *impIndex, "sub-project (1-based)")->required();
  imp->add_flag("--tender", *impTender, "tender mode whatever the installation's mode");
  imp->add_flag("--bid", *impBid, "bid mode whatever the installation's mode");
  imp->callback([&env, impIndex, impTender, impBid] {
    // With two ARGS the first is the project and the last the interface file. With one ARG the
    // open project is used.
    const std::string project = impArgs.size() == 2 ? impArgs[0] : "";
    // The dialog is answered with the absolute path of the interface file.
    AnsweringUi ui(env.ui(), {fs::absolute(impArgs.back()).string(), "", ""});
    // --tender or --bid overrides the installation's mode for this project.
    CommandProject target(env.context(), project, *impTender, *impBid, ui);
    target.select(subProjectNumber(*impIndex));
    const auto report = runImportCommand(*target.window);
    if (!report) throw VarnokError("未导入标准接口数据。");
    fmt::print("{}\n", report->text());
    // The project is saved only after an import that produced a report.
    target.save();
  });

  auto* exp = app.add_subcommand("export-interface", "export every sub-project as interface files into a folder");
  auto* expProject = &env.keep();
  auto* expOut = &env.keep();
  auto* expIndex = &env.keep();
  auto* expTender = &env.keepFlag();
  auto* expBid = &env.keepFlag();
  exp->add_option("PROJECT", *expProject, "project working folder or package (default: the open project)");
  exp->add_option("--out", *expOut, "the folder to write into")->required();
  exp->add_option("--subproject", *expIndex, "sub-project focused while exporting (1-based)");
  exp->add_flag("--tender", *expTender, "tender mode whatever the installation's mode");
  exp->add_flag("--bid", *expBid, "bid mode whatever the installation's mode");
  exp->callback([&env, expProject, expOut, expIndex, expTender, expBid] {
    // The output folder is created first, even if the export later fails.
    fs::create_directories(*expOut);
    AnsweringUi ui(env.ui(), {"", "", fs::absolute(*expOut).string()});
    CommandProject target(env.context(), *expProject, *expTender, *expBid, ui);
    // Without --subproject, sub-project 1 is focused.
    target.select(expIndex->empty() ? 1 : subProjectNumber(*expIndex));
    const auto report = runExportCommand(*target.window);
    if (!report) throw VarnokError("未导出标准接口数据。");
    fmt::print("{}\n", report->text());
    target.save();
  });
});

}  // namespace
}  // namespace varnok::cli
