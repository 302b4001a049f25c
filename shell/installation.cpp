/*
 * Derives an installation's folder layout from the executable's folder and reads its profile files
 * into plain records. readSettings fills Settings, readVersionIni fills VersionInfo, and
 * composeTitle combines VersionInfo with TsetInfo into the window title. Every read starts from
 * the struct's own defaults, so a missing file, section or key leaves that default in place.
 * readPrjjjgf and describeSettings go back to Config.ini on each call.
 */
#include "shell/installation.h"

#include <system_error>

#include "shell/ini_file.h"

namespace varnok {

Folders Folders::under(const std::filesystem::path& exeDir) {
  Folders f;
  f.exeDir = exeDir;
  f.projectDir = exeDir / "我的工程";
  f.workDir = f.projectDir / "Temp";
  f.tenderFilesDir = exeDir / "招标文件";
  f.bidFilesDir = exeDir / "投标文件";
  f.scratchDir = exeDir / "TempDir";
  return f;
}

void Folders::prepare() const {
  // The throwing create_directories overload is used, so a failure raises
  // std::filesystem::filesystem_error. Missing parents are created, and an existing folder is no
  // error.
  std::filesystem::create_directories(projectDir);
  std::filesystem::create_directories(workDir);
}

Settings readSettings(const std::filesystem::path& exeDir) {
  Settings s;
  const IniFile config(exeDir / "Config.ini");
  // Each read passes the current field as its default, so only a key present with a usable value
  // changes it.
  s.TimeOut = config.readInteger("Other", "TimeOut", s.TimeOut);
  s.ShowReportPDF = config.readBool("Other", "ShowReportPDF", s.ShowReportPDF);
  s.CanPrintReport = config.readBool("Other", "CanPrintReport", s.CanPrintReport);

  const IniFile set(exeDir / "Setting.ini");
  s.IsImportQDUnitPrice = set.readBool("Set", "IsImportQDUnitPrice", s.IsImportQDUnitPrice);
  s.IsImportJBXX = set.readInteger("Set", "IsImportJBXX", s.IsImportJBXX);
  s.IsError = set.readInteger("Set", "IsError", s.IsError);
  s.BZSM = set.readBool("Set", "BZSM", s.BZSM);
  s.ZJCX = set.readBool("Set", "ZJCX", s.ZJCX);
  s.TBHFL = set.readBool("Set", "TBHFL", s.TBHFL);
  s.MustFix = set.readBool("Set", "MustFix", s.MustFix);
  s.NeedGetByWeb = set.readBool("Set", "NeedGetByWeb", s.NeedGetByWeb);
  s.NeedZBImportSXX = set.readBool("Set", "NeedZBImportSXX", s.NeedZBImportSXX);
  s.NeedZBImportBDJ = set.readBool("Set", "NeedZBImportBDJ", s.NeedZBImportBDJ);
  // kFlszZyKey begins with a blank, but findKey trims the requested key, so it matches a FLSZ_ZY
  // entry in the file.
  s.FLSZ_ZY = set.readBool("Set", kFlszZyKey, s.FLSZ_ZY);
  return s;
}

std::string readPrjjjgf(const std::filesystem::path& exeDir) {
  return IniFile(exeDir / "Config.ini").readString("Other", "prjjjgf", "");
}

// Values come from s, except prjjjgf, which is read from Config.ini during this call.
std::vector<SettingRow> describeSettings(const Settings& s, const std::filesystem::path& exeDir) {
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  auto i = [](int v) { return std::to_string(v); };
  return {
      {"Config.ini", "Other", "TimeOut", i(s.TimeOut)},
      {"Config.ini", "Other", "ShowReportPDF", b(s.ShowReportPDF)},
      {"Config.ini", "Other", "CanPrintReport", b(s.CanPrintReport)},
      {"Config.ini", "Other", "prjjjgf", readPrjjjgf(exeDir)},
      {"Setting.ini", "Set", "IsImportQDUnitPrice", b(s.IsImportQDUnitPrice)},
      {"Setting.ini", "Set", "IsImportJBXX", i(s.IsImportJBXX)},
      {"Setting.ini", "Set", "IsError", i(s.IsError)},
      {"Setting.ini", "Set", "BZSM", b(s.BZSM)},
      {"Setting.ini", "Set", "ZJCX", b(s.ZJCX)},
      {"Setting.ini", "Set", "TBHFL", b(s.TBHFL)},
      {"Setting.ini", "Set", "MustFix", b(s.MustFix)},
      {"Setting.ini", "Set", "NeedGetByWeb", b(s.NeedGetByWeb)},
      {"Setting.ini", "Set", "NeedZBImportSXX", b(s.NeedZBImportSXX)},
      {"Setting.ini", "Set", "NeedZBImportBDJ", b(s.NeedZBImportBDJ)},
      {"Setting.ini", "Set", kFlszZyKey, b(s.FLSZ_ZY)},
  };
}

VersionInfo readVersionIni(const std::filesystem::path& exeDir) {
  const IniFile ini(exeDir / "Version.ini");
  VersionInfo v;
  // exists() distinguishes a missing file from one without these keys; each string read below is
  // empty when its key is missing.
  v.present = ini.exists();
  v.ZBTitle = ini.readString("SoftVersion", "ZBTitle");
  v.TBTitle = ini.readString("SoftVersion", "TBTitle");
  v.AreaName = ini.readString("SoftVersion", "AreaName");
  v.AreaNo = ini.readString("SoftVersion", "AreaNo");
  v.VersionNo = ini.readString("SoftVersion", "VersionNo");
  return v;
}

std::string composeTitle(const TsetInfo& setInfo, const VersionInfo& version) {
  std::string title = setInfo.AppTitle.empty() ? std::string(kDefaultAppTitle) : setInfo.AppTitle;
  // Example: tender mode with ZBTitle "Z", AreaName "A", AreaNo "1" and VersionNo "2" gives
  // "Z-A.1-2".
  if (version.present && !version.AreaName.empty() && !version.AreaNo.empty() && !version.VersionNo.empty()) {
    const std::string& modeTitle = setInfo.IsTender ? version.ZBTitle : version.TBTitle;
    title = modeTitle + "-" + version.AreaName + "." + version.AreaNo + "-" + version.VersionNo;
  }
  return title;
}

std::filesystem::path executableFolder() {
  std::error_code ec;
  // /proc/self/exe is the Linux procfs link to the running binary. If it cannot be read, the
  // current working directory is used instead.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

}  // namespace varnok
