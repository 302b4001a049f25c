#pragma once
// The rules of the shell's small dialogs: project attributes, password prompt, sub-project name,
// version and About. The widgets only show the fields; what is accepted and what is written
// into the project attributes is decided here.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {

// Blanks and control characters removed at both ends, as the dialogs trim their edits.
std::string trimmedText(std::string_view text);

// The password prompt (caption "提示", label "请输入密码：", masked edit, 确定 and 取消, centred on
// the desktop): the typed text, or nothing when the user cancelled.
using PasswordPrompt = std::function<std::optional<std::string>()>;
inline constexpr const char* kPasswordPromptCaption = "提示";
inline constexpr const char* kPasswordPromptLabel = "请输入密码：";

// 新建工程属性 ---------------------------------------------------------------------------------

inline constexpr const char* kProjectAttrCaption = "新建工程属性";
enum class ProjectAttrMode { New = 1, Edit = 2 };
// The fields in tab order.
enum class ProjectAttrField { Name, Unit, Password, RePassword, LockPassword, ReLockPassword };

struct ProjectAttrFields {
  std::string name;            // 工程名称：
  std::string unit;            // 建设单位：
  std::string password;        // 工程密码：
  std::string rePassword;      // 重复工程密码：
  std::string lockPassword;    // 清单锁定密码：
  std::string reLockPassword;  // 重复锁定密码：
};

// What the dialog shows when it opens: empty for a new project, the attributes when editing.
ProjectAttrFields projectAttrFields(ProjectAttrMode mode, const TPrjAttri& attri);

struct FieldProblem {
  std::string message;
  ProjectAttrField focus;
};
// The first failing check of 确定, in the dialog's order; nothing when all pass.
std::optional<FieldProblem> checkProjectAttrFields(const ProjectAttrFields& fields);
// Writes accepted fields into the attributes. A password holding "*" is the masked display of
// the old one and leaves it as it is. New and edited projects get the pricing basis "2018".
void applyProjectAttrFields(const ProjectAttrFields& fields, TPrjAttri& attri);
// 确定: shows the first problem and returns the field to focus; when all checks pass the fields
// are applied and nothing is returned (the dialog closes with OK).
std::optional<ProjectAttrField> confirmProjectAttributes(const ProjectAttrFields& fields, TPrjAttri& attri,
                                                         UiPort& ui);

// 请输入单项工程名称 ----------------------------------------------------------------------------

inline constexpr const char* kSubProjectNameCaption = "请输入单项工程名称";
// 确定 with an empty trimmed name shows "单项工程名称不能为空！" and keeps the dialog open (false);
// so does a name with a character GBK cannot hold, naming the character.
bool acceptSubProjectName(std::string_view text, UiPort& ui);

// 文件版本提示 ----------------------------------------------------------------------------------

struct VersionRecord {
  std::string versionNo;        // [SoftVersion] VersionNo, default "3.5.0.1"
  std::string areaName;         // [SoftVersion] AreaName
  std::string url;              // [Update] URL
  std::string pricingStandard;  // always empty
};
inline constexpr const char* kDefaultVersionNo = "3.5.0.1";
// The vendor's download page is installation data; without it the link has no address.
inline constexpr const char* kDefaultUpdateUrl = "";
VersionRecord readVersionRecord(const std::filesystem::path& folder);  // folder/"Version.ini"

enum class VersionMatch { Incompatible = 0, Compatible = 1, Same = 2 };
// Four dot-separated parts each; the first three equal as text; a program older in the fourth
// part than the package is compatible only.
VersionMatch compareVersions(const VersionRecord& program, const VersionRecord& package);

struct VersionDialogText {
  std::string caption = "文件版本提示";
  std::string programVersion, programArea, programStandard;  // group 主程序版本
  std::string packageVersion, packageArea, packageStandard;  // group 文件版本
  std::string link;
  std::string linkUrl;  // address and hint of the link
};
// case is Incompatible or Compatible (the dialog is not shown for Same).
VersionDialogText versionDialogText(const VersionRecord& program, const VersionRecord& package, VersionMatch match);

// 关于 ------------------------------------------------------------------------------------------

struct AboutBoxText {
  std::string caption = "关于";
  std::string title;
  // The three text lines under the title; empty when the About text has not exactly three.
  std::vector<std::string> lines;
  std::string version;  // "版本： 1.2.3.4"
};
// fileVersion: the program file's four version numbers, when it has them.
AboutBoxText aboutBoxText(const std::string& appTitle, const std::string& aboutText,
                          const std::optional<std::array<int, 4>>& fileVersion);

}  // namespace varnok
