// Any bytes as an archive of either signature set: listing and reading every entry must end in
// data or a ZipError, with or without a password.
#include <cstdint>
#include <string_view>

#include "package/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& signatures : {kProgramZipSignatures, kStandardZipSignatures}) {
    try {
      const auto reader = ZipReader::fromMemory(bytes, signatures);
      for (int i = 0; i < static_cast<int>(reader.entries().size()) && i < 64; ++i) {
        (void)safeEntryPath(reader.entries()[static_cast<std::size_t>(i)].name);
        for (const char* password : {"", "tv7305"}) {
          try {
            (void)reader.read(i, password);
          } catch (const ZipError&) {
          }
        }
      }
    } catch (const ZipError&) {
    }
  }
  return 0;
}
