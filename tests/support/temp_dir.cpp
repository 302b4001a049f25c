/*
 * Gives each test a fresh folder made by mkdtemp and removes it on destruction. Removal first adds
 * owner rights back to every subfolder, because a protected folder cannot be emptied. Errors are
 * collected in an error_code, so the destructor never throws. The byte helpers write and read
 * whole files in binary mode.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace varnok::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "varnok-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX inside the buffer, so the final path is read back from
  // pattern.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave protected folders behind; take the rights back so everything can go.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // Failures are ignored here; an undeletable leftover never fails a test.
  fs::remove_all(path_, ec);
}

void writeBytes(const fs::path& file, std::string_view bytes) {
  // Missing parent folders are created, so a nested path can be written in one call.
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a failed open or a short write both throw.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace varnok::test
