/*
 * Runs a list of registered calculation modules over one project database and gathers the values
 * they publish into one variable registry. Run clears the registry, then goes through the
 * registrations in the order they were added. For each one it builds a fresh module from the
 * factory and calls execute, which binds the manager, window, database and progress callback
 * before the three hooks run. Modules publish values as decimal text through AddVariable.
 * FindVariable and Variables read from that same registry, so a module can see values published by
 * modules that ran before it.
 */
#include "calc/calculator.h"

#include "shell/numbers.h"

namespace varnok {

bool TCalculator::execute(ICalculatorManager& manager, IChildD* window, TVnDataBase& database,
                          const ProgressFn& progress) {
  manager_ = &manager;
  window_ = window;
  database_ = &database;
  // The address of the caller's callback is kept, so it must outlive the module. Run passes its
  // own member, which does.
  progress_ = &progress;
  BeforeCalculate();
  bool result = false;
  try {
    result = Calculate();
  } catch (...) {
    AfterCalculate();
    throw;
  }
  AfterCalculate();
  return result;
}

void TCalculator::publish(const std::string& table, const std::string& name, const TDataItem* row, double value) {
  // A null row is published with an empty GUID and a null row pointer.
  publish(table, name, row ? row->uid() : TGUID{}, row, value);
}

void TCalculator::publish(const std::string& table, const std::string& name, const TGUID& guid,
                          const TDataItem* row, double value) {
  // Rounding leftovers such as 1.1E-16 must not read as 1.1 in a rule.
  manager_->AddVariable(table, name, row ? guid : TGUID{}, const_cast<TDataItem*>(row), formatDecimal(value));
}

std::unique_ptr<TCalculatorManger> TCalculatorManger::withStandardModules() {
  auto m = std::make_unique<TCalculatorManger>();
  registerStandardModules(*m);
  return m;
}

bool TCalculatorManger::Run(IChildD* window, TVnDataBase& database, const ProgressFn& progress) {
  progress_ = progress;
  // Clearing first means a rerun never sees values left over from the previous run.
  variables_.Variables().clear();
  const int n = static_cast<int>(modules_.size());
  for (int i = 0; i < n; ++i) {
    // Progress is reported against n - 1. With seven modules the positions run from 0 to 6 against
    // a maximum of 6.
    if (progress_) progress_(i, n - 1, "计算初始化...");
    // The factory makes a new module each time, and it is destroyed at the end of this iteration.
    auto module = modules_[static_cast<size_t>(i)].module();
    module->execute(*this, window, database, progress_);
    if (progress_) progress_(i, n - 1, "模块计算中...");
  }
  // Each module's execute result is ignored here, so the run reports true whenever no module
  // throws.
  return true;
}

void TCalculatorManger::Register(const std::string& tableCode, CalculatorFactory module) {
  modules_.push_back({tableCode, std::move(module)});
}

void TCalculatorManger::AddVariable(const std::string& tableCode, const std::string& name, const TGUID& rowGuid,
                                    TDataItem* row, const std::string& value) {
  variables_.AddVariable(tableCode, name, rowGuid, row, value);
}

const TVariable* TCalculatorManger::FindVariable(const std::string& name) const {
  return variables_.FindVariable(name);
}

}  // namespace varnok
