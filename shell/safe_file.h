#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace varnok {

using SafeFileSink = std::function<void(const void* data, std::size_t n)>;

// Replaces a file so that a crash never leaves it half-written: the content goes to a temporary
// file in the same folder, which is flushed to disk and then renamed over the target. If
// produce throws, the temporary file is removed, the target is untouched and the error goes on.
// Failures of the file system raise VarnokError naming the file.
void writeFileSafely(const std::filesystem::path& target, const std::function<void(const SafeFileSink&)>& produce);
void writeFileSafely(const std::filesystem::path& target, std::string_view content);
// Copies source over target the same way: target is either its old self or a whole copy.
void copyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace varnok
