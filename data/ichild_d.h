#pragma once
// The contract through which the rest of the system reaches the open project window. The window
// owns the object; callers hold a plain pointer and treat a null one as "no project window".
#include <functional>
#include <string>

namespace varnok {

// Receives (position, maximum, text); the window hands it on to the writers of its tables.
using ChildProgressFn = std::function<void(int position, int maximum, const std::string& text)>;

// Interface identity, as the window answers an interface query for it.
inline constexpr const char* kIChildDGuid = "{A7D02C6D-A037-49E7-879F-80B1F3E9AC1F}";

class IChildD {
 public:
  virtual ~IChildD() = default;

  // Writes the grids into the tables; with save also the project XML file and every table file.
  virtual void CommitGrids(bool save, const ChildProgressFn& progress) = 0;
  virtual int RefreshGrids() = 0;
  // Plain text of the statement editor when asText, else its rich text.
  virtual std::string GetBidStatement(bool asText) = 0;
  virtual std::string GetTenderStatement(bool asText) = 0;
  // Texts of the three selection boxes "计税施工地区", "工程类别" and "工程性质".
  virtual std::string GetConstructionArea() = 0;
  virtual std::string GetProjectCategory() = 0;
  virtual std::string GetProjectNature() = 0;
  virtual std::string GetBidderName() = 0;
  virtual std::string GetProjectName() = 0;
  virtual bool CheckRequiredInfo() = 0;
  // Shows the table's page and focuses the row (1-based).
  virtual int LocateRow(int subProjectIndex, const std::string& tableCode, int rowNumber) = 0;
  virtual void SetJZGCMainItem(const std::string& uid, bool value) = 0;
  virtual void SetJDGCMainItem(const std::string& uid, bool value) = 0;
  virtual void SetJSGCMainItem(const std::string& uid, bool value) = 0;
  virtual void SetCSXMMainItem(const std::string& uid, bool value) = 0;
  virtual void SetZYCLEvaluated(const std::string& uid, bool value) = 0;
  virtual bool CheckFeeChoices() = 0;
};

}  // namespace varnok
