#pragma once
#include <string>
#include <string_view>

namespace varnok::exlib {

// Code page 936 (GBK) <-> UTF-8 through tables built once from iconv, so that the many short texts
// of an interface file convert without one iconv call each. Undecodable bytes become U+FFFD,
// characters the code page lacks become '?'.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);
void appendUtf8AsGbk(std::string_view utf8, std::string& out);

inline bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace varnok::exlib
