#include "exchange/library/text_codec.h"

#include <iconv.h>

#include <cstdint>
#include <vector>

namespace varnok::exlib {
namespace {

struct Tables {
  std::vector<std::uint32_t> decode;  // (lead << 8 | trail) or single byte -> code point, 0 = none
  std::vector<std::uint16_t> encode;  // BMP code point -> GBK code (single byte when < 0x100)

  Tables() : decode(0x10000, 0), encode(0x10000, 0) {
    iconv_t cd = iconv_open("UTF-32LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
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
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const unsigned char one[1] = {static_cast<unsigned char>(b)};
      if (const auto cp = convert(one, 1); cp != 0 && cp < 0x10000) {
        decode[b] = cp;
        if (encode[cp] == 0) encode[cp] = static_cast<std::uint16_t>(b);
      }
    }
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

const Tables& tables() {
  static const Tables t;
  return t;
}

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

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  const auto& t = tables();
  for (size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) {
      const auto trail = static_cast<unsigned char>(gbk[i + 1]);
      if (const auto cp = t.decode[static_cast<size_t>(b << 8 | trail)]; cp != 0) {
        putUtf8(cp, out);
        i += 2;
        continue;
      }
    }
    if (const auto cp = t.decode[b]; cp != 0) putUtf8(cp, out);
    else putUtf8(0xFFFD, out);
    ++i;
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
    if ((b & 0xE0) == 0xC0) cp = b & 0x1Fu, len = 2;
    else if ((b & 0xF0) == 0xE0) cp = b & 0x0Fu, len = 3;
    else if ((b & 0xF8) == 0xF0) cp = b & 0x07u, len = 4;
    bool ok = len != 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (c & 0x3Fu);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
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
  out.reserve(utf8.size());
  appendUtf8AsGbk(utf8, out);
  return out;
}

}  // namespace varnok::exlib
