/*
 * Implements the in-memory row set the host's provider fills, with conversions from its cells to
 * text and integers and between GUIDs and their registry text. Cells sit in one flat row-major
 * vector: Append opens an edit row after the posted rows, the Set calls write into it through
 * edit, and Post makes it count. Value checks bounds and reads only posted rows; cell checks
 * nothing.
 */
#include "exchange/library/lib_row_set.h"

#include <strings.h>

#include <cmath>

#include "exchange/library/lib_numbers.h"

namespace varnok::exlib {

using exchange::FieldKind;

RowSet::RowSet(std::vector<std::string> fieldNames) : names_(std::move(fieldNames)) {}

const char* RowSet::FieldName(std::int32_t field) const {
  // Out-of-range indexes give an empty string, never null.
  if (field < 0 || field >= FieldCount()) return "";
  return names_[static_cast<size_t>(field)].c_str();
}

// A null name gives -1 like an absent one; matching ignores ASCII case over the whole name.
std::int32_t RowSet::FindField(const char* name) const { return name ? field(name) : -1; }

int RowSet::field(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i].size() == name.size() && ::strncasecmp(names_[i].data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

std::int32_t RowSet::Append() {
  // A row appended and never posted is dropped by the next Append.
  cells_.resize(rowCount_ * names_.size());
  // Shrinking to the posted rows first discards an unposted row, so the regrow gives fresh Null
  // cells: with 2 fields and 3 posted rows, cells_ goes to 6 then 8.
  cells_.resize((rowCount_ + 1) * names_.size());
  hasEdit_ = true;
  return 0;
}

RowSet::Cell* RowSet::edit(std::int32_t field, std::int32_t& status) {
  if (!hasEdit_) {
    status = exchange::kRowSetNoRow;
    return nullptr;
  }
  if (field < 0 || field >= FieldCount()) {
    status = exchange::kRowSetBadField;
    return nullptr;
  }
  status = 0;
  Cell* c = &cells_[rowCount_ * names_.size() + static_cast<size_t>(field)];
  // A cell already set is reset so a SetText after SetNumber leaves no stale number; SetNull needs
  // nothing beyond this reset.
  if (c->kind != FieldKind::Null || !c->text.empty()) *c = Cell{};  // set twice: the last value counts
  return c;
}

std::int32_t RowSet::SetNull(std::int32_t field) {
  std::int32_t status;
  edit(field, status);
  return status;
}
std::int32_t RowSet::SetText(std::int32_t field, const char* text, std::int32_t length) {
  std::int32_t status;
  if (Cell* c = edit(field, status)) {
    c->kind = FieldKind::Text;
    // A null pointer or zero length still marks the cell Text, not Null, with empty text; the
    // length is taken as given, so zero bytes inside are kept.
    if (text && length > 0) c->text.assign(text, static_cast<size_t>(length));
  }
  return status;
}
std::int32_t RowSet::SetNumber(std::int32_t field, double value) {
  std::int32_t status;
  if (Cell* c = edit(field, status)) c->kind = FieldKind::Number, c->number = value;
  return status;
}
std::int32_t RowSet::SetInteger(std::int32_t field, std::int32_t value) {
  std::int32_t status;
  if (Cell* c = edit(field, status)) c->kind = FieldKind::Integer, c->integer = value;
  return status;
}
std::int32_t RowSet::SetBoolean(std::int32_t field, bool value) {
  std::int32_t status;
  if (Cell* c = edit(field, status)) c->kind = FieldKind::Boolean, c->boolean = value;
  return status;
}
std::int32_t RowSet::SetGuid(std::int32_t field, const exchange::ExGuid& value) {
  std::int32_t status;
  if (Cell* c = edit(field, status)) c->kind = FieldKind::Guid, c->guid = value;
  return status;
}

std::int32_t RowSet::Post() {
  if (!hasEdit_) return exchange::kRowSetNoRow;
  // Posting closes the edit row: Set calls fail with kRowSetNoRow until the next Append.
  ++rowCount_;
  hasEdit_ = false;
  return 0;
}

exchange::FieldValue RowSet::Value(std::int32_t row, std::int32_t field) const {
  exchange::FieldValue v;
  if (row < 0 || row >= RowCount() || field < 0 || field >= FieldCount()) return v;
  const Cell& c = cell(row, field);
  v.kind = c.kind;
  // This pointer refers to the row set's own string and can be invalidated by a later Append,
  // which may reallocate cells_.
  v.text = c.text.c_str();
  v.length = static_cast<std::int32_t>(c.text.size());
  v.number = c.number;
  v.integer = c.integer;
  v.boolean = c.boolean;
  v.guid = c.guid;
  return v;
}

void writeGuidText(const exchange::ExGuid& g, char* out) {
  static const char* hex = "0123456789ABCDEF";
  // Data1, Data2 and Data3 are little-endian in the Windows layout.
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  size_t pos = 0;
  out[pos++] = '{';
  // Emits 38 characters: a brace, 32 hex digits in 8-4-4-4-12 groups, a closing brace.
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[pos++] = '-';
    const auto b = g.bytes[order[i]];
    out[pos++] = hex[b >> 4];
    out[pos++] = hex[b & 0xF];
  }
  out[pos] = '}';
}

std::string guidText(const exchange::ExGuid& g) {
  std::string text(kGuidTextLength, '\0');
  writeGuidText(g, text.data());
  return text;
}

namespace {
// Hex digit values by character, 0xFF for anything else: every staged row's UID is parsed on fetch.
struct HexDigits {
  std::uint8_t value[256];
  constexpr HexDigits() : value() {
    for (auto& v : value) v = 0xFF;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
};
constexpr HexDigits kHex;
}  // namespace

bool parseGuidText(std::string_view t, exchange::ExGuid& out) {
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return false;
  if (t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-') return false;
  // Position of each byte's two digits, in the Windows byte order of the text form.
  static constexpr std::uint8_t kAt[16] = {7, 5, 3, 1, 12, 10, 17, 15, 20, 22, 25, 27, 29, 31, 33, 35};
  exchange::ExGuid g;
  for (size_t i = 0; i < 16; ++i) {
    const auto high = kHex.value[static_cast<unsigned char>(t[kAt[i]])];
    const auto low = kHex.value[static_cast<unsigned char>(t[kAt[i] + 1])];
    // Non-hex characters map to 0xFF, so one OR and mask rejects either bad digit; out is written
    // only on success.
    if ((high | low) & 0xF0) return false;
    g.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  out = g;
  return true;
}

std::string cellText(const RowSet::Cell& c) {
  switch (c.kind) {
    case FieldKind::Text: return c.text;
    // formatExact, so the text parses back to the same double.
    case FieldKind::Number: return formatExact(c.number);
    case FieldKind::Integer: return std::to_string(c.integer);
    case FieldKind::Boolean: return c.boolean ? "True" : "False";
    case FieldKind::Guid: return guidText(c.guid);
    case FieldKind::Null: break;
  }
  return {};
}

std::int32_t cellInt(const RowSet::Cell& c, std::int32_t fallback) {
  switch (c.kind) {
    case FieldKind::Integer: return c.integer;
    case FieldKind::Boolean: return c.boolean ? 1 : 0;
    case FieldKind::Number:
      // The range check comes before the cast, which is undefined for out-of-range or non-finite
      // doubles; in range the fraction is truncated toward zero, so -2.7 gives -2.
      if (std::isfinite(c.number) && c.number >= -2147483648.0 && c.number <= 2147483647.0)
        return static_cast<std::int32_t>(c.number);
      return fallback;
    // Texts follow parseInt: "$10" gives 16, "1.5" the fallback.
    case FieldKind::Text: return parseIntOr(c.text, fallback);
    default: return fallback;
  }
}

}  // namespace varnok::exlib
