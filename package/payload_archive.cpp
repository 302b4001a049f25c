/*
 * Unpacks a 7z or zip archive into a target folder through libarchive. unpackPayload switches the
 * calling thread to UTF-8 name conversion for its whole run. It then reads each entry header and
 * converts the stored name with utf8OrGbkToUtf8. Each name is checked with safeEntryPath, and
 * folders are created for it. Plain files go to writeEntry, which streams their data blocks into a
 * temporary file beside the destination and renames that file into place after journaling. Any
 * exception ends the run as false, with its message put in error; files already written stay where
 * they are.
 */
#include "package/payload_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <memory>

#include "package/zip_reader.h"
#include "shell/encoding.h"
#include "shell/fault_point.h"
#include "shell/write_journal.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void writeEntry(archive* a, const fs::path& file) {
  fs::path temp = file;
  // Example: "a.txt" written by process 4711 goes first to "a.txt.4711.part", so the destination
  // never holds a half-written file; O_NOFOLLOW refuses a symbolic link at the temporary path.
  temp += fmt::format(".{}.part", ::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw Failure(fmt::format("无法创建文件{}", file.string()));
  try {
    const void* block;
    size_t size;
    la_int64_t offset;
    la_int64_t written = 0;
    for (;;) {
      const int rc = archive_read_data_block(a, &block, &size, &offset);
      if (rc == ARCHIVE_EOF) break;
      // Codes below ARCHIVE_WARN are fatal; a block that comes with ARCHIVE_WARN is still written.
      if (rc < ARCHIVE_WARN) throw Failure(archive_error_string(a) ? archive_error_string(a) : "数据损坏");
      // Sparse entries leave holes between blocks.
      if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) throw Failure("无法写入文件");
      const char* p = static_cast<const char*>(block);
      // write may take fewer bytes than asked, so the loop repeats until the block is done; zero
      // or a negative result counts as failure.
      for (size_t left = size; left > 0;) {
        const ssize_t put = ::write(fd, p, left);
        if (put <= 0) throw Failure(fmt::format("无法写入文件{}", file.string()));
        p += put;
        left -= static_cast<size_t>(put);
      }
      // Example: a block at offset 0 of 4096 bytes sets written to 4096, so a next block at 8192
      // makes the seek above leave a 4096-byte hole.
      written = offset + static_cast<la_int64_t>(size);
    }
    // Sets the size to the end of the last block, which a seek alone would not do.
    if (::ftruncate(fd, written) != 0 || ::close(fd) != 0) throw Failure(fmt::format("无法写入文件{}", file.string()));
  } catch (...) {
    ::close(fd);
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
  std::error_code ec;
  // The journal call comes before the rename, so it is made while the old file is still in place.
  journalBeforeReplace(file);
  faultPoint("rename");
  // The temporary file is in the destination's own folder, so the rename replaces any existing
  // file in one step.
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw Failure(fmt::format("无法写入文件{}", file.string()));
  }
}

// libarchive converts names through the thread's character set; a UTF-8 one keeps Chinese names
// whatever locale the process runs in, without touching the rest of the process.
class Utf8Names {
 public:
  // If newlocale fails, locale_ is null, the thread keeps its locale, and the destructor does
  // nothing.
  Utf8Names() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~Utf8Names() {
    if (locale_) {
      ::uselocale(previous_);
      ::freelocale(locale_);
    }
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

}  // namespace

bool unpackPayload(const fs::path& archivePath, const fs::path& target, std::string* error) {
  // Declared before the archive handle, so the archive is freed before the thread's previous
  // locale comes back.
  const Utf8Names names;
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_filter_all(a.get());
  try {
    // The archive is read in 64 KiB blocks.
    if (archive_read_open_filename(a.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
      throw Failure(archive_error_string(a.get()) ? archive_error_string(a.get()) : "无法打开压缩文件");
    fs::create_directories(target);
    int files = 0;
    archive_entry* entry;
    for (;;) {
      const int rc = archive_read_next_header(a.get(), &entry);
      if (rc == ARCHIVE_EOF) break;
      if (rc < ARCHIVE_WARN) throw Failure(archive_error_string(a.get()) ? archive_error_string(a.get()) : "压缩文件损坏");
      // Zip names come as stored unless flagged UTF-8: tools on Chinese Windows store GBK, others
      // UTF-8 without saying so. Valid UTF-8 is taken as UTF-8, anything else as GBK.
      const char* stored = archive_entry_pathname(entry);
      const std::string name = utf8OrGbkToUtf8(stored ? stored : "");
      const std::string safe = safeEntryPath(name);
      // An empty result means the name was refused, and the whole unpack stops there.
      if (safe.empty()) throw Failure("压缩文件中的文件名不安全：" + name);
      const fs::path path = target / safe;
      switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
          fs::create_directories(path);
          break;
        case AE_IFREG:
          // A hard-link entry reports a regular file type with a link target, so it has to be
          // refused here.
          if (archive_entry_hardlink(entry)) throw Failure("压缩文件中含有链接：" + name);
          fs::create_directories(path.parent_path());
          writeEntry(a.get(), path);
          ++files;
          break;
        default:
          throw Failure("压缩文件中含有链接或设备文件：" + name);
      }
    }
    // An archive holding only folders, or nothing at all, counts as a failure.
    if (files == 0) throw Failure("压缩文件中没有文件");
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace varnok
