/*
 * Reads ZIP archives whose record signatures are chosen by the caller, from a file or from bytes
 * in memory, through the Source interface. The constructor parses the central directory into
 * entries_ at once, so every reader that exists has its entry list. read then decodes one entry,
 * either whole into a string or streamed to a sink. It checks the password check byte, the size
 * and the CRC, and maps failures to ZipError kinds. safeEntryPath turns entry names into relative
 * paths for extraction, or into an empty string when a name is unsafe.
 */
#include "package/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/encoding.h"

namespace varnok {
namespace fs = std::filesystem;
using namespace zip_detail;

namespace {

// Little-endian field readers; callers make sure the 2 or 4 bytes lie inside the buffer.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Size of the read and inflate buffers on the streaming path.
constexpr std::size_t kChunk = 256 * 1024;

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

[[noreturn]] void notAnArchive(const std::string& why) {
  throw ZipError(ZipError::Kind::NotAnArchive, "不是有效的压缩文件：" + why);
}

// Names from Chinese Windows are GBK without the UTF-8 flag; Info-ZIP adds the UTF-8 name in an
// extra field that is only trusted while its CRC still matches the stored name.
std::string decodeName(std::string_view raw, std::uint16_t flags, std::string_view extra) {
  if (flags & kFlagUtf8) return std::string(raw);
  const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
  std::size_t i = 0;
  while (i + 4 <= extra.size()) {
    const std::uint16_t id = le16(p + i);
    const std::uint16_t len = le16(p + i + 2);
    if (i + 4 + len > extra.size()) break;
    // The Info-ZIP Unicode Path field holds a version byte, the CRC-32 of the raw name and then
    // the UTF-8 name, hence len >= 5 and the name at i + 9. For example, len 12 gives a 7-byte
    // name.
    if (id == 0x7075 && len >= 5 && p[i + 4] == 1) {
      const auto nameCrc = static_cast<std::uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
      if (nameCrc == le32(p + i + 5)) return std::string(extra.substr(i + 9, len - 5u));
    }
    // Moves to the next extra block, which is a 4-byte id and length header plus len bytes; a
    // block that overruns the field ends the walk.
    i += 4u + len;
  }
  // Tools on Linux store UTF-8 without saying so; GBK text is rarely valid UTF-8.
  std::string utf8;
  // The raw bytes are kept when they already read as UTF-8 or when GBK conversion fails.
  if (isValidUtf8(raw) || !tryGbkToUtf8(raw, utf8)) return std::string(raw);
  return utf8;
}

}  // namespace

// Random-access byte source under the reader; offsets are absolute within the archive.
class ZipReader::Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // False when [offset, offset + n) is not inside the archive or cannot be read.
  virtual bool readAt(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
};

namespace {

class FileSource : public ZipReader::Source {
 public:
  explicit FileSource(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw ZipError(ZipError::Kind::Io, fmt::format("无法打开文件{}：{}", file.string(), std::strerror(errno)));
    struct stat st {};
    // Non-regular files are refused, so the size taken from fstat is the archive's length; the
    // descriptor is closed here because a throwing constructor runs no destructor.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw ZipError(ZipError::Kind::Io, fmt::format("无法读取文件{}", file.string()));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~FileSource() override { ::close(fd_); }
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    // The bounds test cannot overflow: with size 100, offset 90 and n 20, 20 > 10 returns false.
    if (offset > size_ || n > size_ - offset) return false;
    auto* out = static_cast<char*>(buffer);
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      // pread may return fewer bytes, so the loop continues; a return of 0 at end of file or an
      // error fails the read.
      if (got <= 0) return false;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

class MemorySource : public ZipReader::Source {
 public:
  // Keeps only a view, so the bytes given to fromMemory must outlive the reader.
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n) std::memcpy(buffer, bytes_.data() + offset, n);
    return true;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

std::uint32_t ZipEntryInfo::unixMode() const {
  // A high made-by byte of 3 marks a Unix host, whose permission bits sit in the upper half of the
  // external attributes; other hosts give 0.
  return (madeBy >> 8) == 3 ? (externalAttributes >> 16) & 07777u : 0u;
}

bool ZipEntryInfo::readOnly() const {
  // A Unix mode without the owner write bit (0200) means read-only; otherwise the DOS read-only
  // attribute bit decides.
  if ((madeBy >> 8) == 3 && (externalAttributes >> 16) != 0) return ((externalAttributes >> 16) & 0200u) == 0;
  return (externalAttributes & 0x01u) != 0;
}

ZipReader::ZipReader(const fs::path& archive, ZipSignatures signatures)
    : ZipReader(std::make_unique<FileSource>(archive), signatures) {}

ZipReader ZipReader::fromMemory(std::string_view bytes, ZipSignatures signatures) {
  return ZipReader(std::make_unique<MemorySource>(bytes), signatures);
}

ZipReader::ZipReader(std::unique_ptr<Source> source, ZipSignatures signatures)
    : source_(std::move(source)), signatures_(signatures) {
  readDirectory();
}

ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

// Linear search for the first exact match on the decoded, slash-normalised name; returns -1 when
// no entry matches.
int ZipReader::find(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return static_cast<int>(i);
  return -1;
}

void ZipReader::readDirectory() {
  const std::uint64_t size = source_->size();
  if (size < kEndRecordSize) notAnArchive("文件过短");
  // The end record sits within its 22 bytes plus at most 65535 comment bytes of the end, so this
  // tail covers every possible position.
  const std::uint64_t tailSize = std::min<std::uint64_t>(size, kEndRecordSize + 0xFFFFu);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailSize));
  if (!source_->readAt(size - tailSize, tail.data(), tail.size())) notAnArchive("无法读取");

  // The last end record whose comment reaches exactly to the end of the file, else the last one.
  std::int64_t found = -1;
  // Scans backward: the first hit is kept as a fallback, and a hit whose comment length at offset
  // 20 ends exactly at the end of the file wins.
  for (std::int64_t i = static_cast<std::int64_t>(tail.size()) - kEndRecordSize; i >= 0; --i) {
    const auto* p = tail.data() + i;
    if (le32(p) != signatures_.endOfCentralDirectory) continue;
    if (found < 0) found = i;
    if (static_cast<std::uint64_t>(i) + kEndRecordSize + le16(p + 20) == tail.size()) {
      found = i;
      break;
    }
  }
  if (found < 0) notAnArchive("找不到目录结束记录");
  const auto* end = tail.data() + found;
  const std::uint64_t endOffset = size - tailSize + static_cast<std::uint64_t>(found);
  const std::uint16_t count = le16(end + 10);
  const std::uint32_t cdSize = le32(end + 12);
  const std::uint32_t cdOffset = le32(end + 16);
  // Disk numbers at offsets 4 and 6 must be 0, and the entry count on this disk must equal the
  // total.
  if (le16(end + 4) != 0 || le16(end + 6) != 0 || le16(end + 8) != count)
    throw ZipError(ZipError::Kind::Unsupported, "不支持分卷压缩文件");
  // All-ones values mark fields stored in Zip64 records.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu)
    throw ZipError(ZipError::Kind::Unsupported, "不支持Zip64压缩文件");
  // The directory must end before the end record begins.
  if (static_cast<std::uint64_t>(cdOffset) + cdSize > endOffset) notAnArchive("目录超出文件范围");

  std::vector<std::uint8_t> cd(cdSize);
  if (!source_->readAt(cdOffset, cd.data(), cd.size())) notAnArchive("无法读取目录");
  std::size_t pos = 0;
  entries_.reserve(count);
  for (std::uint16_t k = 0; k < count; ++k) {
    // Each record's fixed part and its variable name, extra and comment must fit inside the
    // directory bytes before they are read.
    if (pos + kCentralHeaderSize > cd.size()) notAnArchive("目录不完整");
    const auto* p = cd.data() + pos;
    if (le32(p) != signatures_.centralHeader) notAnArchive("目录记录标记错误");
    const std::uint16_t nameLen = le16(p + 28), extraLen = le16(p + 30), commentLen = le16(p + 32);
    if (pos + kCentralHeaderSize + nameLen + extraLen + commentLen > cd.size()) notAnArchive("目录记录超出范围");
    ZipEntryInfo e;
    e.madeBy = le16(p + 4);
    e.flags = le16(p + 8);
    e.method = le16(p + 10);
    e.dosTime = le32(p + 12);
    e.crc = le32(p + 16);
    e.compressedSize = le32(p + 20);
    e.size = le32(p + 24);
    e.externalAttributes = le32(p + 38);
    e.localHeaderOffset = le32(p + 42);
    const std::string_view raw(reinterpret_cast<const char*>(p + kCentralHeaderSize), nameLen);
    const std::string_view extra(reinterpret_cast<const char*>(p + kCentralHeaderSize + nameLen), extraLen);
    e.name = decodeName(raw, e.flags, extra);
    // Backslashes become '/' so that find and later path checks see one separator.
    std::replace(e.name.begin(), e.name.end(), '\\', '/');
    entries_.push_back(std::move(e));
    pos += kCentralHeaderSize + nameLen + extraLen + commentLen;
  }
}

std::string ZipReader::read(int index, const std::string& password, const ZipProgressFn& progress) const {
  std::string out;
  readEntry(index, password, {}, progress, &out);
  return out;
}

void ZipReader::read(int index, const std::string& password, const std::function<void(const char*, std::size_t)>& sink,
                     const ZipProgressFn& progress) const {
  readEntry(index, password, sink, progress, nullptr);
}

void ZipReader::readEntry(int index, const std::string& password,
                          const std::function<void(const char*, std::size_t)>& sinkTo, const ZipProgressFn& progress,
                          std::string* whole) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
    throw ZipError(ZipError::Kind::NotAnArchive, "压缩文件中没有该文件");
  const ZipEntryInfo& e = entries_[static_cast<std::size_t>(index)];
  if (e.flags & kFlagStrongEncryption) throw ZipError(ZipError::Kind::Unsupported, "不支持的加密方式：" + e.name);
  if (e.method != kMethodStored && e.method != kMethodDeflated)
    throw ZipError(ZipError::Kind::Unsupported, fmt::format("不支持的压缩方式{}：{}", e.method, e.name));

  std::uint8_t local[kLocalHeaderSize];
  if (!source_->readAt(e.localHeaderOffset, local, sizeof local) || le32(local) != signatures_.localHeader)
    throw ZipError(ZipError::Kind::NotAnArchive, "文件头错误：" + e.name);
  // The local header's own name and extra lengths, at offsets 26 and 28, place the data; they may
  // differ from the central directory's.
  std::uint64_t dataOffset = std::uint64_t{e.localHeaderOffset} + kLocalHeaderSize + le16(local + 26) + le16(local + 28);
  std::uint64_t remaining = e.compressedSize;
  // Written as a subtraction so that a large offset cannot wrap around.
  if (dataOffset > source_->size() || remaining > source_->size() - dataOffset)
    throw ZipError(ZipError::Kind::NotAnArchive, "文件数据超出范围：" + e.name);

  std::unique_ptr<ZipCrypto> crypto;
  if (e.encrypted()) {
    if (password.empty()) throw ZipError(ZipError::Kind::WrongPassword, "需要密码：" + e.name);
    if (remaining < kEncryptionHeaderSize) throw ZipError(ZipError::Kind::Corrupt, "加密头不完整：" + e.name);
    std::uint8_t header[kEncryptionHeaderSize];
    if (!source_->readAt(dataOffset, header, sizeof header)) throw ZipError(ZipError::Kind::Corrupt, e.name);
    // The password is converted to GBK before the keys are set up.
    crypto = std::make_unique<ZipCrypto>(utf8ToGbk(password));
    crypto->decrypt(header, sizeof header);
    // With a data descriptor the writer could not know the CRC yet and used the time instead.
    const std::uint8_t check = (e.flags & kFlagDataDescriptor) ? static_cast<std::uint8_t>(le16(local + 10) >> 8)
                                                               : static_cast<std::uint8_t>(e.crc >> 24);
    // Only one check byte is compared, so about one wrong password in 256 gets past it.
    if (header[11] != check) throw ZipError(ZipError::Kind::WrongPassword, "密码错误：" + e.name);
    // The 12-byte encryption header comes before the data and is not part of it.
    dataOffset += kEncryptionHeaderSize;
    remaining -= kEncryptionHeaderSize;
  }
  const auto damaged = [&](const char* why) {
    // A wrong password that passes the one-byte check shows up as damaged data.
    return ZipError(crypto ? ZipError::Kind::WrongPassword : ZipError::Kind::Corrupt,
                    fmt::format("{}：{}", crypto ? "密码错误或数据损坏" : why, e.name));
  };

  const bool deflated = e.method == kMethodDeflated;
  // One-shot path: a non-empty deflated entry no larger than kWholeEntryLimit is read and inflated
  // in a single call; everything else streams through zlib below.
  if (deflated && remaining > 0 && e.size <= kWholeEntryLimit) {
    // Deflate expands at most 1,032-fold: a directory that claims more is refused before the
    // output is allocated.
    if (e.size / 1032 > remaining) throw damaged("校验错误");
    const auto packedSize = static_cast<std::size_t>(remaining);
    const std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[packedSize]);
    if (!source_->readAt(dataOffset, packed.get(), packedSize)) throw damaged("无法读取数据");
    if (crypto) crypto->decrypt(packed.get(), packedSize);
    // Into the caller's string where it keeps the bytes; uninitialised memory otherwise, so that a
    // size the directory overstates costs no pages.
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint8_t* out = nullptr;
    const auto size = static_cast<std::size_t>(e.size);
    if (whole) {
      whole->resize(size);
      out = reinterpret_cast<std::uint8_t*>(whole->data());
    } else {
      // At least one byte is allocated, so out points at storage even for an empty entry.
      buffer.reset(new std::uint8_t[std::max<std::size_t>(size, 1)]);
      out = buffer.get();
    }
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(libdeflate_alloc_decompressor());
    if (!inflater) throw std::bad_alloc();
    std::size_t got = 0;
    // Output must fit in exactly size bytes; more output gives INSUFFICIENT_SPACE, and less shows
    // up as got < size.
    switch (libdeflate_deflate_decompress(inflater.get(), packed.get(), packedSize, out, size, &got)) {
      case LIBDEFLATE_SUCCESS: break;
      case LIBDEFLATE_INSUFFICIENT_SPACE: throw damaged("数据长度错误");
      default: throw damaged("数据损坏");
    }
    if (got != size || libdeflate_crc32(0, out, got) != e.crc) throw damaged("校验错误");
    // The sink receives the whole entry in one call, and progress reports only 100.
    if (!whole) sinkTo(reinterpret_cast<const char*>(out), got);
    if (progress) progress(100);
    return;
  }
  if (whole) {
    // Sized once: growing a string of hundreds of megabytes copies it and touches fresh pages.
    whole->reserve(std::min<std::size_t>(static_cast<std::size_t>(e.size), std::size_t{1} << 30));
  }
  const std::function<void(const char*, std::size_t)> appendTo = [whole](const char* d, std::size_t n) {
    whole->append(d, n);
  };
  // Output always flows through sink, which appends to the caller's string or forwards to the
  // caller's function.
  const auto& sink = whole ? appendTo : sinkTo;

  z_stream zs{};
  // Negative window bits select raw deflate, with no zlib header or trailer.
  if (deflated && inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw ZipError(ZipError::Kind::Io, "zlib");
  struct InflateEnd {
    z_stream* zs;
    bool active;
    ~InflateEnd() {
      if (active) inflateEnd(zs);
    }
  } guard{&zs, deflated};

  // Input buffer of min(kChunk, remaining) bytes, at least one: 10 remaining bytes give 10, and 1
  // MiB gives 256 KiB.
  std::vector<std::uint8_t> in(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, std::max<std::uint64_t>(remaining, 1))));
  std::vector<std::uint8_t> out(deflated ? kChunk : 0);
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  std::uint64_t produced = 0;
  const std::uint64_t total = remaining;
  int lastPercent = -1;
  // Stored entries start as ended so that the final check passes for them.
  bool streamEnd = !deflated;
  const auto emit = [&](const std::uint8_t* d, std::size_t n) {
    // Output beyond the directory's size is refused as soon as it appears.
    if (produced + n > e.size) throw damaged("数据长度错误");
    crc = static_cast<std::uint32_t>(crc32(crc, d, static_cast<uInt>(n)));
    produced += n;
    sink(reinterpret_cast<const char*>(d), n);
  };
  while (remaining > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, in.size()));
    if (!source_->readAt(dataOffset, in.data(), n)) throw damaged("无法读取数据");
    dataOffset += n;
    remaining -= n;
    if (crypto) crypto->decrypt(in.data(), n);
    if (!deflated) {
      emit(in.data(), n);
    } else if (!streamEnd) {
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(n);
      // A full output buffer may mean more output is pending even when the input is used up.
      do {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
          streamEnd = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
          throw damaged("数据损坏");
        const std::size_t got = out.size() - zs.avail_out;
        emit(out.data(), got);
        // Z_BUF_ERROR with no output means inflate cannot move on, so the loop stops rather than
        // spinning.
        if (rc == Z_BUF_ERROR && got == 0) break;
      } while (!streamEnd && (zs.avail_in > 0 || zs.avail_out == 0));
    }
    if (progress && total > 0) {
      // Percent of compressed bytes consumed, reported only when it changes: total 1000 with 250
      // remaining gives 75.
      const int percent = static_cast<int>((total - remaining) * 100 / total);
      if (percent != lastPercent) progress(lastPercent = percent);
    }
  }
  // The stream must have ended, and both the byte count and the CRC must match the directory.
  if (!streamEnd || produced != e.size || crc != e.crc) throw damaged("校验错误");
  // An empty entry gets no intermediate calls, so it reports only 100.
  if (progress && lastPercent != 100) progress(100);
}

// Empty, absolute, drive-lettered, NUL-containing names and any ".." part give an empty result.
// Empty and "." parts are dropped, so "a//./b\\c" becomes "a/b/c", "dir/" becomes "dir", and "./"
// also comes out empty.
std::string safeEntryPath(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.empty() || s.front() == '/' || s.find('\0') != std::string::npos) return {};
  if (s.size() >= 2 && s[1] == ':') return {};
  std::string out;
  std::size_t start = 0;
  // Runs while start <= size so that the part after the last slash is processed too.
  while (start <= s.size()) {
    const std::size_t slash = std::min(s.find('/', start), s.size());
    const std::string_view part(s.data() + start, slash - start);
    if (part == "..") return {};
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = slash + 1;
  }
  return out;
}

}  // namespace varnok
