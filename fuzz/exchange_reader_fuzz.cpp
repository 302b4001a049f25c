// The interface-file reader over arbitrary bytes: staged into an in-memory database, never a crash.
#include <cstdint>
#include <filesystem>
#include <string>

#include "exchange/library/lib_error.h"
#include "exchange/library/staging_db.h"
#include "exchange/library/xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / "varnok-fuzz-exchange";
    std::filesystem::create_directories(p);
    return p;
  }();
  using namespace varnok::exlib;
  // One schema for all inputs (building it costs more than most inputs); emptied after each.
  // The table list is made first so that it is destroyed last: the database still reads it when
  // it makes its indexes on the way out.
  static const auto& tables = stagingTables();
  static TDataBaseFile db(":memory:", folder);
  static const bool schema = (db.createSchema(), true);
  (void)schema;
  TXMLUnionData reader(db, nullptr, ReaderOptions{size % 2 == 0, size % 3 == 0, folder});
  try {
    reader.loadBytes(std::string(reinterpret_cast<const char*>(data), size));
    reader.convert();
  } catch (const ExchangeError&) {
    // Refusals are expected answers to bad files.
  }
  db.commit();
  for (const auto& t : tables) db.execute("Delete From [" + std::string(t.name) + "]");
  return 0;
}
