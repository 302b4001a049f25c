#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "package/archive.h"
#include "shell/installation.h"

namespace varnok {

// What goes into the project package, in order: the fixed companions, the tender bill folder,
// the description PDFs the settings and the mode ask for, every sub-project table file and
// specialty file named in ATemp.xml, then ATemp.xml and Info.ini. Files that do not exist are left
// out. Creates ATemp.xml when missing. Raises VarnokError when ATemp.xml names a file that is not
// a plain name inside the working folder.
std::vector<PackItem> packageItems(const std::filesystem::path& workDir, bool isTender, const Settings& settings);

struct PackageResult {
  bool ok = false;
  std::string error;
};

// Rewrites the sub-project table files whose blocks were updated in place into their plain
// layout (blocks in directory order without gaps), as a package carries them.
void compactTableFiles(const std::filesystem::path& workDir);

// Packs the working folder into packagePath (its read-only mark cleared and the old file deleted
// first), its table files compacted first. A failure leaves no archive behind; the caller shows "压缩文件失败".
PackageResult packWorkingFolder(const std::filesystem::path& workDir, const std::filesystem::path& packagePath,
                                const std::string& password, bool isTender, const Settings& settings);

// Extracts an archive into a folder, recreating stored folders and overwriting files: true only
// when the archive has entries and every one was extracted.
bool unpackPackage(const std::filesystem::path& archive, const std::filesystem::path& target,
                   const std::string& password, std::string* error = nullptr);

}  // namespace varnok
