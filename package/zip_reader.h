#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/zip_format.h"

namespace varnok {

struct ZipEntryInfo {
  std::string name;  // UTF-8, "/" as separator, as stored (not yet checked for safety)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dosTime = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t madeBy = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;

  bool encrypted() const { return (flags & zip_detail::kFlagEncrypted) != 0; }
  bool isFolder() const { return !name.empty() && name.back() == '/'; }
  // Unix permission bits when the archive was made on Unix, else std::nullopt-like 0.
  std::uint32_t unixMode() const;
  bool readOnly() const;
};

// A deflated entry up to this size is inflated in one call from its whole compressed data, more
// than twice as fast as streaming; a larger one streams, so that reading it never takes more
// memory than this beyond what its reader keeps.
inline constexpr std::uint64_t kWholeInflateLimit = std::uint64_t{64} << 20;

// Receives the percent done of the entry being read.
using ZipProgressFn = std::function<void(int percent)>;

// Reads a ZIP archive with the given record signatures. Every offset and size is checked against
// the archive before it is used; damage raises ZipError and never reads out of bounds.
class ZipReader {
 public:
  // Opens a file; raises ZipError (NotAnArchive) when it has no readable directory.
  explicit ZipReader(const std::filesystem::path& archive, ZipSignatures signatures = kProgramZipSignatures);
  // Reads an archive held in memory (the bytes must outlive the reader).
  static ZipReader fromMemory(std::string_view bytes, ZipSignatures signatures = kProgramZipSignatures);
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;

  const std::vector<ZipEntryInfo>& entries() const { return entries_; }
  // Index of the entry with that name (exact), -1 when none.
  int find(std::string_view name) const;

  // The entry's bytes; raises ZipError for a wrong password, damage or unsupported methods.
  std::string read(int index, const std::string& password = {}, const ZipProgressFn& progress = {}) const;
  // Streams the entry's bytes to sink in pieces.
  void read(int index, const std::string& password, const std::function<void(const char*, std::size_t)>& sink,
            const ZipProgressFn& progress = {}) const;

  class Source;

 private:
  ZipReader(std::unique_ptr<Source> source, ZipSignatures signatures);
  void readDirectory();
  // Both reads: into `whole` when given (sink unused), else to sink.
  void readEntry(int index, const std::string& password, const std::function<void(const char*, std::size_t)>& sink,
                 const ZipProgressFn& progress, std::string* whole) const;

  std::unique_ptr<Source> source_;
  ZipSignatures signatures_;
  std::vector<ZipEntryInfo> entries_;
};

// Entry names from archives made elsewhere are not trusted: the safe relative path (with "/"),
// or an empty string for a name that is absolute, has a drive letter, a ".." part or nothing left.
std::string safeEntryPath(std::string_view name);

}  // namespace varnok
