#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// Installation settings: one record for the whole run.
struct TsetInfo {
  bool IsTender = false;
  std::string AppTitle;
  std::string AboutText;  // "$" stands for a line break
};

// Attributes of the open project.
struct TPrjAttri {
  std::string CompanyName;
  std::string ProjectName;
  std::string ProjectPassword;
  std::string ListLockPassword;
  std::string DocumentLabel;
  std::string ProjectGuid;
  std::string PricingSoftwareCode;
  std::string MachineStamp;
  std::string GeneratingMark;
  std::string Basis = "2018";
};

// The folders of an installation, all derived from its installation folder.
struct Folders {
  std::filesystem::path exeDir;
  std::filesystem::path projectDir;      // "我的工程"
  std::filesystem::path workDir;         // "我的工程/Temp"
  std::filesystem::path tenderFilesDir;  // "招标文件"
  std::filesystem::path bidFilesDir;     // "投标文件"
  std::filesystem::path scratchDir;      // "TempDir"

  static Folders under(const std::filesystem::path& exeDir);
  // Creates ProjectDir and WorkDir when missing.
  void prepare() const;
};

// Config.ini [Other] and Setting.ini [Set], read once when the main frame starts.
struct Settings {
  int TimeOut = 10000;  // seconds
  bool ShowReportPDF = false;
  bool CanPrintReport = true;

  bool IsImportQDUnitPrice = false;
  int IsImportJBXX = 0;
  int IsError = 0;
  bool BZSM = false;
  bool ZJCX = false;
  bool TBHFL = false;
  bool MustFix = false;
  bool NeedGetByWeb = true;
  bool NeedZBImportSXX = false;
  bool NeedZBImportBDJ = false;
  bool FLSZ_ZY = false;
};

// Keys of the settings as the program asks for them; the last one begins with a blank.
inline constexpr const char* kFlszZyKey = " FLSZ_ZY";

Settings readSettings(const std::filesystem::path& exeDir);
// Config.ini [Other] prjjjgf: read at each use, never cached.
std::string readPrjjjgf(const std::filesystem::path& exeDir);

// One setting with the file, section and key it comes from and its effective value as text.
struct SettingRow {
  std::string file, section, key, value;
};
std::vector<SettingRow> describeSettings(const Settings& s, const std::filesystem::path& exeDir);

// Version.ini [SoftVersion].
struct VersionInfo {
  bool present = false;
  std::string ZBTitle, TBTitle, AreaName, AreaNo, VersionNo;
};
VersionInfo readVersionIni(const std::filesystem::path& exeDir);

inline constexpr const char* kDefaultAppTitle = "varnok";

// The application title: the mode's title from Version.ini with area and version when all three
// are given, else the setinfo title, else the default.
std::string composeTitle(const TsetInfo& setInfo, const VersionInfo& version);

// Everything process-wide, passed explicitly to whatever needs it.
struct AppContext {
  Folders folders;
  TsetInfo setInfo;
  Settings settings;
  std::string appTitle = kDefaultAppTitle;
  std::optional<TPrjAttri> prjAttri;  // only while a project is open
  bool busy = false;                  // a check run or repair is under way
};

// The folder of the running executable.
std::filesystem::path executableFolder();

}  // namespace varnok
