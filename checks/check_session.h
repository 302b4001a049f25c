#pragma once
// The check window without its widgets: the result store, a run over the whole project, rule
// statuses, grade and summary, the findings tree, the repair, and the decision before a
// document is generated.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checks/check_manager.h"
#include "checks/check_types.h"

namespace varnok {

class IChildD;
class UiPort;
struct Settings;

// The findings of the last run over the project: entry 0 "基本信息", then one per sub-project.
class TCheckResultStore {
 public:
  struct Entry {
    std::string name;
    CheckResultList results;
  };
  void clear() { entries_.clear(); }
  void add(std::string name, CheckResultList results) { entries_.push_back({std::move(name), std::move(results)}); }
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

// What the check window binds to in the project window.
struct CheckProject {
  IChildD* window = nullptr;
  SubProjectList subProjects;
  TVnDataBase* openSubProject = nullptr;       // the sub-project open in the window
  const TDataList* projectBasicInfo = nullptr; // the project-level basic information
};

// One node of the findings tree. Group nodes have no finding.
struct FindingNode {
  std::string caption;        // "项目名称" column: group names
  std::string module;         // check table code of a finding
  int sprjid = -2;            // sub-project index (-2 for the basic information)
  const TCheckResult* finding = nullptr;
  std::vector<FindingNode> children;
  bool isFinding() const { return finding != nullptr; }
};

inline constexpr const char* kStatusPending = "待检";
inline constexpr const char* kStatusClean = "未发现错误(异常)";
inline constexpr const char* kStatusFound = "点击查看错误(异常)";

class TCheckWindowModel {
 public:
  TCheckWindowModel(ICheckManager& manager, ICalculatorManager& calculator, TCheckResultStore& store, UiPort& ui,
                    std::filesystem::path exeDir, bool tenderMode, Settings& settings, bool& busy);

  // Opens (or re-opens) the window for a mode; false, after the message, when the mode's rule
  // folder or file is missing.
  bool open(const CheckProject& project, int mode);

  int mode() const { return mode_; }
  // A run or a repair is under way (the frame's commands wait, the window may not close).
  bool busy() const { return busy_; }
  const TCheckResultStore& store() const { return store_; }
  std::string caption() const { return mode_ == 1 ? "规范性检查" : "计算性检查"; }
  bool mustRepairColumnShown() const { return mode_ == 0; }
  const std::vector<TCheckConfigItem>& rules() const { return rules_; }
  const std::vector<std::string>& statuses() const { return statuses_; }

  // The "检查" button: basic information, then every sub-project. An error ends the run at that
  // point; the statuses and the tree are still brought up to date, then the error passes on.
  void run();
  bool hasRun() const { return ran_; }
  std::string buttonCaption() const { return ran_ ? "重新检查" : "检查"; }
  int problemCount() const { return problems_; }
  int grade() const { return grade_; }
  std::string gradeLabel() const;
  std::string resultText() const { return resultText_; }
  std::string tipsText() const { return tips_; }
  // Pictures of the grade in "工程资源", empty when the file is not there.
  std::pair<std::filesystem::path, std::filesystem::path> gradePictures() const;

  // The findings tree, only the findings of the rule with this name when one is given; none
  // while the store is empty or when no group keeps a finding.
  std::optional<FindingNode> tree(const std::string& ruleName = {}) const;
  // Double-click on a finding row.
  void locate(const FindingNode& node) const;

  // Findings of the sub-project open in the window are there to repair.
  bool canRepair() const;
  // The "修正" command over the open sub-project; returns after its message.
  void repair();

  // The window's progress receiver.
  ProgressFn progress();
  int progressMaximum() const { return progressMax_; }
  int progressPosition() const { return progressPos_; }

 private:
  void finish();
  // Index of the open sub-project in the project's list, -1 when it is not there.
  int openIndex() const;

  ICheckManager& manager_;
  ICalculatorManager& calculator_;
  TCheckResultStore& store_;
  UiPort& ui_;
  std::filesystem::path exeDir_;
  bool tenderMode_;
  Settings& settings_;
  bool& busy_;
  CheckProject project_;
  int mode_ = -1;
  std::vector<TCheckConfigItem> rules_;
  std::vector<std::string> statuses_;
  bool ran_ = false;
  int problems_ = 0;
  int grade_ = 0;
  std::string resultText_, tips_;
  int progressMax_ = 0, progressPos_ = 0;
};

// The checks before a document is generated: normative rules, and in bid mode the calculation
// rules, over the first sub-project. True when generation may go on.
bool CheckBeforeGeneration(ICheckManager& manager, UiPort& ui, bool tenderMode, const Settings& settings,
                           TVnDataBase* subProject, const SubProjectList& subProjects, IChildD* window);

}  // namespace varnok
