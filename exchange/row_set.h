#pragma once
#include <cstddef>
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
  // One value. A text's bytes sit in text_ at offset, followed by a NUL; the payload member in use
  // follows kind.
  struct Cell {
    FieldKind kind = FieldKind::Null;
    std::int32_t length = 0;  // Text
    union {
      double number;
      std::int32_t integer;
      bool boolean;
      ExGuid guid;
      std::size_t offset;  // Text
    };
    Cell() : offset(0) {}
  };
  Cell* editCell(std::int32_t field, std::int32_t& status);
  const Cell* cell(int row, std::string_view field) const;
  std::string_view textOf(const Cell& c) const;
  int findField(std::string_view name) const;

  std::vector<std::string> names_;
  // Rows one after another (row r at r * FieldCount()), the row being edited after the posted ones.
  // Texts of all cells share one buffer, so filling a row allocates nothing once both have grown;
  // a text pointer handed out moves when the buffer grows, as Value's contract allows.
  std::vector<Cell> cells_;
  std::vector<char> text_;
  std::size_t rowCount_ = 0;     // posted rows
  std::size_t postedText_ = 0;   // bytes of text_ the posted rows use
  bool hasEdit_ = false;
  bool open_ = true;
};

}  // namespace varnok::exchange
