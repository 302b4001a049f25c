#pragma once
// A private folder under the system's temporary folder, removed with everything in it when the
// object goes. For work files nobody else may see or keep (PDF scratch, unpacked copies).
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "shell/errors.h"

namespace varnok {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "varnok") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw VarnokError("无法创建临时文件夹。");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace varnok
