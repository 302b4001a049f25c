#pragma once
#include <cstdint>
#include <string>

#include "shell/errors.h"

namespace varnok {

// The three record signatures of a ZIP archive. The program's own archives (packages, documents,
// "setinfo") use private values so that they open only with this code; the standard values read
// ordinary ZIP files such as .xlsx workbooks.
struct ZipSignatures {
  std::uint32_t localHeader;
  std::uint32_t centralHeader;
  std::uint32_t endOfCentralDirectory;
  bool operator==(const ZipSignatures&) const = default;
};

inline constexpr ZipSignatures kStandardZipSignatures{0x04034b50, 0x02014b50, 0x06054b50};
// Every writer and reader of the program's archives uses these; changing them orphans every
// package, document and installation archive made before.
inline constexpr ZipSignatures kProgramZipSignatures{0x4B5A4E01, 0x4B5A4E02, 0x4B5A4E05};

class ZipError : public VarnokError {
 public:
  enum class Kind {
    NotAnArchive,    // no end record with the expected signature, or a damaged directory
    WrongPassword,   // encrypted entry and no password, or the check byte does not match
    Corrupt,         // data that does not inflate, or CRC/size mismatch
    Unsupported,     // compression method, Zip64 or strong encryption
    UnsafeName,      // absolute path, "..", drive letter
    Io,              // the file system refused
  };
  ZipError(Kind kind, const std::string& message) : VarnokError(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

namespace zip_detail {
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint32_t kLocalHeaderSize = 30;
inline constexpr std::uint32_t kCentralHeaderSize = 46;
inline constexpr std::uint32_t kEndRecordSize = 22;
inline constexpr std::uint32_t kEncryptionHeaderSize = 12;
}  // namespace zip_detail

// The standard's traditional password encryption.
class ZipCrypto {
 public:
  explicit ZipCrypto(const std::string& password);
  std::uint8_t decrypt(std::uint8_t c) {
    const std::uint8_t p = static_cast<std::uint8_t>(c ^ streamByte());
    update(p);
    return p;
  }
  std::uint8_t encrypt(std::uint8_t p) {
    const std::uint8_t c = static_cast<std::uint8_t>(p ^ streamByte());
    update(p);
    return c;
  }
  void decrypt(std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) data[i] = decrypt(data[i]);
  }
  void encrypt(std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) data[i] = encrypt(data[i]);
  }

 private:
  std::uint8_t streamByte() const {
    const std::uint32_t t = (keys_[2] | 2u) & 0xFFFFu;
    return static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
  }
  void update(std::uint8_t c);
  std::uint32_t keys_[3];
};

// DOS date and time (local time) of a file time, and back; the DOS form has 2-second steps.
std::uint32_t toDosTime(std::int64_t unixSeconds);
std::int64_t fromDosTime(std::uint32_t dos);

}  // namespace varnok
