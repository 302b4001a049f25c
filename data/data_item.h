#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/record_layout.h"
#include "shell/guid.h"

namespace varnok {

class TDataList;
class TDEQFDataList;
class TDEHLDataList;

// One fixed-size record held as the bytes of its layout. Texts are stored as GBK and converted
// at the accessor; a text set longer than its field is cut at a character boundary.
class TDataItem {
 public:
  explicit TDataItem(const RecordLayout& layout);  // zero-filled
  virtual ~TDataItem();
  TDataItem(const TDataItem&) = delete;
  TDataItem& operator=(const TDataItem&) = delete;

  const RecordLayout& layout() const { return *layout_; }
  RecordKind kind() const { return layout_->kind; }
  std::uint32_t size() const { return layout_->size; }
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }

  TDataList* owner() const { return owner_; }
  int index() const;  // position in its list, -1 when in none

  // Zero-fill, then a new UID and the not-set value where the layout asks for it.
  void initNew();

  TGUID getGuid(const FieldDef& f) const;
  void setGuid(const FieldDef& f, const TGUID& g);
  std::int32_t getInt(const FieldDef& f) const;
  void setInt(const FieldDef& f, std::int32_t v);
  double getDouble(const FieldDef& f) const;
  void setDouble(const FieldDef& f, double v);
  bool getBool(const FieldDef& f) const;
  void setBool(const FieldDef& f, bool v);
  // UTF-8 text of a ShortString or Text field.
  std::string getText(const FieldDef& f) const;
  void setText(const FieldDef& f, std::string_view utf8);
  // The stored GBK bytes of a ShortString or Text field (the length byte is clamped to N).
  std::string_view rawText(const FieldDef& f) const;
  void setRawText(const FieldDef& f, std::string_view gbk);

  TGUID uid() const;  // all-zero for kinds without identity
  std::int32_t flaglock() const;

 private:
  friend class TDataList;
  void setNewDefaults();  // initNew on a record that is zero-filled already
  const RecordLayout* layout_;
  std::unique_ptr<std::uint8_t[]> data_;
  TDataList* owner_ = nullptr;
};

// A bill item owns its fee lines (block "ZMQF") and norm contents (block "DEHL").
class TFBFXDataItem : public TDataItem {
 public:
  TFBFXDataItem();
  ~TFBFXDataItem() override;

  TDEQFDataList& feeLines() { return *feeLines_; }
  const TDEQFDataList& feeLines() const { return *feeLines_; }
  TDEHLDataList& normContents() { return *normContents_; }
  const TDEHLDataList& normContents() const { return *normContents_; }

 private:
  std::unique_ptr<TDEQFDataList> feeLines_;
  std::unique_ptr<TDEHLDataList> normContents_;
};

// Items without behaviour of their own keep the names the other parts use.
using TJBXXDataItem = TDataItem;
using TFeeCalDataItem = TDataItem;
using TOOUnitDataItem = TDataItem;
using TDEQFDataItem = TDataItem;
using TDEHLDataItem = TDataItem;
using TRCJUnitDataItem = TDataItem;
using TPHBDataItem = TDataItem;
using TPHBCLDataItem = TDataItem;
using TConstructDataItem = TDataItem;
using TConstructCLDataItem = TDataItem;
using TFSDDataItem = TDataItem;
using TSSLDataItem = TDataItem;
using TSSLGXDataItem = TDataItem;
using TQTZYXMDataItem = TDataItem;

}  // namespace varnok
