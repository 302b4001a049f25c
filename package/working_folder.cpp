#include "package/working_folder.h"

#include <fmt/format.h>

#include "data/project_xml.h"
#include "data/table_file.h"
#include "shell/errors.h"

namespace varnok {
namespace fs = std::filesystem;

std::vector<PackItem> packageItems(const fs::path& workDir, bool isTender, const Settings& settings) {
  std::vector<PackItem> items;
  std::error_code ec;
  const auto add = [&](const std::string& name) {
    if (fs::is_regular_file(workDir / name, ec)) items.push_back({workDir / name, name});
  };
  for (const char* name : {"ATemp.zb", "ATemp.tb", "FLSZ.ini", "ATemp.arr", "ZB.xml"}) add(name);
  for (auto& item : folderItems(workDir, workDir / "招标清单")) items.push_back(std::move(item));
  add("Version.ini");
  if (settings.BZSM) {
    add("招标说明.pdf");
    if (!isTender) add("投标说明.pdf");
  }
  if (settings.TBHFL && !isTender) add("投标函附录.pdf");

  const fs::path xml = workDir / kProjectXmlName;
  ensureProjectXml(xml);
  const auto checked = [](const std::string& name) {
    if (!isPlainFileName(name)) throw VarnokError(fmt::format("工程文件中的文件名无效：{}", name));
    return name;
  };
  for (const auto& sprj : readSubProjectList(xml))
    if (!sprj.sprjfilename.empty()) add(checked(sprj.sprjfilename));
  // A specialty item's name with a folder part names no file of the project: it is left out like a
  // name whose file does not exist, and the window says so when the project opens.
  for (const auto& name : specialtyFileNames(xml))
    if (isPlainFileName(name)) add(name);
  add(kProjectXmlName);
  add("Info.ini");
  return items;
}

void compactTableFiles(const fs::path& workDir) {
  for (const auto& sprj : readSubProjectList(workDir / kProjectXmlName)) {
    std::error_code ec;
    if (!isPlainFileName(sprj.sprjfilename) || !fs::is_regular_file(workDir / sprj.sprjfilename, ec)) continue;
    try {
      TFileIO(workDir / sprj.sprjfilename).compact();
    } catch (const TableFileError&) {
      // Not a table file of ours: it goes into the package as it is, as it always did.
    }
  }
}

PackageResult packWorkingFolder(const fs::path& workDir, const fs::path& packagePath, const std::string& password,
                                bool isTender, const Settings& settings) {
  PackageResult result;
  try {
    // The old package goes only when the new one is complete (the writer renames its finished
    // file over it): a failed pack must not cost the user the package they had.
    std::error_code ec;
    if (fs::exists(packagePath, ec)) fs::permissions(packagePath, fs::perms::owner_write, fs::perm_options::add, ec);
    const auto items = packageItems(workDir, isTender, settings);
    compactTableFiles(workDir);
    ZipWriteOptions options;
    options.password = password;
    const auto packed = packFiles(packagePath, items, options);
    result.ok = packed.ok;
    result.error = packed.error;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

bool unpackPackage(const fs::path& archive, const fs::path& target, const std::string& password, std::string* error) {
  UnpackOptions options;
  options.password = password;
  const auto result = unpackArchive(archive, target, options);
  if (error) *error = result.error;
  return result.ok;
}

}  // namespace varnok
