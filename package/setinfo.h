#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "shell/installation.h"
#include "shell/startup.h"

namespace varnok {

// The installation archive "setinfo": setinfo.ini ([setting] makside, Other_1, Other_3, in GBK)
// and optionally start.jpg, encrypted with the setup password.
struct SetinfoContent {
  bool tender = false;
  std::string title;  // Other_1
  std::string about;  // Other_3, "$" for a line break
  std::optional<std::filesystem::path> startPicture;
};
void makeSetinfoArchive(const std::filesystem::path& archive, const SetinfoContent& content,
                        const std::string& password);

// Extraction as start-up does it: into the folder, flattened, overwriting.
bool extractSetup(const std::filesystem::path& archive, const std::filesystem::path& target, const std::string& password);

// Start-up's folder, archive, mode and title steps with the program's archive code.
StartupState startUpInstallation(const Folders& folders);

// Mode, title and About text of an installation, read from its "setinfo" without touching the
// installation's folders (for reports on an installation that may be running). A missing or
// unreadable archive gives the defaults.
TsetInfo readInstallationSetInfo(const std::filesystem::path& exeDir);

}  // namespace varnok
