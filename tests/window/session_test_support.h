#pragma once
// A throw-away installation (the bundled default data in a temporary folder) with a project
// window opened on it, the main frame's side of the link recorded.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"
#include "window/project_session.h"
#include "window_test_support.h"

namespace varnok::test {

// One event the window sent to the main frame, as text: "B01", "600:2", "500:0,1", "file:name",
// "closed".
struct FrameLog {
  std::vector<std::string> events;
  std::vector<std::array<int, 3>> raw;  // the same as window messages
  MainFrameLink link() {
    MainFrameLink l;
    l.windowCreated = [this] { events.push_back("B01"); };
    l.treeFocusChanged = [this](TreeFocus f) { events.push_back("600:" + std::to_string(static_cast<int>(f))); };
    l.windowClosing = [this](bool tender) { events.push_back(tender ? "500:0,0" : "500:0,1"); };
    l.designModeChanged = [this](bool on, bool tender) {
      events.push_back(on ? "500:0,2" : tender ? "500:1,0" : "500:1,1");
    };
    l.currentFileNameChanged = [this](const std::string& f) { events.push_back("file:" + f); };
    l.projectClosed = [this] { events.push_back("closed"); };
    l.message = [this](int message, int wParam, int lParam) { raw.push_back({message, wParam, lParam}); };
    return l;
  }
  bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

class SessionTest : public ::testing::Test {
 protected:
  TempDir home;
  AppContext ctx;
  ScriptedUi ui;
  FrameLog frame;
  std::vector<std::string> namesToGive;  // answers of the sub-project name dialog, in order
  std::unique_ptr<TfrmChild> w;

  void install(bool tender) {
    ASSERT_TRUE(copyFolderTree(bundledInstallation(), home.path()));
    ctx.folders = Folders::under(home.path());
    ctx.folders.prepare();
    ctx.settings = readSettings(home.path());
    ctx.setInfo.IsTender = tender;
  }
  SessionHooks hooks() {
    SessionHooks h;
    h.askSubProjectName = [this](const std::string&) -> std::optional<std::string> {
      if (namesToGive.empty()) return std::nullopt;
      auto n = namesToGive.front();
      namesToGive.erase(namesToGive.begin());
      return n;
    };
    if (adjustHooks) adjustHooks(h);
    return h;
  }
  // Further hooks a test gives the window (look-ups, the design-mode prompt).
  std::function<void(SessionHooks&)> adjustHooks;
  static TPrjAttri attributes(const std::string& name) {
    TPrjAttri a;
    a.ProjectName = name;
    a.CompanyName = "建设单位";
    return a;
  }
  TfrmChild& openNew(bool tender, const std::string& name = "引水工程") {
    install(tender);
    w = TfrmChild::open(ctx, ui, {attributes(name), "", true}, false, frame.link(), hooks());
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Opens the working folder as it stands (an unpacked package).
  TfrmChild& openExisting(const std::string& name = "引水工程") {
    w = TfrmChild::open(ctx, ui, {attributes(name), name, false}, false, frame.link(), hooks());
    EXPECT_NE(w, nullptr);
    return *w;
  }

  // A sub-project table file in the working folder with one rate row named rateName.
  std::string writeSubProjectFile(const std::string& rateName) {
    const std::string file = guidToString(newGuid()) + ".dat";
    TVnDataBase db(ctx.folders.workDir / file);
    auto& rates = db.list(TableId::FLSZ);
    rates.item(rates.add()).setText(flsz::Name, rateName);
    db.saveAll();
    return file;
  }

  GridModel& grid(std::string_view name) { return w->grid(name); }
  // Cell of a grid by the binding's field name.
  std::string cell(std::string_view gridName, int row, std::string_view field) {
    const int pos = w->bindingOf(gridName)->fieldPosition(field);
    return grid(gridName).cell(row, pos);
  }
  void setCell(std::string_view gridName, int row, std::string_view field, const std::string& text) {
    const int pos = w->bindingOf(gridName)->fieldPosition(field);
    grid(gridName).setCell(row, pos, text);
  }
  // Row of the basic-information grid with this 引用号; -1 when none.
  int basicInfoRow(std::string_view reference) {
    auto& g = grid("DataViewjbxx");
    for (int r = 0; r < g.rowCount(); ++r)
      if (cell("DataViewjbxx", r, "引用号") == reference) return r;
    return -1;
  }
  void setBasicInfo(std::string_view reference, const std::string& content) {
    const int r = basicInfoRow(reference);
    ASSERT_GE(r, 0) << reference;
    setCell("DataViewjbxx", r, "内容", content);
  }
  // Fills every required row of the mode so that the save's check passes.
  void fillRequired() {
    auto& g = grid("DataViewjbxx");
    const std::string side = w->tender() ? "招标" : "投标";
    for (int r = 0; r < g.rowCount(); ++r)
      if (cell("DataViewjbxx", r, "必填项") == side && cell("DataViewjbxx", r, "内容").empty())
        setCell("DataViewjbxx", r, "内容", "x");
  }
  std::vector<std::string> nodeTexts(const std::vector<std::unique_ptr<NavNode>>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->text);
    return out;
  }
};

}  // namespace varnok::test
