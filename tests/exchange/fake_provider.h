#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/exchange_interfaces.h"

namespace varnok::test {

// Rows of one sub-project as a provider hands them out, read from a fixture file (UTF-8; texts are
// served as GBK). Sections are named after the provider methods without "Get".
struct ProviderData {
  struct Column {
    std::string name;
    char kind = 't';  // 't' text, 'i' integer, 'n' number, 'b' boolean
  };
  struct Table {
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;  // "~" is null
  };
  std::map<std::string, Table> tables;

  static ProviderData load(const std::filesystem::path& file);
};

// The holder a host passes to the library. It lives on the test's stack; the providers it hands
// out are reference counted and counted here, so a test can see that every one was released.
class FakeHolder final : public exchange::IDataPush {
 public:
  explicit FakeHolder(ProviderData data) : data_(std::make_shared<ProviderData>(std::move(data))) {}
  virtual ~FakeHolder() = default;

  std::int32_t QueryInterface(const exchange::ExGuid& iid, void** object) override;
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }
  std::int32_t GetProvider(exchange::IDataProvider** provider) override;

  int providersMade = 0;
  int providersFreed = 0;
  std::vector<std::string> calls;  // "GetJZBF(0)" ... in call order

 private:
  std::shared_ptr<ProviderData> data_;
};

}  // namespace varnok::test
