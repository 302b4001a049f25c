#pragma once
// Builds table files byte by byte, independent of the program's own writer, so the tests check
// the layouts rather than restate them.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::test {

struct Bytes {
  std::string b;
  explicit Bytes(size_t n = 0) : b(n, '\0') {}
  size_t size() const { return b.size(); }
  template <typename T>
  void at(size_t off, T v) {
    std::memcpy(b.data() + off, &v, sizeof v);
  }
  void str(size_t off, std::string_view s) {  // short string
    b[off] = static_cast<char>(s.size());
    std::memcpy(b.data() + off + 1, s.data(), s.size());
  }
  void text(size_t off, std::string_view s) { std::memcpy(b.data() + off, s.data(), s.size()); }
  void append(const Bytes& o) { b += o.b; }
  void append(std::string_view s) { b += s; }
};

inline Bytes dirEntry(std::string_view name, std::int32_t version, std::int64_t offset, std::int64_t size) {
  Bytes e(64);
  e.str(0, name);
  e.at<std::int32_t>(28, version);
  e.at<std::int64_t>(32, offset);
  e.at<std::int64_t>(40, size);
  return e;
}

struct Block {
  std::string name;
  std::int32_t version;
  std::string bytes;
};

// Header, directory and blocks laid out one after the other.
inline std::string tableFile(const std::vector<Block>& blocks, std::int32_t counter = 1) {
  Bytes h(28);
  h.str(0, "QXVnB");
  h.at<std::int16_t>(16, 1);
  h.at<std::int16_t>(18, 0);
  h.at<std::int32_t>(20, counter);
  h.at<std::int32_t>(24, static_cast<std::int32_t>(blocks.size()));
  std::int64_t pos = 28 + 64 * static_cast<std::int64_t>(blocks.size());
  for (const auto& bl : blocks) {
    h.append(dirEntry(bl.name, bl.version, pos, static_cast<std::int64_t>(bl.bytes.size())));
    pos += static_cast<std::int64_t>(bl.bytes.size());
  }
  for (const auto& bl : blocks) h.append(bl.bytes);
  return h.b;
}

// A bill-item block: records of recordSize with their child blocks right behind them, the child
// entries holding absolute offsets computed from where the block starts.
struct BillRecord {
  std::string record;
  std::vector<std::string> fees;
  std::vector<std::string> norms;
};
inline std::string billBlock(std::int64_t blockOffset, const std::vector<BillRecord>& items) {
  std::string out;
  for (const auto& it : items) {
    out += it.record;
    for (const auto* list : {&it.fees, &it.norms}) {
      std::string body;
      for (const auto& r : *list) body += r;
      auto here = blockOffset + static_cast<std::int64_t>(out.size());
      out += dirEntry(list == &it.fees ? "ZMQF" : "DEHL", 0, here + 64, static_cast<std::int64_t>(body.size())).b;
      out += body;
    }
  }
  return out;
}

}  // namespace varnok::test
