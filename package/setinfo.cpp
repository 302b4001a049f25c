/*
 * Makes and reads the password-protected "setinfo" installation archive. makeSetinfoArchive writes
 * setinfo.ini with IniFile into a private temporary folder, then packs it, and the start picture
 * if given, with ZipWriter. readInstallationSetInfo goes the other way: it opens the archive with
 * ZipReader and decrypts the first setinfo.ini entry with setupPassword. It writes that entry to a
 * temporary folder and parses it with readSetInfoIni. Each of the two functions removes its
 * temporary folder on success and on failure.
 */
#include "package/setinfo.h"

#include <stdlib.h>

#include <fstream>

#include "package/archive.h"
#include "shell/archive_passwords.h"
#include "shell/ini_file.h"

namespace varnok {
namespace fs = std::filesystem;

void makeSetinfoArchive(const fs::path& archive, const SetinfoContent& content, const std::string& password) {
  // The INI text is made by the INI writer so that it is GBK like every other settings file.
  char pattern[] = "/tmp/varnok-setinfo-XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer itself and creates the folder with mode 0700.
  if (!::mkdtemp(pattern)) throw ZipError(ZipError::Kind::Io, "无法创建临时文件夹");
  const fs::path temp = pattern;
  try {
    IniFile ini(temp / "setinfo.ini");
    // makside is "1" for a tender installation and "2" for any other.
    ini.writeString("setting", "makside", content.tender ? "1" : "2");
    ini.writeString("setting", "Other_1", content.title);
    ini.writeString("setting", "Other_3", content.about);
    ini.save();
    ZipWriteOptions options;
    options.password = password;
    ZipWriter writer(archive, options);
    writer.addFile(temp / "setinfo.ini", "setinfo.ini");
    if (content.startPicture) writer.addFile(*content.startPicture, "start.jpg");
    writer.finish();
  } catch (...) {
    std::error_code ec;
    // The temporary folder is removed before the error goes on, leaving any partly written archive
    // as ZipWriter left it.
    fs::remove_all(temp, ec);
    throw;
  }
  std::error_code ec;
  fs::remove_all(temp, ec);
}

bool extractSetup(const fs::path& archive, const fs::path& target, const std::string& password) {
  UnpackOptions options;
  options.password = password;
  // With recreateFolders false, the entries land directly in target, whatever folders they were
  // stored under.
  options.recreateFolders = false;
  return unpackArchive(archive, target, options).ok;
}

StartupState startUpInstallation(const Folders& folders) { return startUp(folders, extractSetup); }

TsetInfo readInstallationSetInfo(const fs::path& exeDir) {
  std::error_code ec;
  // With no archive, the defaults come back without a temporary folder being made.
  if (!fs::is_regular_file(exeDir / "setinfo", ec)) return {};
  char pattern[] = "/tmp/varnok-setinfo-XXXXXX";
  if (!::mkdtemp(pattern)) return {};
  const fs::path temp = pattern;
  TsetInfo info;
  try {
    const ZipReader reader(exeDir / "setinfo");
    for (int i = 0; i < static_cast<int>(reader.entries().size()); ++i) {
      const auto& name = reader.entries()[static_cast<std::size_t>(i)].name;
      // For a name without '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is
      // compared; "conf/setinfo.ini" also matches.
      if (name.substr(name.rfind('/') + 1) != "setinfo.ini") continue;
      const std::string bytes = reader.read(i, setupPassword(exeDir));
      std::ofstream(temp / "setinfo.ini", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      info = readSetInfoIni(temp / "setinfo.ini");
      break;
    }
  } catch (const std::exception&) {
    // Any failure, including one after a partial read, gives the defaults.
    info = TsetInfo{};
  }
  fs::remove_all(temp, ec);
  return info;
}

}  // namespace varnok
