#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "calc/calculator.h"
#include "checks/check_base.h"
#include "checks/check_types.h"
#include "data/vn_database.h"

namespace varnok {

class IChildD;
class UiPort;

// The rule folder and file of a mode: 0 calculation checks ("Rule"), 1 normative checks
// ("RuleSpecial"), each with the sub-folder of the installation's mode.
struct RuleLocation {
  std::filesystem::path folder;
  std::filesystem::path file;
};
RuleLocation ruleLocation(const std::filesystem::path& exeDir, int mode, bool tenderMode);

inline constexpr const char* kRuleFileName = "CheckConfig.XML";
inline constexpr const char* kWorkingCopyName = "ATemp1.dat";
inline constexpr const char* kFallbackSourceName = "ATemp.dat";

inline constexpr const char* kICheckManagerGuid = "{71E1ED98-F557-4642-96C9-E768AF670F28}";

class ICheckManager : public ICheckResultSink {
 public:
  virtual const CheckResultList& Results() const = 0;
  virtual void ClearResults() = 0;
  virtual TVnDataBase* CheckDatabase() = 0;
  // One check run over a working copy of one sub-project (index −1: the basic-information run).
  virtual bool Run(int mode, const TDataList* basicInfoSource, const ProgressFn& progress, IChildD* window, int index,
                   const SubProjectList& subProjects) = 0;
  // Carries the values the last run corrected into the target table set.
  virtual bool Repair(TVnDataBase& target, IChildD* window, const ProgressFn& progress) = 0;
  virtual void RemoveResult(const TCheckResult* result) = 0;
};

class TCheckManger : public ICheckManager {
 public:
  // exeDir holds the rule folders, workDir the working copy.
  TCheckManger(std::filesystem::path exeDir, std::filesystem::path workDir, bool tenderMode, UiPort& ui,
               ICalculatorManager& calculator, const TCheckFactory& factory = TCheckFactory::standard());
  ~TCheckManger() override;

  const CheckResultList& Results() const override { return results_; }
  void ClearResults() override { results_.clear(); }
  TVnDataBase* CheckDatabase() override { return database_.get(); }
  bool Run(int mode, const TDataList* basicInfoSource, const ProgressFn& progress, IChildD* window, int index,
           const SubProjectList& subProjects) override;
  // The same run over tables already loaded: the working copy is made from them in memory, nothing
  // is read from disk and nothing written. With basicInfo it is the basic-information run.
  bool RunOver(int mode, const TVnDataBase& tables, const TDataList* basicInfo, const ProgressFn& progress,
               IChildD* window, const SubProjectList& subProjects);
  bool Repair(TVnDataBase& target, IChildD* window, const ProgressFn& progress) override;
  void AddResult(const std::string& code, std::unique_ptr<TCheckResult> result) override;
  void RemoveResult(const TCheckResult* result) override;

  ICalculatorManager& calculator() { return calculator_; }
  bool tenderMode() const { return tenderMode_; }
  const std::filesystem::path& exeDir() const { return exeDir_; }
  std::filesystem::path workingCopy() const { return workDir_ / kWorkingCopyName; }

 private:
  bool runRules(int mode, IChildD* window, const SubProjectList& subProjects);
  void runPass(const std::vector<TCheckConfigItem>& rules, bool expressions, IChildD* window,
               const SubProjectList& subProjects);

  std::filesystem::path exeDir_, workDir_;
  bool tenderMode_;
  UiPort& ui_;
  ICalculatorManager& calculator_;
  const TCheckFactory& factory_;
  CheckResultList results_;
  std::unique_ptr<TVnDataBase> database_;
  ProgressFn progress_;
};

}  // namespace varnok
