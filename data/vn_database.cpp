#include "data/vn_database.h"

#include <stdexcept>
#include <system_error>

namespace varnok {

TVnDataBase::TVnDataBase(std::filesystem::path file) : io_(std::move(file)) {
  std::error_code ec;
  if (!std::filesystem::exists(io_.file(), ec)) TFileIO::createEmptyFile(io_.file());
  for (const auto& t : tableCatalog()) lists_[static_cast<size_t>(t.id)] = createList(t.kind);
}

TVnDataBase::TVnDataBase(std::filesystem::path file, InMemory) : io_(std::move(file)) {
  for (const auto& t : tableCatalog()) lists_[static_cast<size_t>(t.id)] = createList(t.kind);
}

TVnDataBase::~TVnDataBase() = default;

TFBFXDataList& TVnDataBase::billItems(TableId id) {
  if (tableInfo(id).kind != RecordKind::BillItem) throw std::logic_error("not a bill-item table");
  return static_cast<TFBFXDataList&>(list(id));
}

std::optional<TableId> TVnDataBase::tableOf(const TDataList& l) const {
  for (const auto& t : tableCatalog())
    if (lists_[static_cast<size_t>(t.id)].get() == &l) return t.id;
  return std::nullopt;
}

void TVnDataBase::loadAll() {
  std::array<TFileIO::Table, kTableCount> tables;
  for (const auto& t : tableCatalog()) tables[static_cast<size_t>(t.id)] = {t.code, &list(t.id)};
  io_.readTables(tables);
}

void TVnDataBase::loadAllFrom(const std::filesystem::path& other) {
  std::array<TFileIO::Table, kTableCount> tables;
  for (const auto& t : tableCatalog()) tables[static_cast<size_t>(t.id)] = {t.code, &list(t.id)};
  TFileIO(other).readTables(tables);
}

void TVnDataBase::loadOne(TDataList& l) {
  auto id = tableOf(l);
  if (!id) throw std::logic_error("list does not belong to this database");
  io_.readTable(tableInfo(*id).code, l);
}

void TVnDataBase::saveAll(const ProgressFn& progress) {
  std::array<TFileIO::Table, kTableCount> tables;
  for (const auto& t : tableCatalog()) tables[static_cast<size_t>(t.id)] = {t.code, &list(t.id)};
  std::function<void(std::size_t)> before;
  if (progress)
    before = [&](std::size_t i) {
      progress(static_cast<int>(i) + 1, kTableCount, std::string(tableCatalog()[i].saveText));
    };
  io_.writeTables(tables, before);
}

void TVnDataBase::saveOne(const TDataList& l) {
  auto id = tableOf(l);
  if (!id) throw std::logic_error("list does not belong to this database");
  io_.writeTable(tableInfo(*id).code, l);
}

}  // namespace varnok
