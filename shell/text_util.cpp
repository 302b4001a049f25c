#include "shell/text_util.h"

namespace varnok {

std::string reverseString(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

}  // namespace varnok
