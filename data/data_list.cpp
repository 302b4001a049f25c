/*
 * TDataList owns the items of one record kind, shares that kind's layout and version control, and
 * sets each item's owner. Reading converts every stored record from the block's version into the
 * current layout. Writing emits the current layout as it is. Bill lists nest each bill's fee lines
 * and norm contents after the bill record as a directory entry plus records. dataSize must equal
 * what writeBlock emits. createList maps a kind to its list class.
 */
#include "data/data_list.h"

#include <fmt/format.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "data/table_catalog.h"
#include "data/table_file.h"

namespace varnok {

TDataList::TDataList(RecordKind kind) : layout_(&layoutOf(kind)), control_(&sharedControl(kind)) {}

TDataList::~TDataList() = default;

// Virtual hook; the bill list returns TFBFXDataItem, so newItem, assign, copyOf and readBlock
// build the right type.
std::unique_ptr<TDataItem> TDataList::createItem() const { return std::make_unique<TDataItem>(*layout_); }

// The new item is zero-filled already, so only the defaults are applied instead of initNew.
std::unique_ptr<TDataItem> TDataList::newItem() const {
  auto item = createItem();  // zero-filled already
  item->setNewDefaults();
  return item;
}

// Returns the new index; a null item or one of another kind throws.
int TDataList::append(std::unique_ptr<TDataItem> item) {
  if (!item || item->kind() != kind()) throw std::logic_error("item of another kind appended to a list");
  item->owner_ = this;
  items_.push_back(std::move(item));
  return count() - 1;
}

int TDataList::add() { return append(newItem()); }

// i == count() is allowed and appends.
int TDataList::insert(int i) {
  if (i < 0 || i > count()) throw std::out_of_range("insert position outside the list");
  auto item = newItem();
  item->owner_ = this;
  items_.insert(items_.begin() + i, std::move(item));
  return i;
}

void TDataList::remove(int i) {
  if (i < 0 || i >= count()) throw std::out_of_range("delete position outside the list");
  items_.erase(items_.begin() + i);
}

void TDataList::clear() { items_.clear(); }

// Owners are cleared so index() of the returned items gives -1.
std::vector<std::unique_ptr<TDataItem>> TDataList::takeItems() {
  for (auto& item : items_) item->owner_ = nullptr;
  return std::exchange(items_, {});
}

int TDataList::indexOf(const TDataItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

// Matches by buffer address, not by content.
int TDataList::indexOfRecord(const std::uint8_t* data) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->data() == data) return static_cast<int>(i);
  return -1;
}

// Without the self check, clear() would empty the source before copying. Only record bytes are
// copied; bill children are not, which copyBillItems adds.
void TDataList::assign(const TDataList& other) {
  if (&other == this) return;
  if (other.kind() != kind()) throw std::logic_error("lists of different kinds assigned");
  clear();
  items_.reserve(other.items_.size());
  for (const auto& src : other.items_) {
    auto item = createItem();
    std::memcpy(item->data(), src->data(), layout_->size);
    append(std::move(item));
  }
}

// The copy has no owner until it is appended.
std::unique_ptr<TDataItem> TDataList::copyOf(const TDataItem& item) const {
  if (item.kind() != kind()) throw std::logic_error("item of another kind copied");
  auto copy = createItem();
  std::memcpy(copy->data(), item.data(), layout_->size);
  return copy;
}

std::unique_ptr<TDataItem> TFBFXDataList::copyOf(const TDataItem& item) const {
  auto copy = TDataList::copyOf(item);
  auto& bill = static_cast<TFBFXDataItem&>(*copy);
  const auto& from = static_cast<const TFBFXDataItem&>(item);
  bill.feeLines().assign(from.feeLines());
  bill.normContents().assign(from.normContents());
  return copy;
}

// After assign both lists have the same count, so index i pairs the bills one to one.
void copyBillItems(TFBFXDataList& to, const TFBFXDataList& from) {
  to.assign(from);
  for (int i = 0; i < from.count(); ++i) {
    to.billItem(i).feeLines().assign(from.billItem(i).feeLines());
    to.billItem(i).normContents().assign(from.billItem(i).normContents());
  }
}

std::int64_t TDataList::dataSize() const { return std::int64_t{layout_->size} * count(); }

// Appends without clearing. A size of 600 with 120-byte records gives 5; a size of 610 throws.
// Each record takes at least one byte, so more records than file bytes is rejected before
// reserving.
void TDataList::readBlock(const DirEntry& entry, BlockReader& in) {
  const std::int64_t recordSize = control_->storedRecordSize(entry.version);
  if (entry.size < 0 || entry.size % recordSize != 0)
    throw TableFileError(fmt::format("表文件已损坏：数据块 {} 的大小 {} 不是记录大小 {} 的整数倍。", entry.name(),
                                     entry.size, recordSize));
  in.seek(entry.offset);
  const std::int64_t n = entry.size / recordSize;
  if (n > static_cast<std::int64_t>(in.size())) throw TableFileError("表文件已损坏：记录数无效。");
  items_.reserve(items_.size() + static_cast<size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint8_t* stored = in.read(recordSize, "记录");
    auto item = createItem();
    control_->convert(entry.version, stored, item->data());
    append(std::move(item));
  }
}

void TDataList::writeBlock(BlockWriter& out) const {
  for (const auto& item : items_) out.write(item->data(), layout_->size);
}

std::unique_ptr<TDataItem> TFBFXDataList::createItem() const { return std::make_unique<TFBFXDataItem>(); }

// Per bill: its record, two directory entries and both child lists' data. This mirrors writeBlock
// byte for byte.
std::int64_t TFBFXDataList::dataSize() const {
  std::int64_t total = 0;
  for (int i = 0; i < count(); ++i) {
    const auto& b = billItem(i);
    total += layout().size + 2 * std::int64_t{kDirEntrySize} + b.feeLines().dataSize() + b.normContents().dataSize();
  }
  return total;
}

// Layout per bill: record, then a fee-line entry with its records, then a norm-content entry with
// its records. The whole block is bounds-checked first.
void TFBFXDataList::readBlock(const DirEntry& entry, BlockReader& in) {
  const std::int64_t recordSize = verControl().storedRecordSize(entry.version);
  if (entry.offset < 0 || entry.size < 0 || entry.offset > in.size() || entry.size > in.size() - entry.offset)
    throw TableFileError(fmt::format("表文件已损坏：数据块 {} 超出文件末尾。", entry.name()));
  const std::int64_t end = entry.offset + entry.size;
  std::int64_t pos = entry.offset;
  int ordinal = 0;
  while (pos < end) {
    ++ordinal;
    if (end - pos < recordSize)
      throw TableFileError(fmt::format("表文件已损坏：数据块 {} 第 {} 条清单不完整。", entry.name(), ordinal));
    in.seek(pos);
    auto item = std::make_unique<TFBFXDataItem>();
    verControl().convert(entry.version, in.read(recordSize, "清单记录"), item->data());
    pos += recordSize;
    for (TDataList* child : {static_cast<TDataList*>(&item->feeLines()), static_cast<TDataList*>(&item->normContents())}) {
      if (end - pos < static_cast<std::int64_t>(kDirEntrySize))
        throw TableFileError(fmt::format("表文件已损坏：数据块 {} 第 {} 条清单缺少子表目录。", entry.name(), ordinal));
      in.seek(pos);
      DirEntry ce = DirEntry::parse(in.read(kDirEntrySize, "子表目录"));
      pos += kDirEntrySize;
      // The child records always follow their entry. The stored offset is not used: it goes
      // stale when an older writer moved the whole block without rebasing it.
      const std::int64_t childSize = child->verControl().storedRecordSize(ce.version);
      // The child must fit in what is left of the block and be a whole number of records.
      if (ce.size < 0 || ce.size > end - pos || ce.size % childSize != 0)
        throw TableFileError(fmt::format("表文件已损坏：数据块 {} 第 {} 条清单的子表大小 {} 无效。", entry.name(),
                                         ordinal, ce.size));
      DirEntry at = ce;
      // Offset rebased to the bytes right after the entry.
      at.offset = pos;
      child->readBlock(at, in);
      pos += ce.size;
    }
    append(std::move(item));
  }
}

// Each entry's offset is the position right after the entry, and its size comes from dataSize, so
// a reader finds the child records directly following.
void TFBFXDataList::writeBlock(BlockWriter& out) const {
  std::uint8_t raw[kDirEntrySize];
  for (int i = 0; i < count(); ++i) {
    const auto& b = billItem(i);
    out.write(b.data(), layout().size);
    const std::pair<std::string_view, const TDataList*> children[] = {{kFeeLinesBlock, &b.feeLines()},
                                                                      {kNormContentsBlock, &b.normContents()}};
    for (const auto& [name, child] : children) {
      DirEntry ce;
      ce.setName(name);
      ce.version = child->verControl().version();
      ce.offset = out.position() + static_cast<std::int64_t>(kDirEntrySize);
      ce.size = child->dataSize();
      ce.store(raw);
      out.write(raw, sizeof raw);
      child->writeBlock(out);
    }
  }
}

std::unique_ptr<TDataList> createList(RecordKind kind) {
  switch (kind) {
    case RecordKind::BasicInfo: return std::make_unique<TJBXXDataList>();
    case RecordKind::Rate: return std::make_unique<TFeeCalDataList>();
    case RecordKind::SummaryLine: return std::make_unique<TOOUnitDataList>();
    case RecordKind::BillItem: return std::make_unique<TFBFXDataList>();
    case RecordKind::FeeLine: return std::make_unique<TDEQFDataList>();
    case RecordKind::NormContent: return std::make_unique<TDEHLDataList>();
    case RecordKind::Resource: return std::make_unique<TRCJUnitDataList>();
    case RecordKind::MixRatio: return std::make_unique<TPHBCalDataList>();
    case RecordKind::MixMaterial: return std::make_unique<TPHBCLDataList>();
    case RecordKind::MachineShift: return std::make_unique<TConstructDataList>();
    case RecordKind::MachineMaterial: return std::make_unique<TConstructCLDataList>();
    case RecordKind::UtilityPrice: return std::make_unique<TFSDDataList>();
    case RecordKind::SandStone: return std::make_unique<TSSLDataList>();
    case RecordKind::SandStoneStep: return std::make_unique<TSSLGXDataList>();
    case RecordKind::SpecialtyItem: return std::make_unique<TQTZYXMDataList>();
  }
  // Reached only for a value outside the listed kinds.
  throw std::logic_error("unknown record kind");
}

}  // namespace varnok
