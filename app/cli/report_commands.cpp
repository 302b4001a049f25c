// render, pdf merge|pages|watermark
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "cli_registry.h"
#include "reports/fr3_reader.h"
#include "reports/layout.h"
#include "reports/render/page_painter.h"
#include "reports/render/qt_support.h"

namespace varnok::cli {
namespace {

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VarnokError(fmt::format("文件 {} 不存在", path));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RenderArgs {
  std::string templatePath, dataPath, outPath;
  std::vector<std::string> vars;
};

void render(const RenderArgs& a) {
  using namespace reports;
  ReportTemplate tpl = readTemplateFile(a.templatePath);
  ReportData data;
  if (!a.dataPath.empty()) data = readDataJson(readWholeFile(a.dataPath));
  // NAME=VALUE sets a report variable to a text; NAME:=EXPR to an expression.
  for (const auto& v : a.vars) {
    const size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) throw VarnokError(fmt::format("变量“{}”应写成 名称=值", v));
    if (v[eq - 1] == ':') {
      tpl.setVariable(v.substr(0, eq - 1), v.substr(eq + 1));
    } else {
      std::string quoted = "'";
      for (char c : v.substr(eq + 1)) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      tpl.setVariable(v.substr(0, eq), quoted + "'");
    }
  }
  render::QtTextMeasurer measurer;
  LayoutOptions options;
  const LayoutResult layout = layoutReport(tpl, data, measurer, options);
  for (const auto& w : tpl.warnings) fmt::print(stderr, "警告：{}\n", w);
  for (const auto& w : layout.warnings) fmt::print(stderr, "警告：{}\n", w);
  render::writePdf(layout, a.outPath);
  fmt::print("{} 页\n", layout.pages.size());
}

const RegisterCommands kReportCommands([](CLI::App& app, CliEnv& env) {
  auto* r = app.add_subcommand("render", "fill a .fr3 template from JSON tables and write a PDF");
  auto* args = new RenderArgs;  // lives as long as the command line
  static std::unique_ptr<RenderArgs> owner(args);
  r->add_option("TEMPLATE", args->templatePath, "the .fr3 template")->required();
  r->add_option("--data", args->dataPath, "JSON: {\"Dataset\": [{field: value, …}], …}");
  r->add_option("--out", args->outPath, "the PDF to write")->required();
  r->add_option("--var", args->vars, "NAME=VALUE (text) or NAME:=EXPRESSION, repeatable");
  r->callback([args] { render(*args); });
  (void)env;
});

}  // namespace
}  // namespace varnok::cli
