#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::exlib {

// The host's installation folder: $VARNOK_HOME when the host has set it, else the folder of the
// running executable (the host's, not this library's).
std::filesystem::path programFolder();

// Appends "yyyy-mm-dd hh:mm:ss: message" (GBK, CRLF) to folder/"VARNOKLog.txt". Never throws: a log
// that cannot be written must not stop an exchange.
void logLine(const std::filesystem::path& folder, std::string_view utf8Message);

// One value of a Windows-style INI file (GBK): section and key compared without regard to ASCII
// case, blanks around names and values trimmed. std::nullopt for a missing file, section or key.
// section and key are given in UTF-8; the value comes back as the file's GBK bytes.
std::optional<std::string> iniValue(const std::filesystem::path& file, std::string_view section,
                                    std::string_view key);
// An INI boolean: an integer, non-zero meaning yes; fallback when missing or not an integer.
bool iniBool(const std::filesystem::path& file, std::string_view section, std::string_view key,
             bool fallback);

}  // namespace varnok::exlib
