#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "shell/errors.h"

namespace varnok {

class TDataList;

// A table file that cannot be read or written; the message names the problem.
class TableFileError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

inline constexpr std::size_t kFileHeaderSize = 28;
inline constexpr std::size_t kDirEntrySize = 64;
inline constexpr std::size_t kMaxBlockNameLength = 25;

// One 64-byte directory entry (also the layout of a bill item's child entries).
struct DirEntry {
  std::array<std::uint8_t, 28> nameField{};  // short string, at most 27 bytes stored
  std::int32_t version = 0;
  std::int64_t offset = 0;
  std::int64_t size = 0;
  std::array<std::uint8_t, 16> reserved{};

  std::string_view name() const;
  void setName(std::string_view name);  // cut to 25 characters, the rest zero
  static DirEntry parse(const std::uint8_t* p);
  void store(std::uint8_t* p) const;
};

// Bounded reading over a file image; every read past the limit raises TableFileError.
class BlockReader {
 public:
  explicit BlockReader(std::span<const std::uint8_t> image) : image_(image) {}
  std::int64_t size() const { return static_cast<std::int64_t>(image_.size()); }
  std::int64_t position() const { return pos_; }
  void seek(std::int64_t pos);
  const std::uint8_t* read(std::int64_t n, const char* what);

 private:
  std::span<const std::uint8_t> image_;
  std::int64_t pos_ = 0;
};

// Sequential writing that knows its absolute position in the file being written.
class BlockWriter {
 public:
  virtual ~BlockWriter() = default;
  virtual void write(const void* data, std::size_t n) = 0;
  virtual std::int64_t position() const = 0;
};

// A digest of a table's content as its block would hold it (child entries placed from offset 0),
// so that a save can tell a changed table from an unchanged one without keeping a copy.
struct BlockDigest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const BlockDigest&, const BlockDigest&) = default;
};
BlockDigest digestOf(const TDataList& list);

// What a table's block in the file holds, as last read or written.
struct StoredTable {
  bool known = false;  // false: no single block of the table was read or written
  std::int32_t version = 0;
  BlockDigest digest;
};

// Reads and rewrites the tables of one table file. The file is replaced safely: the new image
// goes to a temporary file in the same folder, is flushed to disk and renamed over the old one.
class TFileIO {
 public:
  explicit TFileIO(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& file() const { return file_; }

  // Writes an empty table file (header only, counter 1), creating the folder if needed.
  static void createEmptyFile(const std::filesystem::path& file);

  void readTable(std::string_view code, TDataList& list) const;
  void writeTable(std::string_view code, const TDataList& list) const;

  struct Table {
    std::string_view code;
    TDataList* list;
    StoredTable* stored = nullptr;  // set by reads and writes when given
  };
  // Reads several tables from one load of the file.
  void readTables(std::span<const Table> tables) const;
  // The same over a file image already in memory.
  static void readTablesFromImage(std::span<const std::uint8_t> image, std::span<const Table> tables);
  // Gives the bytes that writing the tables one after the other would give, in one pass.
  // beforeTable(i) is called once per table, in order, before its block is written.
  void writeTables(std::span<const Table> tables, const std::function<void(std::size_t)>& beforeTable = {}) const;
  // Writes these tables and leaves every other block where it is: the new blocks go into bytes no
  // entry uses, are flushed, and one write of header and directory then switches to them, so a
  // crash at any point leaves either the old tables or the new ones. A file that cannot take
  // that (a table without an entry, a table in several blocks, or the file would grow beyond
  // twice its content) is rewritten whole and safely instead, as writeTables does.
  void updateTables(std::span<const Table> tables, const std::function<void(std::size_t)>& beforeTable = {}) const;
  // Whether the blocks lie in directory order without gaps right after the directory.
  bool isCompact() const;
  // Rewrites the file with its blocks in directory order without gaps when they are not.
  // Returns whether it was rewritten.
  bool compact() const;

  // Tests stop an update part-way through here, by throwing: at each chunk of block bytes
  // ("block"), before the directory switch ("switch") and after it ("switched").
  static std::function<void(std::string_view stage)>& faultHookForTesting();

 private:
  std::filesystem::path file_;
};

}  // namespace varnok
