#pragma once
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/library/staging_schema.h"

namespace varnok::exlib {

// How the library opens the staging file. It is a scratch file deleted after the import, so
// durability buys nothing, and only the caller's thread ever uses a connection. The benchmark
// opens its plain baseline the same way.
inline constexpr int kStagingWriteFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
inline constexpr int kStagingReadFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
// The page size only counts before the first table is made.
inline constexpr const char* kStagingWritePragmas[] = {"PRAGMA page_size=16384", "PRAGMA locking_mode=EXCLUSIVE",
                                                       "PRAGMA journal_mode=MEMORY", "PRAGMA synchronous=OFF",
                                                       "PRAGMA cache_size=-65536"};
// The file is the reader's alone: take the lock once instead of once per query.
inline constexpr const char* kStagingReadPragmas[] = {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA cache_size=-65536"};

// One value bound to an insert. Text is GBK and must outlive the insert call. Made only through
// the factories; trivially constructible so that a row buffer costs nothing to declare.
struct SqlValue {
  enum Kind : std::uint8_t { Null, Int, Double, Text };
  Kind kind;
  std::int64_t i;
  double d;
  const char* text;
  size_t length;

  static SqlValue null() { return {Null, 0, 0, nullptr, 0}; }
  static SqlValue integer(std::int64_t v) { return {Int, v, 0, nullptr, 0}; }
  static SqlValue number(double v) { return {Double, 0, v, nullptr, 0}; }
  static SqlValue str(std::string_view v) { return {Text, 0, 0, v.data(), v.size()}; }
};

// The staging file: one SQLite connection and the handle counter. Failures are logged to the
// program folder's log and never thrown, so one bad statement costs one row, not the import.
class TDataBaseFile {
 public:
  TDataBaseFile(const std::filesystem::path& path, std::filesystem::path logFolder);
  // A staging database in memory only: a scratch store needs no disk, and the reader takes the
  // connection over (release) instead of opening a file.
  explicit TDataBaseFile(std::filesystem::path logFolder);
  ~TDataBaseFile();
  TDataBaseFile(const TDataBaseFile&) = delete;
  TDataBaseFile& operator=(const TDataBaseFile&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  // Creates the tables in schema order. Their PHandle indexes follow once the rows are in (at
  // commit, or when the file is closed): built in one pass over a full table they cost a fraction
  // of keeping them up to date row by row. Readers open the file only after that.
  void createSchema();
  bool execute(std::string_view statement);
  std::int32_t nextHandle() { return ++handle_; }
  std::int32_t lastHandle() const { return handle_; }

  // Staging runs in one transaction; the destructor commits what is open.
  void begin();
  void commit();

  // Inserts one row: values in the table's column order, Handle, PHandle and UID first.
  bool insert(Tbl table, const SqlValue* values, size_t count);

  sqlite3* connection() const { return db_; }
  // Ends the staging as closing would (commit, indexes) and hands the open connection to the
  // caller, who closes it; null when none was open.
  sqlite3* release();
  void log(std::string_view message) const;

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path logFolder_;
  std::int32_t handle_ = 0;
  bool inTransaction_ = false;
  bool indexesPending_ = false;
  std::array<sqlite3_stmt*, kTableCount> inserts_{};

  void createIndexes();
  void open(const char* name);
};

// SQL text for one table (used by the schema and by tools that compare against it).
std::string createTableStatement(const TableDef& table);
std::string createIndexStatement(const TableDef& table);
std::string insertStatement(const TableDef& table);

}  // namespace varnok::exlib
