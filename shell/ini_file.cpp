/*
 * Keeps a profile file as two parallel vectors: UTF-8 text for parsing, and the original GBK bytes
 * with each line's end. Saving writes untouched lines back byte for byte and re-encodes only
 * edited or inserted ones. parseLine classifies a line on demand. buildIndex maps the first
 * section of each name and its first keys to line numbers, and findSection and findKey build that
 * index lazily. Any step that shifts line numbers clears indexed_, so the next lookup rebuilds the
 * index. After loading, save() is the only step that touches the disk.
 */
#include "shell/ini_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/numbers.h"
#include "shell/safe_file.h"

namespace varnok {
namespace {

constexpr auto npos = std::string::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerName(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = asciiLower(c);
  return out;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

enum class LineKind { Other, Comment, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed and unquoted
};

// A trimmed line starting with ';' is a comment. One starting with '[' that has a later ']' is a
// section, closed by the last ']'. Otherwise the first '=' makes it a key. Anything else,
// including '[' without ']', is Other. Example: '  Name = "a b" ' gives name Name and value a b.
ParsedLine parseLine(std::string_view line) {
  auto t = trim(line);
  ParsedLine p;
  if (t.empty()) return p;
  if (t.front() == ';') {
    p.kind = LineKind::Comment;
  } else if (t.front() == '[') {
    auto close = t.rfind(']');
    if (close != npos) {
      p.kind = LineKind::Section;
      p.name = trim(t.substr(1, close - 1));
    }
  } else if (auto eq = t.find('='); eq != npos) {
    p.kind = LineKind::Key;
    p.name = trim(t.substr(0, eq));
    p.value = trim(t.substr(eq + 1));
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') &&
        p.value.back() == p.value.front())
      p.value = p.value.substr(1, p.value.size() - 2);
  }
  return p;
}

[[noreturn]] void throwWriteError(const std::filesystem::path& path, int error) {
  throw VarnokError(fmt::format("无法写入文件 {}: {}", path.string(), std::strerror(error)));
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  // If the file cannot be opened or read, the object stays empty and exists() is false; writes
  // followed by save() then create the file.
  if (!in) return;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  exists_ = true;
  parseText(data);
}

// No path is set, so save() on the result raises VarnokError.
IniFile IniFile::fromText(std::string_view gbkText) {
  IniFile ini;
  ini.exists_ = true;
  ini.parseText(gbkText);
  return ini;
}

void IniFile::parseText(std::string_view data) {
  bool styleKnown = false;
  size_t start = 0;
  // Splits on '\n' and drops one '\r' just before it. The first terminated line sets newline_;
  // otherwise the default "\r\n" stays. Example: "a\r\nb" gives "a" ending "\r\n" and "b" ending
  // "". A trailing '\n' adds no empty last line, because the loop stops at the end of data.
  while (start < data.size()) {
    auto nl = data.find('\n', start);
    LineOrigin origin;
    if (nl == npos) {
      origin.raw = data.substr(start);
      start = data.size();
    } else {
      size_t end = nl;
      if (end > start && data[end - 1] == '\r') --end;
      origin.raw = data.substr(start, end - start);
      // A literal, not a copy of the one or two bytes: GCC 12 at -O3 warns falsely (-Wrestrict)
      // on the short copy.
      origin.eol = end < nl ? "\r\n" : "\n";
      start = nl + 1;
      if (!styleKnown) {
        newline_ = origin.eol;
        styleKnown = true;
      }
    }
    lines_.push_back(gbkToUtf8(origin.raw));
    origins_.push_back(std::move(origin));
  }
}

void IniFile::buildIndex() const {
  if (indexed_) return;
  sectionIndex_.clear();
  keyIndex_.clear();
  std::string current;  // lower-case name of the section whose keys count, empty when none
  bool counting = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto p = parseLine(lines_[i]);
    if (p.kind == LineKind::Section) {
      current = lowerName(p.name);
      counting = sectionIndex_.emplace(current, i).second;  // later duplicates are ignored
    } else if (p.kind == LineKind::Key && counting) {
      // The '\n' separator cannot occur inside a line, so no section/key pair collides with
      // another. emplace keeps the first of duplicate keys, and keys before any section are never
      // indexed.
      keyIndex_.emplace(current + '\n' + lowerName(p.name), i);
    }
  }
  indexed_ = true;
}

std::size_t IniFile::findSection(std::string_view name) const {
  buildIndex();
  auto it = sectionIndex_.find(lowerName(trim(name)));
  return it == sectionIndex_.end() ? npos : it->second;
}

std::size_t IniFile::sectionEnd(std::size_t header) const {
  for (size_t i = header + 1; i < lines_.size(); ++i)
    if (parseLine(lines_[i]).kind == LineKind::Section) return i;
  return lines_.size();
}

std::size_t IniFile::findKey(std::string_view section, std::string_view key) const {
  buildIndex();
  auto it = keyIndex_.find(lowerName(trim(section)) + '\n' + lowerName(trim(key)));
  return it == keyIndex_.end() ? npos : it->second;
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != npos; }

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
  return findKey(section, key) != npos;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
  auto i = findKey(section, key);
  if (i == npos) return std::string(def);
  // The index stores only line numbers, so the value is parsed again from the line.
  return std::string(parseLine(lines_[i]).value);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  auto i = findKey(section, key);
  if (i == npos) return def;
  // When tryParseInt yields nothing, the default is returned, the same as for a missing key.
  return tryParseInt(parseLine(lines_[i]).value).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  // def passes through as 1 or 0, so a non-integer value returns def unchanged. Any non-zero
  // integer, such as 2 or -1, is true.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

// Scans lines in file order, so each section name is listed once, with its first spelling.
std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> out;
  for (const auto& line : lines_) {
    auto p = parseLine(line);
    if (p.kind != LineKind::Section) continue;
    bool seen = false;
    for (const auto& s : out) seen = seen || sameName(s, p.name);
    if (!seen) out.emplace_back(p.name);
  }
  return out;
}

// Only the first section of that name is scanned, matching what reads see.
std::vector<std::string> IniFile::keys(std::string_view section) const {
  std::vector<std::string> out;
  auto header = findSection(section);
  if (header == npos) return out;
  auto end = sectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    auto p = parseLine(lines_[i]);
    if (p.kind != LineKind::Key) continue;
    bool seen = false;
    for (const auto& k : out) seen = seen || sameName(k, p.name);
    if (!seen) out.emplace_back(p.name);
  }
  return out;
}

void IniFile::insertLine(std::size_t at, std::string text) {
  // Inserting shifts later line numbers, so the index is stale.
  indexed_ = false;
  // The line before gains an end if it was the unterminated last line.
  if (at > 0 && origins_[at - 1].eol.empty()) origins_[at - 1].eol = newline_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
  // The new line has no GBK bytes and is marked edited, so save() encodes it from lines_; it
  // always ends with newline_.
  origins_.insert(origins_.begin() + static_cast<std::ptrdiff_t>(at), LineOrigin{{}, newline_, true});
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  section = trim(section);
  key = trim(key);
  auto header = findSection(section);
  if (header == npos) {
    insertLine(lines_.size(), fmt::format("[{}]", section));
    insertLine(lines_.size(), fmt::format("{}={}", key, value));
    return;
  }
  // Rewriting in place keeps the line numbers and the key name, so the index stays valid and is
  // not dropped. Any blanks or quotes around the old value are lost.
  if (auto i = findKey(section, key); i != npos) {
    // Keep the spelling of the name as the file has it.
    lines_[i] = fmt::format("{}={}", parseLine(lines_[i]).name, value);
    origins_[i].edited = true;
    return;
  }
  // A new key goes after the section's last non-blank line, before any blank lines that separate it
  // from the next section.
  auto at = sectionEnd(header);
  while (at > header + 1 && trim(lines_[at - 1]).empty()) --at;
  // Example: header at 2, "a=1" at 3, a blank at 4, "[B]" at 5. sectionEnd gives 5, the loop stops
  // at 4, and the key goes in at 4, keeping the blank before [B].
  insertLine(at, fmt::format("{}={}", key, value));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseKey(std::string_view section, std::string_view key) {
  auto i = findKey(section, key);
  if (i == npos) return;
  // Only the first matching key, the indexed one, is removed. The removal shifts later lines, so
  // the index is dropped.
  indexed_ = false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
  origins_.erase(origins_.begin() + static_cast<std::ptrdiff_t>(i));
}

void IniFile::save() const {
  if (path_.empty()) throw VarnokError("无法写入文件: 没有文件名");
  std::string data;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Untouched lines go out as their original bytes and never pass through a GBK and UTF-8 round
    // trip.
    data += origins_[i].edited ? utf8ToGbk(lines_[i]) : origins_[i].raw;
    data += origins_[i].eol;
  }

  auto folder = path_.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throwWriteError(path_, ec.value());
  }
  writeFileIfChanged(path_, data);
  // exists_ is mutable so that this const method can record that the file is now on disk.
  exists_ = true;
}

}  // namespace varnok
