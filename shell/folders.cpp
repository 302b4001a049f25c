#include "shell/folders.h"

#include <sys/stat.h>

#include <vector>

namespace varnok {
namespace fs = std::filesystem;
namespace {

// Entries are listed before anything is deleted or created, so the walk never sees its own changes.
std::vector<fs::path> listFolder(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::path> out;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

// A folder may be write- or search-protected; the owner takes the rights back before emptying it.
void unprotect(const fs::path& folder, std::error_code& ec) {
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
}

bool clearBelow(const fs::path& folder) {
  std::error_code ec;
  auto entries = listFolder(folder, ec);
  if (ec) return false;
  for (const auto& entry : entries) {
    auto status = fs::symlink_status(entry, ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
      unprotect(entry, ec);
      if (ec || !clearBelow(entry)) return false;
    }
    if (!fs::remove(entry, ec) || ec) return false;
  }
  return true;
}

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool valid = false;
};

FileId fileId(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

void deleteBelowAndSelf(const fs::path& p, const FileId& keep) {
  std::error_code ec;
  auto status = fs::symlink_status(p, ec);
  if (ec || !fs::exists(status)) return;
  if (fs::is_directory(status)) {
    unprotect(p, ec);
    for (const auto& entry : listFolder(p, ec)) deleteBelowAndSelf(entry, keep);
    // Fails, as it should, for the folders that still hold the spared file.
    fs::remove(p, ec);
    return;
  }
  if (!fs::is_symlink(status) && keep.valid) {
    auto id = fileId(p);
    if (id.valid && id.device == keep.device && id.inode == keep.inode) return;
  }
  fs::remove(p, ec);
}

void copyBelow(const fs::path& source, const fs::path& target, const fs::path& top) {
  std::error_code ec;
  for (const auto& entry : listFolder(source, ec)) {
    // Copying a folder into one of its own sub-folders must not copy the copy.
    if (fs::equivalent(entry, top, ec)) continue;
    auto to = target / entry.filename();
    auto status = fs::symlink_status(entry, ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      fs::create_directory(to, ec);
      copyBelow(entry, to, top);
    } else if (fs::is_symlink(status)) {
      fs::copy_symlink(entry, to, ec);
    } else {
      fs::copy_file(entry, to, fs::copy_options::skip_existing, ec);
    }
  }
}

}  // namespace

bool clearFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  return clearBelow(folder);
}

void deleteFolderTree(const fs::path& folder) { deleteFolderTree(folder, "/proc/self/exe"); }

void deleteFolderTree(const fs::path& folder, const fs::path& keep) {
  deleteBelowAndSelf(folder, fileId(keep));
}

bool copyFolderTree(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_directory(source, ec) || fs::is_empty(source, ec) || ec) return false;
  fs::create_directories(target, ec);
  if (!fs::is_directory(target, ec)) return false;
  copyBelow(source, target, target);
  return true;
}

bool isRegularFile(const std::filesystem::path& file) {
  std::error_code ec;
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

}  // namespace varnok
