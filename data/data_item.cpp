/*
 * Holds a record as a byte buffer sized by its layout; typed accessors first check the field's
 * declared type, then memcpy at the field's offset, which works at any alignment. Texts are GBK in
 * the buffer: a ShortString is a length byte plus bytes, and a Text is NUL-terminated within its
 * length. getText and setText convert to and from UTF-8. A bill item adds two owned child lists.
 */
#include "data/data_item.h"

#include <cassert>
#include <cstring>
#include <stdexcept>

#include "data/data_list.h"
#include "data/records.h"
#include "shell/encoding.h"
#include "shell/numbers.h"

namespace varnok {

namespace {
// A type mismatch is a programming error, so it throws logic_error rather than a file error.
void requireType(const FieldDef& f, FieldType t) {
  if (f.type != t) throw std::logic_error("field " + std::string(f.name) + " accessed with the wrong type");
}
void requireText(const FieldDef& f) {
  if (f.type != FieldType::ShortString && f.type != FieldType::Text)
    throw std::logic_error("field " + std::string(f.name) + " is not a text");
}
}  // namespace

TDataItem::TDataItem(const RecordLayout& layout)
    : layout_(&layout), data_(std::make_unique<std::uint8_t[]>(layout.size)) {}

TDataItem::~TDataItem() = default;

// Linear search through the owning list.
int TDataItem::index() const { return owner_ ? owner_->indexOf(this) : -1; }

void TDataItem::initNew() {
  std::memset(data_.get(), 0, layout_->size);
  setNewDefaults();
}

void TDataItem::setNewDefaults() {
  // With a UID the GUID occupies fields[0]; flaglock then looks in fields[1].
  if (layout_->hasUid) setGuid(layout_->fields[0], newGuid());
  for (const auto& f : layout_->fields) {
    if (!f.newNotSet) continue;
    if (f.type == FieldType::Int32)
      setInt(f, kNotSet);
    else if (f.type == FieldType::Double)
      setDouble(f, kNotSetDouble);
  }
}

TGUID TDataItem::getGuid(const FieldDef& f) const {
  requireType(f, FieldType::Guid);
  TGUID g;
  std::memcpy(g.bytes.data(), data_.get() + f.offset, 16);
  return g;
}
void TDataItem::setGuid(const FieldDef& f, const TGUID& g) {
  requireType(f, FieldType::Guid);
  std::memcpy(data_.get() + f.offset, g.bytes.data(), 16);
}

// The layouts are little-endian, as is every machine this builds for.
static_assert(std::endian::native == std::endian::little);

std::int32_t TDataItem::getInt(const FieldDef& f) const {
  requireType(f, FieldType::Int32);
  std::int32_t v;
  std::memcpy(&v, data_.get() + f.offset, 4);
  return v;
}
void TDataItem::setInt(const FieldDef& f, std::int32_t v) {
  requireType(f, FieldType::Int32);
  std::memcpy(data_.get() + f.offset, &v, 4);
}
double TDataItem::getDouble(const FieldDef& f) const {
  requireType(f, FieldType::Double);
  double v;
  std::memcpy(&v, data_.get() + f.offset, 8);
  return v;
}
void TDataItem::setDouble(const FieldDef& f, double v) {
  requireType(f, FieldType::Double);
  std::memcpy(data_.get() + f.offset, &v, 8);
}
bool TDataItem::getBool(const FieldDef& f) const {
  requireType(f, FieldType::Bool);
  return data_[f.offset] != 0;
}
void TDataItem::setBool(const FieldDef& f, bool v) {
  requireType(f, FieldType::Bool);
  data_[f.offset] = v ? 1 : 0;
}

std::string_view TDataItem::rawText(const FieldDef& f) const {
  requireText(f);
  const auto* p = reinterpret_cast<const char*>(data_.get() + f.offset);
  if (f.type == FieldType::ShortString) {
    // The length byte is clamped, so a stored 200 in a 50-byte field reads 50 bytes.
    size_t len = std::min<size_t>(static_cast<unsigned char>(p[0]), f.length);
    return {p + 1, len};
  }
  // strnlen stops at f.length when the field holds no NUL.
  return {p, strnlen(p, f.length)};
}

void TDataItem::setRawText(const FieldDef& f, std::string_view gbk) {
  requireText(f);
  auto* p = data_.get() + f.offset;
  if (f.type == FieldType::ShortString) {
    // The field is zeroed before writing, so tail bytes of a longer previous text do not remain.
    auto cut = gbkPrefix(gbk, f.length);
    std::memset(p, 0, f.byteSize());
    p[0] = static_cast<std::uint8_t>(cut.size());
    std::memcpy(p + 1, cut.data(), cut.size());
  } else {
    // Input is cut at its first NUL, then to length-1 bytes; a field of length 10 holds at most 9.
    auto cut = gbkPrefix(gbk.substr(0, gbk.find('\0')), f.length - 1u);  // room for the terminator
    std::memset(p, 0, f.byteSize());
    std::memcpy(p, cut.data(), cut.size());
  }
}

std::string TDataItem::getText(const FieldDef& f) const { return gbkToUtf8(rawText(f)); }

void TDataItem::setText(const FieldDef& f, std::string_view utf8) { setRawText(f, utf8ToGbk(utf8)); }

// Kinds without a UID get a default-constructed TGUID.
TGUID TDataItem::uid() const { return layout_->hasUid ? getGuid(layout_->fields[0]) : TGUID{}; }

std::int32_t TDataItem::flaglock() const {
  return getInt(layout_->hasUid ? layout_->fields[1] : layout_->fields[0]);
}

TFBFXDataItem::TFBFXDataItem()
    : TDataItem(layoutOf(RecordKind::BillItem)),
      feeLines_(std::make_unique<TDEQFDataList>()),
      normContents_(std::make_unique<TDEHLDataList>()) {}

TFBFXDataItem::~TFBFXDataItem() = default;

}  // namespace varnok
