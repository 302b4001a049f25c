/*
 * Reads and writes a table file, which holds a 28-byte header, a directory of 64-byte entries
 * giving each block's name, version, offset and size, and then the blocks. Reading maps the file,
 * or reads it whole, then parses and checks the header and directory. It hands every block whose
 * name matches a table to that table's list through a bounded BlockReader, and can record a digest
 * of what was read. writeTables builds a whole new image in one pass through writeFileSafely: it
 * writes the given tables, copies every other block from the old file, and packs all blocks after
 * the directory. updateTables writes the new blocks into unused bytes of the same file and syncs
 * them, then switches to them with one write of header and directory; it falls back to writeTables
 * when the directory would have to change or the file would grow too loose.
 */
#include "data/table_file.h"
#include "shell/fault_point.h"
#include "shell/write_journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "data/data_list.h"
#include "data/table_catalog.h"
#include "shell/safe_file.h"

namespace varnok {

namespace {

// Only these six bytes of the sixteen-byte magic area are checked; the other ten are carried
// through Header::magic and written back as the file had them.
constexpr std::uint8_t kMagic[6] = {5, 'Q', 'X', 'V', 'n', 'B'};
// A file whose major or minor number differs from these is refused by checkVersions, and
// headerBytes always writes these numbers.
constexpr std::int16_t kMajorVersion = 1;
constexpr std::int16_t kMinorVersion = 0;

// Reads a T from any byte address through memcpy, so fields need no alignment; bytes are taken in
// the machine's own order, the same order put writes.
template <typename T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void put(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

std::string pathText(const std::filesystem::path& p) { return p.string(); }

// The message joins the action, the path and the strerror text for err; callers pass errno right
// after the failing call.
[[noreturn]] void throwSystem(const char* what, const std::filesystem::path& file, int err) {
  throw TableFileError(fmt::format("{}文件 {} 失败：{}", what, pathText(file), std::strerror(err)));
}

// Header fields and directory as read from a file.
struct Header {
  // All sixteen bytes are kept so that headerBytes writes back exactly what the file had, not only
  // the checked prefix.
  std::array<std::uint8_t, 16> magic{};
  // Grows by the number of tables at each writeTables or updateTables; createEmptyFile starts it
  // at 1.
  std::int32_t counter = 0;
  std::vector<DirEntry> entries;
};

// The checks run in file order, so a short file gets the message of the first field it lacks:
// under 16 bytes it fails as a wrong magic, 16 or 17 bytes as a wrong major version.
void checkVersions(const std::uint8_t* p, std::int64_t fileSize) {
  if (fileSize < 16 || std::memcmp(p, kMagic, sizeof kMagic) != 0) throw TableFileError("文件标示不对！");
  if (fileSize < 18 || load<std::int16_t>(p + 16) != kMajorVersion) throw TableFileError("文件大版本号不对！");
  if (fileSize < 20 || load<std::int16_t>(p + 18) != kMinorVersion) throw TableFileError("文件小版本号不对！");
  if (fileSize < static_cast<std::int64_t>(kFileHeaderSize))
    throw TableFileError(fmt::format("表文件已损坏：文件头不完整（只有 {} 字节）。", fileSize));
}

// Parses header and directory from the first bytes of a file; prefix holds at least the
// header, and the directory when it fits.
Header parseHeader(std::span<const std::uint8_t> prefix, std::int64_t fileSize,
                   const std::function<std::span<const std::uint8_t>(std::int64_t)>& more) {
  // The size checked is the smaller of file and prefix, so zero padding that readHeader adds past
  // a short file's end cannot pass for a version number.
  checkVersions(prefix.data(), std::min<std::int64_t>(fileSize, static_cast<std::int64_t>(prefix.size())));
  Header h;
  std::memcpy(h.magic.data(), prefix.data(), 16);
  h.counter = load<std::int32_t>(prefix.data() + 20);
  const std::int32_t n = load<std::int32_t>(prefix.data() + 24);
  if (n < 0) throw TableFileError(fmt::format("表文件已损坏：目录项数 {} 无效。", n));
  // The count is read signed and negative values are refused; the directory end is computed in 64
  // bits, e.g. n = 3 gives 28 + 3 × 64 = 220, which must not exceed the file size.
  const std::int64_t dirEnd = static_cast<std::int64_t>(kFileHeaderSize) + std::int64_t{n} * kDirEntrySize;
  if (dirEnd > fileSize)
    throw TableFileError(fmt::format("表文件已损坏：{} 个目录项超出文件末尾。", n));
  // more must return a span holding at least dirEnd bytes from the file start: readHeader reads
  // the directory at this point, readTablesFromImage just returns the whole image.
  auto dir = more(dirEnd);
  h.entries.reserve(static_cast<size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    h.entries.push_back(DirEntry::parse(dir.data() + kFileHeaderSize + static_cast<size_t>(i) * kDirEntrySize));
  return h;
}

// Offsets and sizes come straight from the file. Negative values are refused first; size is then
// compared with fileSize - offset rather than offset + size, so huge values cannot overflow the
// sum.
void checkExtent(const DirEntry& e, std::int64_t fileSize) {
  if (e.offset < 0 || e.size < 0)
    throw TableFileError(
        fmt::format("表文件已损坏：数据块 {} 的位置无效（偏移 {}，大小 {}）。", e.name(), e.offset, e.size));
  if (e.offset > fileSize || e.size > fileSize - e.offset)
    throw TableFileError(fmt::format("表文件已损坏：数据块 {} 超出文件末尾（偏移 {}，大小 {}，文件 {} 字节）。",
                                     e.name(), e.offset, e.size, fileSize));
}

// Owns a descriptor and closes it when the scope ends, so every throw after open still releases
// it; a negative value from a failed open is never closed. Copying is deleted so it cannot be
// closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Uses fstat on the open descriptor, so the size belongs to the same file the later reads use.
std::int64_t fileSizeOf(int fd, const std::filesystem::path& file) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throwSystem("读取", file, errno);
  return st.st_size;
}

// Reads exactly n bytes at offset without moving the file position. Each call asks for at most 1
// GiB and EINTR is retried; a return of 0 before n bytes arrive means the file ended early.
void preadAll(int fd, std::uint8_t* buf, std::int64_t n, std::int64_t offset, const std::filesystem::path& file) {
  while (n > 0) {
    ssize_t r = ::pread(fd, buf, static_cast<size_t>(std::min<std::int64_t>(n, 1 << 30)), offset);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throwSystem("读取", file, errno);
    if (r == 0) throw TableFileError(fmt::format("读取文件 {} 失败：文件在读取时变短了。", pathText(file)));
    buf += r;
    n -= r;
    offset += r;
  }
}

// The whole file, mapped: only the pages of the blocks read are ever loaded, and the bytes of old
// blocks left behind by updates in place are never touched.
struct Image {
  // Points into the mapping or into copy, whichever loadImage used; size is the file size at load
  // time.
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  // Set only when mmap succeeded; the destructor unmaps it with the same size.
  void* mapped = nullptr;
  std::unique_ptr<std::uint8_t[]> copy;
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    if (mapped) ::munmap(mapped, static_cast<size_t>(size));
  }
  std::span<const std::uint8_t> span() const { return {bytes, static_cast<size_t>(size)}; }
};

// A zero-length file is never mapped, and a failed mmap is no error: both cases take the pread
// path below. PROT_READ with MAP_PRIVATE gives a read-only view of the file.
void loadImage(const std::filesystem::path& file, Image& img) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwSystem("打开", file, errno);
  img.size = fileSizeOf(fd.get(), file);
  if (img.size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(img.size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p != MAP_FAILED) {
      img.mapped = p;
      img.bytes = static_cast<const std::uint8_t*>(p);
      return;
    }
  }
  // A file system that cannot map the file is read whole.
  img.copy.reset(new std::uint8_t[static_cast<size_t>(std::max<std::int64_t>(img.size, 1))]);
  preadAll(fd.get(), img.copy.get(), img.size, 0, file);
  img.bytes = img.copy.get();
}

// True only for a code the catalog knows whose kind is BillItem; unknown block names are copied as
// plain bytes.
bool isBillItemBlock(std::string_view name) {
  auto id = tableByCode(name);
  return id && tableInfo(*id).kind == RecordKind::BillItem;
}

// A copied bill-item block that moves keeps its child entries pointing at their records.
void rebaseChildEntries(std::uint8_t* block, std::int64_t size, std::int32_t version, std::int64_t delta) {
  // The block is walked as bill-item records of this block's stored size, each followed by a
  // fee-line entry with its records and then a norm-content entry with its records. Each child
  // entry's offset is shifted by delta. An entry that does not fit, or whose size is not a whole
  // number of child records, ends the walk and leaves the rest unchanged.
  const std::int64_t recordSize = sharedControl(RecordKind::BillItem).storedRecordSize(version);
  std::int64_t pos = 0;
  while (pos < size) {
    pos += recordSize;
    for (const TVerControl* child : {&sharedControl(RecordKind::FeeLine), &sharedControl(RecordKind::NormContent)}) {
      if (size - pos < static_cast<std::int64_t>(kDirEntrySize)) return;
      DirEntry ce = DirEntry::parse(block + pos);
      pos += kDirEntrySize;
      if (ce.size < 0 || ce.size > size - pos || ce.size % child->storedRecordSize(ce.version) != 0) return;
      // For example, with delta 4096 an entry giving offset 10000 is stored back as 14096.
      ce.offset += delta;
      ce.store(block + pos - kDirEntrySize);
      pos += ce.size;
    }
  }
}

// Reads only the header first, padded with zeros to 28 bytes when the file is shorter. The
// directory is read only after parseHeader has checked that its end lies inside the file.
Header readHeader(int fd, const std::filesystem::path& file, std::int64_t fileSize) {
  std::vector<std::uint8_t> prefix(static_cast<size_t>(std::min<std::int64_t>(fileSize, kFileHeaderSize)));
  preadAll(fd, prefix.data(), static_cast<std::int64_t>(prefix.size()), 0, file);
  prefix.resize(kFileHeaderSize, 0);
  return parseHeader(prefix, fileSize, [&](std::int64_t dirEnd) {
    prefix.resize(static_cast<size_t>(dirEnd));
    preadAll(fd, prefix.data() + kFileHeaderSize, dirEnd - static_cast<std::int64_t>(kFileHeaderSize),
             kFileHeaderSize, file);
    return std::span<const std::uint8_t>(prefix);
  });
}

// Builds header and directory from h: the kept magic, this code's version numbers, the counter and
// each entry in order. Its length is exactly the data start that writeTables and updateTables plan
// with.
std::vector<std::uint8_t> headerBytes(const Header& h) {
  std::vector<std::uint8_t> head(kFileHeaderSize + h.entries.size() * kDirEntrySize);
  std::memcpy(head.data(), h.magic.data(), 16);
  put<std::int16_t>(head.data() + 16, kMajorVersion);
  put<std::int16_t>(head.data() + 18, kMinorVersion);
  put<std::int32_t>(head.data() + 20, h.counter);
  put<std::int32_t>(head.data() + 24, static_cast<std::int32_t>(h.entries.size()));
  for (size_t i = 0; i < h.entries.size(); ++i) h.entries[i].store(head.data() + kFileHeaderSize + i * kDirEntrySize);
  return head;
}

// Writes all n bytes at offset in pieces of at most 1 GiB, retrying on EINTR; any other error
// throws.
void pwriteAll(int fd, const std::uint8_t* buf, std::size_t n, std::int64_t offset, const std::filesystem::path& file) {
  while (n > 0) {
    ssize_t r = ::pwrite(fd, buf, std::min<std::size_t>(n, std::size_t{1} << 30), offset);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throwSystem("写入", file, errno);
    buf += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
  }
}

// fdatasync pushes the data written so far to the disk before returning; a failure throws as a
// write error.
void syncData(int fd, const std::filesystem::path& file) {
  if (::fdatasync(fd) != 0) throwSystem("写入", file, errno);
}

// Both the in-process hook of the table tests and the kill points of the crash test.
void tableFaultPoint(const char* stage) {
  // The hook stays empty unless a test sets it; faultPoint runs either way.
  if (auto& hook = TFileIO::faultHookForTesting()) hook(stage);
  faultPoint(stage);
}

// Block bytes written at their place in an open file, in chunks.
class PlacedWriter : public BlockWriter {
 public:
  // Starts at the block's offset in the file, so position() reports absolute file positions as
  // BlockWriter requires.
  PlacedWriter(int fd, const std::filesystem::path& file, std::int64_t offset) : fd_(fd), file_(file), pos_(offset) {
    buf_.reserve(kChunk);
  }
  void write(const void* data, std::size_t n) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
      // Fills the buffer up to 1 MiB and writes it out each time it is full; pos_ counts bytes
      // accepted, not bytes already on disk.
      const std::size_t take = std::min(n, kChunk - buf_.size());
      buf_.insert(buf_.end(), p, p + take);
      p += take;
      n -= take;
      pos_ += static_cast<std::int64_t>(take);
      if (buf_.size() == kChunk) flush();
    }
  }
  std::int64_t position() const override { return pos_; }
  void flush() {
    if (buf_.empty()) return;
    // The buffered bytes end at pos_, so they start at pos_ minus their count. A fault point
    // follows each chunk, which lets tests stop between chunks.
    pwriteAll(fd_, buf_.data(), buf_.size(), pos_ - static_cast<std::int64_t>(buf_.size()), file_);
    buf_.clear();
    tableFaultPoint("block");
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;
  int fd_;
  // Held by reference, so the path must outlive the writer; updateTables passes its own file_.
  const std::filesystem::path& file_;
  std::int64_t pos_;
  std::vector<std::uint8_t> buf_;
};

// Two 64-bit lanes pairs over 8-byte words; the input is taken as one stream whatever its pieces.
class Digester {
 public:
  // Bytes are gathered into 32-byte stripes, and a partial stripe waits in tail_ until later calls
  // fill it, so any split of the input gives the same digest. For example, 20 then 20 bytes: the
  // first call leaves fill_ at 20, the second takes 12 to finish the stripe and keeps 8.
  void update(const std::uint8_t* p, std::size_t n) {
    total_ += n;
    if (fill_ > 0) {
      const std::size_t take = std::min(n, sizeof tail_ - fill_);
      std::memcpy(tail_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      if (fill_ < sizeof tail_) return;
      stripe(tail_);
      fill_ = 0;
    }
    for (; n >= sizeof tail_; p += sizeof tail_, n -= sizeof tail_) stripe(p);
    std::memcpy(tail_, p, n);
    fill_ = n;
  }
  BlockDigest finish() {
    // The last tail, even when empty, is padded with zeros and striped once more. The total byte
    // count is mixed into both halves, so inputs that differ only by trailing zero bytes feed
    // different values into the final mix.
    std::memset(tail_ + fill_, 0, sizeof tail_ - fill_);
    stripe(tail_);
    std::uint64_t a = mix(lane_[0] ^ rotl(lane_[2], 17) ^ total_);
    std::uint64_t b = mix(lane_[1] ^ rotl(lane_[3], 29) ^ (total_ * kPrime2));
    return {mix(a + rotl(b, 31)), mix(b ^ rotl(a, 41) ^ kPrime3)};
  }

 private:
  static constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
  static constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
  static constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
  // The callers here pass r from 17 to 41, so neither shift is ever 64.
  static std::uint64_t rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
  static std::uint64_t mix(std::uint64_t v) {
    v ^= v >> 33;
    v *= kPrime2;
    v ^= v >> 29;
    v *= kPrime3;
    v ^= v >> 32;
    return v;
  }
  // Each of the four lanes takes one 8-byte word of the stripe.
  void stripe(const std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
      lane_[i] += load<std::uint64_t>(p + 8 * i) * kPrime2;
      lane_[i] = rotl(lane_[i], 31) * kPrime1;
    }
  }
  // Fixed start values, so equal input gives an equal digest in every run and process.
  std::uint64_t lane_[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  std::uint8_t tail_[32] = {};
  std::size_t fill_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

// Runs the list's block writer into a sink that starts at position 0 and only digests. The result
// covers exactly the bytes a block would hold with child entries placed from offset 0, without
// building the block in memory.
BlockDigest digestOf(const TDataList& list) {
  struct DigestWriter : BlockWriter {
    Digester d;
    std::int64_t pos = 0;
    void write(const void* data, std::size_t n) override {
      d.update(static_cast<const std::uint8_t*>(data), n);
      pos += static_cast<std::int64_t>(n);
    }
    std::int64_t position() const override { return pos; }
  } out;
  list.writeBlock(out);
  return out.d.finish();
}

// One function object for the whole process, empty until a test assigns it.
std::function<void(std::string_view)>& TFileIO::faultHookForTesting() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

std::string_view DirEntry::name() const {
  // The first byte is the stored length, capped at 27 so a damaged length byte cannot reach past
  // the field.
  size_t len = std::min<size_t>(nameField[0], nameField.size() - 1);
  return {reinterpret_cast<const char*>(nameField.data() + 1), len};
}

// Names longer than 25 bytes are cut. The field is zeroed first, so no byte after the name keeps
// old content.
void DirEntry::setName(std::string_view name) {
  name = name.substr(0, kMaxBlockNameLength);
  nameField.fill(0);
  nameField[0] = static_cast<std::uint8_t>(name.size());
  std::memcpy(nameField.data() + 1, name.data(), name.size());
}

// Entry layout: name field at bytes 0–27, version 28–31, offset 32–39, size 40–47, reserved 48–63.
// store writes the same layout, so parse followed by store gives back the same 64 bytes.
DirEntry DirEntry::parse(const std::uint8_t* p) {
  DirEntry e;
  std::memcpy(e.nameField.data(), p, 28);
  e.version = load<std::int32_t>(p + 28);
  e.offset = load<std::int64_t>(p + 32);
  e.size = load<std::int64_t>(p + 40);
  std::memcpy(e.reserved.data(), p + 48, 16);
  return e;
}

void DirEntry::store(std::uint8_t* p) const {
  std::memcpy(p, nameField.data(), 28);
  put(p + 28, version);
  put(p + 32, offset);
  put(p + 40, size);
  std::memcpy(p + 48, reserved.data(), 16);
}

// A position equal to size is allowed: the place just after the last byte.
void BlockReader::seek(std::int64_t pos) {
  if (pos < 0 || pos > size()) throw TableFileError(fmt::format("表文件已损坏：位置 {} 超出文件末尾。", pos));
  pos_ = pos;
}

const std::uint8_t* BlockReader::read(std::int64_t n, const char* what) {
  // Comparing n with size() - pos_ instead of pos_ + n keeps a large n from overflowing. The
  // pointer returned points into the image and stays valid only while the image does.
  if (n < 0 || n > size() - pos_)
    throw TableFileError(fmt::format("表文件已损坏：{}在位置 {} 处超出文件末尾。", what, pos_));
  const std::uint8_t* p = image_.data() + pos_;
  pos_ += n;
  return p;
}

// Produces a 28-byte file with counter 1 and no directory entries; the magic area after the six
// fixed bytes is zero.
void TFileIO::createEmptyFile(const std::filesystem::path& file) {
  std::uint8_t header[kFileHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  put<std::int16_t>(header + 16, kMajorVersion);
  put<std::int16_t>(header + 18, kMinorVersion);
  put<std::int32_t>(header + 20, 1);
  put<std::int32_t>(header + 24, 0);
  std::error_code ec;
  // ec keeps create_directories from throwing.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  writeFileSafely(file, [&](const SafeFileSink& sink) { sink(header, sizeof header); });
}

void TFileIO::readTable(std::string_view code, TDataList& list) const {
  const Table t{code, &list};
  readTables({&t, 1});
}

void TFileIO::writeTable(std::string_view code, const TDataList& list) const {
  // Table holds a non-const pointer; writeTables calls only verControl, dataSize and writeBlock on
  // the list.
  const Table t{code, const_cast<TDataList*>(&list)};
  writeTables({&t, 1});
}

void TFileIO::readTables(std::span<const Table> tables) const {
  Image img;
  loadImage(file_, img);
  readTablesFromImage(img.span(), tables);
}

// The header is copied into a zero-padded 28-byte array, so a short image still reaches the size
// checks; the directory is then taken from the full image.
void TFileIO::readTablesFromImage(std::span<const std::uint8_t> image, std::span<const Table> tables) {
  const auto size = static_cast<std::int64_t>(image.size());
  std::array<std::uint8_t, kFileHeaderSize> head{};
  if (!image.empty()) std::memcpy(head.data(), image.data(), std::min(image.size(), head.size()));
  Header h = parseHeader(head, size, [&](std::int64_t) { return image; });
  BlockReader in(image);
  for (const auto& t : tables) {
    const bool wasEmpty = t.list->count() == 0;
    int blocks = 0;
    std::int32_t version = 0;
    for (const auto& e : h.entries) {
      if (e.name() != t.code) continue;
      checkExtent(e, size);
      // Every block carrying this code goes to readBlock, in directory order.
      t.list->readBlock(e, in);
      ++blocks;
      version = e.version;
    }
    // Only a list that is exactly one block's content can later be told unchanged from it; a
    // table the file has no block for is as good as an empty one of the current layout.
    if (!t.stored) continue;
    // Example: an empty list with no block gives known true, the current layout version and the
    // empty list's digest. A list that held records before, or two blocks of the table, gives
    // known false and an empty digest.
    if (wasEmpty && blocks == 0) version = t.list->verControl().version();
    const bool known = wasEmpty && blocks <= 1;
    *t.stored = {known, version, known ? digestOf(*t.list) : BlockDigest{}};
  }
}

void TFileIO::writeTables(std::span<const Table> tables, const std::function<void(std::size_t)>& beforeTable) const {
  // The old file stays open for the whole rewrite, because carried blocks are read from it while
  // the new image is written.
  Fd old(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (old.get() < 0) throwSystem("打开", file_, errno);
  const std::int64_t oldSize = fileSizeOf(old.get(), file_);

  Header h = readHeader(old.get(), file_, oldSize);

  // Each write appends the entry of a table the file does not hold yet, in write order.
  for (const auto& t : tables) {
    bool present = false;
    for (const auto& e : h.entries) present = present || e.name() == t.code;
    if (!present) {
      // New entries start with version, offset and size 0; the planning loop below fills them in.
      DirEntry e;
      e.setName(t.code);
      h.entries.push_back(e);
    }
  }
  // Grows by the number of tables given, so compact, which passes none, leaves the counter
  // unchanged.
  h.counter += static_cast<std::int32_t>(tables.size());

  // A damaged or foreign file may hold a table in several blocks. Reading joined them into one
  // list; that list goes into the first of its entries and the others go, or every save would
  // double the table.
  {
    std::vector<bool> placed(tables.size(), false);
    std::vector<DirEntry> kept;
    kept.reserve(h.entries.size());
    for (const auto& e : h.entries) {
      bool duplicate = false;
      for (size_t t = 0; t < tables.size(); ++t) {
        if (e.name() != tables[t].code) continue;
        // The first entry carrying a given table's code is kept and marks the table placed; any
        // later entry with that code is dropped.
        duplicate = placed[t];
        placed[t] = true;
        break;
      }
      if (!duplicate) kept.push_back(e);
    }
    h.entries = std::move(kept);
  }

  // Which table each entry gets (none: the old block is carried over), and the new extents.
  std::vector<std::optional<size_t>> source(h.entries.size());
  std::vector<std::int64_t> oldOffsets(h.entries.size());
  // Blocks are packed right after the new directory, in entry order. For example, three entries
  // put the first block at 28 + 3 × 64 = 220, and sizes 100, 0 and 50 give offsets 220, 320 and
  // 320.
  std::int64_t pos = static_cast<std::int64_t>(kFileHeaderSize + h.entries.size() * kDirEntrySize);
  for (size_t i = 0; i < h.entries.size(); ++i) {
    DirEntry& e = h.entries[i];
    // When two tables share a code, the first of them supplies the block.
    for (size_t t = 0; t < tables.size() && !source[i]; ++t)
      if (e.name() == tables[t].code) source[i] = t;
    oldOffsets[i] = e.offset;
    if (source[i]) {
      // A written table takes its layout's current version and the size dataSize reports;
      // writeBlock must then produce exactly that many bytes.
      e.version = tables[*source[i]].list->verControl().version();
      e.size = tables[*source[i]].list->dataSize();
    } else if (e.size != 0) {
      checkExtent(e, oldSize);
    }
    e.offset = pos;
    pos += e.size;
  }

  size_t reported = 0;
  // Calls beforeTable for every index not yet reported up to t. The calls therefore stay in
  // ascending order, and each comes before its table's block even when directory order differs
  // from table order.
  auto reportUpTo = [&](size_t t) {
    while (beforeTable && reported <= t && reported < tables.size()) beforeTable(reported++);
  };

  // The whole new image goes through writeFileSafely, so the old file stays in place until the new
  // one is complete.
  writeFileSafely(file_, [&](const SafeFileSink& sink) {
    struct SinkWriter : BlockWriter {
      const SafeFileSink& sink;
      std::int64_t pos = 0;
      explicit SinkWriter(const SafeFileSink& s) : sink(s) {}
      void write(const void* d, std::size_t n) override {
        sink(d, n);
        pos += static_cast<std::int64_t>(n);
      }
      std::int64_t position() const override { return pos; }
    } out(sink);

    const std::vector<std::uint8_t> head = headerBytes(h);
    out.write(head.data(), head.size());

    std::vector<std::uint8_t> copy;
    for (size_t i = 0; i < h.entries.size(); ++i) {
      const DirEntry& e = h.entries[i];
      if (source[i]) {
        reportUpTo(*source[i]);
        tables[*source[i]].list->writeBlock(out);
      } else if (e.size > 0) {
        const std::int64_t delta = e.offset - oldOffsets[i];
        // Only a bill-item block that moves needs changed bytes, since its child entries hold file
        // offsets; such a block is read whole into memory to rebase them.
        if (delta != 0 && isBillItemBlock(e.name())) {
          copy.resize(static_cast<size_t>(e.size));
          preadAll(old.get(), copy.data(), e.size, oldOffsets[i], file_);
          rebaseChildEntries(copy.data(), e.size, e.version, delta);
          out.write(copy.data(), copy.size());
        } else {
          // Other carried blocks are streamed in pieces of at most 1 MiB.
          copy.resize(static_cast<size_t>(std::min<std::int64_t>(e.size, 1 << 20)));
          for (std::int64_t done = 0; done < e.size;) {
            const std::int64_t n = std::min<std::int64_t>(e.size - done, static_cast<std::int64_t>(copy.size()));
            preadAll(old.get(), copy.data(), n, oldOffsets[i] + done, file_);
            out.write(copy.data(), static_cast<size_t>(n));
            done += n;
          }
        }
      }
      // After each entry, the written length must equal its planned end. A block longer or shorter
      // than planned would shift every later block away from its directory offset.
      if (out.position() != e.offset + e.size)
        throw TableFileError(fmt::format("写入表文件 {} 时数据块 {} 的大小与预计不符。", pathText(file_), e.name()));
    }
    // Reports any index not yet reported, such as a later table that shares its code with an
    // earlier one.
    reportUpTo(tables.size());
  });
}

void TFileIO::updateTables(std::span<const Table> tables, const std::function<void(std::size_t)>& beforeTable) const {
  if (tables.empty()) return;
  Fd fd(::open(file_.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) throwSystem("打开", file_, errno);
  const std::int64_t fileSize = fileSizeOf(fd.get(), file_);
  Header h = readHeader(fd.get(), file_, fileSize);
  const std::int64_t dirEnd = static_cast<std::int64_t>(kFileHeaderSize + h.entries.size() * kDirEntrySize);

  // The entry each table replaces; without exactly one, the directory itself has to change.
  std::vector<size_t> target(tables.size());
  for (size_t t = 0; t < tables.size(); ++t) {
    int found = 0;
    for (size_t i = 0; i < h.entries.size(); ++i)
      if (h.entries[i].name() == tables[t].code) {
        target[t] = i;
        ++found;
      }
    // A code given twice adds 2 for each earlier repeat, so found can no longer be 1.
    for (size_t u = 0; u < t; ++u) found += tables[u].code == tables[t].code ? 2 : 0;
    // Any table with no entry, with several entries, or given twice sends the whole save to
    // writeTables.
    if (found != 1) return writeTables(tables, beforeTable);
  }

  // Bytes in use until the switch: header, directory and every current block.
  struct Extent {
    std::int64_t offset, size;
  };
  // Starts with header and directory, then every current block, so the new blocks never overwrite
  // anything the directory on disk still points to.
  std::vector<Extent> used{{0, dirEnd}};
  for (const auto& e : h.entries) {
    checkExtent(e, fileSize);
    if (e.size > 0) used.push_back({e.offset, e.size});
  }
  // Under a command's journal the blocks the file had before the command stay in use until it
  // commits: a rollback switches back to them.
  {
    std::vector<std::uint8_t> head(static_cast<size_t>(dirEnd));
    preadAll(fd.get(), head.data(), dirEnd, 0, file_);
    // The journal receives the current header, directory and file size before any byte of the file
    // changes.
    journalBeforeInPlaceWrite(file_, head, fileSize);
  }
  // If the journal returns an earlier head, the blocks that head names are reserved as well.
  if (const auto kept = journaledHead(file_)) {
    const std::span<const std::uint8_t> bytes(*kept);
    const Header before = parseHeader(bytes, static_cast<std::int64_t>(bytes.size()), [&](std::int64_t) { return bytes; });
    for (const auto& e : before.entries)
      if (e.size > 0) used.push_back({e.offset, e.size});
  }
  // First fit: after sorting, cursor moves past each extent and stops at the first gap of at least
  // size bytes, or ends after the last extent. With used {0,220}, {220,100}, {400,50}, size 80
  // gives 320 and size 100 gives 450. Each placed block joins used, so later tables avoid it.
  auto place = [&used](std::int64_t size) {
    std::sort(used.begin(), used.end(), [](const Extent& a, const Extent& b) { return a.offset < b.offset; });
    std::int64_t cursor = 0;
    for (const auto& x : used) {
      if (x.offset - cursor >= size) break;
      cursor = std::max(cursor, x.offset + x.size);
    }
    used.push_back({cursor, size});
    return cursor;
  };
  std::vector<DirEntry> entries = h.entries;
  for (size_t t = 0; t < tables.size(); ++t) {
    DirEntry& e = entries[target[t]];
    e.version = tables[t].list->verControl().version();
    e.size = tables[t].list->dataSize();
    // Empty tables take no space from place; their offset is set below.
    if (e.size > 0) e.offset = place(e.size);
  }
  // A table written empty sits where a whole rewrite would put it, so a compact file stays compact.
  for (size_t t = 0; t < tables.size(); ++t)
    if (const size_t i = target[t]; entries[i].size == 0)
      entries[i].offset = i == 0 ? dirEnd : entries[i - 1].offset + entries[i - 1].size;

  // end is the furthest byte any entry reaches after the update; content counts the header, the
  // directory and all block bytes.
  std::int64_t end = dirEnd, content = dirEnd;
  for (const auto& e : entries) {
    end = std::max(end, e.offset + e.size);  // an empty block's offset, too, stays inside the file
    content += e.size;
  }
  // Old blocks left behind as free space are bounded: past twice the content, the file is rebuilt.
  if (end > 2 * content + (std::int64_t{1} << 20)) return writeTables(tables, beforeTable);

  // Blocks are written while the directory on disk still names the old ones, so a stop here leaves
  // the old tables in force.
  for (size_t t = 0; t < tables.size(); ++t) {
    if (beforeTable) beforeTable(t);
    const DirEntry& e = entries[target[t]];
    PlacedWriter out(fd.get(), file_, e.offset);
    tables[t].list->writeBlock(out);
    out.flush();
    if (out.position() != e.offset + e.size)
      throw TableFileError(fmt::format("写入表文件 {} 时数据块 {} 的大小与预计不符。", pathText(file_), e.name()));
  }
  // The new blocks must be on disk before the directory that points at them is written.
  syncData(fd.get(), file_);
  tableFaultPoint("switch");

  // Header and directory lie in the file's first bytes: one small write switches every table.
  h.entries = std::move(entries);
  h.counter += static_cast<std::int32_t>(tables.size());
  const std::vector<std::uint8_t> head = headerBytes(h);
  // Header and directory are written at offset 0 and synced before the fault point, so the switch
  // is complete once "switched" is reached.
  pwriteAll(fd.get(), head.data(), head.size(), 0, file_);
  syncData(fd.get(), file_);
  tableFaultPoint("switched");
  // Under a journal every update states the length, so that the last one counts at the commit.
  if (!truncateAfterCommit(file_, end) && fileSize > end && ::ftruncate(fd.get(), end) != 0)
    throwSystem("写入", file_, errno);
}

// Example: two entries with sizes 100 and 50 are compact only at offsets 156 and 256 in a file of
// 306 bytes.
bool TFileIO::isCompact() const {
  Fd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwSystem("打开", file_, errno);
  const std::int64_t fileSize = fileSizeOf(fd.get(), file_);
  const Header h = readHeader(fd.get(), file_, fileSize);
  std::int64_t pos = static_cast<std::int64_t>(kFileHeaderSize + h.entries.size() * kDirEntrySize);
  for (const auto& e : h.entries) {
    if (e.offset != pos) return false;
    pos += e.size;
  }
  // Bytes left after the last block also make the file not compact.
  return pos == fileSize;
}

// With no tables given, writeTables copies every block into place right after the directory.
bool TFileIO::compact() const {
  if (isCompact()) return false;
  writeTables({});
  return true;
}

}  // namespace varnok
