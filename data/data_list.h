#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "data/data_item.h"
#include "data/ver_control.h"

namespace varnok {

class BlockReader;
class BlockWriter;
struct DirEntry;

// An ordered list of records of one kind. It owns its items and the version control of its kind.
class TDataList {
 public:
  explicit TDataList(RecordKind kind);
  virtual ~TDataList();
  TDataList(const TDataList&) = delete;
  TDataList& operator=(const TDataList&) = delete;

  RecordKind kind() const { return layout_->kind; }
  const RecordLayout& layout() const { return *layout_; }
  const TVerControl& verControl() const { return *control_; }

  // A new item with its defaults (new UID, not-set values), not yet in the list.
  std::unique_ptr<TDataItem> newItem() const;
  int add();                 // appends a new item, returns its index
  int insert(int i);         // inserts a new item before position i, returns i
  void remove(int i);        // frees the item at i
  void clear();
  int count() const { return static_cast<int>(items_.size()); }
  TDataItem& item(int i) { return *items_.at(static_cast<size_t>(i)); }
  const TDataItem& item(int i) const { return *items_.at(static_cast<size_t>(i)); }
  int indexOf(const TDataItem* item) const;
  int indexOfRecord(const std::uint8_t* data) const;
  // Replaces the content with byte copies of the other list's records (child lists not copied).
  void assign(const TDataList& other);
  // A copy of an item of this list's kind, not yet in the list (a bill item with its child lists).
  virtual std::unique_ptr<TDataItem> copyOf(const TDataItem& item) const;
  // Hands every item over to the caller and leaves the list empty.
  std::vector<std::unique_ptr<TDataItem>> takeItems();
  // Appends an item made elsewhere (of this list's kind); returns its index.
  int append(std::unique_ptr<TDataItem> item);
  // Bytes the list takes in a table file.
  virtual std::int64_t dataSize() const;

  // Reads the records of a stored block (its entry's version and extent) and appends them.
  virtual void readBlock(const DirEntry& entry, BlockReader& in);
  // Writes the records in the current layout.
  virtual void writeBlock(BlockWriter& out) const;

 protected:
  // An empty, zero-filled item of the list's kind (a bill item with its child lists).
  virtual std::unique_ptr<TDataItem> createItem() const;

 private:
  const RecordLayout* layout_;
  const TVerControl* control_;
  std::vector<std::unique_ptr<TDataItem>> items_;
};

#define VARNOK_DATA_LIST(Name, Kind)                   \
  class Name : public TDataList {                      \
   public:                                             \
    Name() : TDataList(RecordKind::Kind) {}            \
  };
VARNOK_DATA_LIST(TJBXXDataList, BasicInfo)
VARNOK_DATA_LIST(TFeeCalDataList, Rate)
VARNOK_DATA_LIST(TOOUnitDataList, SummaryLine)
VARNOK_DATA_LIST(TDEQFDataList, FeeLine)
VARNOK_DATA_LIST(TDEHLDataList, NormContent)
VARNOK_DATA_LIST(TRCJUnitDataList, Resource)
VARNOK_DATA_LIST(TPHBCalDataList, MixRatio)
VARNOK_DATA_LIST(TPHBCLDataList, MixMaterial)
VARNOK_DATA_LIST(TConstructDataList, MachineShift)
VARNOK_DATA_LIST(TConstructCLDataList, MachineMaterial)
VARNOK_DATA_LIST(TFSDDataList, UtilityPrice)
VARNOK_DATA_LIST(TSSLDataList, SandStone)
VARNOK_DATA_LIST(TSSLGXDataList, SandStoneStep)
VARNOK_DATA_LIST(TQTZYXMDataList, SpecialtyItem)
#undef VARNOK_DATA_LIST

// Bill items: each record is followed in the file by its fee lines and norm contents.
class TFBFXDataList : public TDataList {
 public:
  TFBFXDataList() : TDataList(RecordKind::BillItem) {}
  TFBFXDataItem& billItem(int i) { return static_cast<TFBFXDataItem&>(item(i)); }
  const TFBFXDataItem& billItem(int i) const { return static_cast<const TFBFXDataItem&>(item(i)); }
  std::unique_ptr<TDataItem> copyOf(const TDataItem& item) const override;
  std::int64_t dataSize() const override;
  void readBlock(const DirEntry& entry, BlockReader& in) override;
  void writeBlock(BlockWriter& out) const override;

 protected:
  std::unique_ptr<TDataItem> createItem() const override;
};

// Replaces the bill items with copies of the other list's, fee lines and norm contents included.
void copyBillItems(TFBFXDataList& to, const TFBFXDataList& from);

// The list class of a record kind.
std::unique_ptr<TDataList> createList(RecordKind kind);

}  // namespace varnok
