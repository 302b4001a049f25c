// Any bytes as ATemp.xml: loading the lists and the sub-project list must end in data or a
// VarnokError; saving a list over a readable file must keep it readable.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/project_xml.h"
#include "shell/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const auto dir = std::filesystem::temp_directory_path() / ("varnok-fuzz-xml-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  const auto file = dir / "ATemp.xml";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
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
