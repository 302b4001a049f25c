// A fuzz input written to a file in a folder of this process, removed again after the run, for
// readers that only take a path.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace varnok::fuzz {

class ScratchInput {
 public:
  ScratchInput(const char* tag, const char* fileName, const std::uint8_t* data, std::size_t size)
      : dir_(std::filesystem::temp_directory_path() /
             (std::string("varnok-fuzz-") + tag + "-" + std::to_string(::getpid()))),
        file_(dir_ / fileName) {
    std::filesystem::create_directories(dir_);
    std::ofstream(file_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ~ScratchInput() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchInput(const ScratchInput&) = delete;
  ScratchInput& operator=(const ScratchInput&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path file_;
};

}  // namespace varnok::fuzz
