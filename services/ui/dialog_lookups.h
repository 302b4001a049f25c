#pragma once
// The project window's look-ups through the service dialogs: what its 获取项目经理 and 获取企业资质
// buttons hand to TfrmChild::getManagerFromPlatform and getQualificationFromPlatform.
#include <filesystem>

#include "window/basic_info_rules.h"

class QWidget;

namespace varnok::ui {

class DialogLookups : public LookupServices {
 public:
  // checkConstruction: the setting ZJCX. Setting.ini is read again for each dialog.
  DialogLookups(std::filesystem::path exeDir, bool checkConstruction, UiPort& ui, QWidget* parent)
      : exeDir_(std::move(exeDir)), checkConstruction_(checkConstruction), ui_(ui), parent_(parent) {}

  std::optional<std::string> signIn() override;
  std::optional<Manager> pickManager(const std::string& user) override;
  std::optional<std::string> pickQualification(const std::string& user) override;

 private:
  std::filesystem::path exeDir_;
  bool checkConstruction_;
  UiPort& ui_;
  QWidget* parent_;
};

}  // namespace varnok::ui
