#pragma once
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "exchange/exchange_library.h"
#include "exchange/row_set.h"
#include "fake_provider.h"
#include "support/temp_dir.h"

namespace varnok::test {

std::filesystem::path exchangeFixture(const std::string& name);

// A throw-away installation folder holding the built library and a Config.ini with a region.
class ExchangeHome {
 public:
  explicit ExchangeHome(const std::string& area = "3201");
  const std::filesystem::path& path() const { return dir_.path(); }
  // Writes an INI file (given in UTF-8) as GBK.
  void writeIni(const std::string& name, const std::string& utf8Text) const;
  std::filesystem::path stagingFile() const { return path() / "IOTemp.mdb"; }
  std::string log() const;  // VARNOKLog.txt in UTF-8, "" when missing

 private:
  TempDir dir_;
};

// One import: the library stays loaded while the exterior lives (members go in reverse order).
struct Staged {
  std::unique_ptr<ExchangeLibrary> library;
  InterfacePtr<exchange::I_Exterior> exterior;
};
Staged stageFile(const ExchangeHome& home, exchange::IDataPush* holder, const std::filesystem::path& xml,
                 bool tenderMode = false);

using FetchMethod = std::int32_t (exchange::I_Exterior::*)(std::int32_t, exchange::IRowSet*);

// Fields of every staged table in schema order, as the host defines them to take everything.
std::vector<std::string> stagedColumns(const std::string& table);

// Renders rows as "v1|v2|..." per row in UTF-8 over the given fields; null shows as "~".
std::vector<std::string> render(const exchange::MemRowSet& rows, const std::vector<std::string>& fields);

}  // namespace varnok::test
