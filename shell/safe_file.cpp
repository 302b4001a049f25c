/*
 * Every replacement here is written under a temporary or second name in the target's folder and
 * renamed over the target, so the target is always either its old or its whole new content.
 * TempFile owns the temporary file from creation to rename and deletes it if commit never
 * completes. The write, copy, link and move functions all call journalBeforeReplace on the target
 * before the replacing rename and sync the folder afterwards. The clean-up functions find names
 * left by killed writers by their endings and by whether the process id in the name still runs.
 */
#include "shell/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "shell/errors.h"
#include "shell/fault_point.h"
#include "shell/write_journal.h"

namespace varnok {

namespace {

// The message names the action, the file and the system's text for err.
[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int err) {
  throw VarnokError(fmt::format("{}文件 {} 失败：{}", what, file.string(), std::strerror(err)));
}

// The name a replacement of target is written under until it is renamed over target; the
// clean-up of abandoned files knows it by its ".tmp" ending.
std::filesystem::path temporaryName(const std::filesystem::path& target, std::random_device& rd) {
  std::filesystem::path p = target;
  // rd() yields 32 bits, printed as eight lowercase hex digits, which removeAbandonedFiles
  // recognises.
  p += fmt::format(".{:08x}.tmp", rd());
  return p;
}

void syncFolderOf(const std::filesystem::path& file) {
  // A bare file name has no parent path, so the current folder is synced instead.
  const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) : target_(target) {
    std::random_device rd;
    // O_EXCL makes a clash with an existing name fail with EEXIST; only that error leads to
    // another random name, and any other error fails at once.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      path_ = temporaryName(target, rd);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd_ < 0 && errno != EEXIST) fail("创建", path_, errno);
    }
    if (fd_ < 0) fail("创建", path_, EEXIST);
  }
  // Without a commit, for example when produce throws or the rename fails, the temporary file is
  // deleted and the target is left untouched.
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write(const void* data, std::size_t n) {
    const auto* p = static_cast<const char*>(data);
    // Data that does not fit in the rest of the 1 MiB buffer flushes it first. Example: with 900
    // KiB used, a 200 KiB write flushes and is then copied into the empty buffer; a write of 1 MiB
    // or more bypasses the buffer after the flush, so the bytes stay in order.
    if (n >= kBuf - used_ || used_ == kBuf) {
      flushBuffer();
      if (n >= kBuf) {
        writeRaw(p, n);
        return;
      }
    }
    std::memcpy(buf_.get() + used_, p, n);
    used_ += n;
  }

  // The order matters: the bytes are on disk before the rename, so a crash can never expose a
  // half-written target.
  void commit() {
    flushBuffer();
    // The replacement keeps the permissions of the file it replaces.
    struct stat st {};
    // When the target does not exist yet, stat fails and the file keeps the 0644 it was created
    // with.
    if (::stat(target_.c_str(), &st) == 0 && ::fchmod(fd_, st.st_mode & 07777) != 0) fail("写入", path_, errno);
    faultPoint("sync");
    if (::fsync(fd_) != 0) fail("写入", path_, errno);
    if (::close(fd_) != 0) {
      // fd_ is cleared before throwing so the destructor does not close it a second time.
      fd_ = -1;
      fail("写入", path_, errno);
    }
    fd_ = -1;
    journalBeforeReplace(target_);
    faultPoint("rename");
    if (::rename(path_.c_str(), target_.c_str()) != 0) fail("替换", target_, errno);
    // Set only after the rename, so the destructor no longer deletes the name, which now belongs
    // to the target.
    committed_ = true;
    faultPoint("renamed");
    syncFolderOf(target_);  // the rename itself made durable
  }

 private:
  static constexpr std::size_t kBuf = 1 << 20;
  void flushBuffer() {
    writeRaw(buf_.get(), used_);
    used_ = 0;
  }
  void writeRaw(const char* p, std::size_t n) {
    if (n > 0) faultPoint("write");
    while (n > 0) {
      // write may accept fewer bytes than asked; the loop goes on from where it stopped and
      // retries after a signal interruption.
      ssize_t r = ::write(fd_, p, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) fail("写入", path_, errno);
      p += r;
      n -= static_cast<std::size_t>(r);
    }
  }
  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
  std::unique_ptr<char[]> buf_{new char[kBuf]};
  std::size_t used_ = 0;
};

}  // namespace

void writeFileSafely(const std::filesystem::path& target, const std::function<void(const SafeFileSink&)>& produce) {
  TempFile tmp(target);
  const SafeFileSink sink = [&tmp](const void* data, std::size_t n) { tmp.write(data, n); };
  produce(sink);
  tmp.commit();
}

void writeFileSafely(const std::filesystem::path& target, std::string_view content) {
  writeFileSafely(target, [&](const SafeFileSink& sink) { sink(content.data(), content.size()); });
}

bool writeFileIfChanged(const std::filesystem::path& target, std::string_view content) {
  std::error_code ec;
  // A missing file sets ec, and a different size needs no reading, so both go straight to the
  // write.
  if (std::filesystem::file_size(target, ec) == content.size() && !ec) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      std::string held(content.size(), '\0');
      std::size_t got = 0;
      while (got < held.size()) {
        const ssize_t r = ::read(fd, held.data() + got, held.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
      }
      ::close(fd);
      // A short read or a failed open also falls through to a full write.
      if (got == held.size() && held == content) return false;
    }
  }
  writeFileSafely(target, content);
  return true;
}

namespace {
// A source file open for reading, closed when this goes.
class SourceFile {
 public:
  explicit SourceFile(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) fail("读取", file, errno);
  }
  ~SourceFile() { ::close(fd_); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
}  // namespace

void copyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target) {
  // The source is opened before any temporary file exists, so a missing source fails without
  // leaving anything behind.
  const SourceFile file(source);
  const int fd = file.fd();
  writeFileSafely(target, [&](const SafeFileSink& sink) {
    std::unique_ptr<char[]> buf(new char[1 << 16]);
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), 1 << 16);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("读取", source, errno);
      if (n == 0) break;
      sink(buf.get(), static_cast<std::size_t>(n));
    }
  });
}

void linkFileSafely(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code ec;
  // Renaming one name of a file over another of the same file would leave the temporary name.
  if (std::filesystem::equivalent(source, target, ec)) return;
  std::random_device rd;
  std::filesystem::path link;
  int err = EEXIST;
  // Only a name clash tries another name; after 16 clashes err is still EEXIST and the copy below
  // is used.
  for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
    link = temporaryName(target, rd);
    err = ::link(source.c_str(), link.c_str()) == 0 ? 0 : errno;
  }
  // A missing source is reported as a read failure rather than hidden behind a copy.
  if (err == ENOENT) fail("读取", source, err);
  // A file system without a second name for a file (or across devices) gets a copy.
  if (err != 0) return copyFileSafely(source, target);
  journalBeforeReplace(target);
  faultPoint("rename");
  if (::rename(link.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(link.c_str());
    fail("替换", target, err);
  }
  faultPoint("renamed");
  syncFolderOf(target);
}

void moveFileSafely(const std::filesystem::path& source, const std::filesystem::path& target) {
  const SourceFile file(source);
  const int fd = file.fd();
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("读取", source, errno);
  // A directory or other non-regular file is refused, reported with the EISDIR text.
  if (!S_ISREG(st.st_mode)) fail("读取", source, EISDIR);
  // The source may still sit in the cache only: it goes to disk before its new name is made
  // durable, as a copy's bytes would.
  struct stat old {};
  // The permissions are set on the source itself, since after the rename the source becomes the
  // target.
  if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) fail("写入", source, errno);
  faultPoint("sync");
  if (::fsync(fd) != 0) fail("写入", source, errno);
  journalBeforeReplace(source);
  // Both names change in the rename, so both are passed to the journal first.
  journalBeforeReplace(target);
  faultPoint("rename");
  if (::rename(source.c_str(), target.c_str()) != 0) {
    // Only a rename across file systems falls back to copying; any other failure is raised.
    if (errno != EXDEV) fail("替换", target, errno);
    copyFileSafely(source, target);
    removeFileJournaled(source);
    return;
  }
  faultPoint("renamed");
  syncFolderOf(target);
  // The target folder gains an entry and the source folder loses one, so both are synced.
  syncFolderOf(source);
}

std::filesystem::path partialName(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  // Example: "report.pdf" in process 1234 gives "report.pdf.1234.part".
  p += fmt::format(".{}.part", ::getpid());
  return p;
}

namespace {

// The part of name between the last two dots before suffix: "a.QX.1234.part" gives "1234".
std::string markBefore(const std::string& name, std::string_view suffix) {
  // A name that does not end in suffix, or is nothing but suffix, gives an empty mark.
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
  const std::string rest = name.substr(0, name.size() - suffix.size());
  const auto dot = rest.rfind('.');
  // A dot at position 0 means no mark, so a hidden name like ".part" gives nothing.
  return dot == std::string::npos || dot == 0 ? std::string() : rest.substr(dot + 1);
}

// A process id of a partial file whose process has finished.
bool abandonedPid(const std::string& digits) {
  // Up to nine digits always fit in a long, so stol cannot throw here.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  // A process that still runs may be writing it; only the file of a finished one is left over.
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::vector<std::filesystem::path> removeAbandonedParts(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  std::vector<fs::path> removed;
  const std::string prefix = target.filename().string() + ".";
  std::error_code ec;
  // A folder that cannot be read ends the loop quietly with nothing removed.
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());  // "<pid>.part"
    // At least one character must come before ".part"; the mark must be a finished process id.
    if (rest.size() < 6 || rest.compare(rest.size() - 5, 5, ".part") != 0 || !abandonedPid(rest.substr(0, rest.size() - 5)))
      continue;
    std::error_code removeError;
    // A file that cannot be removed is skipped and not reported.
    if (fs::remove(it->path(), removeError)) removed.push_back(it->path());
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

std::vector<std::filesystem::path> removeAbandonedFiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> removed;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const std::string tmpMark = markBefore(name, ".tmp");
    const bool safeWriteTemp =
        tmpMark.size() == 8 && tmpMark.find_first_not_of("0123456789abcdef") == std::string::npos;
    // Besides writeFileSafely's temporary files, ".part" and ".tmp" files whose mark is the id of
    // a finished process also go.
    if (!safeWriteTemp && !abandonedPid(markBefore(name, ".part")) && !abandonedPid(tmpMark)) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) removed.push_back(it->path());
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace varnok
