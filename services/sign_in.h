#pragma once
// The sign-in dialog's rules (TfrmLogin, "登陆"): what 确定 checks, calls and shows. The dialog
// itself only hands over the two texts and closes when a user name comes back.
#include <optional>
#include <string>
#include <string_view>

#include "services/service_settings.h"
#include "shell/ui_port.h"

namespace varnok {

inline constexpr const char* kSignInCaption = "登陆";
inline constexpr const char* kSignInFailed = "登陆企业库失败！";
inline constexpr const char* kUserNameEmpty = "用户名不能为空！";
inline constexpr const char* kPasswordEmpty = "密码不能为空！";

class SignInForm {
 public:
  // The sign-in address is read when the dialog is created.
  SignInForm(ServiceSettings settings, UiPort& ui) : settings_(std::move(settings)), ui_(ui) {}

  // 确定: the accepted user name (the dialog closes with OK), or nothing (it stays open, the user
  // has been told why).
  std::optional<std::string> confirm(std::string_view userText, std::string_view passwordText);

 private:
  ServiceSettings settings_;
  UiPort& ui_;
};

// The cause of a failed call goes to the installation's log, the user sees only the message.
void logServiceFailure(const ServiceSettings& settings, std::string_view message, std::string_view cause);

}  // namespace varnok
