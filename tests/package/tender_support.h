#pragma once
// Tender files as the tender platform issues them, for the tests that take one in.
#include <string>
#include <utility>
#include <vector>

namespace varnok::test {

// An archive written by libarchive in the given format ("7zip" or "zip"); entries are (name, bytes).
std::string makeArchive(const char* format, const std::vector<std::pair<std::string, std::string>>& files);

// Configuration.xml of a tender with version "3", identifier "{TENDER-ID}", the project
// 某水库除险加固工程 (SL-2026-01, tenderee 某水利局) and packageName as its project package.
std::string configurationXml(const std::string& packageName = "工程.QX");

}  // namespace varnok::test
