/*
 * Builds the layout table of the fifteen record kinds from the field tables, and checks at compile
 * time that each field table lies in offset order, without overlap, inside its record. layoutOf
 * indexes the table by the enum value, so the rows must follow the enum order, and find looks up
 * one field of a layout by name.
 */
#include "data/records.h"

#include <stdexcept>

namespace varnok {
namespace {

// A field must start at or after the previous field's end, and gaps are allowed; e.g. jbxx OrdCode
// at 20 takes 31 bytes and ends at 51, where Name starts, while flsz Name ends at 307 and
// MeasuresUpper starts at 312.
constexpr bool wellFormed(std::span<const FieldDef> fields, std::uint32_t size) {
  std::uint32_t end = 0;
  for (const auto& f : fields) {
    if (f.offset < end || f.end() > size) return false;
    end = f.end();
  }
  return true;
}

// Row i must describe RecordKind value i.
constexpr RecordLayout kLayouts[] = {
    {RecordKind::BasicInfo, "basic information", jbxx::kSize, jbxx::kFields, true},
    {RecordKind::Rate, "rate", flsz::kSize, flsz::kFields, true},
    {RecordKind::SummaryLine, "summary line", oounit::kSize, oounit::kFields, true},
    {RecordKind::BillItem, "bill item", fbfx::kSize, fbfx::kFields, true},
    {RecordKind::FeeLine, "fee line", deqf::kSize, deqf::kFields, true},
    {RecordKind::NormContent, "norm content", dehl::kSize, dehl::kFields, true},
    {RecordKind::Resource, "resource", rcj::kSize, rcj::kFields, true},
    {RecordKind::MixRatio, "mix ratio", phb::kSize, phb::kFields, true},
    {RecordKind::MixMaterial, "mix material", phbcl::kSize, phbcl::kFields, true},
    {RecordKind::MachineShift, "machine shift", jxtb::kSize, jxtb::kFields, true},
    {RecordKind::MachineMaterial, "machine material", jxtbcl::kSize, jxtbcl::kFields, true},
    {RecordKind::UtilityPrice, "utility price", fsd::kSize, fsd::kFields, true},
    {RecordKind::SandStone, "sand and stone", ssl::kSize, ssl::kFields, true},
    {RecordKind::SandStoneStep, "sand and stone step", sslgx::kSize, sslgx::kFields, true},
    {RecordKind::SpecialtyItem, "specialty item", qtzyxm::kSize, qtzyxm::kFields, false},
};

static_assert(wellFormed(jbxx::kFields, jbxx::kSize));
static_assert(wellFormed(flsz::kFields, flsz::kSize));
static_assert(wellFormed(oounit::kFields, oounit::kSize));
static_assert(wellFormed(fbfx::kFields, fbfx::kSize));
static_assert(wellFormed(deqf::kFields, deqf::kSize));
static_assert(wellFormed(dehl::kFields, dehl::kSize));
static_assert(wellFormed(rcj::kFields, rcj::kSize));
static_assert(wellFormed(phb::kFields, phb::kSize));
static_assert(wellFormed(phbcl::kFields, phbcl::kSize));
static_assert(wellFormed(jxtb::kFields, jxtb::kSize));
static_assert(wellFormed(jxtbcl::kFields, jxtbcl::kSize));
static_assert(wellFormed(fsd::kFields, fsd::kSize));
static_assert(wellFormed(ssl::kFields, ssl::kSize));
static_assert(wellFormed(sslgx::kFields, sslgx::kSize));
static_assert(wellFormed(qtzyxm::kFields, qtzyxm::kSize));

}  // namespace

const RecordLayout& layoutOf(RecordKind kind) {
  const auto& layout = kLayouts[static_cast<int>(kind)];
  // A misplaced row raises at lookup instead of handing out another kind's layout.
  if (layout.kind != kind) throw std::logic_error("record layout table out of order");
  return layout;
}

// A linear search by exact, case-sensitive name that returns the first match, or nullptr when
// there is none; e.g. find("Unit") on jxtb gives nullptr because its field is named "unit".
const FieldDef* RecordLayout::find(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

}  // namespace varnok
