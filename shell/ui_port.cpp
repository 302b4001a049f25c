/*
 * Turns a file-dialog filter such as "Text|*.txt; *.log" into choices. splitOn cuts the string at
 * '|', and the parts are taken in pairs of a description and a ';'-separated list of patterns,
 * each one trimmed.
 */
#include "shell/ui_port.h"

#include "shell/text_util.h"

namespace varnok {
namespace {

// Keeps empty parts: "a||b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string> splitOn(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::vector<FileFilter> parseFileFilter(const std::string& filter) {
  std::vector<FileFilter> out;
  const auto parts = splitOn(filter, '|');
  // Pairs of description and patterns; a description without patterns filters by itself.
  for (size_t i = 0; i < parts.size(); i += 2) {
    FileFilter f;
    f.description = std::string(trimmed(parts[i]));
    // For "Text|*.txt|All", the unpaired "All" becomes its own single pattern. An empty filter
    // yields one empty part, which the check below drops, so the result is empty.
    const std::string patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
    for (const auto& p : splitOn(patterns, ';'))
      if (auto t = trimmed(p); !t.empty()) f.patterns.emplace_back(t);
    if (f.description.empty() && f.patterns.empty()) continue;
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace varnok
