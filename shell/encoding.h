#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace varnok {

// Every stored 8-bit text is Windows code page 936 (GBK); the core works in UTF-8.
// Both conversions are lossy by design: an undecodable byte becomes U+FFFD, a character
// the code page lacks becomes '?'. Callers that must not lose text check with the strict forms.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

// Strict forms: false when a byte sequence cannot be converted (out is then unspecified).
bool tryGbkToUtf8(std::string_view gbk, std::string& out);
bool tryUtf8ToGbk(std::string_view utf8, std::string& out);

// Appends one Unicode code point as UTF-8.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
// Text of unknown origin: valid UTF-8 is taken as it is, anything else as GBK (GBK text is rarely
// valid UTF-8). The result is always valid UTF-8.
std::string utf8OrGbkToUtf8(std::string_view bytes);
// An XML document from outside as UTF-8 for the XML reader (which is told the text is UTF-8): by
// its byte-order mark (UTF-8, UTF-16 either way), else a declared Chinese code page, else UTF-8
// when it is valid and GBK when not. The result is always valid UTF-8.
std::string xmlBytesToUtf8(std::string_view bytes);

// Longest prefix of a GBK text that fits in maxBytes without splitting a double-byte character.
std::string_view gbkPrefix(std::string_view gbk, std::size_t maxBytes);

}  // namespace varnok
