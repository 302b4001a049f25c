#pragma once
// The tender or bid document: BusConf.xml filled from the project and PrjInfoConf.xml, then the
// package, the document PDF, BusConf.xml, the interface data and the tender bill folder packed
// under the document password.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnok {

// One row of the project's basic information as the document publishes it.
struct BasicInfoRow {
  std::string variable;  // 引用号
  std::string content;   // 内容
  std::string flagLock;  // FlagLock as text
};

struct DocumentBuild {
  std::filesystem::path exeDir, projectDir, workDir;
  bool tender = false;
  std::string projectName, companyName;
  std::filesystem::path package;   // P, already beside the document
  std::filesystem::path document;  // D': ".zbs" or ".tbs"
  std::filesystem::path pdf;       // the assembled document PDF
  std::vector<BasicInfoRow> basicInfo;
  std::string password;
};

struct DocumentBuildResult {
  bool ok = false;
  // What went wrong, for the user; "压缩失败！" leads it when the archive could not be written.
  std::string message;
};

inline constexpr const char* kArchiveFailedMessage = "压缩失败！";
inline constexpr const char* kInterfaceDataDescription = "招标标准接口数据";

// Fills ExeDir/BusConf.xml for the document (the files, "count", the ".xml" element of a tender
// and "projectinfo") and saves it. Raises VarnokError saying what is wrong.
void fillBusConf(const DocumentBuild& build);

// Builds the document; percent reports come from the archive worker. The previous document of
// the same name stays whole until the new one is complete.
DocumentBuildResult buildDocument(const DocumentBuild& build, const std::function<void(int)>& onPercent = {});

}  // namespace varnok
