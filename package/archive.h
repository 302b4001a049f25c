#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "package/zip_reader.h"
#include "package/zip_writer.h"

namespace varnok {

struct UnpackOptions {
  std::string password;
  bool recreateFolders = true;  // false: every entry goes straight into the target folder
  ZipSignatures signatures = kProgramZipSignatures;
};

struct UnpackResult {
  bool ok = false;     // at least one entry, and every entry extracted
  int entries = 0;
  int extracted = 0;
  std::string error;   // the first failure, for messages and logs
};

// Extracts every entry into target, overwriting existing files and keeping the stored times and
// permissions. Entries whose names are absolute or contain ".." are not extracted (so the result
// is a failure) and nothing is ever written outside target. Never raises for a bad archive.
UnpackResult unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& target,
                           const UnpackOptions& options, const ZipProgressFn& progress = {});

// Called by readEntries for each entry whose name is safe, with its relative path ("/" between
// folders; a folder's ends in "/" when folders are kept); a throw fails that entry.
using EntryHandler = std::function<void(int index, const std::string& path)>;

// Goes through the entries as unpackArchive does (the same name checks, counts, failure texts and
// stop at a wrong password), handing each to handle instead of writing it. A failure to create
// the reader is the caller's; nothing here raises for a bad entry.
UnpackResult readEntries(const ZipReader& reader, const UnpackOptions& options, const EntryHandler& handle);

// Reads every file entry into files by its relative path, as unpackArchive would extract it, for
// a caller that only looks: nothing is written. Entries are read side by side on a few threads;
// of several failures, a refused name is reported before a read that failed.
UnpackResult readArchiveInto(const ZipReader& reader, const UnpackOptions& options,
                             std::map<std::string, std::string>& files);

// One file to pack and its name in the archive ("/" between folders).
struct PackItem {
  std::filesystem::path source;
  std::string name;
  bool operator==(const PackItem&) const = default;
};

// Every regular file below folder (sorted by name, sub-folders included), named relative to root.
std::vector<PackItem> folderItems(const std::filesystem::path& root, const std::filesystem::path& folder);

struct PackResult {
  bool ok = false;
  int added = 0;
  std::string error;
};

// Writes the items that exist (a missing source is skipped, as is a name already added) into a new
// archive replacing the target. On failure the target is left as it was.
PackResult packFiles(const std::filesystem::path& archive, const std::vector<PackItem>& items,
                     const ZipWriteOptions& options, const ZipProgressFn& progress = {});

}  // namespace varnok
