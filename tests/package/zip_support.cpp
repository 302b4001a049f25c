/*
 * Test helpers for zip archives and shell calls. Bounds-checked little-endian readers back
 * swapSignatures, which walks an archive from its end record through every central header and the
 * local header it points to, checking each old signature before writing the new one. run wraps the
 * shell helper, and sampleBytes makes reproducible data from a seed.
 */
#include "package/zip_support.h"

#include <cstdio>
#include <random>
#include <stdexcept>

#include "support/shell_run.h"

namespace varnok::test {
namespace {

std::uint32_t get32(const std::string& b, std::size_t at) {
  // Throws instead of reading past the end, so a damaged archive gives an exception, not undefined
  // behaviour.
  if (at + 4 > b.size()) throw std::runtime_error("archive too short");
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
std::uint16_t get16(const std::string& b, std::size_t at) {
  // Reads through get32, so four bytes must be available at `at` even though only the low two are
  // returned.
  return static_cast<std::uint16_t>(get32(b, at) & 0xFFFF);
}
void patch(std::string& b, std::size_t at, std::uint32_t expected, std::uint32_t value) {
  // The old signature is checked first, so an offset that does not point at the expected record
  // throws rather than corrupting data.
  if (get32(b, at) != expected) throw std::runtime_error("unexpected signature");
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string swapSignatures(std::string bytes, const ZipSignatures& from, const ZipSignatures& to) {
  // 22 bytes is the end record without a comment; the scan walks backwards from there to get past
  // any trailing comment.
  if (bytes.size() < 22) throw std::runtime_error("archive too short");
  std::size_t end = bytes.size() - 22;
  while (get32(bytes, end) != from.endOfCentralDirectory) {
    if (end == 0) throw std::runtime_error("no end record");
    --end;
  }
  const std::uint16_t count = get16(bytes, end + 10);
  std::size_t pos = get32(bytes, end + 16);
  for (std::uint16_t i = 0; i < count; ++i) {
    // Offset 42 of a central header holds its local header's offset; 10 and 16 of the end record
    // hold the entry count and the directory offset.
    patch(bytes, get32(bytes, pos + 42), from.localHeader, to.localHeader);
    patch(bytes, pos, from.centralHeader, to.centralHeader);
    // A central header is 46 bytes plus name, extra and comment lengths at offsets 28, 30 and 32.
    pos += 46u + get16(bytes, pos + 28) + get16(bytes, pos + 30) + get16(bytes, pos + 32);
  }
  patch(bytes, end, from.endOfCentralDirectory, to.endOfCentralDirectory);
  return bytes;
}

int run(const std::string& command, std::string* output) {
  auto r = test::runShell(command);
  if (output) output->append(r.out);
  return r.status;
}

std::string sampleBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string s;
  s.reserve(size);
  while (s.size() < size / 2) s += "第" + std::to_string(s.size() % 977) + "行 清单项目 1234.56;";
  while (s.size() < size) s += static_cast<char>(random());
  // The rest is one byte per mt19937 draw. Each seed gives the same bytes every run. resize trims
  // whatever the last text line added past `size`.
  s.resize(size);
  return s;
}

}  // namespace varnok::test
