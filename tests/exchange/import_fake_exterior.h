/*
 * Serves staged rows to the import through the I_Exterior interface without loading the library. A
 * test fills tables with rows keyed by staging table name. Each GetXxx call records its name and
 * handle in asked, then appends to the caller's row set only the rows whose PHandle equals that
 * handle, except JBXX, whose rows all go out. Values are matched by column name, so row-set
 * columns a row lacks stay null and row columns the row set lacks are dropped. The T, N, I, B and
 * G helpers build the typed values.
 */
#pragma once
// Staged rows served without the library, for the rules the interface file never reaches (the
// library stages no resources, mix ratios or machine shifts) and for rows it never produces.
#include <map>
#include <string>
#include <vector>

#include "exchange/exchange_interfaces.h"
#include "shell/encoding.h"
#include "shell/guid.h"

namespace varnok::test {

// kind decides which one of the other fields serve writes; the rest are ignored for that value.
struct StagedValue {
  exchange::FieldKind kind = exchange::FieldKind::Null;
  std::string text;  // GBK
  double number = 0;
  std::int32_t integer = 0;
  bool boolean = false;
  TGUID guid{};
};
// Text is stored as GBK because serve hands these bytes to the row set unchanged.
inline StagedValue T(const std::string& utf8) { return {exchange::FieldKind::Text, utf8ToGbk(utf8)}; }
inline StagedValue N(double v) { return {exchange::FieldKind::Number, {}, v}; }
inline StagedValue I(std::int32_t v) { return {exchange::FieldKind::Integer, {}, 0, v}; }
inline StagedValue B(bool v) { return {exchange::FieldKind::Boolean, {}, 0, 0, v}; }
inline StagedValue G(const TGUID& g) { return {exchange::FieldKind::Guid, {}, 0, 0, false, g}; }

// One staged row: column -> value; "PHandle" missing means 0, columns missing are null.
using StagedData = std::map<std::string, StagedValue>;

// QueryInterface offers no other interface, and AddRef and Release count nothing, so the object
// lives as long as the test that owns it.
class FakeExterior final : public exchange::I_Exterior {
 public:
  // Rows per staging table name ("JZBF", "JZBF_DEHL", "PHB_CL" ...), in Handle order.
  std::map<std::string, std::vector<StagedData>> tables;
  std::vector<std::string> asked;  // "JZBF(0)" ... in call order

  std::int32_t QueryInterface(const exchange::ExGuid&, void** object) override {
    *object = nullptr;
    return exchange::kNoInterface;
  }
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  std::int32_t GetProject(exchange::IRowSet* rows) override { return serve("Project", 0, rows); }

#define FAKE_FETCH(name) \
  std::int32_t Get##name(std::int32_t handle, exchange::IRowSet* rows) override { return serve(#name, handle, rows); }
  FAKE_FETCH(JBXX) FAKE_FETCH(JZBF) FAKE_FETCH(JZBF_DEHL) FAKE_FETCH(JZBF_DEQF) FAKE_FETCH(JDBF)
  FAKE_FETCH(JDBF_DEHL) FAKE_FETCH(JDBF_DEQF) FAKE_FETCH(JSBF) FAKE_FETCH(JSBF_DEHL) FAKE_FETCH(JSBF_DEQF)
  FAKE_FETCH(CSXM) FAKE_FETCH(CSXM_DEHL) FAKE_FETCH(CSXM_DEQF) FAKE_FETCH(QTXM) FAKE_FETCH(LXXM) FAKE_FETCH(GCHZ)
  FAKE_FETCH(ZYCL) FAKE_FETCH(CJHZ) FAKE_FETCH(JGCL) FAKE_FETCH(JGJX) FAKE_FETCH(PHB) FAKE_FETCH(PHB_CL)
  FAKE_FETCH(JXTB) FAKE_FETCH(JXTB_CL) FAKE_FETCH(FDJ) FAKE_FETCH(SDJ) FAKE_FETCH(DDJ) FAKE_FETCH(SSL)
  FAKE_FETCH(SSLGX) FAKE_FETCH(FLSZ)
#undef FAKE_FETCH

 private:
  // Returns 0 in every case, so a table the test never filled reaches the import as an empty table
  // rather than as a failure.
  std::int32_t serve(const std::string& table, std::int32_t handle, exchange::IRowSet* rows) {
    asked.push_back(table + "(" + std::to_string(handle) + ")");
    const auto it = tables.find(table);
    if (it == tables.end()) return 0;
    for (const StagedData& row : it->second) {
      const auto parent = row.find("PHandle");
      // PHandle is read from the integer field, so a PHandle staged with another kind counts as 0.
      const std::int32_t p = parent == row.end() ? 0 : parent->second.integer;
      if (table != "JBXX" && p != handle) continue;
      rows->Append();
      // The loop walks the row set's own fields, so only columns the importer asked for are looked
      // up in the staged row.
      for (std::int32_t f = 0; f < rows->FieldCount(); ++f) {
        const auto v = row.find(rows->FieldName(f));
        if (v == row.end()) continue;
        const StagedValue& s = v->second;
        switch (s.kind) {
          case exchange::FieldKind::Text:
            rows->SetText(f, s.text.data(), static_cast<std::int32_t>(s.text.size()));
            break;
          case exchange::FieldKind::Number: rows->SetNumber(f, s.number); break;
          case exchange::FieldKind::Integer: rows->SetInteger(f, s.integer); break;
          case exchange::FieldKind::Boolean: rows->SetBoolean(f, s.boolean); break;
          case exchange::FieldKind::Guid: {
            exchange::ExGuid g;
            // The 16 bytes are copied one by one between the two GUID types.
            for (size_t i = 0; i < 16; ++i) g.bytes[i] = s.guid.bytes[i];
            rows->SetGuid(f, g);
            break;
          }
          case exchange::FieldKind::Null: break;
        }
      }
      rows->Post();
    }
    return 0;
  }
};

}  // namespace varnok::test
