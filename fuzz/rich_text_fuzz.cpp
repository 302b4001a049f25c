// Any bytes as an RTF description: a document or a VarnokError, and what is read writes back.
#include <cstdint>
#include <string_view>

#include "shell/errors.h"
#include "shell/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto doc = varnok::parseRtf({reinterpret_cast<const char*>(data), size});
    (void)varnok::writeRtf(doc);
  } catch (const varnok::VarnokError&) {
  }
  return 0;
}
