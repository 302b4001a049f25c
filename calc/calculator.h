#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "expression/variables.h"
#include "data/vn_database.h"

namespace varnok {

class IChildD;
class ICalculatorManager;

// One calculation module: computes the totals of one table and publishes them as variables.
// A module object lives for one execution.
class TCalculator {
 public:
  virtual ~TCalculator() = default;

  // Binds the module, then BeforeCalculate, Calculate and AfterCalculate; AfterCalculate runs
  // even when Calculate raises, and the error passes on.
  bool execute(ICalculatorManager& manager, IChildD* window, TVnDataBase& database, const ProgressFn& progress);

 protected:
  virtual bool Calculate() { return true; }
  virtual void BeforeCalculate() {}
  virtual void AfterCalculate() {}

  void publish(const std::string& table, const std::string& name, const TDataItem* row, double value);
  void publish(const std::string& table, const std::string& name, const TGUID& guid, const TDataItem* row,
               double value);
  void report(int position, int maximum, const std::string& text) const {
    if (progress_ && *progress_) (*progress_)(position, maximum, text);
  }

  ICalculatorManager* manager_ = nullptr;
  IChildD* window_ = nullptr;  // bound for modules that might need the project window
  TVnDataBase* database_ = nullptr;
  const ProgressFn* progress_ = nullptr;
};

using CalculatorFactory = std::function<std::unique_ptr<TCalculator>()>;

inline constexpr const char* kICalculatorManagerGuid = "{45DA19C0-F868-4680-9DE4-836ABAA99BE4}";

// The calculation run between the two passes of a check run; owns the variable registry.
class ICalculatorManager {
 public:
  virtual ~ICalculatorManager() = default;
  virtual bool Run(IChildD* window, TVnDataBase& database, const ProgressFn& progress) = 0;
  virtual TVariables& Variables() = 0;
  virtual void Register(const std::string& tableCode, CalculatorFactory module) = 0;
  virtual void AddVariable(const std::string& tableCode, const std::string& name, const TGUID& rowGuid,
                           TDataItem* row, const std::string& value) = 0;
  virtual const TVariable* FindVariable(const std::string& name) const = 0;
};

class TCalculatorManger : public ICalculatorManager {
 public:
  // A manager with the seven standard modules registered in calculation order.
  static std::unique_ptr<TCalculatorManger> withStandardModules();

  bool Run(IChildD* window, TVnDataBase& database, const ProgressFn& progress) override;
  TVariables& Variables() override { return variables_; }
  void Register(const std::string& tableCode, CalculatorFactory module) override;
  void AddVariable(const std::string& tableCode, const std::string& name, const TGUID& rowGuid, TDataItem* row,
                   const std::string& value) override;
  const TVariable* FindVariable(const std::string& name) const override;

  struct TRegItem {
    std::string tableCode;
    CalculatorFactory module;
  };
  const std::vector<TRegItem>& modules() const { return modules_; }

 private:
  std::vector<TRegItem> modules_;
  TVariables variables_;
  ProgressFn progress_;
};

// Registers the seven modules: JZBF, JDBF, JSBF, LSBF, GCHZ, QTXM, LXGZ.
void registerStandardModules(ICalculatorManager& manager);

// The other-items quantity text made ready for the evaluator: the eight item-table totals in
// brackets, every other bracket removed.
std::string normaliseQuantity(const std::string& text);

}  // namespace varnok
