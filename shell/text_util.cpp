#include "shell/text_util.h"

namespace varnok {

std::string reverseString(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace varnok
