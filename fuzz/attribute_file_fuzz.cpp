// Any bytes as ATemp.arr: the attributes are read or a VarnokError says why not; what was read
// writes back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "package/attribute_file.h"
#include "shell/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  TPrjAttri attri;
  try {
    decodeAttributeFile(std::string_view(reinterpret_cast<const char*>(data), size), attri);
  } catch (const VarnokError&) {
    return 0;
  }
  TPrjAttri again;
  decodeAttributeFile(encodeAttributeFile(attri), again);
  if (again.ProjectName != attri.ProjectName || again.CompanyName != attri.CompanyName) std::abort();
  return 0;
}
