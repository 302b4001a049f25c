/*
 * Converts between code page 936 and UTF-8 through two lookup tables that are filled once from
 * iconv on first use; every conversion after that only indexes them. Tables maps each single byte
 * and each lead/trail pair to a BMP code point and back. nextGbkChar() splits GBK text into
 * characters with the decode table, and both gbkToUtf8() and gbkAsGb2312Xml() walk text with it.
 * appendUtf8AsGbk() decodes UTF-8 by hand and looks each code point up in the encode table.
 * inGb2312() decides which double-byte codes may be written unchanged into a GB2312 document.
 */
#include "exchange/library/text_codec.h"

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

namespace varnok::exlib {
namespace {

// Both vectors have 65536 entries, so any 16-bit index is in range; single bytes use indexes below
// 0x100 and pairs start at 0x8140, so the two never share a slot in decode.
struct Tables {
  std::vector<std::uint32_t> decode;  // (lead << 8 | trail) or single byte -> code point, 0 = none
  std::vector<std::uint16_t> encode;  // BMP code point -> GBK code (single byte when < 0x100)

  // If iconv cannot open the conversion, both tables stay zero: every non-ASCII byte then decodes
  // to U+FFFD and every non-ASCII character encodes as '?'.
  Tables() : decode(0x10000, 0), encode(0x10000, 0) {
    iconv_t cd = iconv_open("UTF-32LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    // Converts one candidate sequence and returns its code point, or 0 unless iconv consumed all
    // input and produced exactly one 4-byte UTF-32 unit; resetting the state before each call
    // keeps a failed sequence from affecting the next.
    auto convert = [&](const unsigned char* in, size_t n) -> std::uint32_t {
      char src[2] = {static_cast<char>(in[0]), n > 1 ? static_cast<char>(in[1]) : '\0'};
      char dst[8];
      char* ip = src;
      char* op = dst;
      size_t il = n, ol = sizeof dst;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || op - dst != 4) return 0;
      return static_cast<std::uint32_t>(static_cast<unsigned char>(dst[0])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(dst[1])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(dst[2])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(dst[3])) << 24;
    };
    // Single bytes are entered before pairs, so where a code point has both forms the encode table
    // keeps the single byte; within each loop the lowest code wins because later matches are
    // ignored.
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const unsigned char one[1] = {static_cast<unsigned char>(b)};
      if (const auto cp = convert(one, 1); cp != 0 && cp < 0x10000) {
        decode[b] = cp;
        if (encode[cp] == 0) encode[cp] = static_cast<std::uint16_t>(b);
      }
    }
    // Every lead from 0x81 to 0xFE is tried with every trail from 0x40 to 0xFE except 0x7F, 126 ×
    // 190 = 23940 pairs; results outside the BMP are skipped because encode has no slot for them.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const unsigned char two[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        const auto cp = convert(two, 2);
        if (cp == 0 || cp >= 0x10000) continue;
        const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
        decode[code] = cp;
        if (encode[cp] == 0) encode[cp] = code;
      }
    iconv_close(cd);
  }
};

// Built on first use through a function-local static, so the iconv work runs once per process.
const Tables& tables() {
  static const Tables t;
  return t;
}

// Standard UTF-8 encoding: U+00E9 becomes 0xC3 0xA9 and U+4E2D becomes 0xE4 0xB8 0xAD. gbkToUtf8
// only passes BMP values, since the tables hold none above 0xFFFF.
void putUtf8(std::uint32_t cp, std::string& out) {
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

// One character of GBK text at the start of gbk: its length in bytes (1 or 2), its GBK code (the
// byte, or lead << 8 | trail) and its code point, 0 when the bytes are no character.
struct GbkChar {
  size_t length;
  unsigned code;
  std::uint32_t cp;
};
// gbk must not be empty. A lead byte whose pair does not decode, or that ends the text, is taken
// as one byte, so the byte after it is examined afresh as the start of the next character.
GbkChar nextGbkChar(std::string_view gbk) {
  const auto& t = tables();
  const auto b = static_cast<unsigned char>(gbk[0]);
  if (b < 0x80) return {1, b, b};
  if (b >= 0x81 && b <= 0xFE && gbk.size() > 1) {
    const auto code = static_cast<unsigned>(b << 8 | static_cast<unsigned char>(gbk[1]));
    if (const auto cp = t.decode[code]; cp != 0) return {2, code, cp};
  }
  return {1, b, t.decode[b]};
}

}  // namespace

// A NUL byte has code 0 and passes through as U+0000, whereas any other byte that decodes to
// nothing becomes U+FFFD. The reserve allows for each two-byte character growing to three bytes.
std::string gbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  for (size_t i = 0; i < gbk.size();) {
    const GbkChar c = nextGbkChar(gbk.substr(i));
    putUtf8(c.cp != 0 || c.code == 0 ? c.cp : 0xFFFD, out);
    i += c.length;
  }
  return out;
}

void appendUtf8AsGbk(std::string_view s, std::string& out) {
  const auto& t = tables();
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    size_t len = 0;
    // Only 2-, 3- and 4-byte lead bytes set len; a stray continuation byte or a byte from 0xF8 up
    // leaves len 0 and so makes ok false.
    if ((b & 0xE0) == 0xC0) cp = b & 0x1Fu, len = 2;
    else if ((b & 0xF0) == 0xE0) cp = b & 0x0Fu, len = 3;
    else if ((b & 0xF8) == 0xF0) cp = b & 0x07u, len = 4;
    bool ok = len != 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (c & 0x3Fu);
    }
    // A malformed or truncated sequence costs one '?' and skips only its first byte, so the bytes
    // after it are retried as new sequences.
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
    // Characters above the BMP and characters the table lacks both give '?'; codes below 0x100 are
    // the single bytes entered first in Tables.
    const std::uint16_t code = cp < 0x10000 ? t.encode[cp] : 0;
    if (code == 0) out += '?';
    else if (code < 0x100) out += static_cast<char>(code);
    else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
}

std::string utf8ToGbk(std::string_view utf8) {
  std::string out;
  // GBK output is never longer than the UTF-8 input: ASCII stays one byte, each longer sequence
  // becomes at most two bytes and each bad byte one '?', so this reserve suffices.
  out.reserve(utf8.size());
  appendUtf8AsGbk(utf8, out);
  return out;
}

// Only leads 0xA1 to 0xF7 with trails 0xA1 to 0xFE can qualify. For example 0xB0A1 reaches the
// default case and is accepted, while 0xD7FA is refused because row 0xD7 ends at 0xF9.
bool inGb2312(unsigned code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return false;
  auto within = [trail](std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
    for (const auto& [first, last] : ranges)
      if (trail >= first && trail <= last) return true;
    return false;
  };
  // The rows of GB2312 that are not full (rows 10 to 15 are empty).
  switch (lead) {
    case 0xA2: return within({{0xB1, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}});
    case 0xA4: return within({{0xA1, 0xF3}});
    case 0xA5: return within({{0xA1, 0xF6}});
    case 0xA6: return within({{0xA1, 0xB8}, {0xC1, 0xD8}});
    case 0xA7: return within({{0xA1, 0xC1}, {0xD1, 0xF1}});
    case 0xA8: return within({{0xA1, 0xBA}, {0xC5, 0xE9}});
    case 0xA9: return within({{0xA4, 0xEF}});
    case 0xD7: return within({{0xA1, 0xF9}});
    default: return lead < 0xAA || lead > 0xAF;
  }
}

// ASCII bytes and GB2312 pairs are copied as they are; any other decodable character, including a
// single byte from 0x80 up, becomes a hexadecimal reference, and undecodable bytes produce
// nothing.
std::string gbkAsGb2312Xml(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 16);
  for (size_t i = 0; i < gbk.size();) {
    const GbkChar c = nextGbkChar(gbk.substr(i));
    if (c.code < 0x80 || (c.length == 2 && inGb2312(c.code))) {
      out.append(gbk.substr(i, c.length));
    } else if (c.cp != 0) {
      // The euro sign of code page 936 and what GB2312 lacks.
      char buf[16];
      // A BMP code point needs at most 4 hex digits, so the reference takes at most 8 characters
      // plus the terminator and fits buf.
      std::snprintf(buf, sizeof buf, "&#x%X;", static_cast<unsigned>(c.cp));
      out += buf;
    }
    i += c.length;
  }
  return out;
}

}  // namespace varnok::exlib
