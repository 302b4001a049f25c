// evaluate: the evaluation settings (设置评审项目) of the open project, one page of one sub-project
// at a time.
#include <fmt/format.h>

#include <strings.h>

#include <array>
#include <utility>

#include "cli_registry.h"
#include "cli_session.h"
#include "shell/errors.h"
#include "window/data_control.h"
#include "window/evaluation.h"

namespace varnok::cli {
namespace {

// Pairs each key the command accepts with its page. The array's size is fixed to
// kEvaluationPageCount.
struct PageName {
  const char* key;
  EvaluationPage page;
};
constexpr std::array<PageName, kEvaluationPageCount> kPages = {{{"jzgc", EvaluationPage::Building},
                                                                {"jdgc", EvaluationPage::Electromechanical},
                                                                {"jsgc", EvaluationPage::MetalStructure},
                                                                {"csxm", EvaluationPage::Measures},
                                                                {"zycl", EvaluationPage::MainMaterials}}};

// A page by its key or its caption.
EvaluationPage pageNamed(const std::string& name) {
  // Keys match case-insensitively, so JZGC works like jzgc; captions must match exactly.
  for (const auto& p : kPages)
    if (::strcasecmp(name.c_str(), p.key) == 0 || name == kEvaluationPageCaptions[static_cast<size_t>(p.page)])
      return p.page;
  throw VarnokError(fmt::format("评审页 {} 无效，可用：jzgc、jdgc、jsgc、csxm、zycl。", name));
}

struct PageColumns {
  int check, uid;
};
// The main-materials page keeps its check and UID columns in other places than the other pages,
// which share one layout.
PageColumns columnsOf(EvaluationPage page) {
  return page == EvaluationPage::MainMaterials ? PageColumns{kEvalMaterialCheckColumn, kEvalMaterialUidColumn}
                                               : PageColumns{kEvalBillCheckColumn, kEvalBillUidColumn};
}

// The row of an item given by its UID or, when unique on the page, its 编号.
int rowOf(const GridModel& g, const PageColumns& c, const std::string& item, const std::string& page) {
  // A bare UID gets the braces the grid stores, so ABC-1 is looked for as {ABC-1}. UID matches are
  // case-insensitive and return at once.
  std::string uid = item;
  if (!uid.empty() && uid.front() != '{') uid = "{" + uid + "}";
  int byCode = -1, codeMatches = 0;
  for (int r = 0; r < g.rowCount(); ++r) {
    if (::strcasecmp(g.cell(r, c.uid).c_str(), uid.c_str()) == 0) return r;
    // Column 1 is compared with the item as its code. Only the first matching row is remembered,
    // but every match is counted so that an ambiguous code can be reported.
    if (g.cell(r, 1) == item && ++codeMatches == 1) byCode = r;
  }
  // A UID match returns before this point, so an ambiguous code fails only when no row's UID
  // matched.
  if (codeMatches > 1) throw VarnokError(fmt::format("{}中编号 {} 对应 {} 行，请用 UID 指定。", page, item, codeMatches));
  if (byCode < 0) throw VarnokError(fmt::format("{}中没有编号或 UID 为 {} 的项目。", page, item));
  return byCode;
}

// Each line holds a tick when the check cell reads true, then columns 0, 1 and 2, and the UID.
void printPage(const GridModel& g, const PageColumns& c) {
  for (int r = 0; r < g.rowCount(); ++r)
    fmt::print("[{}] {}. {} {} {}\n", parseBoolCell(g.cell(r, c.check)) ? "√" : " ", g.cell(r, 0), g.cell(r, 1),
               g.cell(r, 2), g.cell(r, c.uid));
}

const RegisterCommands kEvaluationCommands([](CLI::App& app, CliEnv& env) {
  auto* evaluate = app.add_subcommand(
      "evaluate", "mark bill items (主要清单) or main materials for evaluation in a sub-project of the open project; "
                  "without --set/--unset the page is listed");
  auto* subProject = &env.keep();
  auto* pageKey = &env.keep();
  static std::vector<std::string> marked, unmarked;
  evaluate->add_option("--subproject", *subProject, "sub-project (1-based)")->required();
  evaluate->add_option("--page", *pageKey, "jzgc (default), jdgc, jsgc, csxm or zycl, or the page's caption");
  evaluate->add_option("--set", marked, "编号 or UID of an item to mark (repeatable)");
  evaluate->add_option("--unset", unmarked, "编号 or UID of an item to unmark (repeatable)");
  evaluate->callback([&env, subProject, pageKey] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    // The page defaults to the building page. It is resolved before the project is resumed, so a
    // bad --page fails without opening anything.
    const EvaluationPage page = pageKey->empty() ? EvaluationPage::Building : pageNamed(*pageKey);
    const std::string caption = kEvaluationPageCaptions[static_cast<size_t>(page)];
    const PageColumns columns = columnsOf(page);
    auto w = resume(ctx, ui, cliHooks(ui));
    const int number = subProjectNumber(*subProject);
    // Only the upper bound is checked here, since subProjectNumber already refused numbers below
    // 1.
    if (number > w->subProjectCount()) throw VarnokError(fmt::format("没有第 {} 个单项工程。", number));

    // --set items come first, then --unset items, so an item given under both reaches the conflict
    // check below.
    std::vector<std::pair<std::string, bool>> edits;
    for (const auto& item : marked) edits.emplace_back(item, true);
    for (const auto& item : unmarked) edits.emplace_back(item, false);
    // The dialog closes with OK only when something was ticked; a listing leaves the project as it was.
    const bool accepted =
        runEvaluationSettings(*w, w->subProjects(), number - 1, [&](TEvaluationSettings& dialog) {
          dialog.setPage(page);
          GridModel& g = dialog.grid(page);
          std::vector<int> rows;
          for (const auto& [item, value] : edits) {
            // Each new row is compared with every earlier one: the same row with the opposite
            // value throws, while a repeat with the same value is allowed.
            rows.push_back(rowOf(g, columns, item, caption));
            for (size_t i = 0; i + 1 < rows.size(); ++i)
              if (rows[i] == rows.back() && edits[i].second != value)
                throw VarnokError(fmt::format("{} 不能同时标记和取消。", item));
          }
          // Edits begin only after every item has been resolved and checked, so a bad item leaves
          // the grid untouched; a cell that the grid refuses still throws partway through.
          for (size_t i = 0; i < edits.size(); ++i)
            if (!g.edit(rows[i], columns.check, boolCellText(edits[i].second)))
              throw VarnokError(fmt::format("{}不能修改。", edits[i].first));
          // The page is printed after the edits, so it shows their result.
          printPage(g, columns);
          return !edits.empty();
        });
    if (accepted) keep(*w, ctx);
  });
});

}  // namespace
}  // namespace varnok::cli
