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
// GBK text as GB2312 for a document that declares GB2312: characters GB2312 lacks become character
// references ("&#x9555;"), bytes that are no GBK character are left out. Only for text where XML
// allows references, that is everywhere in a document whose markup is ASCII.
std::string gbkAsGb2312Xml(std::string_view gbk);
// Whether a double-byte GBK code (lead << 8 | trail) is a character of GB2312.
bool inGb2312(unsigned code);

inline bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace varnok::exlib
