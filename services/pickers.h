#pragma once
// The two pickers' rules: 获取企业资质 (Tfrm_EAptitude) and 获取项目经理及资质 (Tfrm_SelectManager).
// Their dialogs show these rows, forward ticks, focus and the chosen qualification, and close
// when confirm() returns a choice.
#include <optional>
#include <string>
#include <vector>

#include "services/register_answer.h"
#include "services/service_settings.h"
#include "shell/ui_port.h"
#include "window/basic_info_rules.h"

namespace varnok {

inline constexpr const char* kQualificationPickerCaption = "获取企业资质";
inline constexpr const char* kManagerPickerCaption = "获取项目经理及资质";
inline constexpr const char* kQualificationPickerHint = "从下列企业资质列表中选取一个企业资质，按确定按钮即可。";
inline constexpr const char* kManagerPickerHint =
    "从下列项目经理列表中选取一个并且选择其相应的资质,点击确定按钮可判断该项目经理是否已有在建工程;"
    "如有则不允许选择,否则可成功选取.";
inline constexpr const char* kConnectionTimedOut = "连接超时！";
inline constexpr const char* kManagerProgressCaption = "正在获取项目经理信息";
// The first entry of a manager's qualification drop-down.
inline constexpr const char* kCarriageReturnEntry = "\r";

// Whether the public tender platform lists a project under construction for this identity
// number. Raises ServiceError when it gives no answer.
bool managerUnderConstruction(const ServiceSettings& settings, const std::string& idNo);

class QualificationPicker {
 public:
  struct Row {
    int number = 0;    // 序号
    std::string name;  // 资质名称
    bool ticked = false;  // 是否选择
  };

  QualificationPicker(ServiceSettings settings, UiPort& ui) : settings_(std::move(settings)), ui_(ui) {}

  // When shown: the list of the user's enterprise, or empty with the service's message. Returns
  // whether the service gave a list (false: refused or failed, the user has been told).
  bool load(const std::string& user);
  const std::vector<Row>& rows() const { return rows_; }
  void tick(int row, bool on);
  // 确定: the chosen qualification, or nothing (the dialog stays, the user was told why).
  std::optional<std::string> confirm();

 private:
  ServiceSettings settings_;
  UiPort& ui_;
  std::vector<Row> rows_;
};

class ManagerPicker {
 public:
  struct Row {
    int number = 0;         // 序号
    ListedManager manager;  // 名称, 身份证号 and the qualifications offered
    std::string qualification;  // 资质名称 as chosen in the drop-down
    bool ticked = false;        // 是否选择
  };

  // checkConstruction: the setting ZJCX.
  ManagerPicker(ServiceSettings settings, bool checkConstruction, UiPort& ui)
      : settings_(std::move(settings)), checkConstruction_(checkConstruction), ui_(ui) {}

  bool load(const std::string& user);  // as QualificationPicker::load
  const std::vector<Row>& rows() const { return rows_; }
  int focusedRow() const { return focused_; }
  void focus(int row);
  // The drop-down of the focused row: the carriage-return entry, then the manager's qualifications.
  const std::vector<std::string>& qualificationChoices() const { return choices_; }
  void setQualification(int row, std::string qualification);
  void tick(int row, bool on);
  // 确定: the manager and qualification, or nothing (the dialog stays, the user was told why).
  std::optional<LookupServices::Manager> confirm();

 private:
  bool underConstruction(const std::string& idNo, bool& failed);

  ServiceSettings settings_;
  bool checkConstruction_;
  UiPort& ui_;
  std::vector<Row> rows_;
  int focused_ = -1;
  std::vector<std::string> choices_;
};

}  // namespace varnok
