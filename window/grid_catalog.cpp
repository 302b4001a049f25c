/*
 * Holds the fixed description of the project window's grids. For each binding kind, a table of
 * BoundField entries ties a caption to a record field, a field kind, a text width and a blank
 * value. A catalog ties each grid's component name to a binding kind, an optional table and a
 * slash-separated caption path. vocabulary() selects a field table by kind, and designColumns()
 * turns it into design-time columns with hidden UID and FlagLock columns added. createGrid()
 * builds a GridModel from those columns. The lookups by name scan these static arrays and return
 * the first match or nullptr.
 */
#include "window/grid_catalog.h"

#include <array>

#include "data/records.h"

namespace varnok {
namespace {

constexpr BoundField T(std::string_view n, const FieldDef& f, int width) { return {n, &f, FieldKind::Text, width}; }
constexpr BoundField L(std::string_view n, const FieldDef& f) { return {n, &f, FieldKind::LongText}; }
constexpr BoundField N(std::string_view n, const FieldDef& f, double blank) { return {n, &f, FieldKind::Number, 0, blank}; }
constexpr BoundField I(std::string_view n, const FieldDef& f, double blank) { return {n, &f, FieldKind::Integer, 0, blank}; }
constexpr BoundField B(std::string_view n, const FieldDef& f) { return {n, &f, FieldKind::Boolean}; }

// Entry order is the column order designColumns produces after the hidden columns. The captions
// are what findBoundField and fieldChoices use.
const BoundField kBasicInfo[] = {
    T("序号", jbxx::OrdCode, 30), T("项目名称", jbxx::Name, 255), T("单位", jbxx::Unit, 20),
    T("内容", jbxx::Content, 255), T("备注", jbxx::Remark, 255), T("引用号", jbxx::Variable, 255),
    T("必填项", jbxx::Required, 20),
};
// The numeric entries here pass -1 as their blank argument, while the summary and bill tables pass
// 0.
const BoundField kRate[] = {
    T("序号", flsz::Code, 30), T("费率名称", flsz::Name, 255),
    N("措施费上限", flsz::MeasuresUpper, -1), N("措施费下限", flsz::MeasuresLower, -1),
    N("管理费", flsz::MeasuresFee, -1), N("规费", flsz::IndirectFee, -1), N("利润", flsz::ProfitFee, -1),
    N("税金", flsz::TaxesFee, -1), N("单价优惠", flsz::PriceDiscount, -1), I("费率ID", flsz::RateId, -1),
    T("备注", flsz::Remark, 255), T("引用号", flsz::Reference, 30),
};
// kSummary, kOtherItems and kSporadicWork all bind oounit fields and share
// RecordKind::SummaryLine. They differ in which fields appear and in their order; for example,
// 型号规格 in kSporadicWork reuses oounit::Code.
const BoundField kSummary[] = {
    T("序号", oounit::OrdCode, 30), T("章次", oounit::Code, 255), T("项目名称", oounit::Name, 255),
    T("单位", oounit::Unit, 20), N("合计", oounit::Total, 0), T("备注", oounit::Remark, 255),
    T("引用号", oounit::Variable, 30), I("Level", oounit::Level, -1),
};
// 数量 is bound as text with width 255, so its design column is 160 wide and left-aligned rather
// than a right-aligned number.
const BoundField kOtherItems[] = {
    T("序号", oounit::OrdCode, 30), T("项目名称", oounit::Name, 255), T("单位", oounit::Unit, 20),
    T("数量", oounit::Quantity, 255), N("单价", oounit::Price, 0), N("合计", oounit::Total, 0),
    T("备注", oounit::Remark, 255), T("引用号", oounit::Variable, 30), I("Level", oounit::Level, -1),
};
const BoundField kSporadicWork[] = {
    T("序号", oounit::OrdCode, 30), T("项目名称", oounit::Name, 255), T("型号规格", oounit::Code, 255),
    T("单位", oounit::Unit, 20), T("数量", oounit::Quantity, 255), N("单价", oounit::Price, 0),
    N("合计", oounit::Total, 0), T("备注", oounit::Remark, 255), T("引用号", oounit::Variable, 30),
    I("Level", oounit::Level, -1),
};
// Two entries are LongText, giving 240-wide columns. 定额ID is written out in full because it sets
// BoundField's sixth member to true, which no helper can do.
const BoundField kBillItems[] = {
    T("序号", fbfx::OrdCode, 30), T("项目编码", fbfx::Code, 30), T("类别", fbfx::Type, 20),
    L("项目名称", fbfx::Name), L("项目特征", fbfx::Attr), T("单位", fbfx::Unit, 20),
    T("计算公式", fbfx::Fomulas, 255), N("系数", fbfx::Ratio, 0), N("数量", fbfx::Quantity, 0),
    N("建安单价", fbfx::Rate, 0), N("建安合价", fbfx::Total, 0), N("设备费单价", fbfx::EquipmentRate, 0),
    N("设备费合价", fbfx::EquipmentTotal, 0), N("人工费", fbfx::Labor, 0), N("材料费", fbfx::Material, 0),
    N("机械费", fbfx::Machine, 0), N("其他费", fbfx::Other, 0), N("措施费", fbfx::Measures, 0),
    N("管理费", fbfx::Overhead, 0), N("规费", fbfx::Fees, 0), N("利润", fbfx::Profit, 0),
    N("人工补差", fbfx::LaborReserve, 0), N("材料补差", fbfx::Materialreserve, 0), N("税金", fbfx::Taxes, 0),
    N("单价优惠", fbfx::RatePrivilege, 0), T("备注", fbfx::Remark, 255), T("变量", fbfx::Variable, 100),
    B("主要清单", fbfx::Mainflag), T("单价组合", fbfx::RateGroup, 255),
    BoundField{"定额ID", &fbfx::DEID, FieldKind::Integer, 0, 0, true}, I("取费类别", fbfx::RateClass, 0),
    T("主要技术条款编码", fbfx::TechnicalTerm, 255), N("建安单价上限", fbfx::ArchitecturePriceUpper, 0),
    N("建安单价下限", fbfx::ArchitecturePriceLower, 0), N("设备费单价上限", fbfx::EquipmentPriceUpper, 0),
    N("设备费单价下限", fbfx::EquipmentPriceLower, 0),
};
// The norm-content and fee-line tables serve the DEHL and DEQF grids, which carry no TableId in
// kGrids. Their numeric blanks are -1.
const BoundField kNormContents[] = {
    T("序号", dehl::OrdCode, 30), T("编码", dehl::Code, 30), T("材料名称", dehl::Name, 255),
    T("型号规格", dehl::Spe, 255), T("计量单位", dehl::Unit, 20), N("数量", dehl::Quantity, -1),
    N("单价", dehl::Price, -1), N("限价", dehl::LimitedPrice, -1), T("备注", dehl::Remark, 30),
    T("人材机类别", dehl::ResourceType, 30),
};
const BoundField kFeeLines[] = {
    T("序号", deqf::OrdCode, 30), T("费用名称", deqf::Name, 255), T("单位", deqf::Unit, 20),
    T("计算公式", deqf::Formula, 255), N("费率", deqf::Rate, -1), N("金额", deqf::Total, -1),
    T("备注", deqf::Remark, 255), I("费ID", deqf::FeeID, -1),
};
// This table binds rcj::IsPSCLORSB, the same field the evaluation dialog ticks on its material
// page.
const BoundField kMainMaterials[] = {
    T("序号", rcj::OrdCode, 30), T("编码", rcj::Code, 30), T("材料名称", rcj::Name, 255),
    T("型号规格", rcj::Spe, 255), T("计量单位", rcj::Unit, 20), N("数量", rcj::Quantity, 0),
    N("单价", rcj::Price, 0), N("限价", rcj::LimitedPrice, 0), N("材料补差", rcj::MaterialsBC, 0),
    T("特材", rcj::TC, 30), T("备注", rcj::Remark, 30), B("评审项", rcj::ReviewItem),
    B("招标提供的材料", rcj::IsZBCL), B("参与评审的材料或设备", rcj::IsPSCLORSB),
};
// kMaterialSummary, kOwnerMaterials and kOwnerMachines also bind rcj fields and map to
// RecordKind::Resource.
const BoundField kMaterialSummary[] = {
    T("序号", rcj::OrdCode, 30), T("编码", rcj::Code, 30), T("材料名称", rcj::Name, 255),
    T("型号规格", rcj::Spe, 255), T("计量单位", rcj::Unit, 20), N("数量", rcj::Quantity, 0),
    N("单价", rcj::Price, 0), N("限价", rcj::LimitedPrice, 0), N("材料补差", rcj::MaterialsBC, 0),
    T("特材", rcj::TC, 30), T("备注", rcj::Remark, 30), T("人材机类别", rcj::ResourceType, 30),
    B("ResourceMark", rcj::ResourceMark),
};
const BoundField kOwnerMaterials[] = {
    T("序号", rcj::OrdCode, 30), T("编码", rcj::Code, 30), T("材料名称", rcj::Name, 255),
    T("型号规格", rcj::Spe, 255), T("计量单位", rcj::Unit, 20), N("数量", rcj::Quantity, 0),
    N("供应单价", rcj::SupplyPrice, 0), N("预算价", rcj::YSPrice, 0), T("供应条件", rcj::SupplyCondition, 255),
    T("特材", rcj::TC, 30), T("备注", rcj::Remark, 30),
};
const BoundField kOwnerMachines[] = {
    T("序号", rcj::OrdCode, 30), T("编码", rcj::Code, 30), T("机械名称", rcj::Name, 255),
    T("型号规格", rcj::Spe, 255), T("单位", rcj::Unit, 20), N("数量", rcj::Quantity, 0),
    N("单价", rcj::Price, 0), N("限价", rcj::LimitedPrice, 0), T("备注", rcj::Remark, 30),
};
const BoundField kMixRatios[] = {
    T("序号", phb::OrdCode, 30), T("编码", phb::Code, 30), T("混凝土强度", phb::ConcreteStrength, 30),
    T("水泥强度", phb::CementStrength, 30), T("级配", phb::Grading, 30), T("水灰比", phb::WaterCementRatio, 30),
    N("水泥", phb::Cement, 0), N("砂", phb::Sand, 0), N("石", phb::Pebble, 0), N("水", phb::Water, 0),
    N("掺合料", phb::Admixture, 0), N("外加剂", phb::Additive, 0), N("单价", phb::Price, 0),
    N("补差", phb::ConcreteBC, 0), T("备注", phb::Remark, 255),
};
const BoundField kMachineShifts[] = {
    T("序号", jxtb::OrdCode, 30), T("编码", jxtb::Code, 30), T("机械名称", jxtb::Name, 255),
    T("型号规格", jxtb::Spe, 255), N("一类费用", jxtb::FirstKindCost, 0), N("人工", jxtb::Labour, 0),
    N("汽油", jxtb::Gasoline, 0), N("柴油", jxtb::Diesel, 0), N("电", jxtb::Electricity, 0),
    N("风", jxtb::Wind, 0), N("水", jxtb::Water, 0), N("煤", jxtb::Coal, 0), N("木柴", jxtb::Firewood, 0),
    N("二类费用", jxtb::SecondKindCost, 0), N("合计", jxtb::Total, 0), N("补差", jxtb::MachineBC, 0),
    T("备注", jxtb::Remark, 255), N("折旧费", jxtb::Depreciation, 0), N("维修费", jxtb::Service, 0),
    N("安拆费", jxtb::Installation, 0), I("标记", jxtb::Mark, -1),
};
const BoundField kUtility[] = {
    T("序号", fsd::Code, 30), T("名称", fsd::Name, 255), T("单位", fsd::Unit, 20),
    T("计算公式", fsd::Fomulas, 255), N("合计", fsd::Total, 0), T("备注", fsd::Remark, 255),
};
const BoundField kSandStone[] = {
    T("序号", ssl::Code, 30), T("名称", ssl::Name, 255), T("单位", ssl::Unit, 20),
    T("计算公式", ssl::Fomulas, 255), N("单价", ssl::Price, 0), N("系数", ssl::Ratio, 0),
    N("合计", ssl::Total, 0), T("备注", ssl::Remark, 255),
};
const BoundField kSandStoneSteps[] = {
    T("序号", sslgx::Code, 30), T("名称", sslgx::Name, 255), L("单价组成", sslgx::Fomulas),
    N("单价", sslgx::Price, 0),
};
const BoundField kSpecialty[] = {
    T("名称", qtzyxm::Name, 255), T("内容", qtzyxm::Content, 255), T("文件名", qtzyxm::FileName, 255),
};

using BK = BindingKind;
// Names are the component names that findGrid matches. Eight DEHL/DEQF grids have std::nullopt as
// their table, and the Utility vocabulary is shared by the FDJ, SDJ and DDJ grids.
const GridInfo kGrids[] = {
    {"DataViewjbxx", BK::BasicInfo, TableId::JBXX, "基本信息/基本信息"},
    {"DataViewflsz", BK::Rate, TableId::FLSZ, "费率设置"},
    {"DataViewgchz", BK::Summary, TableId::GCHZ, "工程汇总"},
    {"DataViewqtxm", BK::OtherItems, TableId::QTXM, "其他项目"},
    {"DataViewlxxm", BK::SporadicWork, TableId::LXXM, "零星工作"},
    {"DataViewJZGC", BK::BillItems, TableId::JZGC, "分类分项/建筑工程"},
    {"DataViewJDGC", BK::BillItems, TableId::JDGC, "分类分项/机电设备及安装工程"},
    {"DataViewJSGC", BK::BillItems, TableId::JSGC, "分类分项/金属结构及安装工程"},
    {"DataViewCSXM", BK::BillItems, TableId::CSXM, "措施项目"},
    {"DataViewJZ_DEHL", BK::NormContents, std::nullopt, "分类分项/建筑工程/定额含量"},
    {"DataViewJZ_DEQF", BK::FeeLines, std::nullopt, "分类分项/建筑工程/定额取费"},
    {"DataViewJD_DEHL", BK::NormContents, std::nullopt, "分类分项/机电设备及安装工程/定额含量"},
    {"DataViewJD_DEQF", BK::FeeLines, std::nullopt, "分类分项/机电设备及安装工程/定额取费"},
    {"DataViewJS_DEHL", BK::NormContents, std::nullopt, "分类分项/金属结构及安装工程/定额含量"},
    {"DataViewJS_DEQF", BK::FeeLines, std::nullopt, "分类分项/金属结构及安装工程/定额取费"},
    {"DataViewCS_DEHL", BK::NormContents, std::nullopt, "措施项目/定额含量"},
    {"DataViewCS_DEQF", BK::FeeLines, std::nullopt, "措施项目/定额取费"},
    {"DataViewRcjzycl", BK::MainMaterials, TableId::ZYCL, "工料分析/主要材料"},
    {"DataViewRcjhz", BK::MaterialSummary, TableId::CJHZ, "工料分析/人材机汇总"},
    {"DataViewRcjjgcl", BK::OwnerMaterials, TableId::JGCL, "工料分析/甲供材料"},
    {"DataViewRcjjgjx", BK::OwnerMachines, TableId::JGJX, "工料分析/甲供机械"},
    {"DataViewRcjphb", BK::MixRatios, TableId::PHB, "工料分析/混凝土砂浆配合比"},
    {"DataViewRcjjxtb", BK::MachineShifts, TableId::JXTB, "工料分析/施工机械台班"},
    {"DataViewFDJ", BK::Utility, TableId::FDJ, "风水电/风单价"},
    {"DataViewSDJ", BK::Utility, TableId::SDJ, "风水电/水单价"},
    {"DataViewDDJ", BK::Utility, TableId::DDJ, "风水电/电单价"},
    {"DataViewSSL", BK::SandStone, TableId::SSL, "风水电/砂石料"},
    {"DataViewSSLGX", BK::SandStoneSteps, TableId::SSLGX, "风水电/砂石料工序"},
    {"DataViewqtzyxm", BK::Specialty, TableId::QTZYXM, "其他专业项目"},
};

// Width depends on the kind. For example, T(...,30) gives 70, T(...,255) gives 160 and any Number
// gives 90. The last return is reached only for a kind value outside the enum.
int designWidth(const BoundField& f) {
  switch (f.kind) {
    case FieldKind::Text: return f.width <= 30 ? 70 : 160;
    case FieldKind::LongText: return 240;
    case FieldKind::Number: return 90;
    case FieldKind::Integer:
    case FieldKind::Boolean: return 60;
  }
  return 80;
}

std::string componentName(std::string_view fieldName) {
  std::string s = "col";
  s += fieldName;
  // Only the first letter after "col" is upper-cased, and only when it is an ASCII lowercase
  // letter. So "name" becomes "colName", while "OrdCode" stays "colOrdCode".
  if (s.size() > 3 && s[3] >= 'a' && s[3] <= 'z') s[3] = static_cast<char>(s[3] - 'a' + 'A');
  return s;
}

// Caption and design caption get the same text and the width is fixed at 60. Every other member
// keeps GridColumn's default.
GridColumn hiddenColumn(std::string name, std::string_view caption) {
  GridColumn c;
  c.name = std::move(name);
  c.designCaption = c.caption = std::string(caption);
  c.width = 60;
  return c;
}

}  // namespace

// The arrays convert to spans over static storage. An unmatched kind value yields an empty span
// and therefore no fields.
std::span<const BoundField> vocabulary(BindingKind kind) {
  switch (kind) {
    case BK::BasicInfo: return kBasicInfo;
    case BK::Rate: return kRate;
    case BK::Summary: return kSummary;
    case BK::OtherItems: return kOtherItems;
    case BK::SporadicWork: return kSporadicWork;
    case BK::BillItems: return kBillItems;
    case BK::NormContents: return kNormContents;
    case BK::FeeLines: return kFeeLines;
    case BK::MainMaterials: return kMainMaterials;
    case BK::MaterialSummary: return kMaterialSummary;
    case BK::OwnerMaterials: return kOwnerMaterials;
    case BK::OwnerMachines: return kOwnerMachines;
    case BK::MixRatios: return kMixRatios;
    case BK::MachineShifts: return kMachineShifts;
    case BK::Utility: return kUtility;
    case BK::SandStone: return kSandStone;
    case BK::SandStoneSteps: return kSandStoneSteps;
    case BK::Specialty: return kSpecialty;
  }
  return {};
}

// Linear scan by caption: the first match wins, and nullptr means the caption is not in this
// kind's table.
const BoundField* findBoundField(BindingKind kind, std::string_view name) {
  for (const auto& f : vocabulary(kind))
    if (f.name == name) return &f;
  return nullptr;
}

std::vector<std::string> fieldChoices(BindingKind kind) {
  // The list always begins with an empty choice, and Specialty gets only that. Every other kind
  // adds its captions, then GUID and FlagLock, so BasicInfo yields 1 + 7 + 2 = 10 choices.
  std::vector<std::string> out{""};
  if (kind == BK::Specialty) return out;
  for (const auto& f : vocabulary(kind)) out.emplace_back(f.name);
  out.emplace_back("GUID");
  out.emplace_back("FlagLock");
  return out;
}

// Several binding kinds share one RecordKind; the three oounit tables all give SummaryLine. The
// last return is reached only for an unmatched value.
RecordKind recordKindOf(BindingKind kind) {
  switch (kind) {
    case BK::BasicInfo: return RecordKind::BasicInfo;
    case BK::Rate: return RecordKind::Rate;
    case BK::Summary:
    case BK::OtherItems:
    case BK::SporadicWork: return RecordKind::SummaryLine;
    case BK::BillItems: return RecordKind::BillItem;
    case BK::NormContents: return RecordKind::NormContent;
    case BK::FeeLines: return RecordKind::FeeLine;
    case BK::MainMaterials:
    case BK::MaterialSummary:
    case BK::OwnerMaterials:
    case BK::OwnerMachines: return RecordKind::Resource;
    case BK::MixRatios: return RecordKind::MixRatio;
    case BK::MachineShifts: return RecordKind::MachineShift;
    case BK::Utility: return RecordKind::UtilityPrice;
    case BK::SandStone: return RecordKind::SandStone;
    case BK::SandStoneSteps: return RecordKind::SandStoneStep;
    case BK::Specialty: return RecordKind::SpecialtyItem;
  }
  return RecordKind::BasicInfo;
}

// The span views the static kGrids array, so it stays valid for the life of the program.
std::span<const GridInfo> gridCatalog() { return kGrids; }

const GridInfo* findGrid(std::string_view name) {
  for (const auto& g : kGrids)
    if (g.name == name) return &g;
  return nullptr;
}

// Columns come out as colUID, then colFlagLock, then the fields. Specialty has no UID column and
// puts FlagLock last instead.
std::vector<GridColumn> designColumns(const GridInfo& grid) {
  std::vector<GridColumn> cols;
  const bool specialty = grid.kind == BK::Specialty;
  if (!specialty) {
    cols.push_back(hiddenColumn("colUID", kUidCaption));
    cols.push_back(hiddenColumn("colFlagLock", kFlagLockCaption));
  }
  for (const auto& f : vocabulary(grid.kind)) {
    GridColumn c;
    c.name = componentName(f.field->name);
    c.designCaption = c.caption = std::string(f.name);
    c.width = designWidth(f);
    const bool numeric = f.kind == FieldKind::Number || f.kind == FieldKind::Integer;
    // Numbers and integers align right, booleans centre, and text aligns left.
    c.hAlign = numeric ? HAlign::Right : f.kind == FieldKind::Boolean ? HAlign::Center : HAlign::Left;
    // The tag records the kind: 2 for a decimal number, 1 for an integer, 0 otherwise.
    c.tag = f.kind == FieldKind::Number ? 2 : f.kind == FieldKind::Integer ? 1 : 0;
    cols.push_back(std::move(c));
  }
  if (specialty) cols.push_back(hiddenColumn("colFlagLock", kFlagLockCaption));
  // Positions are assigned once every column is in place, so they equal the final indices.
  // BasicInfo gets 0 to 8, and Specialty gets 0 to 3 with FlagLock at 3.
  for (size_t i = 0; i < cols.size(); ++i) cols[i].designPosition = static_cast<int>(i);
  return cols;
}

// Each call builds a new model from the static tables, and the caller owns the returned pointer.
std::unique_ptr<GridModel> createGrid(const GridInfo& grid) {
  return std::make_unique<GridModel>(std::string(grid.name), designColumns(grid));
}

}  // namespace varnok
