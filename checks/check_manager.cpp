/*
 * Runs the configured checks over an in-memory working copy of one sub-project's tables, collects
 * what they report and can copy corrected values back. Run or RunOver builds the working copy,
 * then runRules reads the mode's rule file and makes two passes: checks without "Expression" in
 * their type, then the calculator over the copy, then the expression checks. The manager is itself
 * the sink the checks report into, and each runRules empties the findings list before checking.
 * Repair takes its values from the last run's copy still held in database_, so it needs a run
 * first.
 */
#include "checks/check_manager.h"

#include <cstring>
#include <system_error>

#include "checks/check_rw.h"
#include "data/records.h"
#include "shell/errors.h"
#include "shell/ui_port.h"
#include "data/ichild_d.h"

namespace varnok {

// Mode 1 selects "RuleSpecial" and every other value "Rule"; mode 0 in tender mode gives
// exeDir/Rule/招标/CheckConfig.XML.
RuleLocation ruleLocation(const std::filesystem::path& exeDir, int mode, bool tenderMode) {
  RuleLocation r;
  r.folder = exeDir / (mode == 1 ? "RuleSpecial" : "Rule") / (tenderMode ? "招标" : "投标");
  r.file = r.folder / kRuleFileName;
  return r;
}

TCheckManger::TCheckManger(std::filesystem::path exeDir, std::filesystem::path workDir, bool tenderMode, UiPort& ui,
                           ICalculatorManager& calculator, const TCheckFactory& factory)
    : exeDir_(std::move(exeDir)),
      workDir_(std::move(workDir)),
      tenderMode_(tenderMode),
      ui_(ui),
      calculator_(calculator),
      factory_(factory) {}

TCheckManger::~TCheckManger() = default;

namespace {
// Closes the busy window however the run ends.
struct BusyGuard {
  UiPort& ui;
  // Runs on every way out of Run or RunOver, an exception included, so the busy window is closed
  // either way.
  ~BusyGuard() { ui.busyClose(); }
};

// True when the type, with ASCII letters uppercased, contains "EXPRESSION" anywhere: "expression7"
// and "MyExpression" both count, while an empty or all-whitespace type never does.
bool containsExpression(const std::string& checkType) {
  std::string t(checkType);
  size_t b = t.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  for (auto& c : t) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return t.find("EXPRESSION") != std::string::npos;
}
}  // namespace

bool TCheckManger::Run(int mode, const TDataList* basicInfoSource, const ProgressFn& progress, IChildD* window,
                       int index, const SubProjectList& subProjects) {
  BusyGuard busy{ui_};
  auto report = [this](int position, int maximum, const std::string& text) {
    if (progress_) progress_(position, maximum, text);
  };
  ui_.processEvents();
  progress_ = progress;
  report(0, 5, "检查初始化...");

  ui_.busyStep(1);
  report(0, 4, "检查初始化...");
  // Grid edits are committed before anything is read, so the tables match what the window shows.
  if (window) window->CommitGrids(true, progress_);

  database_.reset();
  // Index −1, the basic-information run, reads the first sub-project; an index past the end of the
  // list reads the fallback file in workDir.
  const size_t entry = static_cast<size_t>(index < 0 ? 0 : index);
  const std::filesystem::path source =
      entry < subProjects.size() ? subProjects[entry].tableFile : workDir_ / kFallbackSourceName;
  // A sub-project open in the window was just committed and saved, so its tables in memory are
  // what its file holds: they are copied rather than read a second time.
  const TVnDataBase* open = entry < subProjects.size() ? subProjects[entry].database : nullptr;

  ui_.busyStep(1);
  report(0, 3, "检查初始化...");
  std::error_code ec;
  // Only a source read from disk has to exist; a sub-project whose tables are in memory skips the
  // file test, and the error code keeps the test from throwing.
  if (!open && !std::filesystem::is_regular_file(source, ec)) throw VarnokError("缺失[" + source.string() + "]文件");
  // The working copy lives in memory: the source is only read, and nothing is written for the run.
  // A copy left on disk by an earlier version is stale and goes.
  std::filesystem::remove(workingCopy(), ec);

  ui_.processEvents();
  ui_.busyStep(1);
  report(0, 2, "检查初始化...");
  database_ = std::make_unique<TVnDataBase>(workingCopy(), TVnDataBase::InMemory{});
  // Only the basic-information run takes basic information from the caller's list.
  if (index == -1 && basicInfoSource) database_->basicInfo().assign(*basicInfoSource);

  ui_.busyStep(1);
  report(0, 1, "检查初始化...");
  if (open)
    database_->loadAllCopiesOf(*open);
  else
    database_->loadAllFrom(source);
  ui_.busyStep(1);
  report(0, 0, "检查初始化...");
  return runRules(mode, window, subProjects);
}

bool TCheckManger::RunOver(int mode, const TVnDataBase& tables, const TDataList* basicInfo, const ProgressFn& progress,
                           IChildD* window, const SubProjectList& subProjects) {
  BusyGuard busy{ui_};
  progress_ = progress;
  if (progress_) progress_(0, 0, "检查初始化...");
  database_ = std::make_unique<TVnDataBase>(workingCopy(), TVnDataBase::InMemory{});
  database_->loadAllCopiesOf(tables);
  if (basicInfo) database_->basicInfo().assign(*basicInfo);
  return runRules(mode, window, subProjects);
}

bool TCheckManger::runRules(int mode, IChildD* window, const SubProjectList& subProjects) {
  const RuleLocation rules = ruleLocation(exeDir_, mode, tenderMode_);
  const auto report = [this](int position, int maximum, const std::string& text) {
    if (progress_) progress_(position, maximum, text);
  };
  std::error_code ec;
  // A missing rule folder or file is shown to the user and the run returns false before the
  // findings list is cleared, so an earlier run's findings stay.
  if (!std::filesystem::is_directory(rules.folder, ec)) {
    ui_.info("缺失[" + rules.folder.string() + "]文件夹", "提示");
    return false;
  }
  if (!std::filesystem::is_regular_file(rules.file, ec)) {
    ui_.info("缺失[" + rules.file.string() + "]文件", "提示");
    return false;
  }

  ui_.processEvents();
  results_.clear();
  const auto rw = TCheckRW::load(rules.file);
  // A rule file that cannot be parsed counts as a successful run with no findings, since the list
  // has just been cleared.
  if (!rw) return true;
  report(0, rw->count(), "检查初始化...");

  runPass(rw->rules(), false, window, subProjects);
  ui_.processEvents();
  // The calculator works on this working copy between the passes, so the expression checks of the
  // second pass read totals computed from these tables.
  calculator_.Run(window, *database_, progress_);
  runPass(rw->rules(), true, window, subProjects);
  return true;
}

void TCheckManger::runPass(const std::vector<TCheckConfigItem>& rules, bool expressions, IChildD* window,
                           const SubProjectList& subProjects) {
  // Every check gets this manager as its sink, the calculator's variables and the installation's
  // mode.
  const CheckEnv env{this, &calculator_.Variables(), tenderMode_};
  const int n = static_cast<int>(rules.size());
  for (int i = 0; i < n; ++i) {
    const auto& rule = rules[static_cast<size_t>(i)];
    // A check is created for every rule in both passes, before the pass filter, so a CheckType the
    // factory does not know raises during the first pass; progress counts i + 1 of all n rules in
    // each pass.
    auto check = factory_.create(rule.CheckType, rule, &subProjects, window, env);
    if (containsExpression(rule.CheckType) != expressions) continue;
    check->Check(*database_, progress_);
    ui_.processEvents();
    if (progress_) progress_(i + 1, n, rule.Name);
  }
}

void TCheckManger::AddResult(const std::string& code, std::unique_ptr<TCheckResult> result) {
  // The list owns its findings, so an object handed in cannot already be in it.
  results_.push_back({code, std::move(result)});
}

// Matches by address and removes only the first entry with that pointer, destroying the finding it
// owns; an unknown pointer changes nothing.
void TCheckManger::RemoveResult(const TCheckResult* result) {
  for (auto it = results_.begin(); it != results_.end(); ++it)
    if (it->result.get() == result) {
      results_.erase(it);
      return;
    }
}

namespace {
// Copies the formula text, a block of numeric fields and LaborReserve from one bill row to
// another.
void copyBillValues(const TDataItem& from, TDataItem& to) {
  to.setRawText(fbfx::Fomulas, from.rawText(fbfx::Fomulas));
  // The seventeen numbers from Ratio to RatePrivilege lie side by side.
  const auto begin = fbfx::Ratio.offset;
  const auto end = fbfx::RatePrivilege.end();
  // One memcpy covers every byte from Ratio's offset to the end of RatePrivilege, which holds only
  // while those fields stay adjacent in the record layout.
  std::memcpy(to.data() + begin, from.data() + begin, end - begin);
  to.setDouble(fbfx::LaborReserve, from.getDouble(fbfx::LaborReserve));
}

void copySummaryValues(const TDataItem& from, TDataItem& to) {
  to.setDouble(oounit::Total, from.getDouble(oounit::Total));
  to.setRawText(oounit::Quantity, from.rawText(oounit::Quantity));
  to.setDouble(oounit::Price, from.getDouble(oounit::Price));
}
}  // namespace

bool TCheckManger::Repair(TVnDataBase& target, IChildD* window, const ProgressFn& progress) {
  auto report = [&](int position, int maximum, const std::string& text) {
    if (progress) progress(position, maximum, text);
  };
  // The values come from the last run's working copy, still in memory.
  if (!database_) return false;
  report(0, 1, "修正初始化...");
  TVnDataBase& copy = *database_;
  const int n = static_cast<int>(results_.size());
  report(0, n, "检查初始化...");
  try {
    for (int i = 0; i < n; ++i) {
      const auto& [code, result] = results_[static_cast<size_t>(i)];
      report(i, n, "正在修正" + result->CheckType);
      // RowId counts from 1, as report writes it, so RowId 1 is row 0.
      const int r = result->RowId - 1;
      const auto table = tableOfCheckCode(code);
      // Findings whose code maps to no table, and RowIds below 1, are skipped.
      if (!table || r < 0) continue;
      TDataList& from = copy.list(*table);
      TDataList& to = target.list(*table);
      // A row is copied only when it exists in both the working copy and the target.
      if (r >= from.count() || r >= to.count()) continue;
      // Bill codes copy the bill fields and summary codes the total, quantity and price; findings
      // under any other code change nothing.
      if (code == "JZBF" || code == "JDBF" || code == "JSBF" || code == "LSBF")
        copyBillValues(from.item(r), to.item(r));
      else if (code == "GCHZ" || code == "QTXM" || code == "LXGZ")
        copySummaryValues(from.item(r), to.item(r));
    }
  } catch (...) {
    // The grids are refreshed even when a copy raises, so the window shows the rows already
    // written before the error goes on.
    if (window) window->RefreshGrids();
    throw;
  }
  if (window) window->RefreshGrids();
  report(1, 1, "修正完成");
  return true;
}

}  // namespace varnok
