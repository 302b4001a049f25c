#pragma once
#include <ctime>
#include <filesystem>
#include <string_view>

namespace varnok {

// Appends one line to exeDir/"Log.txt", creating the file if missing:
// "yyyymmdd hh:mm:ss  : message" in GBK with CRLF. Raises VarnokError when it cannot be written.
void appendLog(const std::filesystem::path& exeDir, std::string_view message);
// As above with the time given (local time).
void appendLog(const std::filesystem::path& exeDir, std::string_view message, const std::tm& localTime);

}  // namespace varnok
