#pragma once
#include <array>
#include <cstddef>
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

namespace zip_detail {
// CRC-32's byte table, made at compile time so that the cipher below inlines into its loops.
inline constexpr auto kCrcTable = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}();
inline std::uint32_t crcByte(std::uint32_t crc, std::uint8_t c) { return kCrcTable[(crc ^ c) & 0xFFu] ^ (crc >> 8); }
}  // namespace zip_detail

// The standard's traditional password encryption. Every byte depends on the one before, so the
// loops keep the keys in locals: this runs over every byte of a document.
class ZipCrypto {
 public:
  explicit ZipCrypto(const std::string& password);
  std::uint8_t decrypt(std::uint8_t c) {
    decrypt(&c, 1);
    return c;
  }
  std::uint8_t encrypt(std::uint8_t p) {
    encrypt(&p, 1);
    return p;
  }
  void decrypt(std::uint8_t* data, std::size_t n) { run<false>(data, n); }
  void encrypt(std::uint8_t* data, std::size_t n) { run<true>(data, n); }

 private:
  template <bool Encrypt>
  void run(std::uint8_t* data, std::size_t n) {
    std::uint32_t k0 = keys_[0], k1 = keys_[1], k2 = keys_[2];
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t t = (k2 | 2u) & 0xFFFFu;
      const auto stream = static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
      const std::uint8_t in = data[i];
      const auto plain = Encrypt ? in : static_cast<std::uint8_t>(in ^ stream);
      data[i] = Encrypt ? static_cast<std::uint8_t>(in ^ stream) : plain;
      mix(k0, k1, k2, plain);
    }
    keys_[0] = k0;
    keys_[1] = k1;
    keys_[2] = k2;
  }
  static void mix(std::uint32_t& k0, std::uint32_t& k1, std::uint32_t& k2, std::uint8_t plain) {
    k0 = zip_detail::crcByte(k0, plain);
    k1 = (k1 + (k0 & 0xFFu)) * 134775813u + 1u;
    k2 = zip_detail::crcByte(k2, static_cast<std::uint8_t>(k1 >> 24));
  }
  std::uint32_t keys_[3];
};

// DOS date and time (local time) of a file time, and back; the DOS form has 2-second steps.
std::uint32_t toDosTime(std::int64_t unixSeconds);
std::int64_t fromDosTime(std::uint32_t dos);

}  // namespace varnok
