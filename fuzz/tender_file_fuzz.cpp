// Any bytes as a tender file: the structure check answers yes or no; a payload that passes is
// unpacked into a scratch folder and nothing is written outside it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "package/payload_archive.h"
#include "package/tender_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  namespace fs = std::filesystem;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto parsed = parsePackedTenderFile(bytes);
  if (!parsed) return 0;
  static const fs::path dir = fs::temp_directory_path() / ("varnok-fuzz-tender-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "out");
  std::ofstream(dir / "payload", std::ios::binary)
      .write(bytes.data() + parsed->payload.offset, static_cast<std::streamsize>(parsed->payload.size));
  unpackPayload(dir / "payload", dir / "out");
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "out" && e.path().filename() != "payload") std::abort();
  fs::remove_all(dir, ec);
  return 0;
}
