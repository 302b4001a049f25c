#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_interfaces.h"

namespace varnok::exchange {

// The host's row set: named fields of any kind, rows kept in memory. Readers convert on access the
// way the import needs it: a null or non-numeric value reads as 0, a null text as "".
class MemRowSet final : public IRowSet {
 public:
  explicit MemRowSet(std::vector<std::string> fieldNames);
  virtual ~MemRowSet() = default;

  void setOpen(bool open) { open_ = open; }
  void clear();

  bool IsOpen() const override { return open_; }
  std::int32_t FieldCount() const override;
  const char* FieldName(std::int32_t field) const override;
  std::int32_t FindField(const char* name) const override;
  std::int32_t RowCount() const override;
  std::int32_t Append() override;
  std::int32_t SetNull(std::int32_t field) override;
  std::int32_t SetText(std::int32_t field, const char* text, std::int32_t length) override;
  std::int32_t SetNumber(std::int32_t field, double value) override;
  std::int32_t SetInteger(std::int32_t field, std::int32_t value) override;
  std::int32_t SetBoolean(std::int32_t field, bool value) override;
  std::int32_t SetGuid(std::int32_t field, const ExGuid& value) override;
  std::int32_t Post() override;
  FieldValue Value(std::int32_t row, std::int32_t field) const override;

  // Convenience readers by field name; an unknown field reads as null.
  FieldKind kind(int row, std::string_view field) const;
  std::string text(int row, std::string_view field) const;  // GBK bytes; numbers in general form
  double number(int row, std::string_view field) const;
  std::int32_t integer(int row, std::string_view field) const;
  bool boolean(int row, std::string_view field) const;
  std::optional<ExGuid> guid(int row, std::string_view field) const;

 private:
  struct Cell {
    FieldKind kind = FieldKind::Null;
    std::string text;
    double number = 0;
    std::int32_t integer = 0;
    bool boolean = false;
    ExGuid guid{};
  };
  Cell* editCell(std::int32_t field);
  const Cell* cell(int row, std::string_view field) const;

  std::vector<std::string> names_;
  std::vector<std::vector<Cell>> rows_;
  std::vector<Cell> editing_;
  bool hasEdit_ = false;
  bool open_ = true;
};

}  // namespace varnok::exchange
