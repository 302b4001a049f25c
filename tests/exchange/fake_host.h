#pragma once
// An open project without a window, for the exchange commands: a throw-away installation with the
// built exchange library, a working folder with real sub-projects, a scripted user and a window
// stand-in that records the commits and refreshes asked of it.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "data/project_xml.h"
#include "data/sub_project.h"
#include "exchange/exchange_host.h"
#include "exchange_support.h"
#include "support/null_child.h"
#include "support/scripted_ui.h"

namespace varnok::test {

class RecordingWindow final : public NullChild {
 public:
  // "CommitGrids(save)", "CommitGrids", "RefreshGrids" in call order.
  std::vector<std::string> calls;
  // Run by a commit with saving (the host saves its table files there).
  std::function<void()> onSave;

  void CommitGrids(bool save, const ChildProgressFn&) override;
  int RefreshGrids() override;
};

class FakeHost final : public ExchangeHost, public SubProjectHost {
 public:
  // Sub-projects as (name, bill GUID); each gets a fresh GUID and an empty table file.
  explicit FakeHost(bool tender, std::vector<std::pair<std::string, std::string>> subProjects = {{"一标段", ""}},
                    const std::string& area = "3201");

  AppContext& context() override { return context_; }
  UiPort& ui() override { return ui_; }
  IChildD& window() override { return window_; }
  int subProjectCount() const override { return static_cast<int>(subProjects_.size()); }
  TSPrjData& subProject(int index) override { return *subProjects_.at(static_cast<size_t>(index)); }
  int currentSubProject() const override { return current; }
  TVnXmlDataBase& projectXml() override { return *xml_; }
  void refreshBasicInfo() override { ++basicInfoRefreshes; }

  std::filesystem::path workDir() const override { return context_.folders.workDir; }
  std::string defaultSubProjectName() const override { return "单项工程"; }

  ExchangeHome& home() { return home_; }
  const ExchangeHome& home() const { return home_; }
  ScriptedUi& scripted() { return ui_; }
  RecordingWindow& recorder() { return window_; }
  TVnDataBase& database(int index = 0) { return subProject(index).database(); }
  void setTender(bool tender) { context_.setInfo.IsTender = tender; }
  // The "qdguid" attributes of ATemp.xml, in order.
  std::vector<std::string> storedBillGuids() const;

  int current = 0;
  int basicInfoRefreshes = 0;

 private:
  ExchangeHome home_;
  AppContext context_;
  ScriptedUi ui_;
  RecordingWindow window_;
  std::unique_ptr<TVnXmlDataBase> xml_;
  std::vector<std::unique_ptr<TSPrjData>> subProjects_;
};

// Items of a list as "v1|v2|..." over the given fields: texts in UTF-8, numbers in general form,
// the not-set value as "N", booleans as 1 or 0.
std::vector<std::string> render(const TDataList& list, std::initializer_list<const FieldDef*> fields);

// A copy of a fixture under the given name in a folder of its own (the file the user picks).
std::filesystem::path deliveredFile(const FakeHost& host, const std::string& fixture, const std::string& name);
// As above with the fixture's text changed first: every `from` becomes `to`.
std::filesystem::path deliveredFile(const FakeHost& host, const std::string& fixture, const std::string& name,
                                    const std::string& from, const std::string& to);

// A basic-information row of a sub-project.
TDataItem& addInfo(TVnDataBase& db, const std::string& variable, const std::string& content, int flaglock);

}  // namespace varnok::test
