// Any bytes as a rule file: the reader gives rules or none, and never reads out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "checks/check_rw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const auto rw = TCheckRW::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!rw) return 0;
  for (int i = 0; i < rw->count(); ++i)
    if (!rw->item(i)) std::abort();
  if (rw->item(rw->count()) || rw->item(-1)) std::abort();
  return 0;
}
