/*
 * Reads and writes the packed tender file. The layout is the marker, then a little-endian 16-bit
 * version at byte 9, then a table of three 16-byte entries. The table's place depends on the
 * version, and each entry holds a little-endian int64 offset and size. After the table come the
 * sections' bytes and a little-endian CRC-32 of everything before it. parsePackedTenderFile checks
 * that layout, writeTenderPayload copies out the first section, and buildPackedTenderFile produces
 * the same layout, so what it builds parses back.
 */
#include "package/tender_file.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "shell/safe_file.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMarkerSize = 9;

// Reads the eight bytes at at..at+7 as little-endian, starting from the most significant one;
// example: 10 00 00 00 00 00 00 00 gives 16.
std::int64_t le64(std::string_view b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int64_t>(v);
}

// Stores the lowest byte first.
void put(std::string& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Offset of the section table after the marker.
std::size_t sectionTable(std::int16_t version) { return (version == 1 || version == 2) ? 47 : 40; }

std::uint32_t crcOf(std::string_view b) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}

}  // namespace

std::size_t tenderHeaderSize(std::int16_t version) {
  return version == 1 ? 92 : version == 2 ? 112 : 87;
}

std::optional<PackedTenderFile> parsePackedTenderFile(std::string_view bytes) {
  // The marker plus the two version bytes must be present before bytes 9 and 10 are read.
  if (bytes.size() < kMarkerSize + 2 || bytes.substr(0, kMarkerSize) != kTenderFileMarker) return std::nullopt;
  PackedTenderFile f;
  f.version = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[9]) | (static_cast<std::uint8_t>(bytes[10]) << 8));
  const std::size_t table = kMarkerSize + sectionTable(f.version);
  // The header ends at whichever is later, the versioned header or the 48-byte table; example:
  // version 1 gives table 56, header end 101 and table end 104, so headerEnd is 104, and version 2
  // gives 121.
  const std::size_t headerEnd = std::max(kMarkerSize + tenderHeaderSize(f.version), table + 48);
  if (bytes.size() < headerEnd + 4) return std::nullopt;
  const std::size_t body = bytes.size() - 4;
  TenderSection* sections[] = {&f.payload, &f.second, &f.third};
  for (int i = 0; i < 3; ++i) {
    TenderSection& s = *sections[i];
    s.offset = le64(bytes, table + 16 * static_cast<std::size_t>(i));
    s.size = le64(bytes, table + 16 * static_cast<std::size_t>(i) + 8);
    // Size is compared with body minus offset rather than adding them, so huge values cannot wrap;
    // every section must end before the CRC.
    if (s.offset < 0 || s.size < 0 || static_cast<std::uint64_t>(s.offset) > body ||
        static_cast<std::uint64_t>(s.size) > body - static_cast<std::uint64_t>(s.offset))
      return std::nullopt;
  }
  const std::uint32_t stored = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body])) |
                               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body + 1])) << 8) |
                               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body + 2])) << 16) |
                               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body + 3])) << 24);
  // The CRC covers every byte except the last four.
  if (crcOf(bytes.substr(0, body)) != stored) return std::nullopt;
  return f;
}

bool writeTenderPayload(const fs::path& tenderFile, const fs::path& target) {
  try {
    std::ifstream in(tenderFile, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto f = parsePackedTenderFile(bytes);
    if (!f) return false;
    // Exceptions from reading or from writeFileSafely are caught below and turned into false.
    writeFileSafely(target, std::string_view(bytes).substr(static_cast<std::size_t>(f->payload.offset),
                                                           static_cast<std::size_t>(f->payload.size)));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string buildPackedTenderFile(std::int16_t version, std::string_view payload, std::string_view second,
                                  std::string_view third) {
  const std::size_t table = kMarkerSize + sectionTable(version);
  const std::size_t headerEnd = std::max(kMarkerSize + tenderHeaderSize(version), table + 48);
  // The header is zero-filled, and only the marker, version and table are set.
  std::string b(headerEnd, '\0');
  b.replace(0, kMarkerSize, kTenderFileMarker);
  put(b, 9, static_cast<std::uint16_t>(version), 2);
  const std::string_view parts[] = {payload, second, third};
  for (int i = 0; i < 3; ++i) {
    // Each offset is the size before its section is appended, so sections follow the header back
    // to back; for version 0, headerEnd is 97, so the payload starts at 97.
    put(b, table + 16 * static_cast<std::size_t>(i), b.size(), 8);
    put(b, table + 16 * static_cast<std::size_t>(i) + 8, parts[i].size(), 8);
    b.append(parts[i]);
  }
  const std::uint32_t crc = crcOf(b);
  b.resize(b.size() + 4);
  // The CRC is computed over header and sections before its four bytes are appended.
  put(b, b.size() - 4, crc, 4);
  return b;
}

}  // namespace varnok
