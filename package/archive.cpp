/*
 * Unpacks, reads and packs zip archives on top of ZipReader and ZipWriter. readEntries is the
 * shared walk: it checks each entry name, flattens paths when folders are not kept, and hands each
 * path to a handler while counting successes. unpackArchive's handler writes to disk through
 * extractEntry, while readArchiveInto's handler only queues reads that then run on up to four
 * threads. folderItems and packFiles go the other way, listing a folder's files and writing them
 * into a new archive.
 */
#include "package/archive.h"
#include "package/extracted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

namespace varnok {
namespace fs = std::filesystem;

namespace {

void extractEntry(const ZipReader& reader, int index, const fs::path& file, const std::string& password,
                  const ZipProgressFn& progress) {
  const ZipEntryInfo& e = reader.entries()[static_cast<std::size_t>(index)];
  // The file starts as owner-only, and the entry's own mode is applied only after all its data has
  // been written.
  ExtractedFile out(file, 0600);
  reader.read(index, password, [&](const char* d, std::size_t n) { out.write(d, n); }, progress);
  mode_t mode = 0644;
  // For example, a unixMode of 0100755 gives 0755, and a read-only entry then drops the write bits
  // to 0555.
  if (const auto m = e.unixMode(); m != 0) mode = static_cast<mode_t>(m & 0777);
  if (e.readOnly()) mode &= static_cast<mode_t>(~0222);
  ::fchmod(out.fd(), mode | 0400);
  // Access and modification time both get the entry's DOS time, in whole seconds.
  const struct timespec times[2] = {{static_cast<time_t>(fromDosTime(e.dosTime)), 0},
                                    {static_cast<time_t>(fromDosTime(e.dosTime)), 0}};
  ::futimens(out.fd(), times);
  out.commit();
}

}  // namespace

UnpackResult readEntries(const ZipReader& reader, const UnpackOptions& options, const EntryHandler& handle) {
  UnpackResult result;
  // Only the first failure text is kept, so later entries cannot overwrite the message.
  auto fail = [&result](const std::string& text) {
    if (result.error.empty()) result.error = text;
  };
  result.entries = static_cast<int>(reader.entries().size());
  // An archive with no entries is a failure, not a success with zero files.
  if (result.entries == 0) {
    result.error = "压缩文件中没有文件";
    return result;
  }
  for (int i = 0; i < result.entries; ++i) {
    const ZipEntryInfo& e = reader.entries()[static_cast<std::size_t>(i)];
    std::string path = safeEntryPath(e.name);
    // A refused name is not counted, so ok ends false, but the walk goes on through the remaining
    // entries.
    if (path.empty()) {
      fail("压缩文件中的文件名不安全：" + e.name);
      continue;
    }
    try {
      if (!options.recreateFolders) {
        // When flattening, folder entries count as extracted without reaching handle, so they do
        // not spoil ok.
        if (e.isFolder()) {
          ++result.extracted;
          continue;
        }
        // Keeps only the last component, so "a/b/c.txt" becomes "c.txt". With no '/', npos + 1
        // wraps to 0 and the whole name stays.
        path = path.substr(path.rfind('/') + 1);
      }
      handle(i, path);
      ++result.extracted;
    } catch (const std::exception& ex) {
      fail(ex.what());
      // Every entry of an archive shares its password; no use trying the rest.
      if (const auto* z = dynamic_cast<const ZipError*>(&ex); z && z->kind() == ZipError::Kind::WrongPassword) break;
    }
  }
  // For example, 3 entries with one unsafe name give extracted 2 and ok false.
  result.ok = result.extracted == result.entries;
  return result;
}

UnpackResult unpackArchive(const fs::path& archive, const fs::path& target, const UnpackOptions& options,
                           const ZipProgressFn& progress) {
  try {
    const ZipReader reader(archive, options.signatures);
    // An empty archive leaves the disk untouched, and readEntries then reports the failure.
    if (!reader.entries().empty()) fs::create_directories(target);
    return readEntries(reader, options, [&](int index, const std::string& path) {
      const fs::path file = target / fs::path(path);
      if (reader.entries()[static_cast<std::size_t>(index)].isFolder()) {
        fs::create_directories(file);
      } else {
        fs::create_directories(file.parent_path());
        extractEntry(reader, index, file, options.password, progress);
      }
    });
  } catch (const std::exception& ex) {
    // A throw outside the per-entry handling, such as failing to open the archive, becomes a
    // result with zero counts.
    UnpackResult result;
    result.error = ex.what();
    return result;
  }
}

UnpackResult readArchiveInto(const ZipReader& reader, const UnpackOptions& options,
                             std::map<std::string, std::string>& files) {
  // The names are checked in order; the reading, where the time goes (decrypting, inflating),
  // runs side by side on a few threads, the largest entries first.
  struct Job {
    int index;
    std::string path, bytes, error;
  };
  std::vector<Job> jobs;
  UnpackResult result = readEntries(reader, options, [&](int index, const std::string& path) {
    if (!reader.entries()[static_cast<std::size_t>(index)].isFolder()) jobs.push_back({index, path, {}, {}});
  });
  std::vector<Job*> order;
  for (auto& j : jobs) order.push_back(&j);
  // The sort is stable, so entries of equal size keep their archive order.
  std::stable_sort(order.begin(), order.end(), [&reader](const Job* a, const Job* b) {
    return reader.entries()[static_cast<std::size_t>(a->index)].compressedSize >
           reader.entries()[static_cast<std::size_t>(b->index)].compressedSize;
  });
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic counter hands each index to exactly one thread. Each job writes only its own Job,
    // so no lock is needed.
    for (std::size_t k; (k = next++) < order.size();) {
      try {
        order[k]->bytes = reader.read(order[k]->index, options.password);
      } catch (const std::exception& ex) {
        order[k]->error = ex.what();
      }
    }
  };
  // For example, 2 file entries on 8 cores give 2 threads: one helper plus the calling thread.
  // With no jobs it is 0, and work returns at once.
  const std::size_t threads = std::min<std::size_t>({order.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (auto& h : helpers) h.join();
  // After the join, each failed read takes back its count. Its text is used only if no name was
  // refused during the walk.
  for (auto& j : jobs) {
    if (j.error.empty()) {
      files[j.path] = std::move(j.bytes);
      continue;
    }
    --result.extracted;
    result.ok = false;
    if (result.error.empty()) result.error = j.error;
  }
  return result;
}

std::vector<PackItem> folderItems(const fs::path& root, const fs::path& folder) {
  std::vector<PackItem> items;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    items.push_back({it->path(), fs::relative(it->path(), root, ec).generic_string()});
  }
  // Sorting by name makes the order independent of the directory listing.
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
      // A duplicate name keeps the first item that has it.
      if (!fs::is_regular_file(item.source, ec) || !names.insert(item.name).second) continue;
      writer.addFile(item.source, item.name, progress);
      ++result.added;
    }
    writer.finish();
    // ok is set only after finish returns, so any throw from addFile or finish leaves ok false
    // with the error text.
    result.ok = true;
  } catch (const std::exception& ex) {
    result.error = ex.what();
  }
  return result;
}

}  // namespace varnok
