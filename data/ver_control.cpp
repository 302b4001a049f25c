/*
 * Builds a chain of version controls for each record kind. The current control knows its version
 * and record size and creates the control of the version before it, down to a base control for
 * version 0. storedRecordSize and convert walk down this chain to the version a record was stored
 * in, and convert then upgrades the record one step at a time back to the current layout. Newer
 * versions copy the fields the older layout had and set their new fields through a setter; base
 * versions only copy. sharedControl builds one current control per kind once and hands out
 * references to it.
 */
#include "data/ver_control.h"

#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "data/records.h"

namespace varnok {

TVerControl::~TVerControl() = default;

// Builds the whole older chain at once. Derived constructors call it from their body, after the
// members that create uses have been set, because create is virtual.
void TVerControl::init() { previous_ = create(); }

// Any stored version outside 1..version() counts as 0, the oldest layout: for a version-2 control,
// stored 2 stays 2, while stored 5 or -1 becomes 0.
std::int32_t TVerControl::effectiveVersion(std::int32_t stored) const {
  return (stored >= 1 && stored <= version()) ? stored : 0;
}

// The original stored value is passed down, so each level applies its own range. For Resource,
// stored 1 stops at version 1 with the current layout size, and stored 0 or 7 reaches version 0
// and gives 1016.
std::uint32_t TVerControl::storedRecordSize(std::int32_t stored) const {
  std::int32_t e = effectiveVersion(stored);
  if (e == version()) return recordSize();
  if (!previous_) throw std::logic_error("version chain ends above version 0");
  return previous_->storedRecordSize(stored);
}

// Example, a Resource record stored as 0 converted by version 2: version 1 asks version 0, which
// copies 1016 bytes, and then upgrades them; version 2 then upgrades that result into target.
void TVerControl::convert(std::int32_t stored, const std::uint8_t* record, std::uint8_t* target) const {
  std::int32_t e = effectiveVersion(stored);
  if (e == version()) {
    std::memcpy(target, record, recordSize());
    return;
  }
  if (e > version() || !previous_) throw std::logic_error("version chain ends above version 0");
  // A buffer of the call's own, so that threads may share the control.
  std::vector<std::uint8_t> older(previous_->recordSize());
  previous_->convert(stored, record, older.data());
  upgrade(older.data(), target);
}

namespace {

// The oldest (or only) version of a kind: stored records are taken as they are.
class TBaseVerControl : public TVerControl {
 public:
  // Calls init here, so create yields nullptr and the chain ends.
  TBaseVerControl(std::int32_t version, std::uint32_t size) : version_(version), size_(size) { init(); }
  void upgrade(const std::uint8_t*, std::uint8_t*) const override {
    throw std::logic_error("no version before version 0");
  }
  std::uint32_t recordSize() const override { return size_; }
  // Needs no previous control: for these version-0 bases every stored value is effective 0, so
  // convert only copies.
  std::unique_ptr<TVerControl> create() const override { return nullptr; }
  std::int32_t version() const override { return version_; }

 private:
  std::int32_t version_;
  std::uint32_t size_;
};

// A newer version: copies every field the older layout had, field by field (texts by their
// length or terminator, filler not at all), then gives the new fields their values.
class TFieldwiseVerControl : public TVerControl {
 public:
  using Factory = std::function<std::unique_ptr<TVerControl>()>;
  using Setter = std::function<void(std::uint8_t*)>;
  TFieldwiseVerControl(std::int32_t version, const RecordLayout& layout, std::vector<FieldDef> newFields,
                       Setter setNew, Factory makePrevious)
      : version_(version), layout_(layout), newFields_(std::move(newFields)), setNew_(std::move(setNew)),
        makePrevious_(std::move(makePrevious)) {
    init();
  }

  // target is zeroed to the new size first, so new fields and fields beyond the old record start
  // at zero before setNew_ runs.
  void upgrade(const std::uint8_t* src, std::uint8_t* target) const override {
    const std::uint32_t oldSize = previous()->recordSize();
    std::memset(target, 0, layout_.size);
    for (const auto& f : layout_.fields) {
      // Each field is copied at the same offset in the old and the new record. A field that ends
      // past the old size, or is listed as new, is left to the zeroing and the setter.
      if (f.end() > oldSize || isNew(f)) continue;
      const std::uint8_t* s = src + f.offset;
      std::uint8_t* t = target + f.offset;
      switch (f.type) {
        case FieldType::ShortString: {
          // Copies the length byte, capped at the field's length and at 255, then that many
          // characters; the bytes after them stay zero.
          std::uint8_t len = std::min<std::uint8_t>(s[0], static_cast<std::uint8_t>(std::min<int>(f.length, 255)));
          t[0] = len;
          std::memcpy(t + 1, s + 1, len);
          break;
        }
        case FieldType::Text:
          // Copies the text up to its terminator or f.length bytes, whichever comes first.
          std::memcpy(t, s, strnlen(reinterpret_cast<const char*>(s), f.length));
          break;
        default:
          std::memcpy(t, s, f.byteSize());
      }
    }
    // The setter runs last, so its values win over anything copied.
    setNew_(target);
  }
  std::uint32_t recordSize() const override { return layout_.size; }
  std::unique_ptr<TVerControl> create() const override { return makePrevious_(); }
  std::int32_t version() const override { return version_; }

 private:
  // New fields are matched by offset alone.
  bool isNew(const FieldDef& f) const {
    for (const auto& n : newFields_)
      if (n.offset == f.offset) return true;
    return false;
  }
  std::int32_t version_;
  // Held by reference, so the layout passed in must outlive the control.
  const RecordLayout& layout_;
  std::vector<FieldDef> newFields_;
  Setter setNew_;
  Factory makePrevious_;
};

// Both write the value's bytes in the machine's order at the field's offset: 8 bytes for a double,
// 4 for an int.
void putDouble(std::uint8_t* rec, const FieldDef& f, double v) { std::memcpy(rec + f.offset, &v, 8); }
void putInt(std::uint8_t* rec, const FieldDef& f, std::int32_t v) { std::memcpy(rec + f.offset, &v, 4); }

// Named controls, one per record kind and version.

struct TJBXXControlVer0 : TBaseVerControl {
  TJBXXControlVer0() : TBaseVerControl(0, jbxx::kSize) {}
};
struct TFeeCal0VerControl : TBaseVerControl {
  TFeeCal0VerControl() : TBaseVerControl(0, flsz::kSize) {}
};
struct TOOUnitVerControlVer0 : TBaseVerControl {
  TOOUnitVerControlVer0() : TBaseVerControl(0, 1144) {}
};
struct TOOUnitVerControlVer1 : TFieldwiseVerControl {
  TOOUnitVerControlVer1()
      : TFieldwiseVerControl(
            1, layoutOf(RecordKind::SummaryLine), {oounit::Level},
            [](std::uint8_t* r) { putInt(r, oounit::Level, -1); },
            [] { return std::make_unique<TOOUnitVerControlVer0>(); }) {}
};
struct TFBFXVerControlVer0 : TBaseVerControl {
  TFBFXVerControlVer0() : TBaseVerControl(0, 5504) {}
};
struct TFBFXVerControlVer1 : TFieldwiseVerControl {
  TFBFXVerControlVer1()
      : TFieldwiseVerControl(
            1, layoutOf(RecordKind::BillItem),
            {fbfx::ArchitecturePriceUpper, fbfx::ArchitecturePriceLower, fbfx::EquipmentPriceUpper,
             fbfx::EquipmentPriceLower},
            [](std::uint8_t* r) {
              for (const auto& f : {fbfx::ArchitecturePriceUpper, fbfx::ArchitecturePriceLower,
                                    fbfx::EquipmentPriceUpper, fbfx::EquipmentPriceLower})
                putDouble(r, f, -1.0);
            },
            [] { return std::make_unique<TFBFXVerControlVer0>(); }) {}
};
struct TDEQF0VerControl : TBaseVerControl {
  TDEQF0VerControl() : TBaseVerControl(0, deqf::kSize) {}
};
struct TDEHLVerControlVer0 : TBaseVerControl {
  TDEHLVerControlVer0() : TBaseVerControl(0, dehl::kSize) {}
};
struct TRCJUnitVerControlVer0 : TBaseVerControl {
  TRCJUnitVerControlVer0() : TBaseVerControl(0, 1016) {}
};
struct TRCJUnitVerControlVer1 : TFieldwiseVerControl {
  // Version 1 had no resource mark; its byte was filler.
  TRCJUnitVerControlVer1()
      : TFieldwiseVerControl(
            1, layoutOf(RecordKind::Resource), {rcj::IsZBCL, rcj::IsPSCLORSB, rcj::ResourceMark},
            [](std::uint8_t* r) { r[rcj::IsZBCL.offset] = r[rcj::IsPSCLORSB.offset] = 0; },
            [] { return std::make_unique<TRCJUnitVerControlVer0>(); }) {}
};
// Its previous is version 1, so a version-0 record goes through both upgrades and ends with the
// resource mark 0.
struct TRCJUnitVerControlVer2 : TFieldwiseVerControl {
  TRCJUnitVerControlVer2()
      : TFieldwiseVerControl(
            2, layoutOf(RecordKind::Resource), {rcj::ResourceMark},
            [](std::uint8_t* r) { r[rcj::ResourceMark.offset] = 0; },
            [] { return std::make_unique<TRCJUnitVerControlVer1>(); }) {}
};
struct TPHBVerControlVer0 : TBaseVerControl {
  TPHBVerControlVer0() : TBaseVerControl(0, phb::kSize) {}
};
struct TPHBCLVerControlVer0 : TBaseVerControl {
  TPHBCLVerControlVer0() : TBaseVerControl(0, phbcl::kSize) {}
};
struct TConstructVerControlVer0 : TBaseVerControl {
  TConstructVerControlVer0() : TBaseVerControl(0, 976) {}
};
struct TConstructVerControlVer1 : TFieldwiseVerControl {
  TConstructVerControlVer1()
      : TFieldwiseVerControl(
            1, layoutOf(RecordKind::MachineShift),
            {jxtb::Depreciation, jxtb::Service, jxtb::Installation, jxtb::Mark},
            [](std::uint8_t* r) {
              putDouble(r, jxtb::Depreciation, -1.0);
              putDouble(r, jxtb::Service, -1.0);
              putDouble(r, jxtb::Installation, -1.0);
              putInt(r, jxtb::Mark, -1);
            },
            [] { return std::make_unique<TConstructVerControlVer0>(); }) {}
};
struct TConstructCLVerControlVer0 : TBaseVerControl {
  TConstructCLVerControlVer0() : TBaseVerControl(0, jxtbcl::kSize) {}
};
struct TFSDVerControlVer0 : TBaseVerControl {
  TFSDVerControlVer0() : TBaseVerControl(0, fsd::kSize) {}
};
struct TSSLVerControlVer0 : TBaseVerControl {
  TSSLVerControlVer0() : TBaseVerControl(0, ssl::kSize) {}
};
struct TSSLGXVerControlVer0 : TBaseVerControl {
  TSSLGXVerControlVer0() : TBaseVerControl(0, sslgx::kSize) {}
};
struct TQTZYXMControlVer0 : TBaseVerControl {
  TQTZYXMControlVer0() : TBaseVerControl(0, qtzyxm::kSize) {}
};

// Returns the newest control of each kind; its create reaches back to the older versions.
std::unique_ptr<TVerControl> currentControl(RecordKind kind) {
  switch (kind) {
    case RecordKind::BasicInfo: return std::make_unique<TJBXXControlVer0>();
    case RecordKind::Rate: return std::make_unique<TFeeCal0VerControl>();
    case RecordKind::SummaryLine: return std::make_unique<TOOUnitVerControlVer1>();
    case RecordKind::BillItem: return std::make_unique<TFBFXVerControlVer1>();
    case RecordKind::FeeLine: return std::make_unique<TDEQF0VerControl>();
    case RecordKind::NormContent: return std::make_unique<TDEHLVerControlVer0>();
    case RecordKind::Resource: return std::make_unique<TRCJUnitVerControlVer2>();
    case RecordKind::MixRatio: return std::make_unique<TPHBVerControlVer0>();
    case RecordKind::MixMaterial: return std::make_unique<TPHBCLVerControlVer0>();
    case RecordKind::MachineShift: return std::make_unique<TConstructVerControlVer1>();
    case RecordKind::MachineMaterial: return std::make_unique<TConstructCLVerControlVer0>();
    case RecordKind::UtilityPrice: return std::make_unique<TFSDVerControlVer0>();
    case RecordKind::SandStone: return std::make_unique<TSSLVerControlVer0>();
    case RecordKind::SandStoneStep: return std::make_unique<TSSLGXVerControlVer0>();
    case RecordKind::SpecialtyItem: return std::make_unique<TQTZYXMControlVer0>();
  }
  // Reached only for a value outside the listed kinds.
  throw std::logic_error("unknown record kind");
}

}  // namespace

const TVerControl& sharedControl(RecordKind kind) {
  // The static local is built once, on first use, even when several threads call; every caller
  // then shares the same controls, which is why convert keeps its buffer per call.
  static const auto controls = [] {
    std::array<std::unique_ptr<TVerControl>, kRecordKindCount> all;
    for (int k = 0; k < kRecordKindCount; ++k) all[static_cast<std::size_t>(k)] = currentControl(static_cast<RecordKind>(k));
    return all;
  }();
  // at throws for a kind beyond kRecordKindCount instead of reading outside the array.
  return *controls.at(static_cast<std::size_t>(kind));
}

}  // namespace varnok
