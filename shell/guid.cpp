#include "shell/guid.h"

#include <fmt/format.h>

#include <random>

#include "shell/errors.h"

namespace varnok {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool TGUID::isNull() const {
  for (auto b : bytes)
    if (b) return false;
  return true;
}

TGUID newGuid() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }()};
  TGUID g;
  for (int i = 0; i < 2; ++i) {
    std::uint64_t v = engine();
    for (int j = 0; j < 8; ++j) g.bytes[static_cast<size_t>(i * 8 + j)] = static_cast<std::uint8_t>(v >> (8 * j));
  }
  // Version 4, RFC 4122 variant; Data3 is little-endian so the version nibble sits in byte 7.
  g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);
  g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);
  return g;
}

bool sameGuid(const TGUID& a, const TGUID& b) { return a.bytes == b.bytes; }

std::string guidToString(const TGUID& g) {
  // Written by hand: a GUID is formatted for every row a grid shows.
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto* p = g.bytes.data();
  // Registry order: Data1..Data3 little-endian, then the eight bytes as they lie.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string out(38, '-');
  out.front() = '{';
  out.back() = '}';
  std::size_t at = 1;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    const std::uint8_t b = p[kOrder[i]];
    out[at++] = kHex[b >> 4];
    out[at++] = kHex[b & 15];
  }
  return out;
}

std::optional<TGUID> parseGuid(std::string_view t) {
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  if (t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-') return std::nullopt;
  std::uint8_t raw[16];
  size_t n = 0;
  for (size_t i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) continue;
    int hi = hexValue(t[i]), lo = hexValue(t[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    raw[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
    ++i;
  }
  // raw holds the text order (big-endian fields); the first three fields are stored little-endian.
  TGUID g;
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) g.bytes[static_cast<size_t>(i)] = raw[order[i]];
  return g;
}

TGUID stringToGuid(std::string_view text) {
  if (auto g = parseGuid(text)) return *g;
  throw VarnokError(fmt::format("'{}' 不是有效的GUID", text));
}

}  // namespace varnok
