// Any bytes as ATemp.xml: loading the lists and the sub-project list must end in data or a
// VarnokError; saving a list over a readable file must keep it readable.
#include <cstdint>
#include <cstdlib>

#include "data/project_xml.h"
#include "fuzz/scratch_input.h"
#include "shell/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const fuzz::ScratchInput input("xml", "ATemp.xml", data, size);
  const auto& file = input.file();
  TJBXXXmlDataList jbxx;
  TQTZYXMXmlDataList qtzyxm;
  jbxx.loadFromXml(file);
  qtzyxm.loadFromXml(file);
  (void)specialtyFileNames(file);
  try {
    (void)readSubProjectList(file);
    const int before = jbxx.count();
    jbxx.saveToXml(file);
    TJBXXXmlDataList again;
    again.loadFromXml(file);
    if (again.count() != before) std::abort();
  } catch (const VarnokError&) {
  }
  return 0;
}
