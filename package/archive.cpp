#include "package/archive.h"
#include "shell/fault_point.h"
#include "shell/write_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace varnok {
namespace fs = std::filesystem;

namespace {

// The entry goes to a temporary file beside its target and is renamed over it: an existing file
// (or a link planted in its place) is replaced, never written through.
void extractEntry(const ZipReader& reader, int index, const fs::path& file, const std::string& password,
                  const ZipProgressFn& progress) {
  const ZipEntryInfo& e = reader.entries()[static_cast<std::size_t>(index)];
  fs::path temp = file;
  temp += fmt::format(".{}.part", ::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw ZipError(ZipError::Kind::Io, fmt::format("无法创建文件{}：{}", file.string(), std::strerror(errno)));
  try {
    reader.read(index, password, [&](const char* d, std::size_t n) {
      while (n > 0) {
        const ssize_t put = ::write(fd, d, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw ZipError(ZipError::Kind::Io, fmt::format("无法写入文件{}：{}", file.string(), std::strerror(errno)));
        d += put;
        n -= static_cast<std::size_t>(put);
      }
    }, progress);
    mode_t mode = 0644;
    if (const auto m = e.unixMode(); m != 0) mode = static_cast<mode_t>(m & 0777);
    if (e.readOnly()) mode &= static_cast<mode_t>(~0222);
    ::fchmod(fd, mode | 0400);
    const struct timespec times[2] = {{static_cast<time_t>(fromDosTime(e.dosTime)), 0},
                                      {static_cast<time_t>(fromDosTime(e.dosTime)), 0}};
    ::futimens(fd, times);
    if (::close(fd) != 0) throw ZipError(ZipError::Kind::Io, fmt::format("无法写入文件{}", file.string()));
  } catch (...) {
    ::close(fd);
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  std::error_code ec;
  journalBeforeReplace(file);
  faultPoint("rename");
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw ZipError(ZipError::Kind::Io, fmt::format("无法写入文件{}", file.string()));
  }
}

}  // namespace

UnpackResult unpackArchive(const fs::path& archive, const fs::path& target, const UnpackOptions& options,
                           const ZipProgressFn& progress) {
  UnpackResult result;
  auto fail = [&result](const std::string& text) {
    if (result.error.empty()) result.error = text;
  };
  try {
    const ZipReader reader(archive, options.signatures);
    result.entries = static_cast<int>(reader.entries().size());
    if (result.entries == 0) {
      result.error = "压缩文件中没有文件";
      return result;
    }
    fs::create_directories(target);
    for (int i = 0; i < result.entries; ++i) {
      const ZipEntryInfo& e = reader.entries()[static_cast<std::size_t>(i)];
      std::string path = safeEntryPath(e.name);
      if (path.empty()) {
        fail("压缩文件中的文件名不安全：" + e.name);
        continue;
      }
      try {
        if (!options.recreateFolders) {
          if (e.isFolder()) {
            ++result.extracted;
            continue;
          }
          path = path.substr(path.rfind('/') + 1);
        }
        const fs::path file = target / fs::path(path);
        if (e.isFolder()) {
          fs::create_directories(file);
        } else {
          fs::create_directories(file.parent_path());
          extractEntry(reader, i, file, options.password, progress);
        }
        ++result.extracted;
      } catch (const std::exception& ex) {
        fail(ex.what());
        // Every entry of an archive shares its password; no use trying the rest.
        if (const auto* z = dynamic_cast<const ZipError*>(&ex); z && z->kind() == ZipError::Kind::WrongPassword) break;
      }
    }
  } catch (const std::exception& ex) {
    fail(ex.what());
  }
  result.ok = result.entries > 0 && result.extracted == result.entries;
  return result;
}

std::vector<PackItem> folderItems(const fs::path& root, const fs::path& folder) {
  std::vector<PackItem> items;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    items.push_back({it->path(), fs::relative(it->path(), root, ec).generic_string()});
  }
  std::sort(items.begin(), items.end(), [](const PackItem& a, const PackItem& b) { return a.name < b.name; });
  return items;
}

PackResult packFiles(const fs::path& archive, const std::vector<PackItem>& items, const ZipWriteOptions& options,
                     const ZipProgressFn& progress) {
  PackResult result;
  try {
    ZipWriter writer(archive, options);
    std::set<std::string> names;
    for (const auto& item : items) {
      std::error_code ec;
      if (!fs::is_regular_file(item.source, ec) || !names.insert(item.name).second) continue;
      writer.addFile(item.source, item.name, progress);
      ++result.added;
    }
    writer.finish();
    result.ok = true;
  } catch (const std::exception& ex) {
    result.error = ex.what();
  }
  return result;
}

}  // namespace varnok
