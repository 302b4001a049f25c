// Any bytes as a grid template: loading ends with the template's rows or a TemplateError that
// leaves the grid as it was; what loaded saves and reloads to the same cells.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "window/grid_catalog.h"
#include "window/grid_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto grid = createGrid(*findGrid("DataViewgchz"));
  grid->setCell(grid->appendRow(), 0, "before");
  try {
    loadGridTemplateText(*grid, text);
  } catch (const TemplateError&) {
    if (grid->rowCount() != 1 || grid->cell(0, 0) != "before") std::abort();
    return 0;
  }
  auto again = createGrid(*findGrid("DataViewgchz"));
  loadGridTemplateText(*again, gridTemplateText(*grid));
  if (again->rowCount() != grid->rowCount()) std::abort();
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (again->cell(r, c) != grid->cell(r, c)) std::abort();
  return 0;
}
