#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace varnok {

enum class FieldType : std::uint8_t {
  Guid,         // 16 bytes, Windows layout
  Int32,        // little-endian
  Double,       // IEEE 754, little-endian
  Bool,         // 0 = false, anything else true
  ShortString,  // length byte + N bytes of GBK text (N = FieldDef::length)
  Text,         // zero-terminated GBK text in N bytes
};

// One field of a fixed-size record. Names are the exchange names where the field has one,
// plain English (lower camel case) where it has none.
struct FieldDef {
  std::string_view name;
  std::uint16_t offset;
  FieldType type;
  std::uint16_t length = 0;  // N of ShortString / Text
  bool newNotSet = false;    // a new record holds the not-set value here

  constexpr std::uint32_t byteSize() const {
    switch (type) {
      case FieldType::Guid: return 16;
      case FieldType::Int32: return 4;
      case FieldType::Double: return 8;
      case FieldType::Bool: return 1;
      case FieldType::ShortString: return length + 1u;
      case FieldType::Text: return length;
    }
    return 0;
  }
  constexpr std::uint32_t end() const { return offset + byteSize(); }
};

enum class RecordKind : std::uint8_t {
  BasicInfo,        // JBXX
  Rate,             // FLSZ
  SummaryLine,      // GCHZ, QTXM, LXXM
  BillItem,         // JZGC, JDGC, JSGC, CSXM
  FeeLine,          // ZMQF child block
  NormContent,      // DEHL child block
  Resource,         // ZYCL, CJHZ, JGCL, JGJX
  MixRatio,         // PHB
  MixMaterial,      // PHBCL
  MachineShift,     // JXTB
  MachineMaterial,  // JXTBCL
  UtilityPrice,     // FDJ, SDJ, DDJ
  SandStone,        // SSL
  SandStoneStep,    // SSLGX
  SpecialtyItem,    // QTZYXM
};
inline constexpr int kRecordKindCount = 15;

struct RecordLayout {
  RecordKind kind;
  std::string_view name;  // plain English name of the kind
  std::uint32_t size;
  std::span<const FieldDef> fields;
  bool hasUid;  // every kind but the specialty item begins with its UID

  const FieldDef* find(std::string_view fieldName) const;
};

const RecordLayout& layoutOf(RecordKind kind);

}  // namespace varnok
