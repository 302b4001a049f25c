#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "shell/encoding.h"
#include "support/scripted_ui.h"
#include "window/data_control.h"
#include "window/grid_catalog.h"
#include "shell/ini_file.h"

namespace varnok::test {

inline std::filesystem::path bundledHome() { return std::filesystem::path(VARNOK_HOME_DIR); }
inline std::filesystem::path bundledInstallation() {
  return std::filesystem::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default";
}
inline const IniFile& bundledGridColumns() {
  static const IniFile ini(bundledInstallation() / "GridColumns.ini");
  return ini;
}
// A profile file written in UTF-8 in the test, read as the program reads GBK files.
inline IniFile iniFromText(std::string_view utf8) { return IniFile::fromText(utf8ToGbk(utf8)); }

}  // namespace varnok::test
