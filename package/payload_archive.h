#pragma once
#include <filesystem>
#include <string>

namespace varnok {

// Unpacks a tender payload (7z or zip, as the tender platform packs it) into target. Only plain
// files and folders are written, each checked to stay inside target; links, devices, absolute
// names and ".." refuse the whole payload. Zip names without the UTF-8 mark are read as GBK.
// False with a reason on any failure.
bool unpackPayload(const std::filesystem::path& archive, const std::filesystem::path& target,
                   std::string* error = nullptr);

}  // namespace varnok
