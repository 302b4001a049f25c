// A fuzz input written to a file in a private folder, removed again after the run, for readers that
// only take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/scratch_folder.h"

namespace varnok::fuzz {

class ScratchInput {
 public:
  ScratchInput(const char* tag, const char* fileName, const std::uint8_t* data, std::size_t size)
      : folder_(std::string("varnok-fuzz-") + tag), file_(folder_.path() / fileName) {
    std::ofstream(file_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  const std::filesystem::path& dir() const { return folder_.path(); }
  const std::filesystem::path& file() const { return file_; }

 private:
  ScratchFolder folder_;
  std::filesystem::path file_;
};

}  // namespace varnok::fuzz
