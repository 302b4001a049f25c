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

// Longest prefix of a GBK text that fits in maxBytes without splitting a double-byte character.
std::string_view gbkPrefix(std::string_view gbk, std::size_t maxBytes);

}  // namespace varnok
