#pragma once
// A project window that is no window: it answers every query empty (its checks pass) and ignores
// every action. Projects opened without their window (a package looked at before it is sent, a
// project given on the command line) start from it and answer what they know.
#include <string>

#include "data/ichild_d.h"

namespace varnok {

class HeadlessChild : public IChildD {
 public:
  void CommitGrids(bool, const ChildProgressFn&) override {}
  int RefreshGrids() override { return 0; }
  std::string GetBidStatement(bool) override { return {}; }
  std::string GetTenderStatement(bool) override { return {}; }
  std::string GetConstructionArea() override { return {}; }
  std::string GetProjectCategory() override { return {}; }
  std::string GetProjectNature() override { return {}; }
  std::string GetBidderName() override { return {}; }
  std::string GetProjectName() override { return {}; }
  bool CheckRequiredInfo() override { return true; }
  int LocateRow(int, const std::string&, int) override { return 0; }
  void SetJZGCMainItem(const std::string&, bool) override {}
  void SetJDGCMainItem(const std::string&, bool) override {}
  void SetJSGCMainItem(const std::string&, bool) override {}
  void SetCSXMMainItem(const std::string&, bool) override {}
  void SetZYCLEvaluated(const std::string&, bool) override {}
  bool CheckFeeChoices() override { return true; }
};

}  // namespace varnok
