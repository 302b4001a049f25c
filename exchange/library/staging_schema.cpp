/*
 * Builds the column lists of the 31 staging tables once and hands them out by reference. Each
 * table starts with the Handle and PHandle integers and the UID GUID that with() prepends, then
 * its own columns. The item, resource, fee and price layouts are shared by several tables through
 * small builder functions. build() lists the tables in the order of Tbl, because tableDef()
 * indexes the vector by the enumerator, so a table added here must also go into Tbl at the same
 * place and be counted in kTableCount.
 */
#include "exchange/library/staging_schema.h"

namespace varnok::exlib {
namespace {

using C = Column;
// One-letter aliases keep the long column lists readable; a Column given without a third value has
// size 0.
constexpr ColType I = ColType::Int, V = ColType::Varchar, T = ColType::Text, D = ColType::Double,
                  B = ColType::Bit;

// Returns the three key columns followed by further in the given order; with({}) yields only the
// key columns, which is all Project has.
std::vector<Column> with(std::vector<Column> further) {
  std::vector<Column> all{{"Handle", I}, {"PHandle", I}, {"UID", ColType::Guid}};
  all.insert(all.end(), further.begin(), further.end());
  return all;
}

// Item layout shared by JZBF, JDBF, JSBF and CSXM: 3 key columns plus these 38 make 41, the
// kMaxColumns the reader sizes its rows for, and the reader appends values in exactly this order.
std::vector<Column> itemColumns() {
  return with({{"OrdCode", V, 30}, {"Code", V, 30}, {"Type", V, 20}, {"Name", T}, {"Attr", T},
               {"Unit", V, 20}, {"Ratio", D}, {"Fomulas", V, 255}, {"Quantity", D}, {"Rate", D},
               {"Total", D}, {"EquipmentRate", D}, {"EquipmentTotal", D}, {"RateClass", I},
               {"Labor", D}, {"Machine", D}, {"Material", D}, {"Other", D}, {"Measures", D},
               {"Overhead", D}, {"Fees", D}, {"Profit", D}, {"LaborReserve", D},
               {"Materialreserve", D}, {"Taxes", D}, {"RatePrivilege", D}, {"Remark", V, 255},
               {"Variable", V, 100}, {"Mainflag", B}, {"RateGroup", V, 255}, {"DEID", I},
               {"TechnicalTerm", V, 255}, {"ArchitecturePriceUpper", D},
               {"ArchitecturePriceLower", D}, {"EquipmentPriceUpper", D},
               {"EquipmentPriceLower", D}, {"BRate", D}, {"BEquipmentRate", D}});
}
// Resource-line layout of the four _DEHL tables; the reader fills these ten columns in this order
// from the line and the resource catalogue.
std::vector<Column> resourceColumns() {
  return with({{"OrdCode", V, 30}, {"Code", V, 30}, {"Name", V, 255}, {"Spe", V, 255},
               {"Unit", V, 20}, {"Quantity", D}, {"Price", D}, {"LimitedPrice", D},
               {"Remark", V, 255}, {"ResourceType", V, 255}});
}
// Fee-line layout of the four _DEQF tables, with FeeID as the one integer column.
std::vector<Column> feeColumns() {
  return with({{"OrdCode", V, 30}, {"Name", V, 255}, {"Unit", V, 20}, {"Rate", D}, {"Total", D},
               {"Remark", V, 255}, {"Formula", V, 255}, {"FeeID", I}});
}
// Returned without the key columns so that build() can extend it for CJHZ before with() adds them;
// ZYCL uses it unchanged.
std::vector<Column> zyclFurther() {
  return {{"OrdCode", V, 30}, {"Code", V, 30}, {"Name", V, 255}, {"Spe", V, 255}, {"Unit", V, 20},
          {"Quantity", D}, {"Price", D}, {"LimitedPrice", D}, {"MaterialsBC", D}, {"TC", V, 30},
          {"Remark", V, 255}};
}
// Shared by FDJ, SDJ and DDJ, which have identical layouts.
std::vector<Column> priceColumns() {
  return with({{"Code", V, 30}, {"Name", V, 255}, {"Unit", V, 20}, {"Fomulas", V, 255},
               {"Total", D}, {"Remark", V, 255}});
}

// The entries must stay in Tbl order. CJHZ is ZYCL's layout plus an integer ResourceType and a
// ResourceMark bit, whereas the resource-line tables keep ResourceType as Varchar.
std::vector<TableDef> build() {
  auto cjhz = zyclFurther();
  cjhz.push_back({"ResourceType", I});
  cjhz.push_back({"ResourceMark", B});
  return {
      {"Project", with({})},
      {"JBXX", with({{"OrdCode", V, 30}, {"Name", V, 255}, {"Unit", V, 20}, {"Content", V, 255},
                     {"Remark", V, 255}, {"Variable", V, 30}})},
      {"JZBF", itemColumns()}, {"JZBF_DEHL", resourceColumns()}, {"JZBF_DEQF", feeColumns()},
      {"JDBF", itemColumns()}, {"JDBF_DEHL", resourceColumns()}, {"JDBF_DEQF", feeColumns()},
      {"JSBF", itemColumns()}, {"JSBF_DEHL", resourceColumns()}, {"JSBF_DEQF", feeColumns()},
      {"CSXM", itemColumns()}, {"CSXM_DEHL", resourceColumns()}, {"CSXM_DEQF", feeColumns()},
      {"QTXM", with({{"OrdCode", V, 30}, {"Name", V, 255}, {"Unit", V, 20}, {"Quantity", V, 255},
                     {"Price", D}, {"Total", D}, {"Remark", V, 255}, {"Variable", V, 30},
                     {"iLevel", I}})},
      {"LXXM", with({{"OrdCode", V, 30}, {"Name", V, 255}, {"Spe", V, 255}, {"Unit", V, 20},
                     {"Quantity", V, 255}, {"Price", D}, {"Total", D}, {"Remark", V, 255},
                     {"Variable", V, 30}, {"iLevel", I}})},
      {"GCHZ", with({{"OrdCode", V, 30}, {"Code", V, 30}, {"Name", V, 255}, {"Unit", V, 20},
                     {"Total", D}, {"Remark", V, 255}, {"Variable", V, 30}, {"iLevel", I}})},
      {"ZYCL", with(zyclFurther())},
      {"CJHZ", with(cjhz)},
      {"JGCL", with({{"OrdCode", V, 30}, {"Code", V, 30}, {"Name", V, 255}, {"Spe", V, 255},
                     {"Unit", V, 20}, {"Quantity", D}, {"SupplyPrice", D}, {"YSPrice", D},
                     {"SupplyCondition", V, 255}, {"TC", V, 30}, {"Remark", V, 255}})},
      {"JGJX", with({{"OrdCode", V, 30}, {"Code", V, 30}, {"Name", V, 255}, {"Spe", V, 255},
                     {"Unit", V, 20}, {"Quantity", D}, {"Price", D}, {"LimitedPrice", D},
                     {"Remark", V, 255}})},
      {"PHB", with({{"OrdCode", V, 30}, {"Code", V, 30}, {"ConcreteStrength", V, 30},
                    {"CementStrength", V, 30}, {"Grading", V, 30}, {"WaterCementRatio", V, 30},
                    {"Cement", D}, {"Sand", D}, {"Pebble", D}, {"Water", D}, {"Admixture", D},
                    {"Additive", D}, {"Price", D}, {"ConcreteBC", D}, {"Remark", V, 255}})},
      {"PHB_CL", with({{"Code", V, 30}, {"Unit", V, 30}, {"LimitedPrice", D}, {"MaterialsBC", D}})},
      {"JXTB", with({{"OrdCode", V, 30}, {"Code", V, 30}, {"Name", V, 255}, {"Spe", V, 255},
                     {"FirstKindCost", D}, {"Labour", D}, {"Gasoline", D}, {"Diesel", D},
                     {"Electricity", D}, {"Wind", D}, {"Water", D}, {"Coal", D}, {"Firewood", D},
                     {"SecondKindCost", D}, {"Total", D}, {"MachineBC", D}, {"Remark", V, 255},
                     {"Depreciation", D}, {"Service", D}, {"Installation", D}, {"Mark", I}})},
      {"JXTB_CL", with({{"Code", V, 30}, {"Unit", V, 30}, {"LimitedPrice", D}})},
      {"FDJ", priceColumns()}, {"SDJ", priceColumns()}, {"DDJ", priceColumns()},
      {"SSL", with({{"Code", V, 30}, {"Name", V, 255}, {"Unit", V, 20}, {"Fomulas", V, 255},
                    {"Price", D}, {"Ratio", D}, {"Total", D}, {"Remark", V, 255}})},
      {"SSLGX", with({{"Code", V, 30}, {"Name", V, 255}, {"Fomulas", V, 255}, {"Price", D}})},
      {"FLSZ", with({{"Code", V, 30}, {"Name", V, 255}, {"MeasuresFee", D}, {"IndirectFee", D},
                     {"ProfitFee", D}, {"TaxesFee", D}, {"Remark", V, 255}})},
  };
}

}  // namespace

// The function-local static is built on the first call only, and C++ runs that initialisation once
// even if first calls overlap; the returned reference stays valid for the rest of the program.
const std::vector<TableDef>& stagingTables() {
  static const std::vector<TableDef> tables = build();
  return tables;
}

}  // namespace varnok::exlib
