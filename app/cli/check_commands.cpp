// check, eval
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "shell/silent_ui.h"
#include "checks/check_session.h"
#include "expression/expression_parser.h"
#include "cli_registry.h"
#include "cli_session.h"
#include "scratch_folder.h"
#include "data/project_xml.h"
#include "data/records.h"
#include "data/sub_project.h"
#include "package/working_folder.h"
#include "shell/folders.h"
#include "shell/numbers.h"
#include "shell/text_util.h"
#include "window/headless_child.h"
#include "window/project_checks.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;

// Messages and questions reach the user; the per-row progress of a run does not.
class QuietUi : public SilentUi {
 public:
  // Only the five message and question calls are forwarded to the real UI; everything else
  // SilentUi handles, including a run's per-row progress, stays silent.
  explicit QuietUi(UiPort& inner) : inner_(inner) {}
  void info(const std::string& t, const std::string& c) override { inner_.info(t, c); }
  void warn(const std::string& t, const std::string& c) override { inner_.warn(t, c); }
  DialogResult askOkCancel(const std::string& t, const std::string& c) override { return inner_.askOkCancel(t, c); }
  DialogResult askYesNo(const std::string& t, const std::string& c) override { return inner_.askYesNo(t, c); }
  DialogResult askYesNoCancel(const std::string& t, const std::string& c) override {
    return inner_.askYesNoCancel(t, c);
  }

 private:
  UiPort& inner_;
};

// The open project as the checks see it, without a window: its sub-projects, its project-level
// basic information and the three selections given on the command line.
class HeadlessProject : public HeadlessChild, public SubProjectHost {
 public:
  // xml_ is initialised from workDir_, which relies on workDir_ being declared before it. loadAll
  // must run before openSubProjects, because GetProjectName reads the basic information that xml_
  // loads.
  HeadlessProject(fs::path workDir, std::string area, std::string category, std::string nature)
      : workDir_(std::move(workDir)),
        xml_(workDir_ / kProjectXmlName),
        area_(std::move(area)),
        category_(std::move(category)),
        nature_(std::move(nature)) {
    xml_.loadAll();
    subProjects_ = openSubProjects(*this, GetProjectName());
  }

  fs::path workDir() const override { return workDir_; }
  std::string defaultSubProjectName() const override { return "单项工程"; }

  // Without save this does nothing; with it, only changed data of each sub-project is written.
  void CommitGrids(bool save, const ChildProgressFn& progress) override {
    if (!save) return;
    for (auto& s : subProjects_) s->database().saveChanged(progress);
  }
  std::string GetConstructionArea() override { return area_; }
  std::string GetProjectCategory() override { return category_; }
  std::string GetProjectNature() override { return nature_; }
  std::string GetBidderName() override { return lastContent("投标人名称"); }
  std::string GetProjectName() override { return lastContent("工程名称"); }

  CheckProject binding() {
    CheckProject p;
    p.window = this;
    p.subProjects = subProjectListOf(subProjects_);
    // The last sub-project is the one treated as open, and so the one a repair changes; it is null
    // when the project has none.
    p.openSubProject = subProjects_.empty() ? nullptr : &subProjects_.back()->database();
    p.projectBasicInfo = &xml_.basicInfo();
    return p;
  }
  std::vector<std::unique_ptr<TSPrjData>>& subProjects() { return subProjects_; }

 private:
  // Scans every basic-information item and keeps the content of the last one whose name contains
  // the text. With two matches the second wins; with none the result is empty.
  std::string lastContent(const std::string& nameContains) const {
    std::string out;
    const auto& info = xml_.basicInfo();
    for (int i = 0; i < info.count(); ++i)
      if (info.item(i).getText(jbxx::Name).find(nameContains) != std::string::npos)
        out = info.item(i).getText(jbxx::Content);
    return out;
  }

  fs::path workDir_;
  TVnXmlDataBase xml_;
  std::string area_, category_, nature_;
  std::vector<std::unique_ptr<TSPrjData>> subProjects_;
};

std::string json(const std::string& s) { return jsonQuote(s); }

void printTree(const FindingNode& n, int depth) {
  // Indentation is two spaces per level. A node with a finding prints that finding; any other node
  // prints its caption; children follow one level deeper.
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (n.finding) {
    const auto& f = *n.finding;
    fmt::print("{}[{}] 行{} 编码:{} 名称:{} 填报值:{} 计算值:{}{}\n", indent, f.CheckType, f.RowId, f.Code, f.Name,
               f.Value, f.CalValue, f.MustRepear ? " (须修正)" : "");
  } else {
    fmt::print("{}{}\n", indent, n.caption);
  }
  for (const auto& c : n.children) printTree(c, depth + 1);
}

std::string treeJson(const FindingNode& n) {
  if (n.finding) {
    const auto& f = *n.finding;
    return fmt::format(
        "{{\"module\":{},\"subProject\":{},\"checkType\":{},\"rowId\":{},\"guid\":{},\"code\":{},\"name\":{},"
        "\"value\":{},\"calValue\":{},\"mustRepair\":{}}}",
        json(n.module), n.sprjid, json(f.CheckType), f.RowId, json(f.TableId), json(f.Code), json(f.Name),
        json(f.Value), json(f.CalValue), f.MustRepear ? "true" : "false");
  }
  std::string children;
  // Children are joined with commas and no comma is put in front of the first one.
  for (const auto& c : n.children) children += (children.empty() ? "" : ",") + treeJson(c);
  return fmt::format("{{\"group\":{},\"children\":[{}]}}", json(n.caption), children);
}

// The run's result: rule statuses, grade, summary and findings, as text or JSON.
void printResult(const TCheckWindowModel& model, int mode, bool asJson) {
  const auto tree = model.tree();
  if (asJson) {
    std::string rules;
    // rules() and statuses() are read with the same index, so both are expected to have the same
    // length.
    for (size_t i = 0; i < model.rules().size(); ++i) {
      const auto& r = model.rules()[i];
      rules += fmt::format("{}{{\"checkType\":{},\"name\":{},\"description\":{},\"mustRepair\":{},\"status\":{}}}",
                           i ? "," : "", json(r.CheckType), json(r.Name), json(r.Description),
                           r.MustRepear ? "true" : "false", json(model.statuses()[i]));
    }
    fmt::print("{{\"caption\":{},\"mode\":{},\"rules\":{},\"problems\":{},\"grade\":{},\"result\":{},"
               "\"summary\":{},\"ruleStatus\":[{}],\"findings\":{}}}\n",
               json(model.caption()), mode, model.rules().size(), model.problemCount(), model.grade(),
               json(model.resultText()), json(model.tipsText()), rules, tree ? treeJson(*tree) : "null");
    return;
  }
  fmt::print("{}\n{}\n{}\n", model.caption(), model.resultText(), model.tipsText());
  for (size_t i = 0; i < model.rules().size(); ++i) {
    const auto& r = model.rules()[i];
    // Only mode 0 shows whether a rule's findings must be repaired.
    fmt::print("  {} {} [{}] {}{}\n", model.statuses()[i], r.Name, r.CheckType, r.Description,
               mode == 0 ? (r.MustRepear ? " 修正" : " 不修正") : "");
  }
  if (tree) printTree(*tree, 0);
}

// Runs the checks of a mode over a bound project in a working folder, with the rules of the given
// mode; repairs the open sub-project after the run when asked. Returns whether a repair was made.
bool runChecks(AppContext ctx, UiPort& ui, const fs::path& workDir, bool isTender, const CheckProject& project,
               int mode, bool repair, bool asJson) {
  // ctx is taken by value, so the working folder and tender flag set here do not leak back into
  // the caller's context.
  ctx.folders.workDir = workDir;
  ctx.setInfo.IsTender = isTender;
  ProjectChecks checks(ctx, ui);
  TCheckWindowModel* opened = checks.open(project, mode == 0);
  // open returns null when the checks cannot start; the command stops with an error instead of
  // printing an empty result.
  if (!opened) throw VarnokError("检查未能进行。");
  TCheckWindowModel& model = *opened;
  model.run();
  bool repaired = false;
  // A repair is attempted only when the model offers one; otherwise the user is told there is
  // nothing to repair and false is returned.
  if (repair) {
    if (!model.canRepair()) {
      ui.info("没有需要修正的内容。", "提示");
    } else {
      model.repair();
      repaired = true;
    }
  }
  printResult(model, mode, asJson);
  return repaired;
}

const RegisterCommands kCheckCommands([](CLI::App& app, CliEnv& env) {
  auto* check = app.add_subcommand("check", "run the checks of a mode over the open project, a project folder or a package");
  auto* project = &env.keep();
  auto* mode = &env.keep();
  auto* password = &env.keep();
  auto* area = &env.keep();
  auto* category = &env.keep();
  auto* nature = &env.keep();
  auto* subProject = &env.keep();
  auto* asJson = &env.keepFlag();
  auto* repair = &env.keepFlag();
  auto* tender = &env.keepFlag();
  auto* bid = &env.keepFlag();
  check->add_option("PROJECT", *project, "project working folder (with ATemp.xml) or package file (default: the open project)");
  check->add_option("--mode", *mode, "0 calculation checks (Rule), 1 normative checks (RuleSpecial)")
      ->required()
      ->check(CLI::IsMember({"0", "1"}));
  check->add_option("--password", *password, "password of a package");
  check->add_option("--area", *area, "计税施工地区 of a project given on the line");
  check->add_option("--category", *category, "工程类别 of a project given on the line");
  check->add_option("--nature", *nature, "工程性质 of a project given on the line");
  check->add_option("--subproject", *subProject, "open project: the sub-project open in the window (1-based), the one repaired");
  check->add_flag("--json", *asJson, "JSON output");
  check->add_flag("--repair", *repair, "repair after the run (mode 0) and save the repaired sub-project");
  check->add_flag("--tender", *tender, "use the tender-mode rules whatever the installation's mode");
  check->add_flag("--bid", *bid, "use the bid-mode rules whatever the installation's mode");
  check->callback([=, &env] {
    // CLI::IsMember already limits --mode to "0" or "1", so anything but "1" means calculation
    // checks.
    const int m = *mode == "1" ? 1 : 0;
    if (*repair && m != 0) throw VarnokError("修正只用于计算性检查（--mode 0）。");
    AppContext ctx = env.context();
    // --tender wins when both flags are given; with neither, the installation's own mode decides.
    const bool isTender = *tender ? true : *bid ? false : ctx.setInfo.IsTender;
    QuietUi ui(env.ui());

    if (project->empty()) {
      // The open project answers with its own rate options; a second set would contradict it.
      if (!area->empty() || !category->empty() || !nature->empty() || !password->empty())
        throw VarnokError("--area、--category、--nature、--password 只用于命令行给出的工程。");
      auto w = resume(ctx, ui, cliHooks(ui));
      // The requested sub-project is focused before the project is bound, so it becomes the one
      // checked as open and repaired.
      if (!subProject->empty()) w->focusNode(&subProjectNode(*w, subProjectNumber(*subProject)));
      // The open project is kept only when a repair actually happened.
      if (runChecks(ctx, ui, ctx.folders.workDir, isTender, checkProjectOf(*w), m, *repair, *asJson)) keep(*w, ctx);
      return;
    }
    if (!subProject->empty()) throw VarnokError("--subproject 只用于打开的工程。");

    const fs::path source = fs::absolute(*project);
    std::error_code ec;
    // The error_code overloads make a missing or unreadable path report false instead of throwing.
    const bool isFolder = fs::is_directory(source, ec);
    if (!isFolder && !fs::is_regular_file(source, ec)) throw VarnokError(fmt::format("文件 {} 不存在。", source.string()));

    // The checks run on a copy (a copied folder or an unpacked package), so the source is
    // untouched unless a repair is saved below.
    ScratchFolder work;
    if (isFolder) {
      if (!copyFolderTree(source, work.path())) throw VarnokError(fmt::format("无法复制工程文件夹 {}。", source.string()));
    } else {
      std::string error;
      if (!unpackPackage(source, work.path(), *password, &error))
        throw VarnokError(fmt::format("无法打开工程文件 {}：{}", source.string(), error));
    }

    HeadlessProject headless(work.path(), *area, *category, *nature);
    // Without a repair nothing is written back.
    if (!runChecks(ctx, ui, work.path(), isTender, headless.binding(), m, *repair, *asJson)) return;
    // The last sub-project is the one binding() exposed as open, hence the only one repaired.
    auto& repaired = *headless.subProjects().back();
    repaired.database().saveAll();
    // A folder gets back just the repaired sub-project's file, overwriting it. A package is
    // repacked from the whole working folder over the original file with the same password.
    if (isFolder) {
      const fs::path target = source / repaired.fileName().filename();
      fs::copy_file(repaired.fileName(), target, fs::copy_options::overwrite_existing);
      fmt::print("已保存 {}\n", target.string());
    } else {
      const auto r = packWorkingFolder(work.path(), source, *password, isTender, ctx.settings);
      if (!r.ok) throw VarnokError("压缩文件失败：" + r.error);
      fmt::print("已保存 {}\n", source.string());
    }
  });

  auto* eval = app.add_subcommand("eval", "evaluate an expression of the rule files");
  auto* text = &env.keep();
  // Static so the vector outlives the registration lambda, which is where CLI11 keeps writing the
  // --var values.
  static std::vector<std::string> vars;
  eval->add_option("EXPR", *text, "expression, variables in square brackets")->required();
  eval->add_option("--var", vars, "a variable as NAME=VALUE (repeatable)");
  eval->callback([text] {
    TVariables registry;
    for (const auto& v : vars) {
      // Splits at the first '=', and the name must not be empty. "a=1=2" gives name "a" and value
      // "1=2", while "a=" gives an empty value.
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) throw VarnokError(fmt::format("变量 {} 应写作 名称=值。", v));
      registry.AddVariable("", v.substr(0, eq), TGUID{}, nullptr, v.substr(eq + 1));
    }
    TExpressionParser parser(&registry);
    // The value is printed even when parsing did not complete, followed by a warning on stderr
    // that the result counts as 0.
    const bool complete = parser.Parse(*text);
    fmt::print("{}\n", formatGeneral(parser.value()));
    if (!complete) fmt::print(stderr, "运算出错，结果按 0 计。\n");
  });
});

}  // namespace
}  // namespace varnok::cli
