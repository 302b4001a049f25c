/*
 * Finds the host's folder, appends timestamped lines to its log and reads values from a GBK INI
 * file. logLine and iniValue convert between the UTF-8 text callers pass and the GBK bytes on
 * disk, and iniBool layers parseInt over iniValue.
 */
#include "exchange/library/lib_env.h"

#include <strings.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "exchange/library/lib_numbers.h"
#include "exchange/library/text_codec.h"

namespace varnok::exlib {

std::filesystem::path programFolder() {
  // An empty VARNOK_HOME counts as unset; if /proc/self/exe cannot be read, the current directory
  // is used, and an empty path if that fails too.
  if (const char* env = std::getenv("VARNOK_HOME"); env && *env) return std::filesystem::path(env);
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
  return std::filesystem::current_path(ec);
}

void logLine(const std::filesystem::path& folder, std::string_view utf8Message) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string line = stamp;
  line += ": ";
  appendUtf8AsGbk(utf8Message, line);
  line += "\r\n";
  // Opened per call in binary append mode so the CRLF is kept as is; a failed open makes the write
  // do nothing rather than raise an error.
  std::ofstream out(folder / "VARNOKLog.txt", std::ios::binary | std::ios::app);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}
// The equal-length test is needed because strncasecmp compares only a.size() bytes, so "Key" would
// otherwise match "Keys".
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::optional<std::string> iniValue(const std::filesystem::path& file, std::string_view section,
                                    std::string_view key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  const std::string wantSection = utf8ToGbk(section);
  const std::string wantKey = utf8ToGbk(key);
  bool inSection = false;
  size_t pos = 0;
  // The <= also reads a last line with no trailing newline; pos then passes the end and the loop
  // stops.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // A header without ']' leaves inSection false until the next good header; the first matching
      // key in file order wins.
      inSection = close != std::string_view::npos && sameName(trim(line.substr(1, close - 1)), wantSection);
      continue;
    }
    if (!inSection) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (sameName(trim(line.substr(0, eq)), wantKey)) return std::string(trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

bool iniBool(const std::filesystem::path& file, std::string_view section, std::string_view key,
             bool fallback) {
  const auto value = iniValue(file, section, key);
  if (!value) return fallback;
  const auto n = parseInt(*value);
  // "0" is false, "1" or "$1" true; "yes" is not an integer and gives fallback.
  return n ? *n != 0 : fallback;
}

}  // namespace varnok::exlib
