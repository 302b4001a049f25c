/*
 * Implements the project window's three look-ups by running one modal service dialog per request.
 * Each dialog gets settings read afresh from the executable's folder, and a cancelled dialog
 * yields std::nullopt.
 */
#include "services/ui/dialog_lookups.h"

#include "services/ui/manager_picker_dialog.h"
#include "services/ui/qualification_picker_dialog.h"
#include "services/ui/sign_in_dialog.h"

namespace varnok::ui {

std::optional<std::string> DialogLookups::signIn() {
  SignInDialog dialog(readServiceSettings(exeDir_), ui_, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.userName();
}

std::optional<LookupServices::Manager> DialogLookups::pickManager(const std::string& user) {
  ManagerPickerDialog dialog(readServiceSettings(exeDir_), checkConstruction_, ui_, user, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

std::optional<std::string> DialogLookups::pickQualification(const std::string& user) {
  QualificationPickerDialog dialog(readServiceSettings(exeDir_), ui_, user, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.qualification();
}

}  // namespace varnok::ui
