#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "data/data_list.h"
#include "data/table_catalog.h"
#include "data/table_file.h"

namespace varnok {

// Receives (position, maximum, text) while tables are saved; user data goes in the capture.
using ProgressFn = std::function<void(int position, int maximum, const std::string& text)>;

// The 23 tables of one sub-project, bound to its table file.
class TVnDataBase {
 public:
  // Binds to the file, creating an empty table file when there is none.
  explicit TVnDataBase(std::filesystem::path file);
  // A database that only lives in memory until saved: nothing is created at the file's place.
  struct InMemory {};
  TVnDataBase(std::filesystem::path file, InMemory);
  ~TVnDataBase();
  TVnDataBase(const TVnDataBase&) = delete;
  TVnDataBase& operator=(const TVnDataBase&) = delete;

  const std::filesystem::path& file() const { return io_.file(); }

  TDataList& list(TableId id) { return *lists_[static_cast<size_t>(id)]; }
  const TDataList& list(TableId id) const { return *lists_[static_cast<size_t>(id)]; }
  TJBXXDataList& basicInfo() { return static_cast<TJBXXDataList&>(list(TableId::JBXX)); }
  // One of JZGC, JDGC, JSGC, CSXM.
  TFBFXDataList& billItems(TableId id);
  // The table a list of this database belongs to; std::nullopt for a foreign list.
  std::optional<TableId> tableOf(const TDataList& list) const;

  // Appends every table's records from the file to its list.
  void loadAll();
  // The same from another table file, which is only read; the database stays bound to its own.
  void loadAllFrom(const std::filesystem::path& other);
  // The same from a table file's bytes already in memory (a package read without unpacking it).
  void loadAllFromImage(std::span<const std::uint8_t> image);
  // The same from another open table set, as if its file had been read: each table's records,
  // bill items with their child lists, are copied and appended. Nothing is read or written.
  void loadAllCopiesOf(const TVnDataBase& other);
  void loadOne(TDataList& list);
  // Writes every table in catalogue order, reporting before each one when progress is given.
  void saveAll(const ProgressFn& progress = {});
  void saveOne(const TDataList& list);
  // Writes only the tables whose content differs from what this database last read from or wrote
  // to its file, each in place and crash-safe; reports before each one. Returns how many it wrote.
  int saveChanged(const ProgressFn& progress = {});
  // Whether the table differs from what this database last read from or wrote to its file.
  bool changed(TableId id) const;

 private:
  void readTables(const std::function<void(std::span<const TFileIO::Table>)>& read, bool own);
  void wrote(TableId id, const BlockDigest& digest);

  TFileIO io_;
  std::array<std::unique_ptr<TDataList>, kTableCount> lists_;
  // What the file holds of each table as far as this database knows; unknown means "write it".
  std::array<StoredTable, kTableCount> stored_{};
};

}  // namespace varnok
