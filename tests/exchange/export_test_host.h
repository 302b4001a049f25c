#pragma once
// An open project for the export commands: sub-projects on table files in a working folder, the
// project XML, a scripted user and a window that only counts its commits.
#include <memory>
#include <string>
#include <vector>

#include "data/project_xml.h"
#include "data/records.h"
#include "exchange/exchange_host.h"
#include "exchange_support.h"
#include "support/scripted_ui.h"

namespace varnok::test {

class CountingWindow final : public IChildD {
 public:
  int commits = 0;
  bool lastSave = false;

  void CommitGrids(bool save, const ChildProgressFn&) override {
    ++commits;
    lastSave = save;
  }
  int RefreshGrids() override { return 0; }
  std::string GetBidStatement(bool) override { return {}; }
  std::string GetTenderStatement(bool) override { return {}; }
  std::string GetConstructionArea() override { return {}; }
  std::string GetProjectCategory() override { return {}; }
  std::string GetProjectNature() override { return {}; }
  std::string GetBidderName() override { return {}; }
  std::string GetProjectName() override { return {}; }
  bool CheckRequiredInfo() override { return true; }
  int LocateRow(int, const std::string&, int) override { return 0; }
  void SetJZGCMainItem(const std::string&, bool) override {}
  void SetJDGCMainItem(const std::string&, bool) override {}
  void SetJSGCMainItem(const std::string&, bool) override {}
  void SetCSXMMainItem(const std::string&, bool) override {}
  void SetZYCLEvaluated(const std::string&, bool) override {}
  bool CheckFeeChoices() override { return true; }
};

inline constexpr const char* kExportProjectGuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

class ExportTestHost final : public ExchangeHost {
 public:
  // A bid-mode project in the installation folder home (which holds the library, or not).
  explicit ExportTestHost(const std::filesystem::path& home);

  // Adds a sub-project with its own table file in the working folder.
  TSPrjData& addSubProject(const std::string& name, const std::string& billGuid = "");

  AppContext& context() override { return context_; }
  UiPort& ui() override { return ui_; }
  IChildD& window() override { return window_; }
  int subProjectCount() const override { return static_cast<int>(subs_.size()); }
  TSPrjData& subProject(int index) override { return *subs_.at(static_cast<size_t>(index)); }
  int currentSubProject() const override { return subs_.empty() ? -1 : 0; }
  TVnXmlDataBase& projectXml() override { return *projectXml_; }
  void refreshBasicInfo() override {}

  ScriptedUi& scripted() { return ui_; }
  CountingWindow& counting() { return window_; }

 private:
  AppContext context_;
  ScriptedUi ui_;
  CountingWindow window_;
  std::unique_ptr<TVnXmlDataBase> projectXml_;
  std::vector<std::unique_ptr<TSPrjData>> subs_;
};

// Rows for the lists, texts in UTF-8.
TDataItem& addInfo(TDataList& list, const std::string& variable, const std::string& content);
TDataItem& addItem(TVnDataBase& db, TableId table, int type, const std::string& name);
TDataItem& addLine(TVnDataBase& db, TableId table, int level, const std::string& name);

}  // namespace varnok::test
