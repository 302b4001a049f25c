/*
 * Each namespace describes one record kind: kSize bytes per record, one FieldDef per field with
 * its name, byte offset, type, text capacity and whether a new record starts with the not-set
 * value, and kFields listing those fields in offset order. record_layout.cpp builds the layout
 * table from kSize and kFields and rejects at compile time any kFields whose fields overlap or
 * pass kSize, so a new field needs both its constant and a place in kFields. Bytes between fields,
 * and after the last one, belong to no field. Every kind except qtzyxm starts with a 16-byte UID
 * and an Int32 flaglock at 16.
 */
#pragma once
// Field tables of the 15 record kinds: the byte layouts of the table files.
#include "data/record_layout.h"

namespace varnok {

// basic information record, 1120 bytes
namespace jbxx {
// Required takes 21 bytes, from 1096 to 1116, so three bytes remain before 1120.
inline constexpr std::uint32_t kSize = 1120;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
// Marked newNotSet, so a new record holds the not-set integer here rather than zero; the text
// fields of the kind carry no mark.
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
// A ShortString of 30 takes 31 bytes, 20 to 50, with its length byte first, so Name begins at 51.
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
// Takes 256 bytes, 51 to 306, and each following ShortString starts where the previous one ends:
// Unit 307 plus 21 is 328, Content ends at 584, Remark at 840 and Variable at 1096.
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 307, FieldType::ShortString, 20};
inline constexpr FieldDef Content{"Content", 328, FieldType::ShortString, 255};
inline constexpr FieldDef Remark{"Remark", 584, FieldType::ShortString, 255};
inline constexpr FieldDef Variable{"Variable", 840, FieldType::ShortString, 255};
inline constexpr FieldDef Required{"required", 1096, FieldType::ShortString, 20};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Name, Unit, Content, Remark, Variable, Required};
}  // namespace jbxx

// rate record, 664 bytes
namespace flsz {
inline constexpr std::uint32_t kSize = 664;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef Code{"Code", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
// Name ends at 307; the five bytes up to 312 are padding, and the seven doubles then run up to
// 368.
inline constexpr FieldDef MeasuresUpper{"measuresUpper", 312, FieldType::Double, 0, true};
inline constexpr FieldDef MeasuresLower{"measuresLower", 320, FieldType::Double, 0, true};
inline constexpr FieldDef MeasuresFee{"MeasuresFee", 328, FieldType::Double, 0, true};
inline constexpr FieldDef IndirectFee{"IndirectFee", 336, FieldType::Double, 0, true};
inline constexpr FieldDef ProfitFee{"ProfitFee", 344, FieldType::Double, 0, true};
inline constexpr FieldDef TaxesFee{"TaxesFee", 352, FieldType::Double, 0, true};
inline constexpr FieldDef PriceDiscount{"priceDiscount", 360, FieldType::Double, 0, true};
// RateId fills 368 to 371, and Remark then takes 256 bytes from 372 to 627.
inline constexpr FieldDef RateId{"rateId", 368, FieldType::Int32, 0, true};
inline constexpr FieldDef Remark{"Remark", 372, FieldType::ShortString, 255};
// Reference takes 31 bytes ending at 658, and five bytes pad up to 664.
inline constexpr FieldDef Reference{"reference", 628, FieldType::ShortString, 30};
inline constexpr FieldDef kFields[] = {UID, Flaglock, Code, Name, MeasuresUpper, MeasuresLower, MeasuresFee, IndirectFee, ProfitFee, TaxesFee, PriceDiscount, RateId, Remark, Reference};
}  // namespace flsz

// summary line record, 1152 bytes
namespace oounit {
inline constexpr std::uint32_t kSize = 1152;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 307, FieldType::ShortString, 20};
// Unit ends at 328, so Total follows without a gap.
inline constexpr FieldDef Total{"Total", 328, FieldType::Double, 0, true};
inline constexpr FieldDef Remark{"Remark", 336, FieldType::ShortString, 255};
inline constexpr FieldDef Variable{"Variable", 592, FieldType::ShortString, 30};
// Quantity is text here, 256 bytes from 623 to 878, unlike the Double Quantity of bill items;
// Price then starts at 880 after one byte of padding.
inline constexpr FieldDef Quantity{"Quantity", 623, FieldType::ShortString, 255};
inline constexpr FieldDef Price{"Price", 880, FieldType::Double, 0, true};
inline constexpr FieldDef Code{"Code", 888, FieldType::ShortString, 255};
// Level carries no newNotSet mark, unlike Total and Price; it fills 1144 to 1147, and four bytes
// pad up to 1152.
inline constexpr FieldDef Level{"Level", 1144, FieldType::Int32};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Name, Unit, Total, Remark, Variable, Quantity, Price, Code, Level};
}  // namespace oounit

// bill item record, 5536 bytes
namespace fbfx {
// The largest record, with two 2048-byte Text fields taking most of it.
inline constexpr std::uint32_t kSize = 5536;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Code{"Code", 51, FieldType::ShortString, 30};
// Type takes 21 bytes, ending at 103, where Name begins.
inline constexpr FieldDef Type{"Type", 82, FieldType::ShortString, 20};
// A Text field is a fixed 2048 bytes with no length byte, so Name runs from 103 to 2150 and Attr
// from 2151 to 4198.
inline constexpr FieldDef Name{"Name", 103, FieldType::Text, 2048};
inline constexpr FieldDef Attr{"Attr", 2151, FieldType::Text, 2048};
inline constexpr FieldDef Unit{"Unit", 4199, FieldType::ShortString, 20};
// Fomulas ends at 4476; Ratio starts at 4480 after four bytes of padding, and the seventeen
// doubles from Ratio to RatePrivilege fill 4480 to 4615.
inline constexpr FieldDef Fomulas{"Fomulas", 4220, FieldType::ShortString, 255};
inline constexpr FieldDef Ratio{"Ratio", 4480, FieldType::Double, 0, true};
inline constexpr FieldDef Quantity{"Quantity", 4488, FieldType::Double, 0, true};
inline constexpr FieldDef Rate{"Rate", 4496, FieldType::Double, 0, true};
inline constexpr FieldDef Total{"Total", 4504, FieldType::Double, 0, true};
inline constexpr FieldDef EquipmentRate{"EquipmentRate", 4512, FieldType::Double, 0, true};
inline constexpr FieldDef EquipmentTotal{"EquipmentTotal", 4520, FieldType::Double, 0, true};
inline constexpr FieldDef Labor{"Labor", 4528, FieldType::Double, 0, true};
inline constexpr FieldDef Machine{"Machine", 4536, FieldType::Double, 0, true};
inline constexpr FieldDef Material{"Material", 4544, FieldType::Double, 0, true};
inline constexpr FieldDef Other{"Other", 4552, FieldType::Double, 0, true};
inline constexpr FieldDef Measures{"Measures", 4560, FieldType::Double, 0, true};
inline constexpr FieldDef Overhead{"Overhead", 4568, FieldType::Double, 0, true};
inline constexpr FieldDef Fees{"Fees", 4576, FieldType::Double, 0, true};
inline constexpr FieldDef Profit{"Profit", 4584, FieldType::Double, 0, true};
inline constexpr FieldDef Materialreserve{"Materialreserve", 4592, FieldType::Double, 0, true};
inline constexpr FieldDef Taxes{"Taxes", 4600, FieldType::Double, 0, true};
inline constexpr FieldDef RatePrivilege{"RatePrivilege", 4608, FieldType::Double, 0, true};
inline constexpr FieldDef Remark{"Remark", 4616, FieldType::ShortString, 255};
// A capacity of 100 gives 101 bytes, 4872 to 4972, leaving Mainflag a single byte at 4973.
inline constexpr FieldDef Variable{"Variable", 4872, FieldType::ShortString, 100};
// One byte with no newNotSet mark, where zero reads false and any other byte true.
inline constexpr FieldDef Mainflag{"Mainflag", 4973, FieldType::Bool};
// RateGroup ends at 5229, and DEID starts at 5232 after two bytes of padding.
inline constexpr FieldDef RateGroup{"RateGroup", 4974, FieldType::ShortString, 255};
inline constexpr FieldDef DEID{"DEID", 5232, FieldType::Int32, 0, true};
inline constexpr FieldDef RateClass{"RateClass", 5236, FieldType::Int32, 0, true};
inline constexpr FieldDef TechnicalTerm{"TechnicalTerm", 5240, FieldType::ShortString, 255};
// LaborReserve and the four price bounds are the five doubles from 5496 to 5535, which end the
// record exactly at kSize.
inline constexpr FieldDef LaborReserve{"LaborReserve", 5496, FieldType::Double, 0, true};
inline constexpr FieldDef ArchitecturePriceUpper{"ArchitecturePriceUpper", 5504, FieldType::Double, 0, true};
inline constexpr FieldDef ArchitecturePriceLower{"ArchitecturePriceLower", 5512, FieldType::Double, 0, true};
inline constexpr FieldDef EquipmentPriceUpper{"EquipmentPriceUpper", 5520, FieldType::Double, 0, true};
inline constexpr FieldDef EquipmentPriceLower{"EquipmentPriceLower", 5528, FieldType::Double, 0, true};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Code, Type, Name, Attr, Unit, Fomulas, Ratio, Quantity, Rate, Total, EquipmentRate, EquipmentTotal, Labor, Machine, Material, Other, Measures, Overhead, Fees, Profit, Materialreserve, Taxes, RatePrivilege, Remark, Variable, Mainflag, RateGroup, DEID, RateClass, TechnicalTerm, LaborReserve, ArchitecturePriceUpper, ArchitecturePriceLower, EquipmentPriceUpper, EquipmentPriceLower};
}  // namespace fbfx

// fee line record, 864 bytes
namespace deqf {
inline constexpr std::uint32_t kSize = 864;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 307, FieldType::ShortString, 20};
// Rate and Total follow Unit, which ends at 328, without a gap.
inline constexpr FieldDef Rate{"Rate", 328, FieldType::Double, 0, true};
inline constexpr FieldDef Total{"Total", 336, FieldType::Double, 0, true};
inline constexpr FieldDef Remark{"Remark", 344, FieldType::ShortString, 255};
inline constexpr FieldDef Formula{"Formula", 600, FieldType::ShortString, 255};
// FeeID takes 856 to 859 after Formula's 256 bytes from 600, and four bytes pad up to 864.
inline constexpr FieldDef FeeID{"FeeID", 856, FieldType::Int32, 0, true};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Name, Unit, Rate, Total, Remark, Formula, FeeID};
}  // namespace deqf

// norm content record, 704 bytes
namespace dehl {
inline constexpr std::uint32_t kSize = 704;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Code{"Code", 51, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 82, FieldType::ShortString, 255};
inline constexpr FieldDef Spe{"Spe", 338, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 594, FieldType::ShortString, 20};
// Unit ends at 615, so one byte pads before Quantity at 616.
inline constexpr FieldDef Quantity{"Quantity", 616, FieldType::Double, 0, true};
inline constexpr FieldDef Price{"Price", 624, FieldType::Double, 0, true};
inline constexpr FieldDef LimitedPrice{"LimitedPrice", 632, FieldType::Double, 0, true};
// Up to LimitedPrice the fields sit at the same offsets as in rcj; from 640 this kind holds Remark
// and ResourceType, 31 bytes each, ending at 702, with two bytes of padding up to 704.
inline constexpr FieldDef Remark{"Remark", 640, FieldType::ShortString, 30};
inline constexpr FieldDef ResourceType{"ResourceType", 671, FieldType::ShortString, 30};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Code, Name, Spe, Unit, Quantity, Price, LimitedPrice, Remark, ResourceType};
}  // namespace dehl

// resource record, 1024 bytes
namespace rcj {
inline constexpr std::uint32_t kSize = 1024;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Code{"Code", 51, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 82, FieldType::ShortString, 255};
inline constexpr FieldDef Spe{"Spe", 338, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 594, FieldType::ShortString, 20};
inline constexpr FieldDef Quantity{"Quantity", 616, FieldType::Double, 0, true};
inline constexpr FieldDef Price{"Price", 624, FieldType::Double, 0, true};
inline constexpr FieldDef LimitedPrice{"LimitedPrice", 632, FieldType::Double, 0, true};
// At 640, where the rcj and dehl layouts part.
inline constexpr FieldDef MaterialsBC{"MaterialsBC", 640, FieldType::Double, 0, true};
// TC and Remark take 31 bytes each, 648 to 709, and SupplyPrice starts at 712 after two bytes of
// padding.
inline constexpr FieldDef TC{"TC", 648, FieldType::ShortString, 30};
inline constexpr FieldDef Remark{"Remark", 679, FieldType::ShortString, 30};
inline constexpr FieldDef SupplyPrice{"SupplyPrice", 712, FieldType::Double, 0, true};
inline constexpr FieldDef YSPrice{"YSPrice", 720, FieldType::Double, 0, true};
inline constexpr FieldDef SupplyCondition{"SupplyCondition", 728, FieldType::ShortString, 255};
inline constexpr FieldDef ResourceType{"ResourceType", 984, FieldType::ShortString, 30};
// Four one-byte Bools at 1015 to 1018, none marked newNotSet; the record pads from 1019 up to
// 1024.
inline constexpr FieldDef ReviewItem{"reviewItem", 1015, FieldType::Bool};
inline constexpr FieldDef IsZBCL{"IsZBCL", 1016, FieldType::Bool};
inline constexpr FieldDef IsPSCLORSB{"IsPSCLORSB", 1017, FieldType::Bool};
inline constexpr FieldDef ResourceMark{"ResourceMark", 1018, FieldType::Bool};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Code, Name, Spe, Unit, Quantity, Price, LimitedPrice, MaterialsBC, TC, Remark, SupplyPrice, YSPrice, SupplyCondition, ResourceType, ReviewItem, IsZBCL, IsPSCLORSB, ResourceMark};
}  // namespace rcj

// mix ratio record, 560 bytes
namespace phb {
inline constexpr std::uint32_t kSize = 560;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Code{"Code", 51, FieldType::ShortString, 30};
inline constexpr FieldDef ConcreteStrength{"ConcreteStrength", 82, FieldType::ShortString, 30};
inline constexpr FieldDef CementStrength{"CementStrength", 113, FieldType::ShortString, 30};
inline constexpr FieldDef Grading{"Grading", 144, FieldType::ShortString, 30};
// WaterCementRatio is text ending at 206, and Cement starts at 208 after two bytes of padding.
inline constexpr FieldDef WaterCementRatio{"WaterCementRatio", 175, FieldType::ShortString, 30};
// The eight doubles from Cement to ConcreteBC fill 208 to 271.
inline constexpr FieldDef Cement{"Cement", 208, FieldType::Double, 0, true};
inline constexpr FieldDef Sand{"Sand", 216, FieldType::Double, 0, true};
inline constexpr FieldDef Pebble{"Pebble", 224, FieldType::Double, 0, true};
inline constexpr FieldDef Water{"Water", 232, FieldType::Double, 0, true};
inline constexpr FieldDef Admixture{"Admixture", 240, FieldType::Double, 0, true};
inline constexpr FieldDef Additive{"Additive", 248, FieldType::Double, 0, true};
inline constexpr FieldDef Price{"Price", 256, FieldType::Double, 0, true};
inline constexpr FieldDef ConcreteBC{"ConcreteBC", 264, FieldType::Double, 0, true};
inline constexpr FieldDef Remark{"Remark", 272, FieldType::ShortString, 255};
// Remark ends at 528, leaving 24 unused bytes before ReservedNumber at 552.
inline constexpr FieldDef ReservedNumber{"reservedNumber", 552, FieldType::Double, 0, true};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Code, ConcreteStrength, CementStrength, Grading, WaterCementRatio, Cement, Sand, Pebble, Water, Admixture, Additive, Price, ConcreteBC, Remark, ReservedNumber};
}  // namespace phb

// mix material record, 88 bytes
namespace phbcl {
inline constexpr std::uint32_t kSize = 88;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
// No OrdCode, so Code follows flaglock directly: Code 20 to 50, Unit 51 to 71 and doubles from 72,
// with no padding anywhere.
inline constexpr FieldDef Code{"Code", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Unit{"Unit", 51, FieldType::ShortString, 20};
inline constexpr FieldDef LimitedPrice{"LimitedPrice", 72, FieldType::Double, 0, true};
inline constexpr FieldDef MaterialsBC{"MaterialsBC", 80, FieldType::Double, 0, true};
inline constexpr FieldDef kFields[] = {UID, Flaglock, Code, Unit, LimitedPrice, MaterialsBC};
}  // namespace phbcl

// machine shift record, 1008 bytes
namespace jxtb {
inline constexpr std::uint32_t kSize = 1008;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef OrdCode{"OrdCode", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Code{"Code", 51, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 82, FieldType::ShortString, 255};
inline constexpr FieldDef Spe{"Spe", 338, FieldType::ShortString, 255};
// Named "unit" in lower case, unlike the other kinds' "Unit", so a name search for "Unit" misses
// this field.
inline constexpr FieldDef Unit{"unit", 594, FieldType::ShortString, 20};
// Twelve doubles, from FirstKindCost to MachineBC, fill 616 to 711.
inline constexpr FieldDef FirstKindCost{"FirstKindCost", 616, FieldType::Double, 0, true};
inline constexpr FieldDef Labour{"Labour", 624, FieldType::Double, 0, true};
inline constexpr FieldDef Gasoline{"Gasoline", 632, FieldType::Double, 0, true};
inline constexpr FieldDef Diesel{"Diesel", 640, FieldType::Double, 0, true};
inline constexpr FieldDef Electricity{"Electricity", 648, FieldType::Double, 0, true};
inline constexpr FieldDef Wind{"Wind", 656, FieldType::Double, 0, true};
inline constexpr FieldDef Water{"Water", 664, FieldType::Double, 0, true};
inline constexpr FieldDef Coal{"Coal", 672, FieldType::Double, 0, true};
inline constexpr FieldDef Firewood{"Firewood", 680, FieldType::Double, 0, true};
inline constexpr FieldDef SecondKindCost{"SecondKindCost", 688, FieldType::Double, 0, true};
inline constexpr FieldDef Total{"Total", 696, FieldType::Double, 0, true};
inline constexpr FieldDef MachineBC{"MachineBC", 704, FieldType::Double, 0, true};
inline constexpr FieldDef Remark{"Remark", 712, FieldType::ShortString, 255};
inline constexpr FieldDef PriceNumber{"priceNumber", 968, FieldType::Double, 0, true};
// Depreciation, Service and Installation carry no newNotSet mark, unlike PriceNumber before them.
inline constexpr FieldDef Depreciation{"Depreciation", 976, FieldType::Double};
inline constexpr FieldDef Service{"Service", 984, FieldType::Double};
inline constexpr FieldDef Installation{"Installation", 992, FieldType::Double};
// Mark ends at 1003, and four bytes pad up to 1008.
inline constexpr FieldDef Mark{"Mark", 1000, FieldType::Int32};
inline constexpr FieldDef kFields[] = {UID, Flaglock, OrdCode, Code, Name, Spe, Unit, FirstKindCost, Labour, Gasoline, Diesel, Electricity, Wind, Water, Coal, Firewood, SecondKindCost, Total, MachineBC, Remark, PriceNumber, Depreciation, Service, Installation, Mark};
}  // namespace jxtb

// machine material record, 80 bytes
namespace jxtbcl {
inline constexpr std::uint32_t kSize = 80;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
// The same first four fields as phbcl at the same offsets, without MaterialsBC, so the record is
// 80 bytes.
inline constexpr FieldDef Code{"Code", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Unit{"Unit", 51, FieldType::ShortString, 20};
inline constexpr FieldDef LimitedPrice{"LimitedPrice", 72, FieldType::Double, 0, true};
inline constexpr FieldDef kFields[] = {UID, Flaglock, Code, Unit, LimitedPrice};
}  // namespace jxtbcl

// utility price record, 848 bytes
namespace fsd {
inline constexpr std::uint32_t kSize = 848;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef Code{"Code", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 307, FieldType::ShortString, 20};
inline constexpr FieldDef Fomulas{"Fomulas", 328, FieldType::ShortString, 255};
inline constexpr FieldDef Total{"Total", 584, FieldType::Double, 0, true};
// Remark, 592 to 847, ends the record exactly at kSize with no trailing bytes.
inline constexpr FieldDef Remark{"Remark", 592, FieldType::ShortString, 255};
inline constexpr FieldDef kFields[] = {UID, Flaglock, Code, Name, Unit, Fomulas, Total, Remark};
}  // namespace fsd

// sand and stone record, 864 bytes
namespace ssl {
inline constexpr std::uint32_t kSize = 864;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef Code{"Code", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
inline constexpr FieldDef Unit{"Unit", 307, FieldType::ShortString, 20};
inline constexpr FieldDef Fomulas{"Fomulas", 328, FieldType::ShortString, 255};
// Price, Ratio and Total are three doubles from 584 to 607, straight after Fomulas ends at 583.
inline constexpr FieldDef Price{"Price", 584, FieldType::Double, 0, true};
inline constexpr FieldDef Ratio{"Ratio", 592, FieldType::Double, 0, true};
inline constexpr FieldDef Total{"Total", 600, FieldType::Double, 0, true};
// Remark ends at 863, so the record ends exactly at kSize.
inline constexpr FieldDef Remark{"Remark", 608, FieldType::ShortString, 255};
inline constexpr FieldDef kFields[] = {UID, Flaglock, Code, Name, Unit, Fomulas, Price, Ratio, Total, Remark};
}  // namespace ssl

// sand and stone step record, 2368 bytes
namespace sslgx {
inline constexpr std::uint32_t kSize = 2368;
inline constexpr FieldDef UID{"UID", 0, FieldType::Guid};
inline constexpr FieldDef Flaglock{"flaglock", 16, FieldType::Int32, 0, true};
inline constexpr FieldDef Code{"Code", 20, FieldType::ShortString, 30};
inline constexpr FieldDef Name{"Name", 51, FieldType::ShortString, 255};
// Fomulas is Text here, 2048 bytes from 307 to 2354, rather than the ShortString of 255 in fsd and
// ssl.
inline constexpr FieldDef Fomulas{"Fomulas", 307, FieldType::Text, 2048};
// Five bytes pad from 2355 up to 2360 before Price.
inline constexpr FieldDef Price{"Price", 2360, FieldType::Double, 0, true};
inline constexpr FieldDef kFields[] = {UID, Flaglock, Code, Name, Fomulas, Price};
}  // namespace sslgx

// specialty item record, 772 bytes
namespace qtzyxm {
// The only kind without a UID, matching hasUid false in its layout row; 4 bytes of flaglock plus
// three 256-byte strings make 772.
inline constexpr std::uint32_t kSize = 772;
// flaglock sits at offset 0 and, unlike that of every other kind, carries no newNotSet mark.
inline constexpr FieldDef Flaglock{"flaglock", 0, FieldType::Int32};
// Field names here are lower case; the project XML stores name and fileName under "sname" and
// "filename".
inline constexpr FieldDef Name{"name", 4, FieldType::ShortString, 255};
inline constexpr FieldDef Content{"content", 260, FieldType::ShortString, 255};
inline constexpr FieldDef FileName{"fileName", 516, FieldType::ShortString, 255};
inline constexpr FieldDef kFields[] = {Flaglock, Name, Content, FileName};
}  // namespace qtzyxm

}  // namespace varnok
