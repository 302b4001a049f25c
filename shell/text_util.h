#pragma once
#include <string>
#include <string_view>

namespace varnok {

// The bytes of text in reverse order (a double-byte character comes out with its bytes swapped).
std::string reverseString(std::string_view text);

}  // namespace varnok
