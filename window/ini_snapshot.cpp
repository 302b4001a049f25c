/*
 * Reads a profile once, converts it from GBK to UTF-8 and indexes it by section and key, so each
 * lookup is two hash finds. The path constructor and fromText both end in parse, which alone sets
 * exists. A file that cannot be opened or read leaves a snapshot that does not exist, and every
 * read from it gives its default.
 */
#include "window/ini_snapshot.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "shell/encoding.h"
#include "shell/numbers.h"

namespace varnok {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Trims, then folds only A-Z, so " Foo " and "foo" meet while UTF-8 bytes stay as they are.
std::string lower(std::string_view s) {
  std::string out(trim(s));
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

IniSnapshot::IniSnapshot(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  parse(data);
}

IniSnapshot IniSnapshot::fromText(std::string_view gbkText) {
  IniSnapshot s;
  s.parse(gbkText);
  return s;
}

void IniSnapshot::parse(std::string_view gbkText) {
  exists_ = true;
  const std::string text = gbkToUtf8(gbkText);
  Section* current = nullptr;
  bool currentIsDuplicate = false;
  size_t start = 0;
  // The loop runs while start <= size so that a last line without a line feed is still read; a
  // missing line feed sets start to size + 1, which ends the loop.
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    start = nl == std::string::npos ? text.size() + 1 : nl + 1;
    auto t = trim(line);
    if (t.empty() || t.front() == ';') continue;
    if (t.front() == '[') {
      // The last ']' closes the name; a header without one is skipped, and the keys after it stay
      // in the previous section.
      auto close = t.rfind(']');
      if (close == std::string_view::npos) continue;
      auto name = lower(t.substr(1, close - 1));
      auto [it, added] = sections_.try_emplace(name);
      current = &it->second;
      // A repeated section points at the first one, but its keys are dropped below, so the first
      // copy wins as a whole.
      currentIsDuplicate = !added;
      continue;
    }
    auto eq = t.find('=');
    if (eq == std::string_view::npos || current == nullptr || currentIsDuplicate) continue;
    auto name = trim(t.substr(0, eq));
    auto value = trim(t.substr(eq + 1));
    // Quotes go only in matching pairs: 'a' gives a, while 'a" and a lone quote stay as written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // The first key wins; order keeps the name as written, not lower-cased.
    if (current->values.try_emplace(lower(name), value).second) current->order.emplace_back(name);
  }
}

bool IniSnapshot::hasSection(std::string_view section) const { return sections_.count(lower(section)) > 0; }

const std::string* IniSnapshot::find(std::string_view section, std::string_view key) const {
  auto s = sections_.find(lower(section));
  if (s == sections_.end()) return nullptr;
  auto k = s->second.values.find(lower(key));
  return k == s->second.values.end() ? nullptr : &k->second;
}

bool IniSnapshot::hasKey(std::string_view section, std::string_view key) const { return find(section, key) != nullptr; }

std::string IniSnapshot::readString(std::string_view section, std::string_view key, std::string_view def) const {
  const auto* v = find(section, key);
  return v ? *v : std::string(def);
}

std::int32_t IniSnapshot::readInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  const auto* v = find(section, key);
  if (!v) return def;
  return tryParseInt(*v).value_or(def);
}

bool IniSnapshot::readBool(std::string_view section, std::string_view key, bool def) const {
  // Any nonzero integer is true: "2" reads true, "0" false, and text that does not parse gives
  // def.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> IniSnapshot::keys(std::string_view section) const {
  auto s = sections_.find(lower(section));
  return s == sections_.end() ? std::vector<std::string>{} : s->second.order;
}

}  // namespace varnok
