/*
 * Takes in a tender file for a new bid project. TenderIntake holds the dialog's state: browse or
 * importFile runs importSteps, which clears fields, copies the file into ProjectDir/"投标文件", and
 * tells a packed file from an EDF one with parsePackedTenderFile. A packed file has its payload
 * extracted over the copy, unpacked there, and Configuration.xml read. An EDF file is streamed by
 * EdfReader into a summary XML and a package. confirm then records the result in BusConf.xml and
 * Version.ini. openTenderFile is the main frame's path, reading any file as EDF and recording its
 * additional version.
 */
#include "package/tender_intake.h"

#include <fmt/format.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "package/bus_conf.h"
#include "package/edf_reader.h"
#include "package/payload_archive.h"
#include "package/tender_file.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/ini_file.h"
#include "shell/fault_point.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

std::string now() {
  // localtime_r fills a local tm without shared state, formatted as year-month-day
  // hours:minutes:seconds.
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// A string of only blanks, tabs and line ends becomes empty.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Empties (or creates) the folder tenders are unpacked into and copies the file there.
// A file chosen from inside that folder is moved aside first, so emptying the folder cannot lose it.
fs::path freshCopy(const fs::path& bidDir, const fs::path& file) {
  std::error_code ec;
  fs::path source = file;
  fs::path aside;
  // If equivalent fails, for instance because a path is missing, it returns false with ec set, and
  // the plain copy path is taken.
  if (fs::exists(bidDir, ec) && fs::equivalent(file.parent_path(), bidDir, ec)) {
    // The aside name is in the parent of bidDir, outside the folder about to be cleared.
    aside = bidDir.parent_path() / (guidToString(newGuid()) + ".tmp");
    faultPoint("rename");
    // A throwing rename stops everything before the folder is touched.
    fs::rename(file, aside);
    source = aside;
  }
  if (fs::exists(bidDir, ec)) clearFolder(bidDir);
  fs::create_directories(bidDir);
  const fs::path copy = bidDir / file.filename();
  if (!aside.empty()) {
    faultPoint("rename");
    // The moved file returns under its own name, so no copy is made.
    fs::rename(aside, copy);
  } else {
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  }
  return copy;
}

}  // namespace

TenderIntake::TenderIntake(const Folders& folders, UiPort& ui)
    : folders_(folders), ui_(ui), bidDir_(folders.projectDir / "投标文件") {}

void TenderIntake::addLog(const std::string& text) {
  log_.push_back(now() + " : " + text);
  if (onLog) onLog(log_.back());
}

void TenderIntake::clearFields() {
  info_ = TenderInfo{};
  log_.clear();
}

void TenderIntake::browse() {
  // Both buttons are off during the import and are switched back on afterwards, also when nothing
  // was chosen.
  importEnabled_ = okEnabled_ = false;
  const std::string chosen = ui_.chooseOpenFile("", kFilter, folders_.exeDir.string());
  std::error_code ec;
  if (!chosen.empty() && fs::is_regular_file(chosen, ec)) {
    importFile(chosen);
  } else {
    // A cancelled or non-file choice clears the path, so confirm refuses.
    tenderPath_.clear();
  }
  importEnabled_ = okEnabled_ = true;
}

void TenderIntake::importFile(const fs::path& chosen) {
  importEnabled_ = okEnabled_ = false;
  try {
    importSteps(chosen);
  } catch (const std::exception& e) {
    addLog(e.what());
  }
  importEnabled_ = okEnabled_ = true;
}

void TenderIntake::importSteps(const fs::path& chosen) {
  clearFields();
  tenderPath_ = chosen.string();
  const fs::path copy = freshCopy(bidDir_, chosen);

  addLog("正在验证招标文件...");
  std::string bytes;
  {
    std::ifstream in(copy, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The check reads the copy, and the bytes are released before unpacking.
  if (parsePackedTenderFile(bytes)) {
    bytes.clear();
    importPacked(copy);
  } else {
    // The EDF path reads the chosen file, not the copy.
    importEdf(chosen);
  }
}

bool TenderIntake::importPacked(const fs::path& copy) {
  addLog("正在解密招标文件...");
  const fs::path temp = bidDir_ / (guidToString(newGuid()) + ".tmp");
  std::error_code ec;
  if (!writeTenderPayload(copy, temp)) {
    fs::remove(temp, ec);
    addLog("解密招标文件失败");
    return false;
  }
  // The payload replaces the copy, so the copy now holds the archive that is unpacked next.
  fs::copy_file(temp, copy, fs::copy_options::overwrite_existing, ec);
  fs::remove(temp, ec);

  addLog("正在解压文件...");
  std::string why;
  if (!unpackPayload(copy, bidDir_, &why)) {
    addLog(why);
    addLog("文件解压失败");
    return false;
  }
  const fs::path config = bidDir_ / "Configuration.xml";
  // A payload without Configuration.xml still counts as success, with info_ left empty.
  if (fs::exists(config, ec)) {
    try {
      info_ = readTenderConfiguration(config);
      addLog("招标文件解析完成");
    } catch (const std::exception& e) {
      addLog(e.what());
      addLog("招标文件解析失败");
      return false;
    }
  }
  return true;
}

void TenderIntake::importEdf(const fs::path& chosen) {
  addLog("正在解密招标文件...");
  EdfReader reader(folders_.exeDir, ui_);
  reader.open(chosen);
  const fs::path summary = bidDir_ / "项目信息.xml";
  // Whether the summary file appears is what decides if the tender is valid.
  reader.stream("summary", summary);
  std::error_code ec;
  if (!fs::exists(summary, ec)) {
    addLog("无效招标文件");
    return;
  }
  fs::path package = chosen.filename();
  package.replace_extension(".QX");
  const std::string result = reader.stream("BUSINESS_QX", bidDir_ / package);
  // Only the file name is kept; packagePath checks later whether it exists in bidDir_.
  info_.packageFileName = fs::path(result).filename().string();
  info_.version = reader.param("DocumentVersion");
  info_.identifier = reader.param("DocumentIdentifier");
  readProjectInfoXml(summary, info_);
  addLog("招标文件解析完成");
  reader.close();
}

std::optional<fs::path> TenderIntake::packagePath() const {
  if (info_.packageFileName.empty()) return std::nullopt;
  const fs::path p = bidDir_ / info_.packageFileName;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  return p;
}

bool TenderIntake::confirm(TPrjAttri& attri) {
  // A path of only blanks counts as not imported.
  if (trimmed(tenderPath_).empty()) {
    ui_.info("招标文件未导入,请先导入招标文件！");
    return false;
  }
  attri.ProjectName = info_.projectName;
  attri.ProjectGuid = info_.identifier;
  // Written before Version.ini; fields can be empty when Configuration.xml was absent.
  writeBusConfIdentity(folders_.exeDir, info_.version, info_.identifier, info_.projectName);
  IniFile version(folders_.exeDir / "Version.ini");
  version.writeString("ZBFileInfo", "Version", info_.version);
  version.writeString("ZBFileInfo", "ProjectID", info_.identifier);
  version.writeString("ZBFileInfo", "ProjectName", info_.projectName);
  version.save();
  // Cleared so that a second confirm without a new import is refused.
  tenderPath_.clear();
  return true;
}

OpenedTender openTenderFile(const Folders& folders, UiPort& ui, const fs::path& file) {
  const fs::path bidDir = folders.projectDir / "投标文件";
  const fs::path copy = freshCopy(bidDir, file);
  OpenedTender opened;
  EdfReader reader(folders.exeDir, ui);
  reader.open(copy);
  const fs::path summary = bidDir / "项目信息.xml";
  reader.stream("summary", summary);
  fs::path package = copy.filename();
  package.replace_extension(".QX");
  const std::string result = reader.stream("BUSINESS_QX", bidDir / package);
  // The version here is DocumentAdditionalVersion, where importEdf takes DocumentVersion.
  opened.info.version = reader.param("DocumentAdditionalVersion");
  opened.info.identifier = reader.param("DocumentIdentifier");
  reader.close();
  std::error_code ec;
  if (fs::exists(summary, ec)) {
    try {
      // A summary that fails to parse leaves name, code and tenderee empty.
      readProjectInfoXml(summary, opened.info);
    } catch (const std::exception&) {
      // The name stays empty, as it would with a summary lacking it.
    }
  }
  // BusConf.xml is written even when no summary was produced.
  writeBusConfIdentity(folders.exeDir, opened.info.version, opened.info.identifier, opened.info.projectName);
  // The package path is set only when the reader did not report failure and the file exists.
  if (result != kEdfReadFailed && fs::is_regular_file(result, ec)) opened.packagePath = fs::path(result);
  return opened;
}

}  // namespace varnok
