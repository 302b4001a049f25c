#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_list.h"
#include "data/table_catalog.h"
#include "data/vn_database.h"

namespace varnok {

// The project XML file "ATemp.xml": the root element as a new project gets it.
inline constexpr std::string_view kProjectXmlSkeleton =
    "<bus prjversion=\"1\" prjname=\"\" companyname=\"\" prjid=\"\" version=\"1.0.0.1\" prjlawer=\"\" "
    "prjzjy=\"\" prjtype=\"sl\"> </bus>";
inline constexpr const char* kProjectXmlName = "ATemp.xml";

// Creates the file (and its folder) with the skeleton when it does not exist.
void ensureProjectXml(const std::filesystem::path& file);

// True for a name that stays inside its folder: no folder part, not "." or "..", no NUL, not
// empty. Names read from project files pass this before they are joined to the working folder.
bool isPlainFileName(std::string_view name);

// Basic information kept in ATemp.xml ("jbxxs"/"jbxx").
class TJBXXXmlDataList : public TJBXXDataList {
 public:
  // True when at least one element was read completely. A missing or unreadable file, or a file
  // without "jbxxs", leaves the list as it is.
  bool loadFromXml(const std::filesystem::path& file);
  // Replaces the "jbxxs" element that loading reads (creating the file when missing). Raises
  // VarnokError when the file exists but is not XML, so a damaged file is never overwritten.
  void saveToXml(const std::filesystem::path& file) const;
};

// Specialty items kept in ATemp.xml ("qtzyxms"/"qtzyxm").
class TQTZYXMXmlDataList : public TQTZYXMDataList {
 public:
  bool loadFromXml(const std::filesystem::path& file);
  void saveToXml(const std::filesystem::path& file) const;
};

// The project-level table set: only JBXX and QTZYXM, bound to ATemp.xml.
class TVnXmlDataBase {
 public:
  // Creates the file with the skeleton when missing.
  explicit TVnXmlDataBase(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }
  TJBXXXmlDataList& basicInfo() { return jbxx_; }
  const TJBXXXmlDataList& basicInfo() const { return jbxx_; }
  TQTZYXMXmlDataList& specialtyItems() { return qtzyxm_; }
  const TQTZYXMXmlDataList& specialtyItems() const { return qtzyxm_; }
  // JBXX or QTZYXM; raises VarnokError for the other tables, which this set does not hold.
  TDataList& list(TableId id);

  // Loads JBXX, then QTZYXM; the result is JBXX's.
  bool loadAll();
  // Loads the list if it is one of the two; false otherwise.
  bool loadOne(TDataList& list);
  void saveAll(const ProgressFn& progress = {});
  void saveOne(const TDataList& list);

 private:
  std::filesystem::path file_;
  TJBXXXmlDataList jbxx_;
  TQTZYXMXmlDataList qtzyxm_;
};

// One "sprj" element of the sub-project list, texts as stored.
struct SubProjectEntry {
  std::string sprjguid;
  std::string qdguid;
  std::string sprjname;
  std::string sprjfilename;
  bool operator==(const SubProjectEntry&) const = default;
};

// The "sprj" elements of the first "sprjs" of the file (created when missing), in order; a
// missing attribute reads as empty.
std::vector<SubProjectEntry> readSubProjectList(const std::filesystem::path& file);
// Replaces the "sprjs" element the reading takes with one holding the entries; other elements stay
// as they are.
void writeSubProjectList(const std::filesystem::path& file, const std::vector<SubProjectEntry>& entries);

// The "filename" attributes of the "qtzyxm" elements of the first "qtzyxms", in order (empty
// ones left out). A missing or unreadable file gives none.
std::vector<std::string> specialtyFileNames(const std::filesystem::path& file);

}  // namespace varnok
