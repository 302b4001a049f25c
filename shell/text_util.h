#pragma once
#include <string>
#include <string_view>

namespace varnok {

// text without leading and trailing blanks and control characters (every byte up to ' '), the
// way the stored texts and typed values are compared.
std::string_view trimmed(std::string_view text);

// The bytes of text in reverse order (a double-byte character comes out with its bytes swapped).
std::string reverseString(std::string_view text);

// text as a JSON string literal, quotes included (control characters escaped).
std::string jsonQuoted(std::string_view text);

}  // namespace varnok
