// Replays fuzz inputs (files, or every file of the folders given) through the target once each.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
void replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // An empty file still runs the target once, with zero bytes.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
  std::size_t n = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      // Folders are walked recursively, and only regular files are replayed and counted.
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) {
          replay(e.path());
          ++n;
        }
    } else {
      replay(p);
      ++n;
    }
  }
  std::printf("replayed %zu inputs\n", n);
  // Exit status 1 when nothing was replayed, such as with no arguments or only empty folders, so
  // such a run does not pass as success.
  return n > 0 ? 0 : 1;
}
