/*
 * Builds a ZIP archive in a temporary file, named by partialName, and moves it over the target
 * only in finish(). Each entry passes through startEntry, deflateInto and closeEntry, and only one
 * entry may be pending at a time. startEntry writes a local header with zero CRC and sizes.
 * deflateInto stores the bytes, holds them for one libdeflate call, or streams them through zlib,
 * encrypting on the way out. closeEntry patches the real CRC and sizes into the header and keeps a
 * Central record. finish writes those records as the central directory and end record, syncs the
 * file and renames it.
 */
#include "package/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <fmt/format.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

#include "shell/encoding.h"
#include "shell/safe_file.h"
#include "shell/fault_point.h"
#include "shell/write_journal.h"

namespace varnok {
namespace fs = std::filesystem;
using namespace zip_detail;

namespace {

// Size of the read buffer in addEntry and of the zlib output buffer.
constexpr std::size_t kChunk = 256 * 1024;

// Little-endian, upper bits dropped: 0x1234 gives the bytes 0x34, 0x12.
void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x01020304 is written as 04 03 02 01.
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// The message ends with strerror(errno), so callers whose failure is not from a system call set
// errno first.
[[noreturn]] void ioError(const std::string& what, const fs::path& file) {
  throw ZipError(ZipError::Kind::Io, fmt::format("{}{}：{}", what, file.string(), std::strerror(errno)));
}

// One byte of 0x80 or above marks the name as UTF-8 in startEntry.
bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// The bytes of one entry, readable more than once (encryption needs the CRC before the data).
class ZipWriter::Input {
 public:
  virtual ~Input() = default;
  virtual std::uint64_t size() const = 0;
  virtual void rewind() = 0;
  virtual std::size_t read(std::uint8_t* buffer, std::size_t n) = 0;  // 0 at the end
};

namespace {

// Size, time and permission bits are taken once, at open; closeEntry compares the bytes actually
// read with that size.
class FileInput : public ZipWriter::Input {
 public:
  explicit FileInput(const fs::path& file) : file_(file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ioError("无法打开文件", file);
    struct stat st {};
    // The constructor is about to throw, so the destructor will not run; the descriptor must be
    // closed here.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      // Gives the message a reason, since fstat may have succeeded.
      errno = EINVAL;
      ioError("不是普通文件：", file);
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    mtime_ = static_cast<std::int64_t>(st.st_mtime);
    // Only permission bits; startEntry adds the regular-file type.
    mode_ = static_cast<std::uint32_t>(st.st_mode & 07777);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~FileInput() override { ::close(fd_); }
  std::uint64_t size() const override { return size_; }
  void rewind() override {
    // lseek returns the new offset, so anything but 0 is a failure.
    if (::lseek(fd_, 0, SEEK_SET) != 0) ioError("无法读取文件", file_);
  }
  std::size_t read(std::uint8_t* buffer, std::size_t n) override {
    for (;;) {
      // Retries a read interrupted by a signal; any other error throws.
      const ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) ioError("无法读取文件", file_);
    }
  }
  std::int64_t mtime() const { return mtime_; }
  std::uint32_t mode() const { return mode_; }

 private:
  fs::path file_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t mtime_ = 0;
  std::uint32_t mode_ = 0644;
};

// Does not own the bytes: they must stay alive until addEntry returns.
class BytesInput : public ZipWriter::Input {
 public:
  explicit BytesInput(std::string_view data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }
  void rewind() override { pos_ = 0; }
  std::size_t read(std::uint8_t* buffer, std::size_t n) override {
    // Clamps to what is left: with 10 bytes, pos_ 8 and n 4, two bytes are copied and the next
    // read returns 0.
    n = std::min(n, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace

ZipWriter::ZipWriter(fs::path archive, ZipWriteOptions options)
    : archive_(std::move(archive)), options_(std::move(options)), buffer_(1 << 20) {
  temp_ = partialName(archive_);
  out_ = std::fopen(temp_.c_str(), "wb");
  if (!out_) ioError("无法创建文件", temp_);
  // The 1 MiB buffer_ is handed to stdio, so it must outlive out_; finish and the destructor close
  // out_ first.
  std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
}

ZipWriter::~ZipWriter() {
  // out_ is still open only when finish() did not complete, so the partial file is removed.
  if (out_) {
    std::fclose(out_);
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

void ZipWriter::write(const void* data, std::size_t n) {
  // Every write passes the "write" fault point first; a write of zero bytes never reaches fwrite.
  faultPoint("write");
  if (n && std::fwrite(data, 1, n, out_) != n) ioError("无法写入文件", temp_);
}

std::uint64_t ZipWriter::tell() const {
  // ftello counts bytes still in the stdio buffer, so this is the logical end of the archive.
  const off_t pos = ::ftello(out_);
  if (pos < 0) ioError("无法写入文件", temp_);
  return static_cast<std::uint64_t>(pos);
}

void ZipWriter::addFile(const fs::path& source, std::string_view name, const ZipProgressFn& progress) {
  FileInput input(source);
  // fixedTime, when set, replaces the file's modification time.
  addEntry(name, input, options_.fixedTime.value_or(input.mtime()), input.mode(), progress);
}

void ZipWriter::addBytes(std::string_view name, std::string_view data, std::uint32_t unixMode) {
  BytesInput input(data);
  addEntry(name, input, options_.fixedTime.value_or(static_cast<std::int64_t>(std::time(nullptr))), unixMode, {});
}

namespace {
struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
}  // namespace

// An entry to deflate is held until it ends and then compressed in one call, several times faster
// than zlib's stream at the same level; one that outgrows the limit (or is known to be larger)
// streams through zlib from there on.
struct ZipWriter::Pending {
  Central c{};
  std::uint64_t offset = 0;
  std::uint64_t expectedSize = 0;  // for entries whose size is known beforehand
  bool sizeKnown = false;
  std::optional<std::uint32_t> expectedCrc;
  std::unique_ptr<ZipCrypto> crypto;
  z_stream zs{};
  bool deflating = false;
  bool holding = false;
  std::string held;
  std::uint32_t crc = 0;
  std::uint64_t consumed = 0;
  std::uint64_t written = 0;
  std::vector<std::uint8_t> out;
  ~Pending() {
    // Only a stream that startStream opened is ended.
    if (deflating) deflateEnd(&zs);
  }
};

void ZipWriter::startEntry(std::string_view name, std::int64_t mtime, std::uint32_t mode, std::uint64_t size,
                           std::optional<std::uint32_t> crc) {
  // Classic ZIP without ZIP64: sizes and offsets must stay below 0xFFFFFFFF, entries below 65535
  // and the name within 65535 bytes.
  if (!out_) throw ZipError(ZipError::Kind::Io, "压缩文件已关闭");
  if (pending_) throw ZipError(ZipError::Kind::Io, "上一个文件尚未写完");
  if (name.empty() || name.size() > 0xFFFF) throw ZipError(ZipError::Kind::UnsafeName, "文件名无效");
  if (size >= 0xFFFFFFFFu) throw ZipError(ZipError::Kind::Unsupported, fmt::format("文件过大：{}", name));
  if (central_.size() >= 0xFFFF) throw ZipError(ZipError::Kind::Unsupported, "文件数过多");
  // Where this local header starts: closeEntry patches it here and the central record points to
  // it.
  const std::uint64_t offset = tell();
  if (offset >= 0xFFFFFFFFu) throw ZipError(ZipError::Kind::Unsupported, "压缩文件过大");

  auto p = std::make_unique<Pending>();
  Central& c = p->c;
  c.name = std::string(name);
  c.flags = isAscii(name) ? 0 : kFlagUtf8;
  c.method = options_.level > 0 ? kMethodDeflated : kMethodStored;
  c.dosTime = toDosTime(mtime);
  // The high 16 bits are the Unix mode with the regular-file type; bit 0 is the DOS read-only
  // flag, set when the owner-write bit is clear. Mode 0644 gives 0x81A40000, mode 0444 gives
  // 0x81240001.
  c.externalAttributes = ((0100000u | (mode & 07777u)) << 16) | ((mode & 0200u) ? 0u : 0x01u);
  c.offset = static_cast<std::uint32_t>(offset);
  p->offset = offset;
  p->expectedSize = size;
  p->expectedCrc = crc;
  if (!options_.password.empty()) {
    // The encryption header ends with the CRC's high byte, so the CRC comes first.
    if (!crc) throw ZipError(ZipError::Kind::Unsupported, fmt::format("加密文件须先知道校验值：{}", name));
    c.flags |= kFlagEncrypted;
    // The password is keyed in its GBK form.
    p->crypto = std::make_unique<ZipCrypto>(utf8ToGbk(options_.password));
  }
  if (c.method == kMethodDeflated) {
    // beginEntry passes size 0, so a piece-by-piece deflated entry always starts out held.
    p->holding = size <= kWholeEntryLimit;
    // A piece-by-piece entry has no size yet: room for a sheet of some thousands of rows.
    if (p->holding) p->held.reserve(static_cast<std::size_t>(size > 0 ? size : 1u << 20));
  }

  // Version 20, flags, method, time, zero CRC and sizes, name length, no extra field, then the
  // name.
  std::string header;
  put32(header, options_.signatures.localHeader);
  put16(header, 20);
  put16(header, c.flags);
  put16(header, c.method);
  put32(header, c.dosTime);
  put32(header, 0);  // CRC and sizes are filled in once the data is written
  put32(header, 0);
  put32(header, 0);
  put16(header, static_cast<std::uint32_t>(c.name.size()));
  put16(header, 0);
  header += c.name;
  write(header.data(), header.size());
  // pending_ is set only once the header is written, so a failed write leaves no pending entry.
  pending_ = std::move(p);

  if (pending_->crypto) {
    // Random bytes ending in the CRC's high byte, encrypted before the data so the cipher state
    // carries on into it; written counts them, so compressedSize includes this header.
    std::uint8_t head[kEncryptionHeaderSize];
    static thread_local std::mt19937 random{std::random_device{}()};
    for (auto& b : head) b = static_cast<std::uint8_t>(random());
    head[11] = static_cast<std::uint8_t>(*crc >> 24);
    pending_->crypto->encrypt(head, sizeof head);
    write(head, sizeof head);
    pending_->written += sizeof head;
  }
}

// Takes the next bytes of the pending entry; last finishes its deflate stream.
void ZipWriter::deflateInto(const std::uint8_t* data, std::size_t n, bool last) {
  Pending& p = *pending_;
  // Every byte goes into the CRC and consumed before the method is chosen, so both cover the
  // uncompressed data.
  if (n) p.crc = libdeflate_crc32(p.crc, data, n);
  p.consumed += n;
  // encrypt works in place, so emit needs a writable buffer.
  const auto emit = [&](std::uint8_t* d, std::size_t k) {
    if (p.crypto) p.crypto->encrypt(d, k);
    write(d, k);
    p.written += k;
  };
  if (p.c.method == kMethodStored) {
    if (!p.crypto) {
      write(data, n);
      p.written += n;
      return;
    }
    // Input is const and encryption is in place, so it is copied: 10000 bytes go out as 4096, 4096
    // and 1808.
    std::uint8_t copy[4096];
    for (std::size_t done = 0; done < n;) {
      const std::size_t k = std::min(sizeof copy, n - done);
      std::memcpy(copy, data + done, k);
      emit(copy, k);
      done += k;
    }
    return;
  }
  if (p.holding) {
    // consumed already includes this piece, so this asks whether everything held so far still fits
    // the limit.
    if (p.consumed <= kWholeEntryLimit) {
      p.held.append(reinterpret_cast<const char*>(data), n);
      if (!last) return;
      const std::unique_ptr<libdeflate_compressor, FreeCompressor> packer(libdeflate_alloc_compressor(options_.level));
      if (!packer) throw std::bad_alloc();
      // Uninitialised: zero-filling megabytes that the compressor overwrites costs as much again.
      const std::size_t bound = libdeflate_deflate_compress_bound(packer.get(), p.held.size());
      const std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[bound]);
      const std::size_t k = libdeflate_deflate_compress(packer.get(), p.held.data(), p.held.size(), packed.get(), bound);
      // libdeflate returns 0 when the output does not fit within the bound.
      if (k == 0) throw ZipError(ZipError::Kind::Io, "deflate");
      // Frees the held copy before writing, so the input and its compressed form are not both kept
      // any longer.
      std::string().swap(p.held);
      emit(packed.get(), k);
      return;
    }
    // Outgrown: what is held goes first into the stream.
    p.holding = false;
    // The held bytes go in as a non-final piece; the current piece follows at the end with last.
    const std::string held = std::move(p.held);
    startStream(p);
    streamInto(p, reinterpret_cast<const std::uint8_t*>(held.data()), held.size(), false, emit);
  } else if (!p.deflating) {
    // First piece of an entry that was never held because its known size exceeds the limit.
    startStream(p);
  }
  streamInto(p, data, n, last, emit);
}

void ZipWriter::startStream(Pending& p) {
  // Negative window bits give raw deflate with no zlib header or trailer, as ZIP stores it.
  if (deflateInit2(&p.zs, options_.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ZipError(ZipError::Kind::Io, "zlib");
  p.deflating = true;
  p.out.resize(kChunk);
}

void ZipWriter::streamInto(Pending& p, const std::uint8_t* data, std::size_t n, bool last,
                           const std::function<void(std::uint8_t*, std::size_t)>& emit) {
  // An empty piece that is not the last has nothing to feed.
  if (n == 0 && !last) return;
  p.zs.next_in = const_cast<std::uint8_t*>(data);
  p.zs.avail_in = static_cast<uInt>(n);
  const int flush = last ? Z_FINISH : Z_NO_FLUSH;
  int rc;
  // Repeats while zlib fills the whole buffer, since more output may wait, and on finish until
  // Z_STREAM_END; a pass may emit zero bytes.
  do {
    p.zs.next_out = p.out.data();
    p.zs.avail_out = static_cast<uInt>(p.out.size());
    rc = deflate(&p.zs, flush);
    if (rc == Z_STREAM_ERROR) throw ZipError(ZipError::Kind::Io, "zlib");
    emit(p.out.data(), p.out.size() - p.zs.avail_out);
  } while (p.zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void ZipWriter::closeEntry() {
  // An empty last piece flushes the held data or the zlib stream.
  deflateInto(nullptr, 0, true);
  // Moved out first, so pending_ is cleared even when a check below throws; the local header stays
  // in the file, but without a central record.
  auto p = std::move(pending_);
  Central& c = p->c;
  const std::string& name = c.name;
  // Reading more or fewer bytes than at open, or a CRC other than the pre-pass CRC, means the file
  // changed meanwhile.
  if (p->sizeKnown && p->consumed != p->expectedSize)
    throw ZipError(ZipError::Kind::Io, fmt::format("文件在压缩时被改变：{}", name));
  if (p->expectedCrc && p->crc != *p->expectedCrc)
    throw ZipError(ZipError::Kind::Io, fmt::format("文件在压缩时被改变：{}", name));
  if (p->consumed >= 0xFFFFFFFFu || p->written >= 0xFFFFFFFFu)
    throw ZipError(ZipError::Kind::Unsupported, fmt::format("文件过大：{}", name));
  c.crc = p->crc;
  c.size = static_cast<std::uint32_t>(p->consumed);
  c.compressedSize = static_cast<std::uint32_t>(p->written);

  const std::uint64_t end = tell();
  std::string sizes;
  put32(sizes, c.crc);
  put32(sizes, c.compressedSize);
  put32(sizes, c.size);
  // The CRC sits 14 bytes into the local header: after the signature, version, flags, method and
  // time. Seeking back to end keeps later writes appending.
  if (::fseeko(out_, static_cast<off_t>(p->offset + 14), SEEK_SET) != 0) ioError("无法写入文件", temp_);
  write(sizes.data(), sizes.size());
  if (::fseeko(out_, static_cast<off_t>(end), SEEK_SET) != 0) ioError("无法写入文件", temp_);
  central_.push_back(std::move(c));
}

void ZipWriter::addEntry(std::string_view name, Input& input, std::int64_t mtime, std::uint32_t mode,
                         const ZipProgressFn& progress) {
  std::vector<std::uint8_t> in(kChunk);
  std::optional<std::uint32_t> crc;
  if (!options_.password.empty()) {
    // With a password the whole input is read once for its CRC and rewound, since the encryption
    // header needs it first.
    uLong sum = crc32(0, nullptr, 0);
    for (std::size_t n; (n = input.read(in.data(), in.size())) > 0;) sum = crc32(sum, in.data(), static_cast<uInt>(n));
    crc = static_cast<std::uint32_t>(sum);
    input.rewind();
  }
  startEntry(name, mtime, mode, input.size(), crc);
  // Lets closeEntry compare the bytes read with input.size().
  pending_->sizeKnown = true;
  int lastPercent = -1;
  for (;;) {
    const std::size_t n = input.read(in.data(), in.size());
    if (n == 0) break;
    deflateInto(in.data(), n, false);
    if (progress && input.size() > 0) {
      // Reported only on change: 262144 of 1000000 bytes is 26. An empty input reports only the
      // final 100.
      const int percent = static_cast<int>(pending_->consumed * 100 / input.size());
      if (percent != lastPercent) progress(lastPercent = percent);
    }
  }
  closeEntry();
  if (progress && lastPercent != 100) progress(100);
}

void ZipWriter::beginEntry(std::string_view name, std::uint32_t unixMode) {
  // With a password, startEntry throws here because no CRC is given.
  startEntry(name, options_.fixedTime.value_or(static_cast<std::int64_t>(std::time(nullptr))), unixMode, 0, std::nullopt);
}

void ZipWriter::appendEntry(std::string_view data) {
  if (!pending_) throw ZipError(ZipError::Kind::Io, "没有正在写入的文件");
  deflateInto(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), false);
}

void ZipWriter::endEntry() {
  if (!pending_) throw ZipError(ZipError::Kind::Io, "没有正在写入的文件");
  closeEntry();
}

void ZipWriter::finish() {
  if (!out_) throw ZipError(ZipError::Kind::Io, "压缩文件已关闭");
  if (pending_) throw ZipError(ZipError::Kind::Io, "最后一个文件尚未写完");
  const std::uint64_t cdOffset = tell();
  std::string cd;
  for (const auto& c : central_) {
    put32(cd, options_.signatures.centralHeader);
    // High byte 3 marks Unix, so readers take the attributes' high half as a file mode.
    put16(cd, (3u << 8) | 20u);  // made on Unix: the high half of the attributes is the file mode
    put16(cd, 20);
    put16(cd, c.flags);
    put16(cd, c.method);
    put32(cd, c.dosTime);
    put32(cd, c.crc);
    put32(cd, c.compressedSize);
    put32(cd, c.size);
    put16(cd, static_cast<std::uint32_t>(c.name.size()));
    // Extra and comment lengths, start disk and internal attributes are all 0.
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, c.externalAttributes);
    put32(cd, c.offset);
    cd += c.name;
  }
  const std::size_t cdSize = cd.size();
  // cdSize excludes the end record appended below.
  if (cdOffset + cdSize >= 0xFFFFFFFFu) throw ZipError(ZipError::Kind::Unsupported, "压缩文件过大");
  // Disk numbers 0, then the entry count twice (this disk and total), the directory's size and
  // offset, and no comment.
  put32(cd, options_.signatures.endOfCentralDirectory);
  put16(cd, 0);
  put16(cd, 0);
  put16(cd, static_cast<std::uint32_t>(central_.size()));
  put16(cd, static_cast<std::uint32_t>(central_.size()));
  put32(cd, static_cast<std::uint32_t>(cdSize));
  put32(cd, static_cast<std::uint32_t>(cdOffset));
  put16(cd, 0);
  write(cd.data(), cd.size());
  // Flushed and synced before the rename, so the renamed file already holds all its bytes.
  if (std::fflush(out_) != 0 || ::fsync(::fileno(out_)) != 0) ioError("无法写入文件", temp_);
  const int rc = std::fclose(out_);
  // Cleared even when fclose failed, so the destructor never closes it again; the temp file is
  // removed here instead.
  out_ = nullptr;
  std::error_code ec;
  if (rc != 0) {
    fs::remove(temp_, ec);
    ioError("无法写入文件", temp_);
  }
  // The journal is written before the target is replaced.
  journalBeforeReplace(archive_);
  faultPoint("rename");
  fs::rename(temp_, archive_, ec);
  if (ec) {
    fs::remove(temp_, ec);
    // EIO gives the message a reason, since rename reports through ec, not errno.
    errno = EIO;
    ioError("无法写入文件", archive_);
  }
}

}  // namespace varnok
