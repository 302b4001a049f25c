/*
 * Serves fixture tables to the exchange library through the data-provider interface.
 * ProviderData::load reads a sectioned, '|'-separated UTF-8 file into named tables of typed
 * columns. FakeHolder::GetProvider hands out a reference-counted FakeProvider that shares those
 * tables and records, in the holder, each call it serves and its own destruction. Each Get method
 * fills the library's row set row by row in column order.
 */
#include "fake_provider.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/numbers.h"

namespace varnok::test {

namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '|')) parts.push_back(part);
  if (!line.empty() && line.back() == '|') parts.emplace_back();
  return parts;
}

class FakeProvider final : public exchange::IDataProvider {
 public:
  FakeProvider(std::shared_ptr<ProviderData> data, FakeHolder& holder) : data_(std::move(data)), holder_(holder) {}
  // Counting frees in the holder lets a test check that every provider handed out was released.
  virtual ~FakeProvider() { ++holder_.providersFreed; }

  std::int32_t QueryInterface(const exchange::ExGuid& iid, void** object) override {
    if (exchange::sameExGuid(iid, exchange::kIID_IDataProvider) || exchange::sameExGuid(iid, exchange::kIID_IUnknown)) {
      *object = this;
      AddRef();
      return exchange::kOk;
    }
    *object = nullptr;
    return exchange::kNoInterface;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const auto left = --refs_;
    // The count starts at 0, and GetProvider's AddRef makes it 1. The provider deletes itself when
    // the count returns to 0.
    if (left == 0) delete this;
    return left;
  }

  std::int32_t GetProjInfo(exchange::TProjInfo* info) override {
    holder_.calls.emplace_back("GetProjInfo");
    if (info) *info = exchange::TProjInfo{};
    return 0;
  }
  std::int32_t GetAttribute(exchange::IRowSet* rows) override { return serve("ATTRIBUTE", 0, rows); }

#define FAKE_METHOD(name) \
  std::int32_t Get##name(std::int32_t handle, exchange::IRowSet* rows) override { return serve(#name, handle, rows); }
  FAKE_METHOD(JBXX) FAKE_METHOD(JZBF) FAKE_METHOD(JZBF_DEHL) FAKE_METHOD(JZBF_DEQF)
  FAKE_METHOD(JDBF) FAKE_METHOD(JDBF_DEHL) FAKE_METHOD(JDBF_DEQF) FAKE_METHOD(JSBF)
  FAKE_METHOD(JSBF_DEHL) FAKE_METHOD(JSBF_DEQF) FAKE_METHOD(CSXM) FAKE_METHOD(CSXM_DEHL)
  FAKE_METHOD(CSXM_DEQF) FAKE_METHOD(QTXM) FAKE_METHOD(LXXM) FAKE_METHOD(GCHZ) FAKE_METHOD(ZYCL)
  FAKE_METHOD(CJHZ) FAKE_METHOD(JGCL) FAKE_METHOD(JGJX) FAKE_METHOD(PHB) FAKE_METHOD(JXTB)
  FAKE_METHOD(FDJ) FAKE_METHOD(SDJ) FAKE_METHOD(DDJ) FAKE_METHOD(SSL) FAKE_METHOD(SSLGX) FAKE_METHOD(FLSZ)
#undef FAKE_METHOD

 private:
  // As the host's provider does: the fields are set in the table's order; a field the row set
  // lacks ends that row (posted as far as it got) and the call answers 1001.
  std::int32_t serve(const std::string& table, std::int32_t handle, exchange::IRowSet* rows) {
    // The call is logged as "Get<table>(<handle>)", with ATTRIBUTE written as "Attribute". It is
    // logged even when the row set is not open.
    holder_.calls.push_back("Get" + (table == "ATTRIBUTE" ? std::string("Attribute") : table) + "(" + std::to_string(handle) + ")");
    if (!rows || !rows->IsOpen()) return exchange::kRowsNotOpen;
    const auto it = data_->tables.find(table);
    // A table absent from the fixture serves no rows and succeeds.
    if (it == data_->tables.end()) return 0;
    std::int32_t result = 0;
    // Lines name the item they belong to: only those of the item asked for.
    int parent = -1;
    // A PHandle column marks line tables. Only rows whose PHandle equals the asked handle as a
    // decimal string are served; tables without it serve every row.
    for (size_t c = 0; c < it->second.columns.size(); ++c)
      if (it->second.columns[c].name == "PHandle") parent = static_cast<int>(c);
    for (const auto& row : it->second.rows) {
      if (parent >= 0 && row[static_cast<size_t>(parent)] != std::to_string(handle)) continue;
      rows->Append();
      for (size_t c = 0; c < it->second.columns.size(); ++c) {
        const auto& column = it->second.columns[c];
        const std::int32_t f = rows->FindField(column.name.c_str());
        // The failure code sticks for the whole call, but later rows are still appended and
        // posted.
        if (f < 0) {
          result = exchange::kRowFillFailed;
          break;
        }
        const std::string& v = row[c];
        // "~" is null for every kind. For numbers an empty value is also null, and a failed
        // integer parse gives 0.
        if (v == "~") rows->SetNull(f);
        else if (column.kind == 'i') rows->SetInteger(f, tryParseInt(v).value_or(0));
        else if (column.kind == 'n') v.empty() ? rows->SetNull(f) : rows->SetNumber(f, parseDecimal(v));
        else if (column.kind == 'b') rows->SetBoolean(f, v == "true");
        else {
          // Texts are converted to GBK and passed with an explicit length, so the row set is not
          // asked to find a terminator.
          const std::string gbk = utf8ToGbk(v);
          rows->SetText(f, gbk.data(), static_cast<std::int32_t>(gbk.size()));
        }
      }
      rows->Post();
    }
    return result;
  }

  std::atomic<std::uint32_t> refs_{0};
  std::shared_ptr<ProviderData> data_;
  FakeHolder& holder_;
};

}  // namespace

ProviderData ProviderData::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw VarnokError("cannot read " + file.string());
  ProviderData data;
  Table* table = nullptr;
  bool expectHeader = false;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped, and lines before the first section are
    // ignored.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // "[JZBF]" names the table "JZBF". A repeated section name appends to the same table.
      table = &data.tables[line.substr(1, line.find(']') - 1)];
      expectHeader = true;
      continue;
    }
    if (!table) continue;
    auto parts = split(line);
    if (expectHeader) {
      for (const auto& p : parts) {
        const auto colon = p.find(':');
        // A header part "Qty:n" gives the column Qty of kind 'n'; a part without a colon is text.
        table->columns.push_back({p.substr(0, colon), colon == std::string::npos ? 't' : p[colon + 1]});
      }
      expectHeader = false;
      continue;
    }
    // Every data row must have exactly one value per header column.
    if (parts.size() != table->columns.size())
      throw VarnokError("row with " + std::to_string(parts.size()) + " values in " + file.string() + ": " + line);
    table->rows.push_back(std::move(parts));
  }
  return data;
}

std::int32_t FakeHolder::QueryInterface(const exchange::ExGuid& iid, void** object) {
  // The holder gives out itself without adding a reference, since its AddRef and Release do
  // nothing that ends its life.
  if (exchange::sameExGuid(iid, exchange::kIID_IDataPush) || exchange::sameExGuid(iid, exchange::kIID_IUnknown)) {
    *object = this;
    return exchange::kOk;
  }
  *object = nullptr;
  return exchange::kNoInterface;
}

std::int32_t FakeHolder::GetProvider(exchange::IDataProvider** provider) {
  // Each call builds a new provider over the same shared tables, so providers made earlier stay
  // valid independently of one another.
  auto* p = new FakeProvider(data_, *this);
  p->AddRef();
  ++providersMade;
  *provider = p;
  return 0;
}

}  // namespace varnok::test
