// render, pdf merge|pages|watermark
#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "cli_registry.h"
#include "reports/fr3_reader.h"
#include "reports/layout.h"
#include "reports/pdf_tools.h"
#include "reports/render/qt_report_device.h"
#include "reports/render/page_painter.h"
#include "reports/render/qt_support.h"

namespace varnok::cli {
namespace {

// Reads in binary mode, so the bytes come back unchanged with no newline translation. A path that
// cannot be opened raises VarnokError naming it. Both the outline file and the --data JSON come
// through here.
std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VarnokError(fmt::format("文件 {} 不存在", path));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Filled by CLI11 from the render options. vars keeps every --var in the order given, so a later
// one for the same name is applied after an earlier one.
struct RenderArgs {
  std::string templatePath, dataPath, outPath, fixedDate;
  std::vector<std::string> vars;
};

// One set of fields serves all four pdf subcommands. Only the named subcommand runs, so pages,
// outline and watermark can all bind their FILE to the same field. The defaults 20 and 80 are the
// values the --size and --lightness help texts quote.
struct PdfArgs {
  std::string out, file, text, outlineSpec;
  std::vector<std::string> inputs;
  bool outlinePerFile = false;
  double size = 20;
  int lightness = 80;
};

// Outline file: one bookmark a line, "PAGE TITLE", two leading blanks per nesting level.
std::vector<reports::OutlineEntry> readOutlineSpec(const std::string& path) {
  std::istringstream in(readWholeFile(path));
  std::vector<reports::OutlineEntry> roots;
  // levels[k] points at the list that takes entries of depth k. levels[0] is roots, and each new
  // entry pushes a pointer to its own children as the next depth. A line may therefore go at most
  // one level deeper than the line before it.
  std::vector<std::vector<reports::OutlineEntry>*> levels{&roots};
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Drops a trailing CR so files with CRLF line ends parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty and all-blank lines are skipped, but lineNo still counts them, so error messages give
    // the line as an editor shows it.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const size_t indent = line.find_first_not_of(' ');
    // Odd indents round down: 3 blanks give level 1, 5 give level 2.
    const size_t level = indent / 2;
    // Example: after one level-0 entry, levels holds roots and that entry's children, so levels 0
    // and 1 pass and level 2 fails. The first entry must be at level 0.
    if (level >= levels.size())
      throw VarnokError(fmt::format("书签文件第 {} 行的缩进不对", lineNo));
    std::istringstream fields(line.substr(indent));
    int page = 0;
    std::string title;
    // The page must parse as an integer of at least 1, so lines like "0 Intro" or "Intro" are
    // rejected.
    if (!(fields >> page) || page < 1) throw VarnokError(fmt::format("书签文件第 {} 行应以页码开头", lineNo));
    // The rest of the line is the title, with its leading blanks removed. A line with only a page
    // number gets an empty title.
    std::getline(fields, title);
    title.erase(0, title.find_first_not_of(' '));
    // Cutting off the deeper levels must come before push_back. Pushing may reallocate this list
    // and move earlier siblings, which would leave dangling the pointers to their children that
    // sit at deeper levels.
    levels.resize(level + 1);
    levels[level]->push_back({title, page, {}});
    levels.push_back(&levels[level]->back().children);
  }
  return roots;
}

void render(const RenderArgs& a) {
  using namespace reports;
  ReportTemplate tpl = readTemplateFile(a.templatePath);
  ReportData data;
  // Without --data the report is laid out with default-constructed, empty data.
  if (!a.dataPath.empty()) data = readDataJson(readWholeFile(a.dataPath));
  // NAME=VALUE sets a report variable to a text; NAME:=EXPR to an expression.
  for (const auto& v : a.vars) {
    // Splits at the first '=', so "A:=B=C" names A and keeps "B=C" as the expression. A leading
    // '=' (eq == 0) is rejected, which also keeps v[eq - 1] in range.
    const size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) throw VarnokError(fmt::format("变量“{}”应写成 名称=值", v));
    // Example: "TOTAL:=a+b" sets TOTAL to the expression a+b, with no quoting.
    if (v[eq - 1] == ':') {
      tpl.setVariable(v.substr(0, eq - 1), v.substr(eq + 1));
    } else {
      std::string quoted = "'";
      // A text value becomes a single-quoted literal with each inner quote doubled: NAME=it's
      // gives 'it''s'. An empty value gives ''.
      for (char c : v.substr(eq + 1)) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      tpl.setVariable(v.substr(0, eq), quoted + "'");
    }
  }
  render::QtTextMeasurer measurer;
  LayoutOptions options;
  // Text is measured with the Qt measurer, which belongs to the same render module that writes the
  // PDF.
  const LayoutResult layout = layoutReport(tpl, data, measurer, options);
  // Warnings from the template and from layout go to stderr but do not stop the command.
  for (const auto& w : tpl.warnings) fmt::print(stderr, "警告：{}\n", w);
  for (const auto& w : layout.warnings) fmt::print(stderr, "警告：{}\n", w);
  render::writePdf(layout, a.outPath);
  // Runs on the finished file, so it must follow writePdf. With the same inputs and the same date,
  // the output bytes are the same.
  if (!a.fixedDate.empty()) reports::makeDeterministic(a.outPath, a.fixedDate);
  fmt::print("{} 页\n", layout.pages.size());
}

const RegisterCommands kReportCommands([](CLI::App& app, CliEnv& env) {
  auto* r = app.add_subcommand("render", "fill a .fr3 template from JSON tables and write a PDF");
  // Options bind to fields of this object, and the callback captures the pointer. The static
  // unique_ptr frees it when the program exits.
  auto* args = new RenderArgs;  // lives as long as the command line
  static std::unique_ptr<RenderArgs> owner(args);
  r->add_option("TEMPLATE", args->templatePath, "the .fr3 template")->required();
  r->add_option("--data", args->dataPath, "JSON: {\"Dataset\": [{field: value, …}], …}");
  r->add_option("--out", args->outPath, "the PDF to write")->required();
  r->add_option("--var", args->vars, "NAME=VALUE (text) or NAME:=EXPRESSION, repeatable");
  r->add_option("--fixed-date", args->fixedDate, "PDF date such as D:20240101000000Z: same input, same bytes");
  r->callback([args] { render(*args); });
  (void)env;

  auto* pdf = app.add_subcommand("pdf", "PDF tools: merge, pages, outline, watermark");
  // Exactly one of merge, pages, outline or watermark must be named.
  pdf->require_subcommand(1);
  auto* p = new PdfArgs;
  static std::unique_ptr<PdfArgs> pdfOwner(p);

  auto* merge = pdf->add_subcommand("merge", "join PDF files in order, optionally with bookmarks");
  merge->add_option("OUT", p->out)->required();
  merge->add_option("IN", p->inputs)->required();
  merge->add_option("--outline", p->outlineSpec, "bookmark file: \"PAGE TITLE\" a line, two blanks per level");
  merge->add_flag("--outline-files", p->outlinePerFile, "one bookmark per input at its first page");
  merge->callback([p] {
    // The inputs keep the order given, which is the order of the pages in the merged file.
    std::vector<std::filesystem::path> ins(p->inputs.begin(), p->inputs.end());
    std::vector<reports::OutlineEntry> outline;
    // Bookmark pages are counted from the inputs before merging. Example: a.pdf with 3 pages and
    // b.pdf with 2 give "a" at page 1 and "b" at page 4.
    if (p->outlinePerFile) {
      int page = 1;
      for (const auto& in : ins) {
        outline.push_back({in.stem().string(), page, {}});
        page += reports::pdfPageCount(in);
      }
    }
    // A --outline file replaces the per-file bookmarks when both options are given.
    if (!p->outlineSpec.empty()) outline = readOutlineSpec(p->outlineSpec);
    reports::mergePdfs(ins, p->out);
    // Bookmarks are written into the merged file afterwards, and only when there are any. The page
    // count printed is read back from the output.
    if (!outline.empty()) reports::writeOutline(p->out, outline);
    fmt::print("{} 页\n", reports::pdfPageCount(p->out));
  });

  auto* pages = pdf->add_subcommand("pages", "page count");
  pages->add_option("FILE", p->file)->required();
  pages->callback([p] { fmt::print("{}\n", reports::pdfPageCount(p->file)); });

  auto* outline = pdf->add_subcommand("outline", "print the bookmarks: page and title, indented by level");
  outline->add_option("FILE", p->file)->required();
  outline->callback([p] {
    // std::function lets the lambda call itself. Each level indents by two blanks before "PAGE
    // TITLE", the same layout readOutlineSpec accepts.
    std::function<void(const std::vector<reports::OutlineEntry>&, int)> show = [&](const auto& items, int level) {
      for (const auto& e : items) {
        fmt::print("{}{} {}\n", std::string(static_cast<size_t>(level) * 2, ' '), e.page, e.title);
        show(e.children, level + 1);
      }
    };
    show(reports::readOutline(p->file), 0);
  });

  auto* wm = pdf->add_subcommand("watermark", "stamp a text diagonally on every page");
  wm->add_option("FILE", p->file)->required();
  wm->add_option("TEXT", p->text)->required();
  wm->add_option("--size", p->size, "font size in points (20)");
  wm->add_option("--lightness", p->lightness, "0 black … 100 white (80)");
  wm->callback([p] {
    // Size and lightness are passed on without range checks here.
    reports::render::addWatermarkPdf(p->file, p->text, p->size, p->lightness);
  });
});

}  // namespace
}  // namespace varnok::cli
