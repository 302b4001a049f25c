#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/vn_database.h"

namespace varnok {

// What a sub-project needs from the project window that owns it.
class SubProjectHost {
 public:
  virtual ~SubProjectHost() = default;
  virtual std::filesystem::path workDir() const = 0;
  // The name a new bound sub-project gets when none is given.
  virtual std::string defaultSubProjectName() const = 0;
};

// One sub-project: its identity and its table set, loaded from its table file in WorkDir.
class TSPrjData {
 public:
  // An empty fileName with a non-empty guid becomes WorkDir/<guid>.dat. A bound sub-project
  // without a name takes the window's default name. Opens the table set at once; given the table
  // file's bytes as image, loads them into a table set in memory and neither reads nor creates the
  // file.
  TSPrjData(SubProjectHost* window, bool bound, int index, std::filesystem::path fileName, std::string name,
            std::string billGuid, std::string guid, const std::string* image = nullptr);
  ~TSPrjData();
  TSPrjData(const TSPrjData&) = delete;
  TSPrjData& operator=(const TSPrjData&) = delete;

  bool bound() const { return bound_; }
  SubProjectHost* window() const { return window_; }
  const std::string& guid() const { return guid_; }
  const std::string& billGuid() const { return billGuid_; }
  void setBillGuid(std::string g) { billGuid_ = std::move(g); }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  int index() const { return index_; }
  const std::filesystem::path& fileName() const { return fileName_; }
  TVnDataBase& database() { return *database_; }
  const TVnDataBase& database() const { return *database_; }

  // Creates the table set on the file (an empty table file when missing) and loads every table.
  void open();

 private:
  SubProjectHost* window_;
  bool bound_;
  int index_;
  std::filesystem::path fileName_;
  std::string name_;
  std::string billGuid_;
  std::string guid_;
  std::unique_ptr<TVnDataBase> database_;
};

// Reads the sub-project list of WorkDir/ATemp.xml and creates a bound sub-project for each entry.
// A project without any (saved before sub-projects existed) becomes one sub-project named after
// the project, its data copied from WorkDir/ATemp.dat into a new GUID-named table file.
// Raises VarnokError when ATemp.xml cannot be read or names a table file outside WorkDir.
// Given tables, each sub-project loads from the bytes it returns for its table file's name (a
// package read into memory; the bytes need only last until the next call) and no table file is
// read, created or copied; tables raises VarnokError for a file it does not have.
using TableImageFn = std::function<const std::string&(const std::string& fileName)>;
std::vector<std::unique_ptr<TSPrjData>> openSubProjects(SubProjectHost& window, const std::string& projectName,
                                                        const TableImageFn& tables = {});

// Writes the sub-project list of WorkDir/ATemp.xml from the sub-projects, in order.
void saveSubProjectList(const std::filesystem::path& workDir, const std::vector<std::unique_ptr<TSPrjData>>& sprjs);

}  // namespace varnok
