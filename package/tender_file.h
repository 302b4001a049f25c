#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

// The packed tender file: marker, header with version and three sections (offset and size as
// int64), the sections' bytes, and a CRC-32 over everything but the last four bytes.
inline constexpr std::string_view kTenderFileMarker = "%QXS-4.0%";

struct TenderSection {
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

struct PackedTenderFile {
  std::int16_t version = 0;
  TenderSection payload;  // the archive
  TenderSection second;   // texts the program reads and does not use
  TenderSection third;
};

// Header length after the marker, by version.
std::size_t tenderHeaderSize(std::int16_t version);

// The file's structure when it is a sound packed tender file (marker, header and sections inside
// the file, CRC correct); std::nullopt otherwise, and the file is then taken as an EDF document.
std::optional<PackedTenderFile> parsePackedTenderFile(std::string_view bytes);

// Writes the payload section of a packed tender file to target. False when the file is not a
// sound packed tender file or cannot be read or written.
bool writeTenderPayload(const std::filesystem::path& tenderFile, const std::filesystem::path& target);

// A packed tender file around the given sections (what the tender platform produces).
std::string buildPackedTenderFile(std::int16_t version, std::string_view payload, std::string_view second = {},
                                  std::string_view third = {});

}  // namespace varnok
