// Any bytes as a report template: reading ends in a model or a TemplateError, and laying the
// model out over an empty data set ends normally.
#include <cstdint>
#include <string_view>

#include "reports/fr3_reader.h"
#include "reports/layout.h"

namespace {
class Measurer : public varnok::reports::TextMeasurer {
 public:
  double width(const varnok::reports::FontSpec&, std::string_view text) override {
    return 6.0 * static_cast<double>(text.size());
  }
  double lineHeight(const varnok::reports::FontSpec&) override { return 12; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok::reports;
  ReportTemplate tpl;
  try {
    tpl = readTemplate(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const TemplateError&) {
    return 0;
  }
  // Row counts come from the input; keep the run short.
  long rows = 0;
  for (const auto& p : tpl.pages)
    for (const auto& b : p.bands) rows += b.rowCount;
  if (rows > 200) return 0;
  Measurer m;
  LayoutOptions options;
  options.now = 45000;
  layoutReport(tpl, ReportData(), m, options);
  return 0;
}
