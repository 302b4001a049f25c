// Any bytes as a table file: reading every table must end in records or a TableFileError.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/data_list.h"
#include "data/table_catalog.h"
#include "data/table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  std::vector<std::unique_ptr<TDataList>> lists;
  std::vector<TFileIO::Table> tables;
  for (const auto& t : tableCatalog()) {
    lists.push_back(createList(t.kind));
    tables.push_back({t.code, lists.back().get()});
  }
  try {
    TFileIO::readTablesFromImage({data, size}, tables);
  } catch (const TableFileError&) {
  }
  return 0;
}
