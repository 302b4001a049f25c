#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok {

// A Windows-style profile file. The file is GBK text; names and values cross this API in UTF-8.
// Section and key names match case-insensitively (ASCII), and names and values are trimmed of
// blanks both in the file and in the request; a value enclosed in matching quotes loses them.
// A missing file or key gives the caller's default; the first of duplicate sections/keys wins.
// Lines beginning with ';' are comments. Writes change only the line concerned and keep the rest
// of the file (comments, order, unknown keys); a missing section is appended at the end.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::filesystem::path path);  // loads if the file exists
  // A profile given as GBK text (exists() is true), for settings that do not come from a file.
  static IniFile fromText(std::string_view gbkText);

  const std::filesystem::path& path() const { return path_; }
  bool exists() const { return exists_; }

  bool hasSection(std::string_view section) const;
  bool hasKey(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // Integer as StrToIntDef: a value that is not an integer gives the default.
  std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // True when the value reads as a non-zero integer; a non-integer value gives the default.
  bool readBool(std::string_view section, std::string_view key, bool def) const;
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
  void writeBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void eraseKey(std::string_view section, std::string_view key);
  // The write functions change the object only; save() puts the file on disk, creating it and its
  // folder if missing. Writes the file safely (temporary file, flush, rename); raises VarnokError
  // on failure.
  void save() const;

 private:
  // Where a line came from: untouched lines go back to disk with their original bytes.
  struct LineOrigin {
    std::string raw;  // GBK bytes as read, without the line end
    std::string eol;  // "\r\n", "\n", or "" for a last line without an end
    bool edited = false;
  };

  std::size_t findSection(std::string_view name) const;  // index of the header line or npos
  std::size_t sectionEnd(std::size_t header) const;
  std::size_t findKey(std::string_view section, std::string_view key) const;
  void insertLine(std::size_t at, std::string text);
  void parseText(std::string_view gbkText);
  // Lookups go through an index of the first section of each name and its first keys, so that
  // reading thousands of keys (the grid columns) stays linear; every write drops the index.
  void buildIndex() const;

  std::filesystem::path path_;
  mutable bool exists_ = false;
  std::vector<std::string> lines_;  // UTF-8, without line ends
  std::vector<LineOrigin> origins_;  // parallel to lines_
  std::string newline_ = "\r\n";     // line end of the file as loaded, used for new lines
  mutable bool indexed_ = false;
  mutable std::unordered_map<std::string, std::size_t> sectionIndex_;  // lower-case name -> header line
  mutable std::unordered_map<std::string, std::size_t> keyIndex_;      // lower-case "section\nkey" -> line
};

}  // namespace varnok
