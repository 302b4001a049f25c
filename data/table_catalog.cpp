/*
 * Describes the 23 sub-project tables in one constexpr array and answers lookups on it. Entries
 * sit in TableId order, which a compile-time check enforces, so tableInfo indexes the array by
 * enum value instead of searching. tableByCode scans the array linearly by block name.
 * exchangeFieldName adds the one per-table field rename used when records are exchanged.
 */
#include "data/table_catalog.h"

#include "data/records.h"

namespace varnok {

namespace {
using K = RecordKind;
// Each entry pairs a table with its block code, its caption, the record kind of its rows and the
// text shown while it is saved; several tables share a kind, for example JZGC, JDGC, JSGC and CSXM
// all hold bill items.
constexpr std::array<TableInfo, kTableCount> kCatalog{{
    {TableId::JBXX, "JBXX", "基本信息", K::BasicInfo, "正在保存基本信息数据..."},
    {TableId::FLSZ, "FLSZ", "费率设置", K::Rate, "正在保存费率设置数据..."},
    {TableId::GCHZ, "GCHZ", "工程汇总", K::SummaryLine, "正在保存工程汇总数据..."},
    {TableId::QTXM, "QTXM", "其他项目", K::SummaryLine, "正在保存其他项目数据..."},
    {TableId::LXXM, "LXXM", "零星项目", K::SummaryLine, "正在保存零星项目数据..."},
    {TableId::JZGC, "JZGC", "建筑工程", K::BillItem, "正在保存建筑工程数据..."},
    {TableId::JDGC, "JDGC", "机电工程", K::BillItem, "正在保存机电工程数据..."},
    {TableId::JSGC, "JSGC", "金属工程", K::BillItem, "正在保存金属工程数据..."},
    {TableId::CSXM, "CSXM", "措施项目", K::BillItem, "正在保存措施项目数据..."},
    {TableId::ZYCL, "ZYCL", "主要材料", K::Resource, "正在保存主要材料数据..."},
    {TableId::CJHZ, "CJHZ", "材机汇总", K::Resource, "正在保存材机汇总数据..."},
    {TableId::JGCL, "JGCL", "甲供材料", K::Resource, "正在保存甲供材料数据..."},
    {TableId::JGJX, "JGJX", "甲供机械", K::Resource, "正在保存甲供机械数据..."},
    {TableId::PHB, "PHB", "配合比", K::MixRatio, "正在保存配合比数据..."},
    {TableId::PHBCL, "PHBCL", "配合比材料", K::MixMaterial, "正在保存配合比材料数据..."},
    {TableId::JXTB, "JXTB", "机械台班", K::MachineShift, "正在保存机械台班数据..."},
    {TableId::JXTBCL, "JXTBCL", "机械台班材料", K::MachineMaterial, "正在保存机械台班材料数据..."},
    {TableId::FDJ, "FDJ", "风单价", K::UtilityPrice, "正在保存风单价数据..."},
    {TableId::SDJ, "SDJ", "水单价", K::UtilityPrice, "正在保存水单价数据..."},
    {TableId::DDJ, "DDJ", "电单价", K::UtilityPrice, "正在保存电电价数据..."},
    {TableId::SSL, "SSL", "砂石料单价", K::SandStone, "正在保存砂石料单价数据..."},
    {TableId::SSLGX, "SSLGX", "砂石料工序", K::SandStoneStep, "正在保存砂石料工序数据..."},
    {TableId::QTZYXM, "QTZYXM", "其他专业项目", K::SpecialtyItem, "正在保存其他主要项目数据..."},
}};

// Requires entry i to carry TableId i, so inserting or reordering a row without matching the enum
// fails the build instead of misdirecting tableInfo.
constexpr bool catalogInOrder() {
  for (int i = 0; i < kTableCount; ++i)
    if (static_cast<int>(kCatalog[static_cast<size_t>(i)].id) != i) return false;
  return true;
}
static_assert(catalogInOrder());
}  // namespace

const std::array<TableInfo, kTableCount>& tableCatalog() { return kCatalog; }

// Runs in constant time because of the ordering check; id must be one of the enum's 23
// enumerators.
const TableInfo& tableInfo(TableId id) { return kCatalog[static_cast<size_t>(id)]; }

// Returns nullopt for an unknown code; the comparison is exact and case-sensitive, so "jbxx" finds
// nothing.
std::optional<TableId> tableByCode(std::string_view code) {
  for (const auto& t : kCatalog)
    if (t.code == code) return t.id;
  return std::nullopt;
}

std::string_view exchangeFieldName(TableId table, const FieldDef& field) {
  // Offset and name are both compared, so only the summary-line Code field matches; every other
  // table and field keeps its own name.
  if (table == TableId::LXXM && field.offset == oounit::Code.offset && field.name == oounit::Code.name) return "Spe";
  return field.name;
}

}  // namespace varnok
