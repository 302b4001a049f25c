#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace varnok {

using SafeFileSink = std::function<void(const void* data, std::size_t n)>;

// Replaces a file so that a crash never leaves it half-written: the content goes to a temporary
// file in the same folder, which is flushed to disk and then renamed over the target. If
// produce throws, the temporary file is removed, the target is untouched and the error goes on.
// Failures of the file system raise VarnokError naming the file.
void writeFileSafely(const std::filesystem::path& target, const std::function<void(const SafeFileSink&)>& produce);
void writeFileSafely(const std::filesystem::path& target, std::string_view content);
// The same, unless the file already holds exactly this content: then nothing is written and
// the file keeps its time. Returns whether it wrote.
bool writeFileIfChanged(const std::filesystem::path& target, std::string_view content);
// Copies source over target the same way: target is either its old self or a whole copy.
void copyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target);
// The same without writing the content again: target becomes a second name of source where the
// file system allows (a copy where it does not). Only for a source the program wrote itself and
// only ever replaces by a rename, never rewrites in place, so that the two names never change
// together.
void linkFileSafely(const std::filesystem::path& source, const std::filesystem::path& target);
// Moves source over target: a rename when both lie on one file system, otherwise copyFileSafely
// and the source removed. The target is either its old self or the whole source, and takes the
// permissions of the file it replaces, as a copy would; the journal can bring back both.
void moveFileSafely(const std::filesystem::path& source, const std::filesystem::path& target);

// The name a whole file (an archive, a joined PDF) is built under beside its target until it is
// complete: the target's name, this process's id and ".part".
std::filesystem::path partialName(const std::filesystem::path& target);
// What a process killed while building target left beside it: every partialName of target whose
// process no longer runs is removed; the names removed are returned so the caller can say so.
std::vector<std::filesystem::path> removeAbandonedParts(const std::filesystem::path& target);
// Every file a killed writer left anywhere under folder: the temporary files of writeFileSafely and
// the partial files of processes that no longer run. Only for a caller that holds the folder's
// lock (no other writer can be at work there); the names removed are returned.
std::vector<std::filesystem::path> removeAbandonedFiles(const std::filesystem::path& folder);
inline constexpr const char* kAbandonedPartRemoved = "已删除上次中断时留下的未完成文件：";

}  // namespace varnok
