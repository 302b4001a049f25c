#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/tender_config.h"
#include "shell/installation.h"
#include "shell/ui_port.h"

namespace varnok {

// The new-bid-project dialog without its widgets: every field, log line and enabled state it shows
// is held here, and every message goes through the ui port.
class TenderIntake {
 public:
  static constexpr const char* kCaption = "新建投标工程";
  static constexpr const char* kExplanation =
      "新建工程：先导入招标文件，获取项目名称、项目编码、招标人相关信息，点击确定按钮即可创建工程";
  static constexpr const char* kFilter = "招标文件(*.招标文件;*.补充文件)|*.招标文件;*.补充文件";

  TenderIntake(const Folders& folders, UiPort& ui);

  // The ".." button: asks for a file and imports it. Failures end up in the log only.
  void browse();
  // The import steps for a chosen file (the part of the button after the file dialog).
  void importFile(const std::filesystem::path& chosen);
  // OK: records the tender in the project attributes, BusConf.xml and Version.ini. False (with
  // the message shown) when no tender file was imported.
  bool confirm(TPrjAttri& attri);

  // Fields as shown.
  const std::string& tenderPath() const { return tenderPath_; }
  const TenderInfo& info() const { return info_; }
  const std::vector<std::string>& log() const { return log_; }
  bool importEnabled() const { return importEnabled_; }
  bool okEnabled() const { return okEnabled_; }
  // ProjectDir/"投标文件"/package name, when that file exists.
  std::optional<std::filesystem::path> packagePath() const;
  // Receives each log line as it is added (the GUI's memo).
  std::function<void(const std::string&)> onLog;

 private:
  void addLog(const std::string& text);
  void clearFields();
  void importSteps(const std::filesystem::path& chosen);
  bool importPacked(const std::filesystem::path& copy);
  void importEdf(const std::filesystem::path& chosen);

  Folders folders_;
  UiPort& ui_;
  std::filesystem::path bidDir_;
  std::string tenderPath_;
  TenderInfo info_;
  std::vector<std::string> log_;
  bool importEnabled_ = true;
  bool okEnabled_ = true;
};

// The main frame's opening of a tender file in bid mode: the file is copied into
// ProjectDir/"投标文件" (emptied first), read with the EDF reader, and BusConf.xml records its
// additional version, identifier and project name. The package path is set only when the
// package stream was written.
struct OpenedTender {
  TenderInfo info;
  std::optional<std::filesystem::path> packagePath;
};
OpenedTender openTenderFile(const Folders& folders, UiPort& ui, const std::filesystem::path& file);

}  // namespace varnok
