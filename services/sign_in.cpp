/*
 * Holds the sign-in dialog's confirm and the failure logger that the pickers share. confirm trims
 * both texts, refuses empty ones, sends Login through the WSDL client at address1, and returns the
 * trimmed user name only when Status is "1".
 */
#include "services/sign_in.h"

#include <fmt/format.h>

#include "services/register_answer.h"
#include "services/register_clients.h"
#include "shell/errors.h"
#include "shell/log.h"
#include "shell/text_util.h"

namespace varnok {

void logServiceFailure(const ServiceSettings& settings, std::string_view message, std::string_view cause) {
  if (settings.logDir.empty()) return;
  try {
    // Any VarnokError from appendLog is swallowed here, while other exceptions still propagate.
    appendLog(settings.logDir, fmt::format("{} {}", message, cause));
  } catch (const VarnokError&) {
    // A log that cannot be written must not hide the failure the user is about to see.
  }
}

std::optional<std::string> SignInForm::confirm(std::string_view userText, std::string_view passwordText) {
  const std::string user(trimmed(userText));
  if (user.empty()) {
    ui_.info(kUserNameEmpty, "提示");
    return std::nullopt;
  }
  const std::string password(trimmed(passwordText));
  if (password.empty()) {
    ui_.info(kPasswordEmpty, "提示");
    return std::nullopt;
  }
  RegisterAnswer answer;
  try {
    auto service = GetAuthorizationSoap(true, settings_.address1, settings_);
    answer = parseRegisterAnswer(service.Login(user, password));
  } catch (const ServiceError& e) {
    logServiceFailure(settings_, kSignInFailed, e.what());
    ui_.warn(kSignInFailed, "提示");
    return std::nullopt;
  }
  if (answer.signInAccepted()) return user;
  // A refusal shows the service's own Message, whereas a failed call shows only kSignInFailed.
  ui_.info(answer.message, "提示");
  return std::nullopt;
}

}  // namespace varnok
