/*
 * Writes an archive entry into a partial file beside its target and renames it into place on
 * commit. The constructor creates the partial file, write and seek fill it, commit closes and
 * renames it, and the destructor removes the partial file unless commit completed. Every failure
 * throws a VarnokError naming the target with the system error text.
 */
#include "package/extracted_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "shell/errors.h"
#include "shell/fault_point.h"
#include "shell/safe_file.h"
#include "shell/write_journal.h"

namespace varnok {

namespace {
[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int err) {
  throw VarnokError(fmt::format("{}{}：{}", what, file.string(), std::strerror(err)));
}
}  // namespace

ExtractedFile::ExtractedFile(const std::filesystem::path& target, mode_t mode)
    : target_(target), temp_(partialName(target)) {
  // O_TRUNC discards what an earlier partial file left behind; O_NOFOLLOW makes the open fail if
  // the partial name is a symbolic link.
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd_ < 0) fail("无法创建文件", target_, errno);
}

ExtractedFile::~ExtractedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

void ExtractedFile::write(const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd_, data, n);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns zero bytes is reported as no space left rather than looping forever.
    if (put <= 0) fail("无法写入文件", target_, put < 0 ? errno : ENOSPC);
    data += put;
    n -= static_cast<std::size_t>(put);
  }
}

void ExtractedFile::seek(off_t offset) {
  if (::lseek(fd_, offset, SEEK_SET) < 0) fail("无法写入文件", target_, errno);
}

void ExtractedFile::commit() {
  // close() is called once whatever it returns: a second close could hit a descriptor another
  // thread has opened meanwhile.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("无法写入文件", target_, errno);
  journalBeforeReplace(target_);
  faultPoint("rename");
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("无法写入文件", target_, errno);
  // Set only after the rename succeeds, so a failure at any earlier step leaves the destructor to
  // remove the partial file.
  committed_ = true;
}

}  // namespace varnok
