#pragma once
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/exchange_interfaces.h"
#include "exchange/library/staging_schema.h"

namespace varnok::exlib {

// The table-fetch interface over a staging file. Owns its own connection; when the last
// reference goes, the connection is closed and the file deleted.
class TXMLExterior final : public exchange::I_Exterior {
 public:
  TXMLExterior(std::filesystem::path path, std::filesystem::path logFolder);
  // Over a staging connection handed over (an in-memory one); path is still deleted at the end.
  TXMLExterior(sqlite3* staged, std::filesystem::path path, std::filesystem::path logFolder);
  virtual ~TXMLExterior();

  std::int32_t QueryInterface(const exchange::ExGuid& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  std::int32_t GetProject(exchange::IRowSet* rows) override;
#define VARNOK_FETCH(name) \
  std::int32_t name(std::int32_t handle, exchange::IRowSet* rows) override;
  VARNOK_FETCH(GetJBXX)
  VARNOK_FETCH(GetJZBF) VARNOK_FETCH(GetJZBF_DEHL) VARNOK_FETCH(GetJZBF_DEQF)
  VARNOK_FETCH(GetJDBF) VARNOK_FETCH(GetJDBF_DEHL) VARNOK_FETCH(GetJDBF_DEQF)
  VARNOK_FETCH(GetJSBF) VARNOK_FETCH(GetJSBF_DEHL) VARNOK_FETCH(GetJSBF_DEQF)
  VARNOK_FETCH(GetCSXM) VARNOK_FETCH(GetCSXM_DEHL) VARNOK_FETCH(GetCSXM_DEQF)
  VARNOK_FETCH(GetQTXM) VARNOK_FETCH(GetLXXM) VARNOK_FETCH(GetGCHZ) VARNOK_FETCH(GetZYCL)
  VARNOK_FETCH(GetCJHZ) VARNOK_FETCH(GetJGCL) VARNOK_FETCH(GetJGJX) VARNOK_FETCH(GetPHB)
  VARNOK_FETCH(GetPHB_CL) VARNOK_FETCH(GetJXTB) VARNOK_FETCH(GetJXTB_CL) VARNOK_FETCH(GetFDJ)
  VARNOK_FETCH(GetSDJ) VARNOK_FETCH(GetDDJ) VARNOK_FETCH(GetSSL) VARNOK_FETCH(GetSSLGX)
  VARNOK_FETCH(GetFLSZ)
#undef VARNOK_FETCH

 private:
  struct Query {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> fields;  // the caller's field names the mapping was made for
    std::vector<int> columnOf;  // per caller field: result column, -1 to skip
    // Filtered queries: where the last fetch left the result.
    bool positioned = false;  // stepped since the last reset: on a row not handed out, or at the end
    bool exhausted = false;
    std::int32_t lastHandle = 0;
  };
  std::int32_t fetch(Tbl table, bool filtered, std::int32_t handle, exchange::IRowSet* rows);
  static void appendRow(const Query& q, Tbl table, exchange::IRowSet* rows);
  bool prepare(Query& q, Tbl table, bool filtered);

  std::atomic<std::uint32_t> refs_{0};
  std::filesystem::path path_;
  std::filesystem::path logFolder_;
  sqlite3* db_ = nullptr;
  std::array<Query, kTableCount> filtered_{};
  std::array<Query, kTableCount> all_{};
};

}  // namespace varnok::exlib
