#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

// Decrypts a code with the optional plug-in exeDir/"DesHelper.so" (export
// `const char* Decry(const char*)`). The plug-in is loaded for the call and unloaded after it.
// Without the plug-in, or when it lacks the export, the result is empty.
std::string decryptCode(const std::filesystem::path& exeDir, std::string_view text);

}  // namespace varnok
