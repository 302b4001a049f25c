#include "shell/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace varnok {
namespace {

// iconv descriptors are not thread-safe; one per thread and direction.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: code page 936 is not available");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; on an invalid or unconvertible sequence calls onBad(out, in-remaining) which
  // appends a substitute and returns how many input bytes to skip (0 = give up, return false).
  // Converts one character's bytes alone: the converted bytes when the whole input made exactly
  // that, else what went wrong (EINVAL: the input is the start of a longer character).
  struct Probe {
    int error = 0;
    std::string out;
  };
  Probe probe(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[16];
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    Probe p;
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) p.error = errno;
    else if (srcLeft != 0) p.error = EILSEQ;
    if (p.error == 0) p.out.assign(buf, static_cast<size_t>(dst - buf));
    return p;
  }

  template <typename OnBad>
  bool run(std::string_view in, std::string& out, OnBad onBad) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        size_t skip = onBad(out, std::string_view(src, srcLeft));
        if (skip == 0) return false;
        src += skip;
        srcLeft -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& fromGbk() {
  thread_local Converter c("UTF-8", "CP936");
  return c;
}
Converter& toGbk() {
  thread_local Converter c("CP936", "UTF-8");
  return c;
}

bool isAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Every record text crosses the code page on each read and write, and iconv costs far more per
// short text than the lookup itself. The code page is a fixed table, so each character is asked
// of iconv once and the answer kept: the results are iconv's, the cost is a table lookup.
// Slots are atomic so that threads may fill them at once; a slot only ever gets the same value.
constexpr std::uint32_t kKnown = 0x80000000u;
constexpr std::uint32_t kInvalid = 0x40000000u;  // no character (from GBK), not in the page (to GBK)
constexpr std::uint32_t kLead = 0x20000000u;     // a GBK byte that starts a two-byte character
constexpr std::uint32_t kTwoBytes = 0x10000u;    // a GBK code of two bytes

std::uint32_t decodeOneUtf8(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  const std::size_t n = utf8SequenceLength(c);
  std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (std::size_t k = 1; k < n && k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3Fu);
  return cp;
}

// Slot values from GBK: single bytes 0x80..0xFF, and pairs by lead << 8 | trail.
std::atomic<std::uint32_t> gbkSingles[256];
std::atomic<std::uint32_t> gbkPairs[65536];

std::uint32_t gbkSlot(std::atomic<std::uint32_t>& slot, std::string_view bytes) {
  std::uint32_t v = slot.load(std::memory_order_relaxed);
  if (v != 0) return v;
  const auto p = fromGbk().probe(bytes);
  if (p.error == EINVAL) v = kKnown | kLead;
  else if (p.error != 0 || p.out.empty() || utf8SequenceLength(static_cast<unsigned char>(p.out[0])) != p.out.size())
    v = kKnown | kInvalid;
  else v = kKnown | decodeOneUtf8(p.out);
  slot.store(v, std::memory_order_relaxed);
  return v;
}

// Slot values to GBK, by code point of the basic plane (the code page has nothing beyond it).
std::atomic<std::uint32_t> unicodeSlots[65536];

std::uint32_t askToGbk(std::uint32_t cp) {
  std::string utf8;
  appendUtf8(utf8, cp);
  const auto p = toGbk().probe(utf8);
  if (p.error != 0 || p.out.empty() || p.out.size() > 2) return kKnown | kInvalid;
  const std::uint32_t first = static_cast<unsigned char>(p.out[0]);
  return p.out.size() == 1 ? kKnown | first : kKnown | kTwoBytes | first << 8 | static_cast<unsigned char>(p.out[1]);
}

std::uint32_t unicodeSlot(std::uint32_t cp) {
  if (cp > 0xFFFF) return askToGbk(cp);
  auto& slot = unicodeSlots[cp];
  std::uint32_t v = slot.load(std::memory_order_relaxed);
  if (v == 0) slot.store(v = askToGbk(cp), std::memory_order_relaxed);
  return v;
}

// The code point of a well-formed UTF-8 sequence at the start of s, with its length; length 0
// for anything else (overlong, surrogate, beyond U+10FFFF, cut short).
std::uint32_t strictUtf8At(std::string_view s, std::size_t& length) {
  length = 0;
  const auto c = static_cast<unsigned char>(s[0]);
  std::size_t n;
  std::uint32_t cp, least;
  if (c < 0x80) {
    length = 1;
    return c;
  }
  if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1Fu, least = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0Fu, least = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07u, least = 0x10000;
  else return 0;
  if (n >= s.size()) return 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const auto t = static_cast<unsigned char>(s[k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3Fu);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = n + 1;
  return cp;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);  // the same bytes in both; no converter needed
  std::string out;
  out.reserve(gbk.size() * 3 / 2 + 8);
  for (std::size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::uint32_t v = gbkSlot(gbkSingles[b], gbk.substr(i, 1));
    std::size_t used = 1;
    if ((v & kLead) && i + 1 < gbk.size()) {
      v = gbkSlot(gbkPairs[b << 8 | static_cast<unsigned char>(gbk[i + 1])], gbk.substr(i, 2));
      used = 2;
    }
    if (v & (kInvalid | kLead)) {
      // A lead byte with a bad trail byte: drop only the lead so the trail can start anew.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      // Nearly every character is two or three bytes, written in place.
      const std::uint32_t cp = v & 0x1FFFFFu;
      if (cp < 0x80 || cp > 0xFFFF) {
        appendUtf8(out, cp);
      } else if (cp < 0x800) {
        const char two[] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(two, 2);
      } else {
        const char three[] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(three, 3);
      }
      i += used;
    }
  }
  return out;
}

std::string utf8ToGbk(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 0;
    const std::uint32_t cp = strictUtf8At(utf8.substr(i), length);
    if (length == 0) {
      // Bytes that are not UTF-8 are skipped as iconv reports them; its way is kept for them.
      toGbk().run(utf8, out, [](std::string& o, std::string_view rest) {
        o += '?';
        return rest.empty() ? size_t{0}
                            : std::min(rest.size(), utf8SequenceLength(static_cast<unsigned char>(rest[0])));
      });
      return out;
    }
    i += length;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const std::uint32_t v = unicodeSlot(cp);
    if (v & kInvalid) {
      out += '?';
    } else if (v & kTwoBytes) {
      out += static_cast<char>((v >> 8) & 0xFF);
      out += static_cast<char>(v & 0xFF);
    } else {
      out += static_cast<char>(v & 0xFF);
    }
  }
  return out;
}

bool tryGbkToUtf8(std::string_view gbk, std::string& out) {
  return fromGbk().run(gbk, out, [](std::string&, std::string_view) { return size_t{0}; });
}

bool tryUtf8ToGbk(std::string_view utf8, std::string& out) {
  return toGbk().run(utf8, out, [](std::string&, std::string_view) { return size_t{0}; });
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isValidUtf8(std::string_view s) {
  for (std::size_t i = 0, length = 0; i < s.size(); i += length) {
    strictUtf8At(s.substr(i), length);
    if (length == 0) return false;
  }
  return true;
}

std::string utf8OrGbkToUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  return gbkToUtf8(bytes);
}

namespace {

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  auto unit = [&](size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8u) | b : (b << 8u) | a;
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  if (bytes.size() % 2 != 0) appendUtf8(out, 0xFFFD);
  return out;
}

// The value of encoding="..." in an XML declaration at the start of the text, in lower case.
std::string declaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  const auto end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  std::string decl(bytes.substr(0, end));
  for (auto& c : decl)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto at = decl.find("encoding");
  if (at == std::string::npos) return {};
  at = decl.find_first_of("\"'", at);
  if (at == std::string::npos) return {};
  const auto close = decl.find(decl[at], at + 1);
  return close == std::string::npos ? std::string() : decl.substr(at + 1, close - at - 1);
}

}  // namespace

std::string xmlBytesToUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return utf8OrGbkToUtf8(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return utf16ToUtf8(bytes.substr(2), true);
  // UTF-16 without a byte-order mark still starts with "<?" in two-byte units.
  if (bytes.substr(0, 4) == std::string_view("<\0?\0", 4)) return utf16ToUtf8(bytes, false);
  if (bytes.substr(0, 4) == std::string_view("\0<\0?", 4)) return utf16ToUtf8(bytes, true);
  const std::string encoding = declaredEncoding(bytes);
  if (encoding == "gb2312" || encoding == "gbk" || encoding == "gb18030" || encoding == "cp936" ||
      encoding == "x-gbk" || encoding == "windows-936")
    return gbkToUtf8(bytes);
  return utf8OrGbkToUtf8(bytes);
}

std::string_view gbkPrefix(std::string_view gbk, std::size_t maxBytes) {
  if (gbk.size() <= maxBytes) return gbk;
  size_t i = 0;
  while (i < maxBytes) {
    auto c = static_cast<unsigned char>(gbk[i]);
    size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    if (i + len > maxBytes) break;
    i += len;
  }
  return gbk.substr(0, i);
}

}  // namespace varnok
