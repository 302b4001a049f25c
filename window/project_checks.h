#pragma once
// The check window of the main frame, bound to the project window. The frame keeps one between
// runs, so the findings of the last run stay until the next run or another mode.
#include <memory>

#include "checks/check_session.h"
#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {

class TfrmChild;
class TCalculatorManger;
class TCheckManger;

// What the check window binds to: the window's interface, its sub-projects, the table set of its
// open sub-project and its project-level basic information.
CheckProject checkProjectOf(TfrmChild& window);

class ProjectChecks {
 public:
  ProjectChecks(AppContext& context, UiPort& ui);
  ~ProjectChecks();
  ProjectChecks(const ProjectChecks&) = delete;
  ProjectChecks& operator=(const ProjectChecks&) = delete;

  // Opens the check window on the project window in calculation or normative mode; null, after
  // the message, when the mode's rules are missing.
  TCheckWindowModel* open(TfrmChild& window, bool calculation);
  // The same for a project bound otherwise (the command line's project without a window).
  TCheckWindowModel* open(const CheckProject& project, bool calculation);

 private:
  std::unique_ptr<TCalculatorManger> calculator_;
  std::unique_ptr<TCheckManger> manager_;
  TCheckResultStore store_;
  std::unique_ptr<TCheckWindowModel> model_;
};

}  // namespace varnok
