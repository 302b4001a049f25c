/*
 * Reads the archive passwords from Config.ini [Archive] next to the executable, each falling back
 * to its built-in default when the key is absent.
 */
#include "shell/archive_passwords.h"

#include "shell/ini_file.h"

namespace varnok {

std::string documentPassword(const std::filesystem::path& exeDir) {
  return IniFile(exeDir / "Config.ini").readString("Archive", "DocumentPassword", kDefaultDocumentPassword);
}

std::string setupPassword(const std::filesystem::path& exeDir) {
  return IniFile(exeDir / "Config.ini").readString("Archive", "SetupPassword", kDefaultSetupPassword);
}

}  // namespace varnok
