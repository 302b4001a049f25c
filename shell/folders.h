#pragma once
#include <filesystem>

namespace varnok {

// Deletes every file and sub-folder below folder and keeps folder itself. False when folder does
// not exist or anything cannot be deleted; the walk stops at the first failure.
bool clearFolder(const std::filesystem::path& folder);

// Deletes everything below folder and then folder itself, sparing the running program file and
// every folder that holds it. Errors are swallowed: what cannot be deleted stays.
void deleteFolderTree(const std::filesystem::path& folder);
// As above, sparing `keep` (and the folders holding it) instead of the program file.
void deleteFolderTree(const std::filesystem::path& folder, const std::filesystem::path& keep);

// Creates target if needed and copies every file and sub-folder of source into it. Files that
// already exist in target are left as they are. False when source is missing or holds nothing,
// or target cannot be created; other copy failures are ignored.
bool copyFolderTree(const std::filesystem::path& source, const std::filesystem::path& target);

// True for an existing regular file (or a link to one); false for anything else, errors included.
bool isRegularFile(const std::filesystem::path& file);

}  // namespace varnok
