#pragma once
// What an import or export of interface data needs from the open project. The project session
// implements it with its grids; a headless host over a working folder implements it without.
#include "data/project_xml.h"
#include "data/sub_project.h"
#include "shell/installation.h"
#include "shell/ui_port.h"
#include "data/ichild_d.h"

namespace varnok {

class ExchangeHost {
 public:
  virtual ~ExchangeHost() = default;

  // Mode, folders (WorkDir is the project's working folder), settings and the open project's
  // attributes (pricing basis, project GUID, pricing-tool code).
  virtual AppContext& context() = 0;
  virtual UiPort& ui() = 0;
  // Writes grids back (CommitGrids) and reloads them (RefreshGrids).
  virtual IChildD& window() = 0;

  virtual int subProjectCount() const = 0;
  virtual TSPrjData& subProject(int index) = 0;  // 0-based, in list order
  // Position of the current sub-project (0-based); -1 when there is none.
  virtual int currentSubProject() const = 0;

  // The basic information held in the project XML, shared by all sub-projects.
  virtual TVnXmlDataBase& projectXml() = 0;
  // Reloads the basic-information grid after the project-level copy changed.
  virtual void refreshBasicInfo() = 0;
};

}  // namespace varnok
