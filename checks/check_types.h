#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/table_catalog.h"

namespace varnok {

class TVnDataBase;

// One rule of a rule file.
struct TCheckConfigItem {
  std::string CheckType;  // registry name, as read
  std::string Description;
  std::string Expression;
  bool MustRepear = false;
  std::string Name;
};

// One finding against a row.
struct TCheckResult {
  std::string CheckType;
  std::string CalValue;  // expected value
  std::string Code;
  bool MustRepear = false;
  std::string Name;
  int RowId = 0;          // 1-based row position in its table
  std::string TableId;    // the row GUID as registry text
  std::string Value;      // value found
  bool operator==(const TCheckResult&) const = default;
};

// A finding with the check table code it was reported under.
struct CheckResultEntry {
  std::string code;
  std::unique_ptr<TCheckResult> result;
};
using CheckResultList = std::vector<CheckResultEntry>;

// The declared total bid price is a finding of the basic-information run only; every other rule
// counts in the sub-project runs only.
inline bool countsInBasicInfoRun(std::string_view checkType) { return checkType == "JBXXTBZZJ"; }

// Field-for-field duplicates of a findings list.
CheckResultList duplicateResults(const CheckResultList& list);

// What the checks need of one sub-project of the open project: its name, its table file and
// the table set open in the project window (absent when the sub-project is not loaded).
struct CheckSubProject {
  std::string name;
  std::filesystem::path tableFile;
  TVnDataBase* database = nullptr;
};
using SubProjectList = std::vector<CheckSubProject>;

// Check table codes and the tables they stand for.
std::optional<TableId> tableOfCheckCode(std::string_view code);
std::string_view checkCodeOf(TableId table);

}  // namespace varnok

namespace varnok {
class TSPrjData;
// The view of the project window's sub-projects the checks work with.
SubProjectList subProjectListOf(const std::vector<std::unique_ptr<TSPrjData>>& subProjects);
}  // namespace varnok
