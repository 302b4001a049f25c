#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/zip_format.h"
#include "package/zip_reader.h"

namespace varnok {

struct ZipWriteOptions {
  ZipSignatures signatures = kProgramZipSignatures;
  std::string password;  // empty: no encryption
  int level = 6;         // zlib level; 0 stores the entries uncompressed
  // Every entry gets this time instead of its file's, so that equal input gives equal bytes.
  std::optional<std::int64_t> fixedTime;
};

// Writes a ZIP archive. The archive is built under a temporary name beside the target and renamed
// over it only by finish(), so a failure never leaves a half-written archive in its place.
class ZipWriter {
 public:
  ZipWriter(std::filesystem::path archive, ZipWriteOptions options = {});
  ~ZipWriter();  // without finish() the temporary file is removed
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // name is the path inside the archive with "/" between folders.
  void addFile(const std::filesystem::path& source, std::string_view name, const ZipProgressFn& progress = {});
  void addBytes(std::string_view name, std::string_view data, std::uint32_t unixMode = 0644);
  // An entry whose bytes are produced piece by piece and never held whole. Not with a password:
  // the encryption header needs the CRC before the first byte.
  void beginEntry(std::string_view name, std::uint32_t unixMode = 0644);
  void appendEntry(std::string_view data);
  void endEntry();
  int count() const { return static_cast<int>(central_.size()); }
  void finish();

  class Input;  // the bytes of one entry

 private:
  struct Central {
    std::string name;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t dosTime;
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t size;
    std::uint32_t externalAttributes;
    std::uint32_t offset;
  };
  struct Pending;  // the entry being written
  void addEntry(std::string_view name, Input& input, std::int64_t mtime, std::uint32_t mode,
                const ZipProgressFn& progress);
  void startEntry(std::string_view name, std::int64_t mtime, std::uint32_t mode, std::uint64_t size,
                  std::optional<std::uint32_t> crc);
  void deflateInto(const std::uint8_t* data, std::size_t n, bool last);
  void startStream(Pending& p);
  void streamInto(Pending& p, const std::uint8_t* data, std::size_t n, bool last,
                  const std::function<void(std::uint8_t*, std::size_t)>& emit);
  void closeEntry();
  void write(const void* data, std::size_t n);
  std::uint64_t tell() const;

  std::filesystem::path archive_;
  std::filesystem::path temp_;
  ZipWriteOptions options_;
  std::FILE* out_ = nullptr;
  std::vector<Central> central_;
  std::vector<char> buffer_;
  std::unique_ptr<Pending> pending_;
};

}  // namespace varnok
