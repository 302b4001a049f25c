#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok {

// A read-only, indexed view of a profile file with the same reading rules as IniFile (GBK,
// names matched without regard to ASCII case, blanks trimmed, matching quotes dropped, ';'
// comments, the first of duplicate sections and keys wins). The window reads thousands of
// column keys at a time; IniFile scans the whole file per key.
class IniSnapshot {
 public:
  IniSnapshot() = default;
  explicit IniSnapshot(const std::filesystem::path& path);
  static IniSnapshot fromText(std::string_view gbkText);

  bool exists() const { return exists_; }
  bool hasSection(std::string_view section) const;
  bool hasKey(std::string_view section, std::string_view key) const;
  const std::string* find(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  bool readBool(std::string_view section, std::string_view key, bool def) const;
  // Key names of a section in file order.
  std::vector<std::string> keys(std::string_view section) const;

 private:
  void parse(std::string_view gbkText);
  struct Section {
    std::unordered_map<std::string, std::string> values;  // lower-case key -> value
    std::vector<std::string> order;                       // keys as written
  };
  bool exists_ = false;
  std::unordered_map<std::string, Section> sections_;  // lower-case name -> section
};

}  // namespace varnok
