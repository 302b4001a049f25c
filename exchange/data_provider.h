#pragma once
// The host's side of the exchange interfaces: the holder handed to the library and the provider
// through which the library reads one sub-project's lists.
#include <atomic>
#include <cstdint>
#include <string>

#include "data/vn_database.h"
#include "exchange/exchange_interfaces.h"
#include "shell/installation.h"

namespace varnok {

// The open project's texts the provider hands out besides the tables (UTF-8).
struct ProviderProject {
  std::string name;
  std::string basis;  // pricing basis
  std::string guid;   // the project's GUID text

  // Taken from the open project's attributes; empty texts when no project is open.
  static ProviderProject of(const AppContext& context);
};

class TDataProvider;

// The holder the host passes to Exterior and ExportL. Created with one reference that the caller
// owns (wrap it in InterfacePtr); it goes away when the last reference is released. The database
// must outlive the holder and every provider it hands out.
class TDataPush final : public exchange::IDataPush {
 public:
  // guidText: the sub-project's bill GUID for an export (the exported file's identity), empty
  // for an import.
  static TDataPush* create(TVnDataBase& database, std::string guidText, ProviderProject project);

  std::int32_t QueryInterface(const exchange::ExGuid& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  // A new provider with one reference for the caller; -1 for a null out pointer.
  std::int32_t GetProvider(exchange::IDataProvider** provider) override;

 private:
  TDataPush(TVnDataBase& database, std::string guidText, ProviderProject project);
  virtual ~TDataPush() = default;

  std::atomic<std::uint32_t> refs_{1};
  TVnDataBase& database_;
  std::string guidText_;
  ProviderProject project_;
};

// Reads the lists of one sub-project. Every row method appends one row per item in list order
// (Handle = 1-based position, UID = braced upper-case GUID text, texts as GBK bytes) and answers
// 0; -1 for a missing or closed row set (nothing appended); 1001 when a row could not be filled
// completely (that row is posted as far as it got, the others are filled as usual). The handle
// argument is not used by the tables; the line methods (…_DEHL resource lines, …_DEQF fee lines)
// hand out the lines of the item whose row had that Handle.
class TDataProvider final : public exchange::IDataProvider {
 public:
  static TDataProvider* create(TVnDataBase& database, std::string guidText, ProviderProject project);

  std::int32_t QueryInterface(const exchange::ExGuid& iid, void** object) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  // GUID from the holder's GUID text (a new one when it is empty or not a GUID), project name,
  // the contract number (Content of the JBXX item "JBXX_GCSX_HTBH", empty when none) and the
  // pricing basis. The texts stay valid until the provider is released.
  std::int32_t GetProjInfo(exchange::TProjInfo* info) override;
  // Handle, Content and Variable per JBXX item, then the rows "Basis" and "Guid" carrying the
  // project's pricing basis and the holder's GUID text (the project's GUID when that is empty),
  // both with Handle = item count + 1.
  std::int32_t GetAttribute(exchange::IRowSet* rows) override;
  std::int32_t GetJBXX(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJZBF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJZBF_DEHL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJZBF_DEQF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJDBF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJDBF_DEHL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJDBF_DEQF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJSBF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJSBF_DEHL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJSBF_DEQF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetCSXM(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetCSXM_DEHL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetCSXM_DEQF(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetQTXM(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetLXXM(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetGCHZ(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetZYCL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetCJHZ(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJGCL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJGJX(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetPHB(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetJXTB(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetFDJ(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetSDJ(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetDDJ(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetSSL(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetSSLGX(std::int32_t handle, exchange::IRowSet* rows) override;
  std::int32_t GetFLSZ(std::int32_t handle, exchange::IRowSet* rows) override;

 private:
  TDataProvider(TVnDataBase& database, std::string guidText, ProviderProject project);
  virtual ~TDataProvider() = default;

  std::atomic<std::uint32_t> refs_{1};
  TVnDataBase& database_;
  std::string guidText_;
  ProviderProject project_;
  // GBK texts handed out by GetProjInfo.
  std::string infoName_, infoContract_, infoBasis_;
};

}  // namespace varnok
