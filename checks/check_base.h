#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checks/check_types.h"
#include "data/vn_database.h"

namespace varnok {

class IChildD;
class TDataItem;
class TVariables;

// Where a check's findings go.
class ICheckResultSink {
 public:
  virtual ~ICheckResultSink() = default;
  virtual void AddResult(const std::string& code, std::unique_ptr<TCheckResult> result) = 0;
};

// What a check reaches besides its table set: the findings list, the totals variables of the
// run's calculation and the installation's mode.
struct CheckEnv {
  ICheckResultSink* sink = nullptr;
  const TVariables* variables = nullptr;
  bool tenderMode = false;
};

class TCheckBase {
 public:
  TCheckBase(const TCheckConfigItem& rule, const SubProjectList* subProjects, IChildD* window, CheckEnv env)
      : rule_(rule), subProjects_(subProjects), window_(window), env_(env) {}
  virtual ~TCheckBase() = default;
  TCheckBase(const TCheckBase&) = delete;
  TCheckBase& operator=(const TCheckBase&) = delete;

  // Inspects the table set; the base only keeps the progress receiver.
  virtual void Check(TVnDataBase& /*database*/, const ProgressFn& progress) { progress_ = &progress; }

  const TCheckConfigItem& rule() const { return rule_; }

 protected:
  // Builds a finding against a row (nothing without a row); rowIndex is the row's position in
  // its table when the caller knows it.
  void report(const std::string& code, const TGUID& rowGuid, const std::string& calValue, const std::string& value,
              const TDataItem* row, int rowIndex = -1);
  void progress(int position, int maximum, const std::string& text) const {
    if (progress_ && *progress_) (*progress_)(position, maximum, text);
  }

  const TCheckConfigItem& rule_;
  const SubProjectList* subProjects_;
  IChildD* window_;
  CheckEnv env_;
  const ProgressFn* progress_ = nullptr;
};

using CheckCreator = std::function<std::unique_ptr<TCheckBase>(const TCheckConfigItem&, const SubProjectList*,
                                                               IChildD*, CheckEnv)>;

// Check classes by name, in registration order; the first registration of a name wins.
class TCheckFactory {
 public:
  // The 68 built-in checks, then Expression1 … Expression100, then the review check FBFXQDXFH.
  static const TCheckFactory& standard();

  void Register(std::string name, CheckCreator creator);
  // Raises "CheckType [%s] not exist." for a name that is not registered.
  std::unique_ptr<TCheckBase> create(const std::string& checkType, const TCheckConfigItem& rule,
                                     const SubProjectList* subProjects, IChildD* window, CheckEnv env) const;
  const std::vector<std::pair<std::string, CheckCreator>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, CheckCreator>> pairs_;
};

template <typename T>
CheckCreator checkClass() {
  return [](const TCheckConfigItem& rule, const SubProjectList* subProjects, IChildD* window, CheckEnv env) {
    return std::make_unique<T>(rule, subProjects, window, env);
  };
}

void registerBuiltInChecks(TCheckFactory& factory);

}  // namespace varnok
