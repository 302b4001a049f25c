#include "exchange/row_set.h"

#include <strings.h>

#include "shell/guid.h"
#include "shell/numbers.h"

namespace varnok::exchange {

MemRowSet::MemRowSet(std::vector<std::string> fieldNames) : names_(std::move(fieldNames)) {}

void MemRowSet::clear() {
  rows_.clear();
  editing_.clear();
  hasEdit_ = false;
}

std::int32_t MemRowSet::FieldCount() const { return static_cast<std::int32_t>(names_.size()); }

const char* MemRowSet::FieldName(std::int32_t field) const {
  if (field < 0 || field >= FieldCount()) return "";
  return names_[static_cast<size_t>(field)].c_str();
}

std::int32_t MemRowSet::FindField(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < names_.size(); ++i)
    if (::strcasecmp(names_[i].c_str(), name) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t MemRowSet::RowCount() const { return static_cast<std::int32_t>(rows_.size()); }

std::int32_t MemRowSet::Append() {
  editing_.assign(names_.size(), Cell{});
  hasEdit_ = true;
  return 0;
}

MemRowSet::Cell* MemRowSet::editCell(std::int32_t field) {
  if (!hasEdit_) return nullptr;
  if (field < 0 || field >= FieldCount()) return nullptr;
  return &editing_[static_cast<size_t>(field)];
}

#define VARNOK_EDIT_CELL(c)                       \
  Cell* c = editCell(field);                      \
  if (!c) return hasEdit_ ? kRowSetBadField : kRowSetNoRow; \
  *c = Cell{}

std::int32_t MemRowSet::SetNull(std::int32_t field) {
  VARNOK_EDIT_CELL(c);
  return 0;
}
std::int32_t MemRowSet::SetText(std::int32_t field, const char* text, std::int32_t length) {
  VARNOK_EDIT_CELL(c);
  c->kind = FieldKind::Text;
  if (text && length > 0) c->text.assign(text, static_cast<size_t>(length));
  return 0;
}
std::int32_t MemRowSet::SetNumber(std::int32_t field, double value) {
  VARNOK_EDIT_CELL(c);
  c->kind = FieldKind::Number;
  c->number = value;
  return 0;
}
std::int32_t MemRowSet::SetInteger(std::int32_t field, std::int32_t value) {
  VARNOK_EDIT_CELL(c);
  c->kind = FieldKind::Integer;
  c->integer = value;
  return 0;
}
std::int32_t MemRowSet::SetBoolean(std::int32_t field, bool value) {
  VARNOK_EDIT_CELL(c);
  c->kind = FieldKind::Boolean;
  c->boolean = value;
  return 0;
}
std::int32_t MemRowSet::SetGuid(std::int32_t field, const ExGuid& value) {
  VARNOK_EDIT_CELL(c);
  c->kind = FieldKind::Guid;
  c->guid = value;
  return 0;
}
#undef VARNOK_EDIT_CELL

std::int32_t MemRowSet::Post() {
  if (!hasEdit_) return kRowSetNoRow;
  rows_.push_back(std::move(editing_));
  editing_.clear();
  hasEdit_ = false;
  return 0;
}

FieldValue MemRowSet::Value(std::int32_t row, std::int32_t field) const {
  FieldValue v;
  if (row < 0 || row >= RowCount() || field < 0 || field >= FieldCount()) return v;
  const Cell& c = rows_[static_cast<size_t>(row)][static_cast<size_t>(field)];
  v.kind = c.kind;
  v.text = c.text.c_str();
  v.length = static_cast<std::int32_t>(c.text.size());
  v.number = c.number;
  v.integer = c.integer;
  v.boolean = c.boolean;
  v.guid = c.guid;
  return v;
}

const MemRowSet::Cell* MemRowSet::cell(int row, std::string_view field) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  const auto f = FindField(std::string(field).c_str());
  if (f < 0) return nullptr;
  return &rows_[static_cast<size_t>(row)][static_cast<size_t>(f)];
}

FieldKind MemRowSet::kind(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  return c ? c->kind : FieldKind::Null;
}

std::string MemRowSet::text(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return {};
  switch (c->kind) {
    case FieldKind::Text: return c->text;
    case FieldKind::Number: return formatGeneral(c->number);
    case FieldKind::Integer: return std::to_string(c->integer);
    case FieldKind::Boolean: return c->boolean ? "True" : "False";
    case FieldKind::Guid: {
      TGUID g;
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
    case FieldKind::Text: return tryParseDecimal(c->text).value_or(0);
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
      const double r = roundHalfEven(c->number);
      return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<std::int32_t>(r) : 0;
    }
    case FieldKind::Text: return tryParseInt(c->text).value_or(0);
    default: return 0;
  }
}

bool MemRowSet::boolean(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return false;
  if (c->kind == FieldKind::Boolean) return c->boolean;
  if (c->kind == FieldKind::Text) return ::strcasecmp(c->text.c_str(), "true") == 0 || integer(row, field) != 0;
  return integer(row, field) != 0;
}

std::optional<ExGuid> MemRowSet::guid(int row, std::string_view field) const {
  const Cell* c = cell(row, field);
  if (!c) return std::nullopt;
  if (c->kind == FieldKind::Guid) return c->guid;
  if (c->kind == FieldKind::Text) {
    if (auto g = parseGuid(c->text)) {
      ExGuid e;
      for (int i = 0; i < 16; ++i) e.bytes[i] = g->bytes[static_cast<size_t>(i)];
      return e;
    }
  }
  return std::nullopt;
}

}  // namespace varnok::exchange
