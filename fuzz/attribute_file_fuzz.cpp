// Any bytes as ATemp.arr: the attributes are read or a VarnokError says why not. What was read
// writes back and reads again; bytes that are not GBK are replaced on the first trip, so from the
// second trip on the fields must stay the same.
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
  TPrjAttri again, third;
  decodeAttributeFile(encodeAttributeFile(attri), again);
  decodeAttributeFile(encodeAttributeFile(again), third);
  if (third.ProjectName != again.ProjectName || third.CompanyName != again.CompanyName ||
      third.MachineStamp != again.MachineStamp || third.ProjectPassword != again.ProjectPassword)
    std::abort();
  return 0;
}
