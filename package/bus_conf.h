#pragma once
#include <filesystem>
#include <string>

namespace varnok {

// ExeDir/"BusConf.xml", the descriptor a document carries.
inline constexpr const char* kBusConfName = "BusConf.xml";

// The default content, with Config.ini prjjjgf put in.
std::string defaultBusConf(const std::string& prjjjgf);
// Creates the file with the default content when it is missing.
void ensureBusConf(const std::filesystem::path& exeDir);

// Sets the root's "prjversion", "prjid", "prjname" and "prjjjgf" (Config.ini, read now) and
// saves; creates the file first when missing. Raises VarnokError when it cannot be read or saved.
void writeBusConfIdentity(const std::filesystem::path& exeDir, const std::string& version,
                          const std::string& identifier, const std::string& projectName);

// The package and the PDF a document's BusConf.xml names: the "name" of the first element among
// the root's grandchildren whose "type" is ".QX" or ".pdf". A name that is not a plain file name
// is no name of the document's; a missing or unreadable file names nothing.
struct DeliveredFiles {
  std::string package, pdf;
};
DeliveredFiles deliveredFiles(const std::filesystem::path& busConf);

}  // namespace varnok
