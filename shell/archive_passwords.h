#pragma once
#include <filesystem>
#include <string>

namespace varnok {

// Passwords of the program's archives, from Config.ini [Archive] so an installation can change
// them; the defaults are the values every existing document and installation archive was made with.
inline constexpr const char* kDefaultDocumentPassword = "tv7305";
inline constexpr const char* kDefaultSetupPassword = "Rt3Hm8Qa6Ne1Wz";

// Tender and bid documents (".zbs", ".tbs"): Config.ini [Archive] DocumentPassword.
std::string documentPassword(const std::filesystem::path& exeDir);
// The installation archive "setinfo": Config.ini [Archive] SetupPassword.
std::string setupPassword(const std::filesystem::path& exeDir);

}  // namespace varnok
