#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_interfaces.h"

namespace varnok::exlib {

// The row set this library hands to the host's provider: named fields, rows in memory.
class RowSet final : public exchange::IRowSet {
 public:
  explicit RowSet(std::vector<std::string> fieldNames);
  virtual ~RowSet() = default;

  bool IsOpen() const override { return true; }
  std::int32_t FieldCount() const override { return static_cast<std::int32_t>(names_.size()); }
  const char* FieldName(std::int32_t field) const override;
  std::int32_t FindField(const char* name) const override;
  std::int32_t RowCount() const override { return static_cast<std::int32_t>(rowCount_); }
  std::int32_t Append() override;
  std::int32_t SetNull(std::int32_t field) override;
  std::int32_t SetText(std::int32_t field, const char* text, std::int32_t length) override;
  std::int32_t SetNumber(std::int32_t field, double value) override;
  std::int32_t SetInteger(std::int32_t field, std::int32_t value) override;
  std::int32_t SetBoolean(std::int32_t field, bool value) override;
  std::int32_t SetGuid(std::int32_t field, const exchange::ExGuid& value) override;
  std::int32_t Post() override;
  exchange::FieldValue Value(std::int32_t row, std::int32_t field) const override;

  struct Cell {
    exchange::FieldKind kind = exchange::FieldKind::Null;
    std::string text;
    double number = 0;
    std::int32_t integer = 0;
    bool boolean = false;
    exchange::ExGuid guid{};
  };
  // Index of a field by name, -1 when absent.
  int field(std::string_view name) const;
  const Cell& cell(int row, int field) const {
    return cells_[static_cast<size_t>(row) * names_.size() + static_cast<size_t>(field)];
  }

 private:
  Cell* edit(std::int32_t field, std::int32_t& status);

  std::vector<std::string> names_;
  // Row after row, the row being edited last: one block rather than one allocation per row.
  std::vector<Cell> cells_;
  size_t rowCount_ = 0;  // posted rows
  bool hasEdit_ = false;
};

// Text forms of a provider value as the interface file writes them: texts as they are, integers
// in decimal, numbers in the general form, booleans "True"/"False", GUIDs in registry form.
std::string cellText(const RowSet::Cell& c);
// A value as an integer (texts parsed, numbers truncated to int32 when in range); fallback otherwise.
std::int32_t cellInt(const RowSet::Cell& c, std::int32_t fallback);

constexpr size_t kGuidTextLength = 38;
// Writes the registry form into out[0, kGuidTextLength), no terminator.
void writeGuidText(const exchange::ExGuid& g, char* out);
std::string guidText(const exchange::ExGuid& g);
bool parseGuidText(std::string_view text, exchange::ExGuid& out);

}  // namespace varnok::exlib
