#pragma once
#include <filesystem>
#include <string>

namespace varnok {

// What intake takes from a tender: Configuration.xml of a packed tender file, or 项目信息.xml of
// an EDF tender file.
struct TenderInfo {
  std::string version;      // Configuration.xml "version"
  std::string addVersion;   // "addversion"
  std::string identifier;   // "prjguid"
  std::string projectName;
  std::string projectCode;
  std::string tenderee;
  std::string packageFileName;  // the attachment "招标工程量清单QX"
};

// Reads Configuration.xml; raises VarnokError with the reason when the file cannot be read, lacks
// "Summarys" or "Attachments", or names a package that is not a plain file name.
TenderInfo readTenderConfiguration(const std::filesystem::path& file);

// Reads 项目信息.xml (root children with "MarkCode" and "Content") into name, code and tenderee.
// Raises VarnokError when the file cannot be read.
void readProjectInfoXml(const std::filesystem::path& file, TenderInfo& info);

}  // namespace varnok
