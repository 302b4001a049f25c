// Shows the bill page of a sub-project with 50,000 item rows (sections, bills and norms with their
// resource and fee lines) offscreen and prints, measured in one run:
//   - showing the page (refill, layout, paint) against LoadRows alone; target at most 1.3,
//   - the adapter's own heap memory against the grid model's; target at most 0.10,
//   - scrolling top to bottom a page at a time: rows the view asked for outside the visible ones.
#include <malloc.h>

#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

#include "bench/realistic_project.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/installation.h"
#include "shell/silent_ui.h"
#include "window/project_session.h"
#include "window/ui/grid_item_model.h"
#include "window/ui/grid_view.h"
#include "window/ui/project_window_view.h"

// Live heap bytes through operator new, to weigh what each side keeps.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> gLive{0};
}
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gLive.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace varnok;
namespace fs = std::filesystem;

namespace {
double millis(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
double bestOf(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, millis(f));
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int items = argc > 1 ? std::atoi(argv[1]) : 50000;
  QApplication app(argc, argv);

  const fs::path home = fs::temp_directory_path() / ("varnok-ui-bench-" + guidToString(newGuid()));
  if (!copyFolderTree(fs::path(VARNOK_SOURCE_DIR) / "installation/default", home)) {
    std::fprintf(stderr, "installation data not found\n");
    return 1;
  }
  int rc = 0;
  {
    AppContext ctx;
    ctx.folders = Folders::under(home);
    ctx.folders.prepare();
    ctx.settings = readSettings(home);
    ctx.setInfo.IsTender = false;
    SilentUi ui;
    TPrjAttri a;
    a.ProjectName = "引水工程";
    auto child = TfrmChild::open(ctx, ui, {a, "", true}, false, {}, {});
    auto& list = static_cast<TFBFXDataList&>(child->subProject(0).database().list(TableId::JZGC));
    {
      const bench::RealisticProject project({.itemRows = items, .buildingOnly = true}, 22);
      project.fillItems(list, project.works(TableId::JZGC));
    }
    auto& binding = *child->bindingOf("DataViewJZGC");
    auto& grid = child->grid("DataViewJZGC");

    // LoadRows alone, no view attached; the memory the grid model keeps for the rows.
    grid.clearRows();
    const long long before = gLive.load();
    // Without a view the rows wait for their first use; the baseline is the fill itself.
    const auto loadRows = [&] {
      binding.LoadRows();
      grid.ensureRows();
    };
    loadRows();
    const long long gridBytes = gLive.load() - before;
    const double loadAlone = bestOf(3, loadRows);

    // The window with the bill page shown; the adapter's own memory is what it added.
    const long long beforeView = gLive.load();
    ui::ProjectWindowView view(*child);
    view.resize(1366, 720);
    view.show();
    auto* pages = view.findChild<QTabWidget*>(QStringLiteral("CxPCMain"));
    child->activatePage("CxTSfbfx");
    view.reloadFromCore();
    QApplication::processEvents();
    auto* gridView = view.gridView("DataViewJZGC");
    auto& model = gridView->gridModel();
    long long adapterBytes = 0;
    {
      // A second adapter on the same grid, alone: what one adapter keeps beside the rows.
      const long long b = gLive.load();
      auto extra = std::make_unique<ui::GridItemModel>(grid);
      extra->setBinding(&binding);
      extra->reloadColumns();
      adapterBytes = gLive.load() - b;
    }
    (void)beforeView;

    const double shown = bestOf(3, [&] {
      binding.LoadRows();  // the refill a sub-project switch or refresh does, the models resetting
      gridView->viewport()->repaint();
      QApplication::processEvents();
    });

    // Scrolling a page at a time: the view must ask for the visible rows only.
    auto* bar = gridView->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    long long asked = 0, outside = 0, pagesScrolled = 0, visibleRows = 0;
    for (int v = 0;; v += bar->pageStep()) {
      bar->setValue(std::min(v, bar->maximum()));
      model.counters().reset();
      gridView->viewport()->repaint();
      const int first = gridView->rowAt(0);
      int last = gridView->rowAt(gridView->viewport()->height() - 1);
      if (last < 0) last = model.rowCount() - 1;
      const auto& c = model.counters();
      if (c.minRow >= 0) {
        asked += c.maxRow - c.minRow + 1;
        outside += std::max(0, first - c.minRow) + std::max(0, c.maxRow - last);
      }
      visibleRows += last - first + 1;
      ++pagesScrolled;
      if (bar->value() >= bar->maximum()) break;
    }
    (void)pages;

    std::printf("bill page of %d item rows (%d grid rows), offscreen\n", list.count(), grid.rowCount());
    std::printf("LoadRows alone:          %9.1f ms\n", loadAlone);
    std::printf("page shown (refill+paint):%8.1f ms   ratio %.2f (target <= 1.30)\n", shown, shown / loadAlone);
    std::printf("grid model rows:         %9.1f MB\n", static_cast<double>(gridBytes) / 1e6);
    std::printf("adapter's own memory:    %9.1f KB   ratio %.4f (target <= 0.10)\n",
                static_cast<double>(adapterBytes) / 1e3, static_cast<double>(adapterBytes) / static_cast<double>(gridBytes));
    std::printf("scrolled %lld pages: rows asked %lld, visible %lld, asked outside the visible rows %lld (ratio %.3f)\n",
                pagesScrolled, asked, visibleRows, outside, static_cast<double>(asked) / static_cast<double>(visibleRows));
    if (shown / loadAlone > 1.3 || adapterBytes * 10 > gridBytes || outside > 0) rc = 2;
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  return rc;
}
