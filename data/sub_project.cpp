/*
 * Builds a project's sub-projects from the list in WorkDir and writes that list back.
 * openSubProjects reads the entries and checks each file name. It constructs one TSPrjData per
 * entry, which either opens its table file or loads the bytes returned by the tables callback. A
 * project with no entries gets a single sub-project under a freshly generated GUID.
 * saveSubProjectList does the reverse and stores only each table file's bare name, so the list
 * stays relative to WorkDir.
 */
#include "data/sub_project.h"

#include <fmt/format.h>

#include "data/project_xml.h"
#include "shell/errors.h"
#include "shell/guid.h"

namespace varnok {
namespace fs = std::filesystem;

TSPrjData::TSPrjData(SubProjectHost* window, bool bound, int index, fs::path fileName, std::string name,
                     std::string billGuid, std::string guid, const std::string* image)
    : window_(window),
      bound_(bound),
      index_(index),
      fileName_(std::move(fileName)),
      name_(std::move(name)),
      billGuid_(std::move(billGuid)),
      guid_(std::move(guid)) {
  // Only a bound sub-project takes the host's default name; without a window nothing is filled in
  // and the name stays empty.
  if (bound_ && name_.empty() && window_) name_ = window_->defaultSubProjectName();
  if (fileName_.empty() && !guid_.empty()) {
    // Deriving the file name needs the host's WorkDir, so a sub-project known only by its GUID
    // cannot be placed without a window.
    if (!window_) throw VarnokError("子项目没有所属的工程窗口");
    // The GUID becomes a file name: anything but a GUID could lead out of the working folder.
    if (!parseGuid(guid_)) throw VarnokError(fmt::format("子项目标识无效：{}", guid_));
    fileName_ = window_->workDir() / (guid_ + ".dat");
  }
  // Reached when both fileName and guid are empty, leaving nothing to open.
  if (fileName_.empty()) throw VarnokError("子项目没有表文件");
  if (!image) {
    open();
    return;
  }
  // With an image the table set lives in memory under fileName_: the path still names it, but the
  // file is neither read nor created.
  database_ = std::make_unique<TVnDataBase>(fileName_, TVnDataBase::InMemory{});
  database_->loadAllFromImage({reinterpret_cast<const std::uint8_t*>(image->data()), image->size()});
}

TSPrjData::~TSPrjData() = default;

void TSPrjData::open() {
  database_ = std::make_unique<TVnDataBase>(fileName_);
  database_->loadAll();
}

std::vector<std::unique_ptr<TSPrjData>> openSubProjects(SubProjectHost& window, const std::string& projectName,
                                                        const TableImageFn& tables) {
  const fs::path workDir = window.workDir();
  const auto imageOf = [&tables](const fs::path& file) -> const std::string* {
    return tables ? &tables(file.filename().string()) : nullptr;
  };
  const auto entries = readSubProjectList(workDir / kProjectXmlName);
  std::vector<std::unique_ptr<TSPrjData>> out;
  int index = 0;
  for (const auto& e : entries) {
    if (!e.sprjfilename.empty() && !isPlainFileName(e.sprjfilename))
      throw VarnokError(fmt::format("子项目文件名无效：{}", e.sprjfilename));
    // An entry without a file name falls back to the GUID-named file, never to WorkDir itself.
    fs::path file = e.sprjfilename.empty() ? fs::path() : workDir / e.sprjfilename;
    // For an entry without a file name, the image is looked up under the name the constructor will
    // derive, <guid>.dat.
    const std::string* image = imageOf(file.empty() ? fs::path(e.sprjguid + ".dat") : file);
    out.push_back(std::make_unique<TSPrjData>(&window, true, index++, std::move(file), e.sprjname, e.qdguid,
                                              e.sprjguid, image));
  }
  // Falls through only when the list has no entries.
  if (!out.empty()) return out;

  const std::string guid = guidToString(newGuid());
  const fs::path legacy = workDir / "ATemp.dat";
  const fs::path target = workDir / (guid + ".dat");
  // In memory the legacy ATemp.dat bytes feed the new GUID-named sub-project directly, and nothing
  // is copied on disk.
  if (tables) {
    out.push_back(std::make_unique<TSPrjData>(&window, true, 0, fs::path(), projectName, "", guid,
                                              imageOf(legacy)));
    return out;
  }
  std::error_code ec;
  // Copies only when ATemp.dat exists and the target does not, so reopening never overwrites an
  // existing GUID file; with the error_code overload, a path whose status cannot be read counts as
  // missing.
  if (fs::exists(legacy, ec) && !fs::exists(target, ec)) fs::copy_file(legacy, target);
  out.push_back(std::make_unique<TSPrjData>(&window, true, 0, fs::path(), projectName, "", guid));
  return out;
}

void saveSubProjectList(const fs::path& workDir, const std::vector<std::unique_ptr<TSPrjData>>& sprjs) {
  std::vector<SubProjectEntry> entries;
  entries.reserve(sprjs.size());
  for (const auto& s : sprjs)
    entries.push_back({s->guid(), s->billGuid(), s->name(), s->fileName().filename().string()});
  writeSubProjectList(workDir / kProjectXmlName, entries);
}

}  // namespace varnok
