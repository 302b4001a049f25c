#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>

namespace varnok {

// One archive entry on its way to disk. It is written beside its target under the target's partial
// name (a killed unpack leaves only that, which start-up removes) and renamed over the target when
// whole, so an existing file, or a link planted in its place, is replaced and never written through.
// Unless committed, the partial file is removed. Failures raise VarnokError naming the target.
class ExtractedFile {
 public:
  ExtractedFile(const std::filesystem::path& target, mode_t mode);
  ~ExtractedFile();
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  void write(const char* data, std::size_t n);
  // For sparse entries, whose blocks leave holes between them.
  void seek(off_t offset);
  int fd() const { return fd_; }
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace varnok
