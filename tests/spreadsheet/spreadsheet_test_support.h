/*
 * Builds the path of a named spreadsheet fixture under the fixtures folder.
 */
#pragma once
#include <filesystem>
#include <string>

namespace varnok::test {

inline std::filesystem::path sheetFixture(const std::string& name) {
  return std::filesystem::path(VARNOK_FIXTURES) / "spreadsheet" / name;
}

}  // namespace varnok::test
