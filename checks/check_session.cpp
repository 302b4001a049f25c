/*
 * Holds the state behind the check window and drives whole-project runs. open loads the mode's
 * rule list; run checks the basic information and then each sub-project in turn, storing each
 * run's findings as one store entry; finish turns those entries into a status per rule, a problem
 * count and a grade. tree builds the findings tree the window shows, locate moves the project
 * window to a finding's row, and repair reruns the open sub-project before copying corrected
 * values into it. CheckBeforeGeneration runs the checks again before output is generated and
 * decides whether to go on, stop or ask the user.
 */
#include "checks/check_session.h"

#include <fmt/format.h>

#include "checks/check_rw.h"
#include "shell/installation.h"
#include "shell/ui_port.h"
#include "data/ichild_d.h"

namespace varnok {

TCheckWindowModel::TCheckWindowModel(ICheckManager& manager, ICalculatorManager& calculator, TCheckResultStore& store,
                                     UiPort& ui, std::filesystem::path exeDir, bool tenderMode, Settings& settings,
                                     bool& busy)
    : manager_(manager),
      calculator_(calculator),
      store_(store),
      ui_(ui),
      exeDir_(std::move(exeDir)),
      tenderMode_(tenderMode),
      settings_(settings),
      busy_(busy) {}

// Each open empties the manager's findings, the store and the calculator's variables, and closes
// the busy window on every return.
bool TCheckWindowModel::open(const CheckProject& project, int mode) {
  ui_.busyShow("初始化相应配置...", 100);
  ui_.busyStep(1);
  ui_.processEvents();
  manager_.ClearResults();
  store_.clear();
  calculator_.Variables().Variables().clear();

  const RuleLocation location = ruleLocation(exeDir_, mode, tenderMode_);
  std::error_code ec;
  if (!std::filesystem::is_directory(location.folder, ec)) {
    ui_.busyClose();
    ui_.info("缺失[" + location.folder.string() + "]文件夹", "提示");
    return false;
  }
  if (!std::filesystem::is_regular_file(location.file, ec)) {
    ui_.busyClose();
    ui_.info("缺失[" + location.file.string() + "]文件", "提示");
    return false;
  }
  // Rules and statuses are reloaded only when the mode changes; reopening in the same mode keeps
  // the last statuses, grade and tips alongside the new project.
  if (mode_ != mode) {
    // A window of the other mode is replaced by a fresh one.
    ran_ = false;
    tips_ = "还未做工程检查，请点击“检查”按钮";
    resultText_.clear();
    grade_ = 0;
    problems_ = 0;
    const auto rw = TCheckRW::load(location.file);
    // An unreadable rule file leaves an empty rule list, so a later finish reports zero checks.
    rules_ = rw ? rw->rules() : std::vector<TCheckConfigItem>{};
    statuses_.assign(rules_.size(), kStatusPending);
  }
  project_ = project;
  mode_ = mode;
  ui_.busyClose();
  return true;
}

// The receiver captures this, so it must not be called once the model is gone.
ProgressFn TCheckWindowModel::progress() {
  return [this](int position, int maximum, const std::string& text) {
    ui_.busySetTitle(text);
    ui_.busyStep(1);
    progressMax_ = maximum;
    progressPos_ = position;
    resultText_ = text;
  };
}

void TCheckWindowModel::run() {
  busy_ = true;
  ui_.busyShow("检查开始...", 100);
  store_.clear();
  try {
    const auto receiver = progress();
    manager_.Run(mode_, project_.projectBasicInfo, receiver, project_.window, -1, project_.subProjects);
    // Entry 0 is always the basic-information run and entry i + 1 the sub-project at index i; the
    // manager clears its list at the start of every run, so each list is stored before the next
    // Run.
    store_.add("基本信息", duplicateResults(manager_.Results()));
    for (size_t i = 0; i < project_.subProjects.size(); ++i) {
      manager_.Run(mode_, project_.projectBasicInfo, receiver, project_.window, static_cast<int>(i),
                   project_.subProjects);
      store_.add(project_.subProjects[i].name, duplicateResults(manager_.Results()));
    }
  } catch (...) {
    // finish also runs when a run raises, resetting the busy flag and window, and the error then
    // goes on.
    finish();
    throw;
  }
  finish();
}

void TCheckWindowModel::finish() {
  ui_.busyClose();
  ran_ = true;
  problems_ = 0;
  const auto& entries = store_.entries();
  for (size_t r = 0; r < rules_.size(); ++r) {
    const auto& type = rules_[r].CheckType;
    // Rules counted in the basic-information run are searched for only in entry 0, and all other
    // rules only in the sub-project entries from 1 onward.
    const bool basic = countsInBasicInfoRun(type);
    bool found = false;
    for (size_t e = basic ? 0 : 1; e < entries.size() && !found; ++e) {
      for (const auto& f : entries[e].results)
        if (f.result->CheckType == type) {
          found = true;
          break;
        }
      // Stops after entry 0, so a basic-information rule is never matched by sub-project findings.
      if (basic) break;
    }
    statuses_[r] = found ? kStatusFound : kStatusClean;
    if (found) ++problems_;
  }
  // IsError is set here but never cleared.
  if (!store_.empty() && problems_ > 0) settings_.IsError = 1;
  const int total = static_cast<int>(rules_.size());
  if (problems_ == 0) {
    grade_ = 0;
  } else {
    // The share of rules without findings: with 20 rules, 3 problems give 85 and grade 1, 5 give
    // 75 and grade 2, 10 give 50 and grade 3; problems_ is positive here, so total is too and
    // there is no division by zero.
    const double x = static_cast<double>(total - problems_) * 100 / total;
    grade_ = x > 80 ? 1 : x > 60 ? 2 : 3;
  }
  resultText_ = "你的工程检查状况为:" + gradeLabel();
  progressPos_ = progressMax_;
  tips_ = fmt::format("检查完毕。总检查 {} 项，其中 {} 项有问题。", total, problems_);
  busy_ = false;
}

std::string TCheckWindowModel::gradeLabel() const {
  // Grades 0 and 1 share the same label.
  static const char* const kLabels[] = {"优", "优", "良", "差"};
  return kLabels[grade_];
}

std::pair<std::filesystem::path, std::filesystem::path> TCheckWindowModel::gradePictures() const {
  static const char* const kLeft[] = {"chk_11.png", "chk_22.png", "chk_21.png", "chk_23.png"};
  static const char* const kRight[] = {"chk_32.png", "chk_32.png", "chk_31.png", "chk_33.png"};
  const auto folder = exeDir_ / "工程资源";
  auto existing = [](std::filesystem::path p) {
    std::error_code ec;
    // A missing picture yields an empty path rather than an error.
    return std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path();
  };
  return {existing(folder / kLeft[grade_]), existing(folder / kRight[grade_])};
}

namespace {
struct Group {
  const char* caption;
  const char* code;  // nullptr for a parent group
  std::vector<Group> children;
};

// The fixed layout of a sub-project's branch: leaf groups carry the result code whose findings
// they collect, and parent groups only hold leaves.
const std::vector<Group>& subProjectGroups() {
  static const std::vector<Group> groups{
      {"费率设置", "FLSZ", {}},
      {"工程汇总", "GCHZ", {}},
      {"其他项目", "QTXM", {}},
      {"零星工作项目", "LXGZ", {}},
      {"分部分项",
       nullptr,
       {{"项目主体", "JZBF", {}},
        {"机电设备及安装工程", "JDBF", {}},
        {"金属结构及安装工程", "JSBF", {}},
        {"措施项目", "LSBF", {}}}},
      {"人材机",
       nullptr,
       {{"主要材料", "ZYCL", {}},
        {"人材机汇总", "RCJHZ", {}},
        {"甲供材料", "JGCL", {}},
        {"甲供机械", "JGJX", {}},
        {"混凝土砂浆配合比", "HNTSJPHB", {}},
        {"施工机械台班", "SGJXTB", {}}}},
  };
  return groups;
}

void addFindings(FindingNode& group, const std::string& code, const CheckResultList& results, int sprjid,
                 const std::string* onlyType) {
  for (const auto& f : results) {
    if (f.code != code) continue;
    // With a rule filter, only findings of that rule's CheckType are added.
    if (onlyType && f.result->CheckType != *onlyType) continue;
    FindingNode n;
    n.module = f.code;
    n.sprjid = sprjid;
    n.finding = f.result.get();
    group.children.push_back(std::move(n));
  }
}

FindingNode groupNode(const Group& g, const CheckResultList& results, int sprjid, const std::string* onlyType) {
  FindingNode node;
  node.caption = g.caption;
  node.sprjid = sprjid;
  if (g.code) addFindings(node, g.code, results, sprjid, onlyType);
  for (const auto& c : g.children) node.children.push_back(groupNode(c, results, sprjid, onlyType));
  return node;
}

// Removes group nodes left without children, deepest first, so emptied parents go too.
bool prune(FindingNode& node) {
  // A finding always stays; a group stays only if something beneath it survives.
  if (node.isFinding()) return true;
  std::vector<FindingNode> kept;
  for (auto& c : node.children)
    if (prune(c)) kept.push_back(std::move(c));
  node.children = std::move(kept);
  return !node.children.empty();
}
}  // namespace

std::optional<FindingNode> TCheckWindowModel::tree(const std::string& ruleName) const {
  const auto& entries = store_.entries();
  if (entries.empty()) return std::nullopt;
  std::string onlyType;
  const std::string* filter = nullptr;
  // An empty or unknown rule name leaves no filter, so every finding is shown.
  if (!ruleName.empty())
    for (const auto& r : rules_)
      if (r.Name == ruleName) {
        onlyType = r.CheckType;
        filter = &onlyType;
        break;
      }
  FindingNode root;
  root.caption = project_.window ? project_.window->GetProjectName() : std::string();
  FindingNode basic;
  basic.caption = "基本信息";
  // Basic-information findings come from code JBXX in entry 0 and are tagged with sprjid −2.
  addFindings(basic, "JBXX", entries[0].results, -2, filter);
  root.children.push_back(std::move(basic));
  // Store entries beyond the sub-project list are ignored, and each sub-project node carries its
  // index as sprjid.
  for (size_t i = 1; i < entries.size() && i - 1 < project_.subProjects.size(); ++i) {
    FindingNode sub;
    sub.caption = project_.subProjects[i - 1].name;
    sub.sprjid = static_cast<int>(i - 1);
    for (const auto& g : subProjectGroups())
      sub.children.push_back(groupNode(g, entries[i].results, static_cast<int>(i - 1), filter));
    root.children.push_back(std::move(sub));
  }
  // No tree at all when no finding remains anywhere.
  if (!prune(root)) return std::nullopt;
  return root;
}

void TCheckWindowModel::locate(const FindingNode& node) const {
  if (!node.finding || !project_.window) return;
  // The −2 of basic-information findings is sent as sub-project 0.
  project_.window->LocateRow(node.sprjid < 0 ? 0 : node.sprjid, node.module, node.finding->RowId);
}

// Finds the open sub-project by its table-set pointer; −1 when none is open or it is not in the
// list.
int TCheckWindowModel::openIndex() const {
  if (!project_.openSubProject) return -1;
  for (size_t i = 0; i < project_.subProjects.size(); ++i)
    if (project_.subProjects[i].database == project_.openSubProject) return static_cast<int>(i);
  return -1;
}

bool TCheckWindowModel::canRepair() const {
  const int open = openIndex();
  const auto& entries = store_.entries();
  const size_t entry = static_cast<size_t>(open + 1);
  // Repair is offered only for calculation checks (mode 0) with an open sub-project whose store
  // entry, its index + 1, holds findings.
  return mode_ == 0 && open >= 0 && entry < entries.size() && !entries[entry].results.empty();
}

void TCheckWindowModel::repair() {
  busy_ = true;
  ui_.busyShow("修正开始...", 100);
  bool ok = false;
  try {
    // The values come from the working copy of the last run, which ends on the last sub-project and
    // may predate edits: run again over the open sub-project as it is now, so that each finding's row
    // is a row of the table set being written.
    const int open = openIndex();
    if (open >= 0 &&
        manager_.Run(mode_, project_.projectBasicInfo, progress(), project_.window, open, project_.subProjects)) {
      // Run's busy guard closed the busy window on return, so it is shown again for Repair.
      ui_.busyShow("修正开始...", 100);
      ok = manager_.Repair(*project_.openSubProject, project_.window, progress());
    }
  } catch (...) {
    ui_.busyClose();
    busy_ = false;
    throw;
  }
  // When Run returns false, ok stays false and the user sees the failure message.
  ui_.info(ok ? "修正完成，请重新检查!" : "修正出错!", "提示");
  ui_.busyClose();
  busy_ = false;
}

bool CheckBeforeGeneration(ICheckManager& manager, UiPort& ui, bool tenderMode, const Settings& settings,
                           TVnDataBase* subProject, const SubProjectList& subProjects, IChildD* window) {
  const ProgressFn noView;
  const TDataList* source = subProject ? &subProject->basicInfo() : nullptr;
  std::string text = "发现";
  bool proceed = true, failed = false, mustRepair = false;

  // The normative run (mode 1) always goes first, over index 0, the first sub-project, with basic
  // information from the given table set and no progress receiver.
  if (!manager.Run(1, source, noView, window, 0, subProjects)) {
    proceed = false;
    failed = true;
  } else if (!manager.Results().empty()) {
    // With NeedZBImportSXX set, the message becomes a fixed price-range text and the MustRepear
    // flags of these findings are not gathered.
    if (settings.NeedZBImportSXX) {
      text = "清单建安单价或设备单价不在规定范围内,";
    } else {
      for (const auto& f : manager.Results()) mustRepair = mustRepair || f.result->MustRepear;
      text += std::to_string(manager.Results().size()) + "个规范性错误,";
    }
    proceed = false;
  }
  // The calculation checks run only outside tender mode.
  if (!tenderMode) {
    manager.ClearResults();
    if (!manager.Run(0, source, noView, window, 0, subProjects)) {
      proceed = false;
      failed = true;
    } else if (!manager.Results().empty()) {
      if (!mustRepair)
        for (const auto& f : manager.Results()) mustRepair = mustRepair || f.result->MustRepear;
      text += std::to_string(manager.Results().size()) + "个计算性性错误,";
      proceed = false;
    }
  }
  if (failed) {
    ui.info("检查异常，生成终止.....", "提示");
    return false;
  }
  // A finding marked MustRepear blocks generation outright; otherwise the user decides, and only
  // Yes generates despite the findings.
  if (!proceed) {
    if (mustRepair) {
      ui.info(text + "请修正后再进行生成....", "提示");
      return false;
    }
    return ui.askYesNo(text + "是否忽视错误生成标书？", "确认生成") == DialogResult::Yes;
  }
  return true;
}

}  // namespace varnok
