// attachment, specialty, rate-options: the basic-information tab's PDF pages, the other-specialty
// items with their PDFs and the rate page's option boxes, each through the window's own actions.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "cli_registry.h"
#include "cli_session.h"
#include "cli_ui.h"
#include "grid_access.h"
#include "shell/errors.h"
#include "window/basic_info_rules.h"
#include "window/table_commands.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;

// The page name is compared with the stem of the attachment's file name, so it is given without an
// extension; an unknown name throws with the list of valid pages.
Attachment attachmentNamed(const std::string& name) {
  for (Attachment a : kAttachments)
    if (fs::path(attachmentInfo(a).fileName).stem().string() == name) return a;
  throw VarnokError(fmt::format("没有附件页 {}：可用 招标说明、投标说明、投标函附录。", name));
}

// The page, and with it its buttons, is shown only when the settings show it (BZSM, TBHFL).
void requirePage(const TfrmChild& w, Attachment a, const std::string& name) {
  // A page missing from the current layout makes its import and clear actions unavailable as well.
  if (!reachable(w.layout(), attachmentInfo(a).pageName)) throw VarnokError(fmt::format("附件页 {} 未显示。", name));
}

// The same page name serves both the reachability check and the page activation.
constexpr const char* kSpecialtyPage = "CxTSqtzyxm";
constexpr const char* kSpecialtyCaption = "其他专业项目";

// The page must be reachable and its binding must have a grid. The page is then activated and the
// grid entered, in that order, so the actions that follow work on the focused grid as they do in
// the window.
GridModel& specialtyGrid(TfrmChild& w) {
  if (!reachable(w.layout(), kSpecialtyPage)) throw VarnokError(fmt::format("{}页未显示。", kSpecialtyCaption));
  GridModel* g = w.specialtyBinding().grid();
  if (!g) throw VarnokError(fmt::format("{}页未显示。", kSpecialtyCaption));
  w.activatePage(kSpecialtyPage);
  w.enterGrid(*g);
  return *g;
}

// Each entry ties a command-line option to its caption, the panel box that must be reachable, and
// member pointers to that box's choice list and current value, so one loop serves all three boxes.
struct RateBox {
  const char* option;
  const char* caption;
  const char* panelBox;
  std::vector<std::string> RateOptionBoxes::*choices;
  std::string RateOptionBoxes::*chosen;
};
// The order is fixed: index 0 nature, 1 category, 2 area. rateValues and the three setters in the
// choose callback rely on these indexes.
constexpr RateBox kRateBoxes[] = {
    {"--nature", "工程性质", "cbbgcxz", &RateOptionBoxes::natureChoices, &RateOptionBoxes::nature},
    {"--category", "工程类别", "cbbgclb", &RateOptionBoxes::categoryChoices, &RateOptionBoxes::category},
    {"--area", "计税施工地区", "cbbgcdq", &RateOptionBoxes::areaChoices, &RateOptionBoxes::area},
};

// Each box prints its current value and its choices, joined with a full-width comma.
void printRateOptions(TfrmChild& w) {
  auto& r = w.rateOptions();
  for (const auto& box : kRateBoxes) {
    std::string choices;
    // The separator goes only between items, so one choice prints alone and no choices print an
    // empty line.
    for (const auto& c : r.*box.choices) choices += (choices.empty() ? "" : "，") + c;
    fmt::print("{}: {}\n  选项: {}\n", box.caption, r.*box.chosen, choices);
  }
}

const RegisterCommands kPageCommands([](CLI::App& app, CliEnv& env) {
  // attachment
  auto* att = app.add_subcommand("attachment", "import a PDF as an attachment page's file (导入) or clear it (清除)");
  auto* attAction = &env.keep();
  auto* attPage = &env.keep();
  auto* attFile = &env.keep();
  // FILE is optional for the parser; set requires it, and clear ignores it.
  att->add_option("ACTION", *attAction, "set or clear")->required()->check(CLI::IsMember({"set", "clear"}));
  att->add_option("PAGE", *attPage, "招标说明 (tender mode), 投标说明 or 投标函附录 (bid mode)")->required();
  att->add_option("FILE", *attFile, "the PDF to import (set)");
  att->callback([&env, attAction, attPage, attFile] {
    const Attachment a = attachmentNamed(*attPage);
    const bool setting = *attAction == "set";
    if (setting && attFile->empty()) throw VarnokError("set 需要 PDF 文件。");
    // The first queued answer is the PDF's absolute path, which the window's file question
    // receives during import; clear and the other questions get empty answers.
    AnsweringUi ui(env.ui(), {setting ? fs::absolute(*attFile).string() : "", "", ""});
    AppContext ctx = env.context();
    auto w = resume(ctx, ui, cliHooks(ui));
    requirePage(*w, a, *attPage);
    auto& pages = w->attachments();
    if (setting) {
      pages.importFile(a);
      // Any message the window shows during the import counts as a failure, even when a file was
      // copied.
      if (!ui.shown().empty()) throw VarnokError(fmt::format("{} 未导入。", *attPage));
      std::error_code ec;
      // The window writes a failed copy into the log only.
      if (!fs::is_regular_file(pages.file(a), ec)) throw VarnokError(fmt::format("{} 未导入，原因见日志。", *attPage));
      // The project is kept only after the copy is confirmed on disk.
      keep(*w, ctx);
      fmt::print("{}: {}\n", attachmentInfo(a).fileName, fs::absolute(*attFile).string());
      return;
    }
    // Clearing is refused whenever the page's clear button is not in the layout, the same limit
    // the window imposes.
    if (!reachable(w->layout(), attachmentInfo(a).clearButton))
      throw VarnokError(fmt::format("{} 现在不能清除。", *attPage));
    std::error_code ec;
    // Whether a file existed is recorded before clearing, so the output can tell "cleared" from
    // "no attachment".
    const bool had = fs::is_regular_file(pages.file(a), ec);
    pages.clear(a);
    keep(*w, ctx);
    fmt::print("{}: {}\n", attachmentInfo(a).fileName, had ? "已清除" : "没有附件");
  });

  // specialty
  auto* specialty = app.add_subcommand("specialty", "the other-specialty items (bid mode): list, add a PDF, type into an "
                                               "item, remove an item with its PDF");
  auto* specialtyAction = &env.keep();
  // ARGS needs a vector, while env.keep() supplies single values, so the vector is static and the
  // callback reads it without capturing it.
  static std::vector<std::string> specialtyArgs;
  auto* specialtyJson = &env.keepFlag();
  specialty->add_option("ACTION", *specialtyAction, "list, add FILE.pdf, set ROW COLUMN VALUE, remove ROW")
      ->required()
      ->check(CLI::IsMember({"list", "add", "set", "remove"}));
  specialty->add_option("ARGS", specialtyArgs, "the action's arguments");
  specialty->add_flag("--json", *specialtyJson, "list as JSON: {grid, columns, rows}");
  specialty->callback([&env, specialtyAction, specialtyJson] {
    const std::string& action = *specialtyAction;
    // Required argument counts: list takes 0, set takes 3 (ROW COLUMN VALUE), add and remove take
    // 1 each.
    const std::size_t wanted = action == "list" ? 0 : action == "set" ? 3 : 1;
    if (specialtyArgs.size() != wanted)
      throw VarnokError(fmt::format("specialty {} 需要 {} 个参数。", action, wanted));
    AnsweringUi ui(env.ui(), {action == "add" ? fs::absolute(specialtyArgs[0]).string() : "", "", ""});
    AppContext ctx = env.context();
    auto w = resume(ctx, ui, cliHooks(ui));
    // Add is refused in tender mode before the grid is touched.
    if (action == "add" && w->tender()) throw VarnokError(fmt::format("招标状态不能导入{}。", kSpecialtyCaption));
    GridModel& g = specialtyGrid(*w);
    // list and set return here, so the row-count report and keep below apply only to add and
    // remove.
    if (action == "list") return printGrid(g, *specialtyJson);
    if (action == "set") return typeIntoCell(*w, ctx, g, kSpecialtyCaption, specialtyArgs[0], specialtyArgs[1], specialtyArgs[2]);
    // The row count before the change is kept for the "before → after" line.
    const int before = g.rowCount();
    if (action == "add") {
      importSpecialtyPdf(*w);
      // Success is judged only by the window showing its success message.
      if (!ui.showed("导入成功!")) throw VarnokError(fmt::format("{}未导入。", kSpecialtyCaption));
    } else {
      // ROW is 1-based and the focused row 0-based: "3" focuses row index 2, which deletion then
      // acts on.
      g.setFocusedRow(rowNumber(specialtyArgs[0], g) - 1);
      if (!deleteSpecialtyPdf(*w)) throw VarnokError(fmt::format("第 {} 行未删除。", specialtyArgs[0]));
    }
    keep(*w, ctx);
    fmt::print("{} 行数: {} → {}\n", kSpecialtyCaption, before, g.rowCount());
  });

  // rate-options
  auto* rate = app.add_subcommand("rate-options", "the rate page's option boxes: list them, or choose as the boxes "
                                                  "do (the rate columns follow)");
  auto* rateAction = &env.keep();
  auto* rateSub = &env.keep();
  // One value per box, parallel to kRateBoxes; an empty entry means the box is left as it is.
  static std::string rateValues[std::size(kRateBoxes)];
  rate->add_option("ACTION", *rateAction, "list or choose")->required()->check(CLI::IsMember({"list", "choose"}));
  for (std::size_t i = 0; i < std::size(kRateBoxes); ++i)
    rate->add_option(kRateBoxes[i].option, rateValues[i], std::string("choose ") + kRateBoxes[i].caption);
  rate->add_option("--subproject", *rateSub, "sub-project whose rate page is shown (1-based; default: the first)");
  rate->callback([&env, rateAction, rateSub] {
    AppContext ctx = env.context();
    UiPort& ui = env.ui();
    auto w = resume(ctx, ui, cliHooks(ui));
    // list changes nothing and prints the boxes of the page as resume left it.
    if (*rateAction == "list") return printRateOptions(*w);
    // choose without any box option throws before the project is touched.
    if (std::all_of(std::begin(rateValues), std::end(rateValues), [](const std::string& v) { return v.empty(); }))
      throw VarnokError("choose 需要 --nature、--category 或 --area。");
    // Shows the chosen sub-project's rate table, as the window does, so the boxes read below
    // belong to that page.
    locateTable(*w, "FLSZ", *rateSub, 0);
    auto& r = w->rateOptions();
    // Every value is checked before any setter runs, so one bad value leaves all three boxes
    // unchanged.
    for (std::size_t i = 0; i < std::size(kRateBoxes); ++i) {
      const auto& box = kRateBoxes[i];
      const std::string& value = rateValues[i];
      if (value.empty()) continue;
      if (!reachable(w->layout(), box.panelBox)) throw VarnokError(fmt::format("费率设置页没有{}选项。", box.caption));
      // The boxes offer their list only; nothing else can be typed in.
      const auto& choices = r.*box.choices;
      if (std::find(choices.begin(), choices.end(), value) == choices.end())
        throw VarnokError(fmt::format("{}没有选项 {}。", box.caption, value));
    }
    // The setters run in the order nature, category, area, whatever order the options were given
    // in.
    if (!rateValues[0].empty()) w->setProjectNature(rateValues[0]);
    if (!rateValues[1].empty()) w->setProjectCategory(rateValues[1]);
    if (!rateValues[2].empty()) w->setConstructionArea(rateValues[2]);
    keep(*w, ctx);
    // Printing after keep shows the boxes as they now stand, including any choices that follow
    // from the new values.
    printRateOptions(*w);
  });
});

}  // namespace
}  // namespace varnok::cli
