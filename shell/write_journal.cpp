/*
 * Keeps a rollback journal for one command's writes under a root folder. Before a file's first
 * change, a checksummed record is appended and made durable in the journal folder, and a replaced,
 * overwritten or removed file is first kept there under a number. The free functions reach the
 * journal through g_active, which the constructor sets and commit or the destructor clears, and
 * they serialise on its mutex. The sets whole and heads make sure each file is recorded only once.
 * commit deletes the journal file and then tidies up; recoverInterruptedWrites replays a leftover
 * journal, newest record first.
 */
#include "shell/write_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "shell/errors.h"
#include "shell/fault_point.h"

namespace varnok {
namespace fs = std::filesystem;

namespace {

// A journal that does not start with these bytes yields no records.
constexpr char kMagic[8] = {'V', 'N', 'K', 'J', 'R', 'N', 'L', '1'};
constexpr const char* kJournalName = "journal";

// How each kept state is undone.
enum class Kind : char { Backup = 'B', Created = 'N', Head = 'H' };

// One stored undo step. Only Head carries data; Created uses neither data nor number.
struct Record {
  Kind kind = Kind::Backup;
  std::string path;  // relative to the journaled folder
  std::vector<std::uint8_t> data;
  std::int64_t number = 0;  // Backup: the kept file's number; Head: the file's old length
};

// errno is passed in as err because a close before the throw may change it.
[[noreturn]] void fail(const char* what, const fs::path& file, int err) {
  throw VarnokError(fmt::format("{}文件 {} 失败：{}", what, file.string(), std::strerror(err)));
}

// Folds in each byte with an xor and a wrapping 64-bit multiply, so a record that was only partly
// written fails the comparison in decode.
std::uint64_t checksum(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

template <class T>
void append(std::vector<std::uint8_t>& out, T v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// The layout is kind byte, u32 path length, path, u32 data length, data, i64 number and u64
// checksum, in the machine's byte order. A Backup record for "a/b" takes 1+4+3+4+0+8+8 = 28 bytes.
std::vector<std::uint8_t> encode(const Record& r) {
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(r.kind));
  append<std::uint32_t>(out, static_cast<std::uint32_t>(r.path.size()));
  out.insert(out.end(), r.path.begin(), r.path.end());
  append<std::uint32_t>(out, static_cast<std::uint32_t>(r.data.size()));
  out.insert(out.end(), r.data.begin(), r.data.end());
  append<std::int64_t>(out, r.number);
  append<std::uint64_t>(out, checksum(out.data(), out.size()));
  return out;
}

// The records of a journal up to the first one cut short: a record is durable before the change
// it undoes is made, so a cut one stands for a change that never happened.
std::vector<Record> decode(const std::string& bytes) {
  std::vector<Record> out;
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return out;
  std::size_t pos = sizeof kMagic;
  // pos never passes size, so size - pos cannot wrap around.
  auto take = [&](void* dst, std::size_t n) {
    if (bytes.size() - pos < n) return false;
    std::memcpy(dst, bytes.data() + pos, n);
    pos += n;
    return true;
  };
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    Record r;
    char kind = 0;
    std::uint32_t len = 0;
    if (!take(&kind, 1) || !take(&len, 4) || bytes.size() - pos < len) break;
    r.kind = static_cast<Kind>(kind);
    r.path.assign(bytes, pos, len);
    pos += len;
    if (!take(&len, 4) || bytes.size() - pos < len) break;
    r.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + len));
    pos += len;
    std::uint64_t sum = 0;
    if (!take(&r.number, 8) || !take(&sum, 8)) break;
    // The sum covers the record from its kind byte up to, but not including, the sum itself.
    if (sum != checksum(reinterpret_cast<const std::uint8_t*>(bytes.data() + start), pos - 8 - start)) break;
    if (r.kind != Kind::Backup && r.kind != Kind::Created && r.kind != Kind::Head) break;
    out.push_back(std::move(r));
  }
  return out;
}

// Syncs a directory so that a name it gained, lost or renamed survives a crash. If the folder
// cannot be opened, it does nothing.
void syncFolder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes may be partial, so it loops until all n bytes are out and retries after EINTR.
void writeAll(int fd, const std::uint8_t* p, std::size_t n, const fs::path& file) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) fail("写入", file, errno);
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// A whole copy, for a file the folder of kept files cannot link to.
void copyAside(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("读取", from, errno);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    fail("创建", to, err);
  }
  std::vector<std::uint8_t> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    writeAll(out, buf.data(), static_cast<std::size_t>(n), to);
  }
  // The copy is synced before the caller goes on to record it as kept.
  const bool synced = ::fsync(out) == 0;
  ::close(out);
  ::close(in);
  if (!synced) fail("写入", to, errno);
}

}  // namespace

// Shared state of the active journal. fd stays -1 until the first record creates the journal file.
struct WriteJournal::Impl {
  fs::path root;
  fs::path folder;
  int fd = -1;
  std::mutex mutex;
  std::set<std::string> whole;  // files kept whole or created: any later change is covered
  // The first bytes kept per file by journalBeforeInPlaceWrite.
  std::map<std::string, std::vector<std::uint8_t>> heads;
  // The lengths applied by commit; for each file the latest request wins.
  std::map<std::string, std::int64_t> truncations;
  // A counter that names the kept files 1, 2, 3 and so on in the journal folder.
  std::int64_t kept = 0;

  // The path under root, or empty when the file lies elsewhere (or is the journal's own).
  std::string key(const fs::path& file) const {
    // With root /data, the file /data/x/../y.tbl gives "y.tbl". Files under /other, the root
    // itself, anything under /data/.journal and names ending in .part or .tmp all give an empty
    // key.
    const fs::path abs = fs::absolute(file).lexically_normal();
    const fs::path rel = abs.lexically_relative(root);
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == "." || *rel.begin() == folder.filename()) return {};
    // A file built under a temporary or partial name is no state of its own: the sweep of
    // leftovers at the next start clears it.
    const std::string name = rel.filename().string();
    if (name.ends_with(".part") || name.ends_with(".tmp")) return {};
    return rel.string();
  }

  fs::path keptFile(std::int64_t n) const { return folder / std::to_string(n); }

  void record(const Record& r) {
    if (fd < 0) {
      fs::create_directories(folder);
      const fs::path file = folder / kJournalName;
      // O_EXCL makes creation fail while an earlier journal file is still there, so that journal
      // has to be recovered first.
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
      if (fd < 0) fail("创建", file, errno);
      writeAll(fd, reinterpret_cast<const std::uint8_t*>(kMagic), sizeof kMagic, file);
      if (::fsync(fd) != 0) fail("写入", file, errno);
      // Both folders are synced, so the journal's own name is durable before any change relies on
      // it.
      syncFolder(folder);
      syncFolder(root);
    }
    const auto bytes = encode(r);
    faultPoint("journal");
    writeAll(fd, bytes.data(), bytes.size(), folder / kJournalName);
    // Each record is on disk before the call returns, so the change it undoes always comes later.
    if (::fdatasync(fd) != 0) fail("写入", folder / kJournalName, errno);
    faultPoint("journaled");
  }

  enum class Aside { Link, Move, Copy };
  // Keeps the present file under a number, by a link where the file system allows one; a file
  // about to be rewritten in place needs a copy of its own.
  void keepAside(const fs::path& file, const std::string& k, Aside how) {
    // The record goes first. If a crash comes before the link or move, recovery finds no file
    // under n and skips it.
    const std::int64_t n = ++kept;
    record({Kind::Backup, k, {}, n});
    const fs::path aside = keptFile(n);
    if (how == Aside::Move) {
      if (::rename(file.c_str(), aside.c_str()) != 0) {
        // EXDEV means the rename would cross file systems, so the file is copied and then removed.
        if (errno != EXDEV) fail("移动", file, errno);
        copyAside(file, aside);
        if (::unlink(file.c_str()) != 0) fail("删除", file, errno);
      }
    } else if (how == Aside::Copy || ::link(file.c_str(), aside.c_str()) != 0) {
      copyAside(file, aside);
    }
    syncFolder(folder);
    // From now on the kept whole file covers every later change, so no further record is made for
    // k.
    whole.insert(k);
    truncations.erase(k);
  }
};

namespace {
// The journal the free functions serve, or null when writes go unjournaled.
WriteJournal::Impl* g_active = nullptr;

// lstat does not follow links, so a symbolic link counts as present but never as a file.
bool isFile(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool isPresent(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}
}  // namespace

fs::path WriteJournal::journalFolder(const fs::path& root) { return root / ".journal"; }

WriteJournal::WriteJournal(const fs::path& root) : impl_(std::make_unique<Impl>()) {
  impl_->root = fs::absolute(root).lexically_normal();
  // A trailing slash leaves an empty file name after normalising: "/data/" becomes "/data", so key
  // and journalFolder match recovery's.
  if (!impl_->root.has_filename()) impl_->root = impl_->root.parent_path();
  impl_->folder = journalFolder(impl_->root);
  // A later journal replaces an earlier one as the active one.
  g_active = impl_.get();
}

WriteJournal::~WriteJournal() {
  // The journal file stays on disk, so the next start undoes the command.
  if (g_active == impl_.get()) g_active = nullptr;
  if (impl_->fd >= 0) ::close(impl_->fd);
}

void WriteJournal::commit() {
  Impl& j = *impl_;
  std::lock_guard lock(j.mutex);
  // Cleared first, so no write made after the commit is journaled.
  if (g_active == &j) g_active = nullptr;
  // No record was ever written, so there is nothing on disk to delete.
  if (j.fd < 0) return;
  ::close(j.fd);
  j.fd = -1;
  faultPoint("commit");
  const fs::path journal = j.folder / kJournalName;
  // Deleting the journal file is the moment the new state takes effect; a crash before it rolls
  // everything back.
  if (::unlink(journal.c_str()) != 0) fail("删除", journal, errno);
  syncFolder(j.folder);
  faultPoint("committed");
  // The new state stands; what follows only tidies and may be cut short without harm.
  for (const auto& [k, length] : j.truncations) {
    const fs::path file = j.root / k;
    struct stat st {};
    // A file is shortened only if it is still longer than the requested length.
    if (::stat(file.c_str(), &st) == 0 && st.st_size > length && ::truncate(file.c_str(), length) != 0)
      fail("写入", file, errno);
  }
  std::error_code ec;
  fs::remove_all(j.folder, ec);
}

namespace {
void keepBefore(const fs::path& target, WriteJournal::Impl::Aside how) {
  WriteJournal::Impl* j = g_active;
  if (!j) return;
  std::lock_guard lock(j->mutex);
  const std::string k = j->key(target);
  // Skipped when the file lies outside root or is already covered.
  if (k.empty() || j->whole.contains(k)) return;
  if (isFile(target)) {
    j->keepAside(target, k, how);
  } else if (!isPresent(target)) {
    j->record({Kind::Created, k, {}, 0});
    j->whole.insert(k);
  }
}

}  // namespace

// A rename leaves the hard-linked old file untouched, so a link is enough.
void journalBeforeReplace(const fs::path& target) { keepBefore(target, WriteJournal::Impl::Aside::Link); }

void journalBeforeOverwrite(const fs::path& target) { keepBefore(target, WriteJournal::Impl::Aside::Copy); }

bool removeFileJournaled(const fs::path& target) {
  WriteJournal::Impl* j = g_active;
  const std::string k = j ? j->key(target) : std::string();
  // With no journal, an uncovered path or anything that is not a regular file, this is a plain
  // removal that reports whether something was removed.
  if (k.empty() || !isFile(target)) {
    std::error_code ec;
    return fs::remove(target, ec);
  }
  std::lock_guard lock(j->mutex);
  // Moving the file aside both keeps it and removes it.
  if (!j->whole.contains(k)) {
    j->keepAside(target, k, WriteJournal::Impl::Aside::Move);
    return true;
  }
  // An earlier kept state already restores this file, so it is simply deleted.
  if (::unlink(target.c_str()) != 0) fail("删除", target, errno);
  return true;
}

void journalBeforeInPlaceWrite(const fs::path& file, std::span<const std::uint8_t> head, std::int64_t length) {
  WriteJournal::Impl* j = g_active;
  if (!j) return;
  std::lock_guard lock(j->mutex);
  const std::string k = j->key(file);
  // Only a file's first in-place write is kept; a later one would record bytes that were already
  // changed.
  if (k.empty() || j->whole.contains(k) || j->heads.contains(k)) return;
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  j->record({Kind::Head, k, bytes, length});
  j->heads.emplace(k, std::move(bytes));
}

std::optional<std::vector<std::uint8_t>> journaledHead(const fs::path& file) {
  WriteJournal::Impl* j = g_active;
  if (!j) return std::nullopt;
  std::lock_guard lock(j->mutex);
  const std::string k = j->key(file);
  const auto it = j->heads.find(k);
  // No head is reported for a file kept whole, since recovery restores the whole file instead.
  if (k.empty() || j->whole.contains(k) || it == j->heads.end()) return std::nullopt;
  return it->second;
}

bool truncateAfterCommit(const fs::path& file, std::int64_t length) {
  WriteJournal::Impl* j = g_active;
  if (!j) return false;
  std::lock_guard lock(j->mutex);
  const std::string k = j->key(file);
  if (k.empty()) return false;
  // Repeated calls overwrite the length, so commit applies the last one.
  j->truncations[k] = length;
  return true;
}

std::vector<fs::path> recoverInterruptedWrites(const fs::path& rootIn) {
  fs::path root = fs::absolute(rootIn).lexically_normal();
  if (!root.has_filename()) root = root.parent_path();
  const fs::path folder = WriteJournal::journalFolder(root);
  std::error_code ec;
  // Without a journal folder there is nothing to undo.
  if (!fs::is_directory(folder, ec)) return {};
  const fs::path journal = folder / kJournalName;
  std::vector<fs::path> restored;
  if (isFile(journal)) {
    std::string bytes;
    {
      const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) fail("读取", journal, errno);
      char buf[1 << 16];
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
      }
      ::close(fd);
    }
    // decode stops at a torn last record, whose change was never made.
    const auto records = decode(bytes);
    // Newest first, so that a file replaced after its first bytes were changed in place gets its
    // old whole self back before those bytes are written into it. Every step may run twice.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      const fs::path file = root / it->path;
      switch (it->kind) {
        case Kind::Backup: {
          const fs::path aside = folder / std::to_string(it->number);
          // A missing kept file means either the crash came before it was kept or an earlier
          // recovery run already renamed it back; either way the step is skipped.
          if (!isFile(aside)) break;
          fs::create_directories(file.parent_path(), ec);
          // rename puts the old file back in one step, replacing whatever the command left there.
          if (::rename(aside.c_str(), file.c_str()) != 0) fail("恢复", file, errno);
          syncFolder(file.parent_path());
          restored.push_back(file);
          break;
        }
        case Kind::Created:
          // The path is deleted only if it is a regular file; if it is already gone, nothing is
          // restored.
          if (isFile(file) && ::unlink(file.c_str()) == 0) {
            syncFolder(file.parent_path());
            restored.push_back(file);
          }
          break;
        case Kind::Head: {
          // A missing file is skipped; otherwise the old first bytes are written at offset 0 and
          // the file is cut back to its old length.
          const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
          if (fd < 0) break;
          std::size_t done = 0;
          bool ok = true;
          while (ok && done < it->data.size()) {
            const ssize_t w = ::pwrite(fd, it->data.data() + done, it->data.size() - done, static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += static_cast<std::size_t>(w);
          }
          ok = ok && ::ftruncate(fd, it->number) == 0 && ::fdatasync(fd) == 0;
          const int err = errno;
          ::close(fd);
          if (!ok) fail("恢复", file, err);
          restored.push_back(file);
          break;
        }
      }
    }
    // The journal is deleted only after every step succeeded; a failure throws first and leaves it
    // for another run.
    if (::unlink(journal.c_str()) != 0) fail("删除", journal, errno);
    syncFolder(folder);
  }
  // This also clears a folder whose journal commit had already deleted.
  fs::remove_all(folder, ec);
  // A file restored by both a Head and a Backup record is listed once, in order of first
  // restoration.
  std::vector<fs::path> unique;
  for (const auto& p : restored)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  return unique;
}

}  // namespace varnok
