/*
 * Binds the check window to a project window and owns the calculator, check manager, result store
 * and window model that the checks run through. Members are built in declaration order, so
 * calculator_, manager_ and store_ exist before model_, which takes references to them.
 */
#include "window/project_checks.h"

#include "calc/calculator.h"
#include "checks/check_manager.h"
#include "window/project_session.h"

namespace varnok {

CheckProject checkProjectOf(TfrmChild& window) {
  CheckProject p;
  p.window = &window;
  p.subProjects = subProjectListOf(window.subProjects());
  const int current = window.currentSubProject();
  // A negative current index means no sub-project is open, and the check project then has no table
  // set.
  p.openSubProject = current < 0 ? nullptr : &window.subProject(current).database();
  p.projectBasicInfo = &window.projectXml().basicInfo();
  return p;
}

ProjectChecks::ProjectChecks(AppContext& context, UiPort& ui)
    : calculator_(TCalculatorManger::withStandardModules()),
      manager_(std::make_unique<TCheckManger>(context.folders.exeDir, context.folders.workDir,
                                              context.setInfo.IsTender, ui, *calculator_)),
      model_(std::make_unique<TCheckWindowModel>(*manager_, *calculator_, store_, ui, context.folders.exeDir,
                                                 context.setInfo.IsTender, context.settings, context.busy)) {}

// Defined here, where the owned types are complete, as unique_ptr's deleter requires.
ProjectChecks::~ProjectChecks() = default;

TCheckWindowModel* ProjectChecks::open(TfrmChild& window, bool calculation) {
  return open(checkProjectOf(window), calculation);
}

TCheckWindowModel* ProjectChecks::open(const CheckProject& project, bool calculation) {
  // Calculation maps to mode 0 and normative to mode 1; null whenever the model's open fails.
  return model_->open(project, calculation ? 0 : 1) ? model_.get() : nullptr;
}

}  // namespace varnok
