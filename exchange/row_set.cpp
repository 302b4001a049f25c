/*
 * Keeps a row set in memory as a row-major vector of tagged cells plus one character buffer shared
 * by all texts. Writing follows Append, then the Set calls, then Post. The row under edit sits
 * after the posted ones, and an Append without a Post discards that row along with the text it
 * wrote. Readers see posted rows only, by index through Value or by case-insensitive field name
 * through the converting readers.
 */
#include "exchange/row_set.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "shell/guid.h"
#include "shell/numbers.h"

namespace varnok::exchange {

MemRowSet::MemRowSet(std::vector<std::string> fieldNames) : names_(std::move(fieldNames)) {}

void MemRowSet::clear() {
  cells_.clear();
  text_.clear();
  rowCount_ = 0;
  postedText_ = 0;
  hasEdit_ = false;
}

std::int32_t MemRowSet::FieldCount() const { return static_cast<std::int32_t>(names_.size()); }

// An index outside the fields reads as an empty name instead of failing.
const char* MemRowSet::FieldName(std::int32_t field) const {
  if (field < 0 || field >= FieldCount()) return "";
  return names_[static_cast<size_t>(field)].c_str();
}

std::int32_t MemRowSet::FindField(const char* name) const { return name ? findField(name) : -1; }

// Compares equal-length names without regard to case, and the first match wins; FindField maps a
// null name to -1 before calling this.
int MemRowSet::findField(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i].size() == name.size() && ::strncasecmp(names_[i].data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

std::int32_t MemRowSet::RowCount() const { return static_cast<std::int32_t>(rowCount_); }

namespace {
// Most fetches bring a handful of lines of one item: room for them from the start spares the
// vectors' first doublings, which would otherwise cost more allocations than the rows themselves.
constexpr size_t kFirstRows = 8;
constexpr size_t kFirstTextPerCell = 16;
}  // namespace

// Example with 3 fields and 2 posted rows: the edit row takes cells 6 to 8. A second Append before
// Post resets those three cells in place instead of growing the vector. Append always returns 0.
std::int32_t MemRowSet::Append() {
  // A row appended and never posted is dropped, texts and all.
  const size_t begin = rowCount_ * names_.size();
  if (hasEdit_) {
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(begin), cells_.end(), Cell{});
  } else {
    if (cells_.capacity() == 0) cells_.reserve(kFirstRows * names_.size());
    cells_.resize(begin + names_.size());
  }
  // Cutting text_ back to the posted mark drops any text the abandoned row wrote.
  text_.resize(postedText_);
  hasEdit_ = true;
  return 0;
}

// Every setter goes through here. status is kRowSetNoRow without an Append, kRowSetBadField for an
// index outside the fields, and otherwise 0 with the cell reset to null.
MemRowSet::Cell* MemRowSet::editCell(std::int32_t field, std::int32_t& status) {
  if (!hasEdit_) {
    status = kRowSetNoRow;
    return nullptr;
  }
  if (field < 0 || field >= FieldCount()) {
    status = kRowSetBadField;
    return nullptr;
  }
  status = 0;
  Cell* c = &cells_[rowCount_ * names_.size() + static_cast<size_t>(field)];
  *c = Cell{};  // set twice: the last value counts
  return c;
}

std::int32_t MemRowSet::SetNull(std::int32_t field) {
  std::int32_t status;
  editCell(field, status);
  return status;
}

std::int32_t MemRowSet::SetText(std::int32_t field, const char* text, std::int32_t length) {
  std::int32_t status;
  Cell* c = editCell(field, status);
  if (!c) return status;
  c->kind = FieldKind::Text;
  // A null or empty text still makes the cell a text of length 0, which textOf reads as "".
  if (!text || length <= 0) return status;
  const auto n = static_cast<size_t>(length);
  // The text may come from this row set's own buffer, which the resize can move.
  const char* base = text_.data();
  // std::less gives a total pointer order, so testing a pointer from elsewhere against the buffer
  // is well defined. The source is kept as an offset because the resize below may move the buffer.
  const bool own = std::less_equal<const char*>{}(base, text) && std::less<const char*>{}(text, base + text_.size());
  const size_t from = own ? static_cast<size_t>(text - base) : 0;
  // Example with 5 fields: the first text reserves max(8 * 16 * 5, n + 1), which is 640 bytes for
  // a short text.
  if (text_.capacity() == 0) text_.reserve(std::max(kFirstRows * kFirstTextPerCell * names_.size(), n + 1));
  c->offset = text_.size();
  c->length = length;
  // Each text takes its length plus one NUL. A 3-byte buffer taking "xyz" gives offset 3 and grows
  // to 7 bytes, the last one NUL, so Value can hand out a terminated pointer.
  text_.resize(c->offset + n + 1);
  std::memcpy(text_.data() + c->offset, own ? text_.data() + from : text, n);
  text_.back() = '\0';
  return status;
}

std::int32_t MemRowSet::SetNumber(std::int32_t field, double value) {
  std::int32_t status;
  if (Cell* c = editCell(field, status)) c->kind = FieldKind::Number, c->number = value;
  return status;
}
std::int32_t MemRowSet::SetInteger(std::int32_t field, std::int32_t value) {
  std::int32_t status;
  if (Cell* c = editCell(field, status)) c->kind = FieldKind::Integer, c->integer = value;
  return status;
}
std::int32_t MemRowSet::SetBoolean(std::int32_t field, bool value) {
  std::int32_t status;
  if (Cell* c = editCell(field, status)) c->kind = FieldKind::Boolean, c->boolean = value;
  return status;
}
std::int32_t MemRowSet::SetGuid(std::int32_t field, const ExGuid& value) {
  std::int32_t status;
  if (Cell* c = editCell(field, status)) c->kind = FieldKind::Guid, c->guid = value;
  return status;
}

// Moving the text mark here means later Appends keep this row's texts.
std::int32_t MemRowSet::Post() {
  if (!hasEdit_) return kRowSetNoRow;
  ++rowCount_;
  postedText_ = text_.size();
  hasEdit_ = false;
  return 0;
}

std::string_view MemRowSet::textOf(const Cell& c) const {
  // The empty case returns a literal, so the pointer is terminated even when the buffer is empty.
  if (c.kind != FieldKind::Text || c.length == 0) return {"", 0};
  return {text_.data() + c.offset, static_cast<size_t>(c.length)};
}

FieldValue MemRowSet::Value(std::int32_t row, std::int32_t field) const {
  FieldValue v;
  // An out-of-range index returns the default FieldValue untouched; in range, text is "" for every
  // kind that is not text.
  if (row < 0 || row >= RowCount() || field < 0 || field >= FieldCount()) return v;
  v.text = "";
  const Cell& c = cells_[static_cast<size_t>(row) * names_.size() + static_cast<size_t>(field)];
  v.kind = c.kind;
  switch (c.kind) {
    case FieldKind::Text: {
      const std::string_view t = textOf(c);
      v.text = t.data();
      v.length = static_cast<std::int32_t>(t.size());
      break;
    }
    case FieldKind::Number: v.number = c.number; break;
    case FieldKind::Integer: v.integer = c.integer; break;
    case FieldKind::Boolean: v.boolean = c.boolean; break;
    case FieldKind::Guid: v.guid = c.guid; break;
    case FieldKind::Null: break;
  }
  return v;
}

const MemRowSet::Cell* MemRowSet::cell(int row, std::string_view field) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  const int f = findField(field);
  if (f < 0) return nullptr;
  return &cells_[static_cast<size_t>(row) * names_.size() + static_cast<size_t>(f)];
}

FieldKind MemRowSet::kind(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  return c ? c->kind : FieldKind::Null;
}

std::string MemRowSet::text(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return {};
  switch (c->kind) {
    case FieldKind::Text: return std::string(textOf(*c));
    case FieldKind::Number: return formatGeneral(c->number);
    case FieldKind::Integer: return std::to_string(c->integer);
    case FieldKind::Boolean: return c->boolean ? "True" : "False";
    case FieldKind::Guid: {
      TGUID g;
      // The stored bytes are copied one by one into the shell's GUID type so they can be
      // formatted.
      for (int i = 0; i < 16; ++i) g.bytes[static_cast<size_t>(i)] = c->guid.bytes[i];
      return guidToString(g);
    }
    case FieldKind::Null: break;
  }
  return {};
}

double MemRowSet::number(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return 0;
  switch (c->kind) {
    case FieldKind::Number: return c->number;
    case FieldKind::Integer: return c->integer;
    case FieldKind::Boolean: return c->boolean ? 1 : 0;
    case FieldKind::Text: return tryParseDecimal(textOf(*c)).value_or(0);
    default: return 0;
  }
}

std::int32_t MemRowSet::integer(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return 0;
  switch (c->kind) {
    case FieldKind::Integer: return c->integer;
    case FieldKind::Boolean: return c->boolean ? 1 : 0;
    case FieldKind::Number: {
      // Rounds half to even: 2.5 reads 2 and 3.5 reads 4. A result outside the int32 range reads
      // 0, and that is checked before the cast, which would not be defined there.
      const double r = roundHalfEven(c->number);
      return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<std::int32_t>(r) : 0;
    }
    case FieldKind::Text: return tryParseInt(textOf(*c)).value_or(0);
    default: return 0;
  }
}

bool MemRowSet::boolean(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return false;
  if (c->kind == FieldKind::Boolean) return c->boolean;
  // Text is true for "true" in any case or for a nonzero integer, so "TRUE" and "2" are true,
  // while text that does not parse reads 0 and so false. strcasecmp relies on the NUL that follows
  // each stored text.
  if (c->kind == FieldKind::Text) return ::strcasecmp(textOf(*c).data(), "true") == 0 || integer(row, field) != 0;
  return integer(row, field) != 0;
}

std::optional<ExGuid> MemRowSet::guid(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return std::nullopt;
  if (c->kind == FieldKind::Guid) return c->guid;
  if (c->kind == FieldKind::Text) {
    // Other kinds, and text that parseGuid rejects, read as nullopt.
    if (auto g = parseGuid(textOf(*c))) {
      ExGuid e;
      for (int i = 0; i < 16; ++i) e.bytes[i] = g->bytes[static_cast<size_t>(i)];
      return e;
    }
  }
  return std::nullopt;
}

}  // namespace varnok::exchange
