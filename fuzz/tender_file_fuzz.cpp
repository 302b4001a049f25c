// Any bytes as a tender file: the structure check answers yes or no. The same bytes with their
// CRC made right then reach the payload, which is unpacked into a scratch folder; nothing may be
// written outside it.
#include <unistd.h>
#include <zlib.h>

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
  std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)parsePackedTenderFile(bytes);
  if (bytes.size() < 4) return 0;
  const auto crc = static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size() - 4)));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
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
