/*
 * Tests the grid model behind the window's tables. It checks that moving a column carries its
 * cells, how the focus moves when rows are removed or inserted, and how observers are told before
 * and after each change. It also checks that GridUpdate blocks collapse into a single reset, that
 * edits need an editable column and the edit guard, and that deferred row fills run once on first
 * access.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window/grid_model.h"

namespace varnok {
namespace {

// Gives n columns named c0, c1 and so on, with design caption and position matching the name and
// index.
std::vector<GridColumn> columns(int n) {
  std::vector<GridColumn> out;
  for (int i = 0; i < n; ++i) {
    GridColumn c;
    c.name = "c" + std::to_string(i);
    c.designCaption = c.caption = c.name;
    c.designPosition = i;
    out.push_back(c);
  }
  return out;
}

// Only counts notices, so tests can check how many of each kind arrive.
struct Recorder : GridObserver {
  int resets = 0, inserted = 0, removed = 0, cells = 0, focus = 0;
  void rowsReset() override { ++resets; }
  void rowsInserted(int, int) override { ++inserted; }
  void rowsRemoved(int, int) override { ++removed; }
  void cellChanged(int, int) override { ++cells; }
  void focusChanged(int) override { ++focus; }
};

TEST(GridModel, MovingAColumnMovesItsCells) {
  struct Case { int from, to; std::vector<std::string> names; };
  // Moving 0 to 2 puts c0 last among the first three and shifts c1 and c2 left. Moving a column
  // onto itself changes nothing.
  const Case cases[] = {{0, 2, {"c1", "c2", "c0", "c3"}}, {3, 1, {"c0", "c3", "c1", "c2"}}, {2, 2, {"c0", "c1", "c2", "c3"}}};
  for (const auto& c : cases) {
    GridModel g("g", columns(4));
    const int r = g.appendRow();
    for (int i = 0; i < 4; ++i) g.setCell(r, i, "v" + std::to_string(i));
    g.moveColumn(c.from, c.to);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(g.column(i).name, c.names[static_cast<size_t>(i)]);
      // Each value's digit follows its column's name digit, so the cells moved with their columns.
      EXPECT_EQ(g.cell(r, i), "v" + c.names[static_cast<size_t>(i)].substr(1));
    }
  }
}

TEST(GridModel, RemovingTheFocusedRowPassesTheFocusOn) {
  struct Case { int rows, focus, remove, expectFocus; };
  // Cases are {rows, focus, remove, expected focus}. Removing the focused middle row leaves the
  // focus at 1, now on the next row. Removing the focused last row moves the focus back to 1, and
  // removing the only row leaves -1. Removing a row above the focus shifts it from 2 to 1.
  const Case cases[] = {{3, 1, 1, 1}, {3, 2, 2, 1}, {1, 0, 0, -1}, {3, 2, 0, 1}, {3, 0, 2, 0}};
  for (const auto& c : cases) {
    GridModel g("g", columns(1));
    for (int i = 0; i < c.rows; ++i) g.appendRow();
    g.setFocusedRow(c.focus);
    std::vector<int> events;
    g.onFocusedRowChanged = [&](int row) { events.push_back(row); };
    g.removeRow(c.remove);
    EXPECT_EQ(g.focusedRow(), c.expectFocus);
    // The focused row's record changed whenever the focused row itself went away.
    EXPECT_EQ(events.size(), c.focus == c.remove ? 1u : 0u);
  }
}

TEST(GridModel, UpdateModeSendsOneResetAtTheEnd) {
  GridModel g("g", columns(2));
  Recorder rec;
  g.addObserver(&rec);
  {
    // The nested update must not end batching early; only the outer block's end sends the single
    // reset.
    GridUpdate u(g);
    GridUpdate nested(g);
    for (int i = 0; i < 100; ++i) g.setCell(g.appendRow(), 1, "x");
  }
  EXPECT_EQ(rec.resets, 1);
  EXPECT_EQ(rec.inserted, 0);
  EXPECT_EQ(rec.cells, 0);
  // After the update ends, cell changes are reported one by one again.
  g.setCell(5, 0, "y");
  EXPECT_EQ(rec.cells, 1);
}

// Logs every notice with the row count the grid had when it arrived, so a test sees that each
// announcement comes before the change and each completion after it.
struct Announcements : GridObserver {
  // Must be set before any notice arrives, since add reads its row count.
  const GridModel* g = nullptr;
  std::vector<std::string> log;
  void add(const std::string& what) { log.push_back(what + "@" + std::to_string(g->rowCount())); }
  void rowsAboutToBeReset() override { add("reset?"); }
  void rowsAboutToBeInserted(int f, int n) override { add("ins?" + std::to_string(f) + "+" + std::to_string(n)); }
  void rowsAboutToBeRemoved(int f, int n) override { add("rem?" + std::to_string(f) + "+" + std::to_string(n)); }
  void rowsReset() override { add("reset"); }
  void rowsInserted(int f, int n) override { add("ins" + std::to_string(f) + "+" + std::to_string(n)); }
  void rowsRemoved(int f, int n) override { add("rem" + std::to_string(f) + "+" + std::to_string(n)); }
  void cellChanged(int r, int c) override { add("cell" + std::to_string(r) + "," + std::to_string(c)); }
};

TEST(GridModel, ChangesAreAnnouncedBeforeTheyAreMade) {
  struct Case {
    const char* what;
    std::function<void(GridModel&)> change;
    std::vector<std::string> log;
  };
  // "ins?3+1@3" means rows from index 3, count 1, were announced while the grid still had 3 rows.
  // A column move is reported as a reset with the row count unchanged. An update that only writes
  // cells through cellsForLoad still resets, and an empty update sends nothing.
  const Case cases[] = {
      {"append", [](GridModel& g) { g.appendRow(); }, {"ins?3+1@3", "ins3+1@4"}},
      {"insert", [](GridModel& g) { g.insertRow(1); }, {"ins?1+1@3", "ins1+1@4"}},
      {"remove", [](GridModel& g) { g.removeRow(2); }, {"rem?2+1@3", "rem2+1@2"}},
      {"clear", [](GridModel& g) { g.clearRows(); }, {"reset?@3", "reset@0"}},
      {"cell", [](GridModel& g) { g.setCell(0, 1, "x"); }, {"cell0,1@3"}},
      {"column move", [](GridModel& g) { g.moveColumn(0, 1); }, {"reset?@3", "reset@3"}},
      {"update", [](GridModel& g) {
         GridUpdate u(g);
         g.clearRows();
         for (int i = 0; i < 5; ++i) g.cellsForLoad(g.appendRow())[0] = "v";
       }, {"reset?@3", "reset@5"}},
      {"update, cells only", [](GridModel& g) {
         GridUpdate u(g);
         g.cellsForLoad(1)[0] = "v";
       }, {"reset?@3", "reset@3"}},
      {"update, nothing", [](GridModel& g) { GridUpdate u(g); }, {}},
  };
  for (const auto& c : cases) {
    GridModel g("g", columns(2));
    for (int i = 0; i < 3; ++i) g.appendRow();
    Announcements rec;
    rec.g = &g;
    g.addObserver(&rec);
    c.change(g);
    EXPECT_EQ(rec.log, c.log) << c.what;
  }
}

// An edit is refused on a read-only column or when the guard answers false, and the cell then
// stays unchanged. onDataChanged fires only for the one accepted edit.
TEST(GridModel, EditNeedsAnEditableColumnAndTheGuard) {
  GridModel g("g", columns(2));
  g.appendRow();
  g.column(1).editable = false;
  int changed = 0;
  g.onDataChanged = [&] { ++changed; };
  bool guardAnswer = true;
  g.editGuard = [&](int, int) { return guardAnswer; };
  EXPECT_TRUE(g.edit(0, 0, "a"));
  EXPECT_FALSE(g.edit(0, 1, "b"));
  guardAnswer = false;
  EXPECT_FALSE(g.edit(0, 0, "c"));
  EXPECT_EQ(g.cell(0, 0), "a");
  EXPECT_EQ(g.cell(0, 1), "");
  EXPECT_EQ(changed, 1);
}

TEST(GridModel, InsertKeepsTheFocusOnItsRow) {
  GridModel g("g", columns(1));
  for (int i = 0; i < 3; ++i) g.setCell(g.appendRow(), 0, std::to_string(i));
  g.setFocusedRow(1);
  // Inserting above the focus moves the focus to 2, so it stays on the row holding "1".
  g.insertRow(0);
  EXPECT_EQ(g.focusedRow(), 2);
  EXPECT_EQ(g.cell(2, 0), "1");
}

TEST(GridModel, DeferredRowsAreFilledByTheFirstLookAtAnyRow) {
  // Each way of reaching the rows, the focus or the selection; the fill runs once, before it.
  const std::vector<std::pair<const char*, std::function<void(GridModel&)>>> looks{
      {"rowCount", [](GridModel& g) { EXPECT_EQ(g.rowCount(), 2); }},
      {"cell", [](GridModel& g) { EXPECT_EQ(g.cell(1, 0), "b"); }},
      {"setCell", [](GridModel& g) { g.setCell(0, 1, "x"); }},
      {"focusedRow", [](GridModel& g) { EXPECT_EQ(g.focusedRow(), 1); }},
      {"selectedRows", [](GridModel& g) { EXPECT_EQ(g.selectedRows(), std::vector<int>{0}); }},
      {"appendRow", [](GridModel& g) { EXPECT_EQ(g.appendRow(), 2); }},
      {"removeRow", [](GridModel& g) { g.removeRow(0); }},
      {"clearRows", [](GridModel& g) { g.clearRows(); }},
      {"moveColumn", [](GridModel& g) { g.moveColumn(0, 1); }},
      {"canEdit", [](GridModel& g) { EXPECT_TRUE(g.canEdit(1, 0)); }},
  };
  for (const auto& [name, look] : looks) {
    GridModel g("g", columns(2));
    int fills = 0;
    const int owner = 0;
    // The fill appends two rows, selects row 0 and focuses row 1, which each look then checks.
    g.deferRows(&owner, [&] {
      ++fills;
      for (const char* text : {"a", "b"}) g.setCell(g.appendRow(), 0, text);
      g.setSelected(0, true);
      g.setFocusedRow(1);
    });
    EXPECT_EQ(fills, 0) << name;
    EXPECT_TRUE(g.rowsDeferredBy(&owner)) << name;
    look(g);
    EXPECT_EQ(fills, 1) << name;
    EXPECT_FALSE(g.rowsDeferredBy(&owner)) << name;
    // A second look must not run the fill again.
    g.rowCount();
    EXPECT_EQ(fills, 1) << name;
  }
}

TEST(GridModel, ALaterDeferralReplacesAnEarlierOneAndAnObservedGridFillsAtOnce) {
  GridModel g("g", columns(1));
  const int first = 0, second = 0;
  std::vector<std::string> ran;
  g.deferRows(&first, [&] { ran.push_back("first"); });
  // The second deferral replaces the first, so &first no longer owns a pending fill.
  g.deferRows(&second, [&] { ran.push_back("second"); });
  EXPECT_FALSE(g.rowsDeferredBy(&first));
  g.forgetDeferredRows(&first);  // not its fill any more: nothing happens
  EXPECT_TRUE(g.rowsDeferredBy(&second));
  g.rowCount();
  EXPECT_EQ(ran, std::vector<std::string>{"second"});

  // Forgetting the owner's own fill drops it, so "forgotten" never runs.
  g.deferRows(&first, [&] { ran.push_back("forgotten"); });
  g.forgetDeferredRows(&first);
  g.rowCount();
  EXPECT_EQ(ran, std::vector<std::string>{"second"});

  Recorder rec;
  g.deferRows(&first, [&] { g.appendRow(); });
  // Adding an observer runs the pending fill first, so the new observer gets no insert notice.
  g.addObserver(&rec);  // a view never sees rows that are not there yet
  EXPECT_FALSE(g.rowsDeferredBy(&first));
  EXPECT_EQ(rec.inserted, 0);
  // Deferring on a grid that already has an observer fills at once, and the observer sees the
  // insert.
  g.deferRows(&first, [&] { g.appendRow(); });
  EXPECT_FALSE(g.rowsDeferredBy(&first));
  EXPECT_EQ(rec.inserted, 1);
  EXPECT_EQ(g.rowCount(), 2);
}

TEST(GridModel, HoldsFiftyThousandRows) {
  GridModel g("g", columns(40));
  {
    GridUpdate u(g);
    for (int i = 0; i < 50000; ++i) g.cellsForLoad(g.appendRow())[39] = std::to_string(i);
  }
  ASSERT_EQ(g.rowCount(), 50000);
  EXPECT_EQ(g.cell(49999, 39), "49999");
  g.moveColumn(39, 0);
  EXPECT_EQ(g.cell(12345, 0), "12345");
}

}  // namespace
}  // namespace varnok
