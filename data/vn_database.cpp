/*
 * Holds one sub-project's table lists, one per catalogue entry, and moves them between memory and
 * table files. Loads append records to the lists; saves write the whole set, one table, or only
 * tables whose content differs. stored_ records per table what the bound file holds: whether it is
 * known, at which control version, and with which digest. Reads from the bound file fill stored_,
 * and saves refresh it through wrote(), so changed() and saveChanged() can compare it with a fresh
 * digest of each list.
 */
#include "data/vn_database.h"

#include <stdexcept>
#include <system_error>
#include <vector>

namespace varnok {

// exists() with an error code returns false instead of throwing, so a path whose existence cannot
// be checked also goes to createEmptyFile.
TVnDataBase::TVnDataBase(std::filesystem::path file) : io_(std::move(file)) {
  std::error_code ec;
  if (!std::filesystem::exists(io_.file(), ec)) TFileIO::createEmptyFile(io_.file());
  // Each list sits at the index of its TableId, so list() reaches a table without searching the
  // catalogue.
  for (const auto& t : tableCatalog()) lists_[static_cast<size_t>(t.id)] = createList(t.kind);
}

TVnDataBase::TVnDataBase(std::filesystem::path file, InMemory) : io_(std::move(file)) {
  for (const auto& t : tableCatalog()) lists_[static_cast<size_t>(t.id)] = createList(t.kind);
}

TVnDataBase::~TVnDataBase() = default;

// Only a BillItem kind passes the check, and the cast relies on createList building a
// TFBFXDataList for that kind.
TFBFXDataList& TVnDataBase::billItems(TableId id) {
  if (tableInfo(id).kind != RecordKind::BillItem) throw std::logic_error("not a bill-item table");
  return static_cast<TFBFXDataList&>(list(id));
}

// Compares addresses, so only the very list object this database holds matches; an equal list
// elsewhere gives std::nullopt.
std::optional<TableId> TVnDataBase::tableOf(const TDataList& l) const {
  for (const auto& t : tableCatalog())
    if (lists_[static_cast<size_t>(t.id)].get() == &l) return t.id;
  return std::nullopt;
}

// Every catalogue entry's stored_ is reset to unknown first. Only own=true passes the slots to the
// reader, so after a foreign read every table counts as changed.
void TVnDataBase::readTables(const std::function<void(std::span<const TFileIO::Table>)>& read, bool own) {
  std::array<TFileIO::Table, kTableCount> tables;
  for (const auto& t : tableCatalog()) {
    const auto i = static_cast<size_t>(t.id);
    stored_[i] = {};
    tables[i] = {t.code, &list(t.id), own ? &stored_[i] : nullptr};
  }
  read(tables);
}

void TVnDataBase::loadAll() {
  readTables([this](auto tables) { io_.readTables(tables); }, true);
}

void TVnDataBase::loadAllFrom(const std::filesystem::path& other) {
  readTables([&other](auto tables) { TFileIO(other).readTables(tables); }, false);
}

void TVnDataBase::loadAllFromImage(std::span<const std::uint8_t> image) {
  readTables([image](auto tables) { TFileIO::readTablesFromImage(image, tables); }, false);
}

// Each item is duplicated through copyOf and appended after what the list already holds; stored_
// is left as it was.
void TVnDataBase::loadAllCopiesOf(const TVnDataBase& other) {
  if (&other == this) throw std::logic_error("a table set copied into itself");
  for (const auto& t : tableCatalog()) {
    TDataList& to = list(t.id);
    const TDataList& from = other.list(t.id);
    for (int i = 0; i < from.count(); ++i) to.append(to.copyOf(from.item(i)));
  }
}

// Reads this one table from the bound file and records its stored state; the other tables' stored_
// entries are untouched.
void TVnDataBase::loadOne(TDataList& l) {
  auto id = tableOf(l);
  if (!id) throw std::logic_error("list does not belong to this database");
  auto& stored = stored_[static_cast<size_t>(*id)];
  const TFileIO::Table t{tableInfo(*id).code, &l, &stored};
  io_.readTables({&t, 1});
}

// The caller supplies the digest, and the version is the list's control version at the moment of
// the call.
void TVnDataBase::wrote(TableId id, const BlockDigest& digest) {
  stored_[static_cast<size_t>(id)] = {true, list(id).verControl().version(), digest};
}

// Progress positions are catalogue positions plus one, e.g. the first table reports 1 of
// kTableCount; digests are taken after writeTables returns.
void TVnDataBase::saveAll(const ProgressFn& progress) {
  std::array<TFileIO::Table, kTableCount> tables;
  for (const auto& t : tableCatalog()) tables[static_cast<size_t>(t.id)] = {t.code, &list(t.id)};
  std::function<void(std::size_t)> before;
  if (progress)
    before = [&](std::size_t i) {
      progress(static_cast<int>(i) + 1, kTableCount, std::string(tableCatalog()[i].saveText));
    };
  io_.writeTables(tables, before);
  for (const auto& t : tableCatalog()) wrote(t.id, digestOf(list(t.id)));
}

void TVnDataBase::saveOne(const TDataList& l) {
  auto id = tableOf(l);
  if (!id) throw std::logic_error("list does not belong to this database");
  io_.writeTable(tableInfo(*id).code, l);
  wrote(*id, digestOf(l));
}

// The same test saveChanged uses to skip a table: unknown state, another control version or
// another digest.
bool TVnDataBase::changed(TableId id) const {
  const auto& s = stored_[static_cast<size_t>(id)];
  const auto& l = list(id);
  return !s.known || s.version != l.verControl().version() || s.digest != digestOf(l);
}

// Digests are taken before writing and recorded only after updateTables returns, so if it throws
// stored_ keeps its older state. Progress reports id+1 rather than the index among written tables,
// e.g. changed tables with ids 2 and 7 report 3 and 8.
int TVnDataBase::saveChanged(const ProgressFn& progress) {
  std::vector<TFileIO::Table> tables;
  std::vector<TableId> ids;
  std::vector<BlockDigest> digests;
  for (const auto& t : tableCatalog()) {
    const auto& s = stored_[static_cast<size_t>(t.id)];
    const auto d = digestOf(list(t.id));
    if (s.known && s.version == list(t.id).verControl().version() && s.digest == d) continue;
    tables.push_back({t.code, &list(t.id)});
    ids.push_back(t.id);
    digests.push_back(d);
  }
  std::function<void(std::size_t)> before;
  if (progress)
    before = [&](std::size_t i) {
      const auto& info = tableInfo(ids[i]);
      progress(static_cast<int>(ids[i]) + 1, kTableCount, std::string(info.saveText));
    };
  io_.updateTables(tables, before);
  for (size_t i = 0; i < ids.size(); ++i) wrote(ids[i], digests[i]);
  return static_cast<int>(ids.size());
}

}  // namespace varnok
