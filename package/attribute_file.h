#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/installation.h"

namespace varnok {

// The project attribute file "ATemp.arr" (little-endian): company-present byte, reserved byte,
// then ProjectPassword, ListLockPassword, ProjectName, DocumentLabel, MachineStamp,
// GeneratingMark and, when the first byte is non-zero, CompanyName; each an int32 byte count
// and that many GBK bytes.
std::string encodeAttributeFile(const TPrjAttri& attri);
// Fills the fields it holds into attri; without a company string CompanyName keeps its value.
// Raises VarnokError for a truncated or malformed file and then leaves attri unchanged.
void decodeAttributeFile(std::string_view bytes, TPrjAttri& attri);

inline constexpr const char* kAttributeFileName = "ATemp.arr";
void writeAttributeFile(const std::filesystem::path& file, const TPrjAttri& attri);
// False when the file is missing or cannot be read as an attribute file (attri unchanged).
bool readAttributeFile(const std::filesystem::path& file, TPrjAttri& attri);

// "Info.ini": [Basis] Basis and [Guid] Guid.
void writeInfoIni(const std::filesystem::path& workDir, const TPrjAttri& attri);
void readInfoIni(const std::filesystem::path& workDir, TPrjAttri& attri);

}  // namespace varnok
