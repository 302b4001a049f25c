/*
 * Serves a sub-project's tables to an exchange library through reference-counted interface objects
 * over one TVnDataBase. TDataPush hands out TDataProvider objects. Each provider method fills a
 * row set the caller opened with one row per item of a table. Column tables pair each row-set
 * field name with the record field it comes from, and serve() walks a list, appends a row, sets
 * its columns through setColumn() and posts it. Line methods take a bill item's Handle, its
 * 1-based position, and serve that item's resource or fee lines with the handle as PHandle. Every
 * provider entry point runs inside guarded(), so the library receives status codes instead of
 * exceptions.
 */
#include "exchange/data_provider.h"

#include <cstring>
#include <span>

#include "data/data_list.h"
#include "data/records.h"
#include "shell/encoding.h"
#include "shell/guid.h"
#include "shell/numbers.h"

namespace varnok {

using exchange::ExGuid;
using exchange::IRowSet;

// Without project attributes the result is default-constructed, so name, basis and guid stay
// empty.
ProviderProject ProviderProject::of(const AppContext& context) {
  if (!context.prjAttri) return {};
  return {context.prjAttri->ProjectName, context.prjAttri->Basis, context.prjAttri->ProjectGuid};
}

namespace {

// One column of a provider row: the row set's field name and the item field it comes from;
// no field means the item's 1-based position.
struct Column {
  const char* name;
  const FieldDef* field;
};

// Leads every column table, so each row's Handle is its item's 1-based position, which is the
// number the line methods accept to find the item again.
constexpr Column kHandle{"Handle", nullptr};

// False when the row set lacks the field or SetText returns a negative status. The bytes go out
// unchanged, so callers convert text with utf8ToGbk first.
bool setText(IRowSet& rows, const char* name, std::string_view gbk) {
  const std::int32_t f = rows.FindField(name);
  return f >= 0 && rows.SetText(f, gbk.data(), static_cast<std::int32_t>(gbk.size())) >= 0;
}

bool setInteger(IRowSet& rows, const char* name, std::int32_t value) {
  const std::int32_t f = rows.FindField(name);
  return f >= 0 && rows.SetInteger(f, value) >= 0;
}

// Looks the field up by name on every call. A field missing from the row set fails the column
// instead of skipping it, and serve then stops filling that row.
bool setColumn(IRowSet& rows, const Column& column, const TDataItem& item, int position) {
  if (!column.field) return setInteger(rows, column.name, position);
  const FieldDef& def = *column.field;
  const std::int32_t f = rows.FindField(column.name);
  if (f < 0) return false;
  switch (def.type) {
    case FieldType::Guid: {
      const std::string text = guidToString(item.getGuid(def));
      return rows.SetText(f, text.data(), static_cast<std::int32_t>(text.size())) >= 0;
    }
    // A number nobody entered goes out as no value: the marker is no figure the receiver could use.
    case FieldType::Int32: {
      const std::int32_t value = item.getInt(def);
      return (value == kNotSet ? rows.SetNull(f) : rows.SetInteger(f, value)) >= 0;
    }
    // The comparison is exact, so only the stored marker value itself becomes null.
    case FieldType::Double: {
      const double value = item.getDouble(def);
      return (value == kNotSetDouble ? rows.SetNull(f) : rows.SetNumber(f, value)) >= 0;
    }
    case FieldType::Bool: return rows.SetBoolean(f, item.getBool(def)) >= 0;
    // Both string types go out as the item's raw bytes with no conversion, unlike the project
    // texts that GetProjInfo and GetAttribute convert.
    case FieldType::ShortString:
    case FieldType::Text: {
      const std::string_view text = item.rawText(def);
      return rows.SetText(f, text.data(), static_cast<std::int32_t>(text.size())) >= 0;
    }
  }
  // Reached only for a type value outside the cases above.
  return false;
}

// Appends one row per item. A row whose fields cannot all be set is posted as far as it got. Lines
// carry the handle of their item as PHandle, when the row set has that field.
std::int32_t serve(const TDataList& list, std::span<const Column> columns, IRowSet* rows, std::int32_t parent = 0) {
  // Returns kRowsNotOpen before touching anything, 0 when every row was filled, and otherwise
  // kRowFillFailed. A failure in one item does not stop later ones, so a 5-item list with a bad
  // second item still attempts all 5 rows.
  if (!rows || !rows->IsOpen()) return exchange::kRowsNotOpen;
  // PHandle is looked up once per call. With parent 0, as for top-level tables, or with no such
  // field, no parent value is written.
  const std::int32_t parentField = parent > 0 ? rows->FindField("PHandle") : -1;
  std::int32_t result = 0;
  for (int i = 0; i < list.count(); ++i) {
    // A failed Append skips the item entirely, including Post.
    if (rows->Append() < 0) {
      result = exchange::kRowFillFailed;
      continue;
    }
    try {
      if (parentField >= 0) rows->SetInteger(parentField, parent);
      for (const auto& column : columns) {
        if (!setColumn(*rows, column, list.item(i), i + 1)) {
          result = exchange::kRowFillFailed;
          break;
        }
      }
    } catch (...) {
      // An exception from an item or from the row set counts as a fill failure for that row only,
      // and the row is still posted below.
      result = exchange::kRowFillFailed;
    }
    // Posting after a partial fill sends the row with whatever fields were set before the failure.
    rows->Post();
  }
  return result;
}

// Nothing may leave the provider as an exception: the caller is the library.
template <class F>
std::int32_t guarded(F&& f) {
  // f must return the status itself. Any exception becomes kRowFillFailed.
  try {
    return f();
  } catch (...) {
    return exchange::kRowFillFailed;
  }
}

const Column kJbxx[] = {kHandle, {"UID", &jbxx::UID}, {"OrdCode", &jbxx::OrdCode}, {"Name", &jbxx::Name},
                        {"Unit", &jbxx::Unit}, {"Content", &jbxx::Content}, {"Remark", &jbxx::Remark},
                        {"Variable", &jbxx::Variable}};

// The project keeps the control-price rates in the upper price limits.
const Column kItem[] = {
    kHandle, {"UID", &fbfx::UID}, {"OrdCode", &fbfx::OrdCode}, {"Code", &fbfx::Code}, {"Type", &fbfx::Type},
    {"Name", &fbfx::Name}, {"Attr", &fbfx::Attr}, {"Unit", &fbfx::Unit}, {"Ratio", &fbfx::Ratio},
    {"Fomulas", &fbfx::Fomulas}, {"Quantity", &fbfx::Quantity}, {"Rate", &fbfx::Rate},
    {"ArchitecturePriceUpper", &fbfx::ArchitecturePriceUpper},
    {"ArchitecturePriceLower", &fbfx::ArchitecturePriceLower}, {"Total", &fbfx::Total},
    {"EquipmentRate", &fbfx::EquipmentRate}, {"EquipmentPriceUpper", &fbfx::EquipmentPriceUpper},
    {"EquipmentPriceLower", &fbfx::EquipmentPriceLower}, {"EquipmentTotal", &fbfx::EquipmentTotal},
    {"RateClass", &fbfx::RateClass}, {"Labor", &fbfx::Labor}, {"Machine", &fbfx::Machine},
    {"Material", &fbfx::Material}, {"Other", &fbfx::Other}, {"Measures", &fbfx::Measures},
    {"Overhead", &fbfx::Overhead}, {"Fees", &fbfx::Fees}, {"Profit", &fbfx::Profit},
    {"LaborReserve", &fbfx::LaborReserve}, {"Materialreserve", &fbfx::Materialreserve}, {"Taxes", &fbfx::Taxes},
    {"RatePrivilege", &fbfx::RatePrivilege}, {"Remark", &fbfx::Remark}, {"Variable", &fbfx::Variable},
    {"Mainflag", &fbfx::Mainflag}, {"RateGroup", &fbfx::RateGroup}, {"DEID", &fbfx::DEID},
    {"TechnicalTerm", &fbfx::TechnicalTerm}, {"BRate", &fbfx::ArchitecturePriceUpper},
    {"BEquipmentRate", &fbfx::EquipmentPriceUpper}};

// kQtxm sends no Code column. kLxxm sends the same oounit Code field under Spe, and kGchz sends it
// under Code.
const Column kQtxm[] = {kHandle, {"UID", &oounit::UID}, {"OrdCode", &oounit::OrdCode}, {"Name", &oounit::Name},
                        {"Unit", &oounit::Unit}, {"Quantity", &oounit::Quantity}, {"Price", &oounit::Price},
                        {"Total", &oounit::Total}, {"Remark", &oounit::Remark}, {"Variable", &oounit::Variable},
                        {"Level", &oounit::Level}};

// Sporadic work keeps its size and model (规格) in the summary line's Code field.
const Column kLxxm[] = {kHandle, {"UID", &oounit::UID}, {"OrdCode", &oounit::OrdCode}, {"Name", &oounit::Name},
                        {"Spe", &oounit::Code}, {"Unit", &oounit::Unit}, {"Quantity", &oounit::Quantity},
                        {"Price", &oounit::Price}, {"Total", &oounit::Total}, {"Remark", &oounit::Remark},
                        {"Variable", &oounit::Variable}, {"Level", &oounit::Level}};

const Column kGchz[] = {kHandle, {"UID", &oounit::UID}, {"OrdCode", &oounit::OrdCode}, {"Code", &oounit::Code},
                        {"Name", &oounit::Name}, {"Unit", &oounit::Unit}, {"Total", &oounit::Total},
                        {"Remark", &oounit::Remark}, {"Variable", &oounit::Variable}, {"Level", &oounit::Level}};

// The four rcj tables differ in columns: only kCjhz adds ResourceType and ResourceMark, and kJgcl
// sends SupplyPrice, YSPrice and SupplyCondition in place of Price, LimitedPrice and MaterialsBC.
const Column kZycl[] = {kHandle, {"UID", &rcj::UID}, {"OrdCode", &rcj::OrdCode}, {"Code", &rcj::Code},
                        {"Name", &rcj::Name}, {"Spe", &rcj::Spe}, {"Unit", &rcj::Unit},
                        {"Quantity", &rcj::Quantity}, {"Price", &rcj::Price}, {"LimitedPrice", &rcj::LimitedPrice},
                        {"MaterialsBC", &rcj::MaterialsBC}, {"TC", &rcj::TC}, {"Remark", &rcj::Remark}};

const Column kCjhz[] = {kHandle, {"UID", &rcj::UID}, {"OrdCode", &rcj::OrdCode}, {"Code", &rcj::Code},
                        {"Name", &rcj::Name}, {"Spe", &rcj::Spe}, {"Unit", &rcj::Unit},
                        {"Quantity", &rcj::Quantity}, {"Price", &rcj::Price}, {"LimitedPrice", &rcj::LimitedPrice},
                        {"MaterialsBC", &rcj::MaterialsBC}, {"TC", &rcj::TC}, {"Remark", &rcj::Remark},
                        {"ResourceType", &rcj::ResourceType}, {"ResourceMark", &rcj::ResourceMark}};

const Column kJgcl[] = {kHandle, {"UID", &rcj::UID}, {"OrdCode", &rcj::OrdCode}, {"Code", &rcj::Code},
                        {"Name", &rcj::Name}, {"Spe", &rcj::Spe}, {"Unit", &rcj::Unit},
                        {"Quantity", &rcj::Quantity}, {"SupplyPrice", &rcj::SupplyPrice},
                        {"YSPrice", &rcj::YSPrice}, {"SupplyCondition", &rcj::SupplyCondition},
                        {"TC", &rcj::TC}, {"Remark", &rcj::Remark}};

const Column kJgjx[] = {kHandle, {"UID", &rcj::UID}, {"OrdCode", &rcj::OrdCode}, {"Code", &rcj::Code},
                        {"Name", &rcj::Name}, {"Spe", &rcj::Spe}, {"Unit", &rcj::Unit},
                        {"Quantity", &rcj::Quantity}, {"Price", &rcj::Price}, {"LimitedPrice", &rcj::LimitedPrice},
                        {"Remark", &rcj::Remark}};

const Column kPhb[] = {kHandle, {"UID", &phb::UID}, {"OrdCode", &phb::OrdCode}, {"Code", &phb::Code},
                       {"ConcreteStrength", &phb::ConcreteStrength}, {"CementStrength", &phb::CementStrength},
                       {"Grading", &phb::Grading}, {"WaterCementRatio", &phb::WaterCementRatio},
                       {"Cement", &phb::Cement}, {"Sand", &phb::Sand}, {"Pebble", &phb::Pebble},
                       {"Water", &phb::Water}, {"Admixture", &phb::Admixture}, {"Additive", &phb::Additive},
                       {"Price", &phb::Price}, {"ConcreteBC", &phb::ConcreteBC}, {"Remark", &phb::Remark}};

const Column kJxtb[] = {kHandle, {"UID", &jxtb::UID}, {"OrdCode", &jxtb::OrdCode}, {"Code", &jxtb::Code},
                        {"Name", &jxtb::Name}, {"Spe", &jxtb::Spe}, {"FirstKindCost", &jxtb::FirstKindCost},
                        {"Labour", &jxtb::Labour}, {"Gasoline", &jxtb::Gasoline}, {"Diesel", &jxtb::Diesel},
                        {"Electricity", &jxtb::Electricity}, {"Wind", &jxtb::Wind}, {"Water", &jxtb::Water},
                        {"Coal", &jxtb::Coal}, {"Firewood", &jxtb::Firewood},
                        {"SecondKindCost", &jxtb::SecondKindCost}, {"Total", &jxtb::Total},
                        {"MachineBC", &jxtb::MachineBC}, {"Remark", &jxtb::Remark},
                        {"Depreciation", &jxtb::Depreciation}, {"Service", &jxtb::Service},
                        {"Installation", &jxtb::Installation}, {"Mark", &jxtb::Mark}};

// Shared by three tables, FDJ, SDJ and DDJ, which go out with the same fsd columns.
const Column kFsd[] = {kHandle, {"UID", &fsd::UID}, {"Code", &fsd::Code}, {"Name", &fsd::Name},
                       {"Unit", &fsd::Unit}, {"Fomulas", &fsd::Fomulas}, {"Total", &fsd::Total},
                       {"Remark", &fsd::Remark}};

const Column kSsl[] = {kHandle, {"UID", &ssl::UID}, {"Code", &ssl::Code}, {"Name", &ssl::Name},
                       {"Unit", &ssl::Unit}, {"Fomulas", &ssl::Fomulas}, {"Price", &ssl::Price},
                       {"Ratio", &ssl::Ratio}, {"Total", &ssl::Total}, {"Remark", &ssl::Remark}};

const Column kSslgx[] = {kHandle, {"UID", &sslgx::UID}, {"Code", &sslgx::Code}, {"Name", &sslgx::Name},
                         {"Fomulas", &sslgx::Fomulas}, {"Price", &sslgx::Price}};

const Column kFlsz[] = {kHandle, {"UID", &flsz::UID}, {"Code", &flsz::Code}, {"Name", &flsz::Name},
                        {"MeasuresFee", &flsz::MeasuresFee}, {"IndirectFee", &flsz::IndirectFee},
                        {"ProfitFee", &flsz::ProfitFee}, {"TaxesFee", &flsz::TaxesFee},
                        {"Remark", &flsz::Remark}};

// Columns of the lines below a bill item; serveLines passes them to serve with the item's handle
// as the parent, so each row also gets PHandle.
const Column kResourceLine[] = {kHandle, {"UID", &dehl::UID}, {"OrdCode", &dehl::OrdCode}, {"Code", &dehl::Code},
                                {"Name", &dehl::Name}, {"Spe", &dehl::Spe}, {"Unit", &dehl::Unit},
                                {"Quantity", &dehl::Quantity}, {"Price", &dehl::Price},
                                {"LimitedPrice", &dehl::LimitedPrice}, {"Remark", &dehl::Remark},
                                {"ResourceType", &dehl::ResourceType}};
const Column kFeeLine[] = {kHandle, {"UID", &deqf::UID}, {"OrdCode", &deqf::OrdCode}, {"Name", &deqf::Name},
                           {"Unit", &deqf::Unit}, {"Rate", &deqf::Rate}, {"Total", &deqf::Total},
                           {"Remark", &deqf::Remark}, {"Formula", &deqf::Formula}, {"FeeID", &deqf::FeeID}};

// The lines below the item whose row had this Handle (its 1-based position); none for a handle
// that names no item.
std::int32_t serveLines(const TDataList& items, std::int32_t handle, bool resources, IRowSet* rows) {
  // Handle h names item h-1, so handle 3 serves the lines of the third item. An out-of-range
  // handle returns 0, the success status, with no rows appended.
  if (!rows || !rows->IsOpen()) return exchange::kRowsNotOpen;
  if (handle < 1 || handle > items.count()) return 0;
  // The cast relies on the callers passing only bill-item tables; the line macros below name JZGC,
  // JDGC, JSGC and CSXM.
  const auto& item = static_cast<const TFBFXDataItem&>(items.item(handle - 1));
  if (resources) return serve(item.normContents(), kResourceLine, rows, handle);
  return serve(item.feeLines(), kFeeLine, rows, handle);
}

// Copies as many bytes as ExGuid holds, in TGUID's byte order.
ExGuid toExGuid(const TGUID& g) {
  ExGuid out{};
  std::memcpy(out.bytes, g.bytes.data(), sizeof out.bytes);
  return out;
}

// QueryInterface of an object that implements one interface besides IUnknown.
template <class I>
std::int32_t answerQuery(I* self, const ExGuid& asked, const ExGuid& own, void** object) {
  // A null out-pointer fails with kNoInterface. Asking for the object's own IID or for IUnknown
  // returns the same pointer and adds a reference, which the caller must release.
  if (!object) return exchange::kNoInterface;
  if (exchange::sameExGuid(asked, own) || exchange::sameExGuid(asked, exchange::kIID_IUnknown)) {
    *object = self;
    self->AddRef();
    return exchange::kOk;
  }
  *object = nullptr;
  return exchange::kNoInterface;
}

}  // namespace

// ---- TDataPush -----------------------------------------------------------------------------------

TDataPush::TDataPush(TVnDataBase& database, std::string guidText, ProviderProject project)
    : database_(database), guidText_(std::move(guidText)), project_(std::move(project)) {}

// Created with new because Release deletes the object when its count reaches zero.
TDataPush* TDataPush::create(TVnDataBase& database, std::string guidText, ProviderProject project) {
  return new TDataPush(database, std::move(guidText), std::move(project));
}

std::int32_t TDataPush::QueryInterface(const ExGuid& iid, void** object) {
  return answerQuery<exchange::IDataPush>(this, iid, exchange::kIID_IDataPush, object);
}

std::uint32_t TDataPush::AddRef() { return ++refs_; }

std::uint32_t TDataPush::Release() {
  // The count is read into left before a possible delete, since refs_ is gone afterwards.
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

std::int32_t TDataPush::GetProvider(exchange::IDataProvider** provider) {
  // A null out-pointer reports kRowsNotOpen, the same code GetProjInfo uses for a missing
  // argument.
  if (!provider) return exchange::kRowsNotOpen;
  try {
    *provider = TDataProvider::create(database_, guidText_, project_);
    return exchange::kOk;
  } catch (...) {
    *provider = nullptr;
    return exchange::kRowFillFailed;
  }
}

// ---- TDataProvider -------------------------------------------------------------------------------

TDataProvider::TDataProvider(TVnDataBase& database, std::string guidText, ProviderProject project)
    : database_(database), guidText_(std::move(guidText)), project_(std::move(project)) {}

TDataProvider* TDataProvider::create(TVnDataBase& database, std::string guidText, ProviderProject project) {
  return new TDataProvider(database, std::move(guidText), std::move(project));
}

std::int32_t TDataProvider::QueryInterface(const ExGuid& iid, void** object) {
  return answerQuery<exchange::IDataProvider>(this, iid, exchange::kIID_IDataProvider, object);
}

std::uint32_t TDataProvider::AddRef() { return ++refs_; }

std::uint32_t TDataProvider::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The strings handed out point into this provider's members. They stay valid until the next call
// reassigns them or the provider is deleted.
std::int32_t TDataProvider::GetProjInfo(exchange::TProjInfo* info) {
  if (!info) return exchange::kRowsNotOpen;
  return guarded([&] {
    // A text that is no GUID gives the file a new identity as an empty one does.
    const auto guid = parseGuid(guidText_);
    info->guid = toExGuid(guid ? *guid : newGuid());
    infoName_ = utf8ToGbk(project_.name);
    infoBasis_ = utf8ToGbk(project_.basis);
    infoContract_.clear();
    const TDataList& basic = database_.list(TableId::JBXX);
    // The contract number comes from the first basic-info record whose Variable is JBXX_GCSX_HTBH
    // and stays empty without one. It is copied raw, unlike name and basis, which are converted to
    // GBK.
    for (int i = 0; i < basic.count(); ++i) {
      if (basic.item(i).rawText(jbxx::Variable) == "JBXX_GCSX_HTBH") {
        infoContract_ = std::string(basic.item(i).rawText(jbxx::Content));
        break;
      }
    }
    info->name = infoName_.c_str();
    info->contractNumber = infoContract_.c_str();
    info->basis = infoBasis_.c_str();
    return exchange::kOk;
  });
}

// Serves each basic-info record with Handle, Content and Variable only, then appends two rows for
// Basis and Guid. kRowsNotOpen returns at once, while a fill failure still lets the two rows
// follow.
std::int32_t TDataProvider::GetAttribute(IRowSet* rows) {
  static const Column kAttribute[] = {kHandle, {"Content", &jbxx::Content}, {"Variable", &jbxx::Variable}};
  return guarded([&] {
    const TDataList& basic = database_.list(TableId::JBXX);
    std::int32_t result = serve(basic, kAttribute, rows);
    if (result == exchange::kRowsNotOpen) return result;
    // The written file's identity: the bill the sub-project was filled from, so that each of a
    // project's files names its own; the project's GUID for a sub-project that never had one.
    const std::string identity = guidText_.empty() ? project_.guid : guidText_;
    const std::pair<const char*, std::string> extra[] = {{"Basis", utf8ToGbk(project_.basis)},
                                                          {"Guid", utf8ToGbk(identity)}};
    for (const auto& [variable, content] : extra) {
      if (rows->Append() < 0) {
        result = exchange::kRowFillFailed;
        continue;
      }
      // Both rows carry the same handle, count+1, so with 12 records both are 13.
      if (!setInteger(*rows, "Handle", basic.count() + 1) || !setText(*rows, "Content", content) ||
          !setText(*rows, "Variable", variable))
        result = exchange::kRowFillFailed;
      rows->Post();
    }
    return result;
  });
}

// The integer argument is ignored here and in every table method; only the line methods use it, as
// an item handle.
std::int32_t TDataProvider::GetJBXX(std::int32_t, IRowSet* rows) {
  return guarded([&] { return serve(database_.list(TableId::JBXX), kJbxx, rows); });
}

// Defines a table method that serves the named table with the given columns and ignores its
// integer argument.
#define VARNOK_PROVIDER_METHOD(Method, Table, Columns)                                        \
  std::int32_t TDataProvider::Method(std::int32_t, IRowSet* rows) {                          \
    return guarded([&] { return serve(database_.list(TableId::Table), Columns, rows); });  \
  }
// Defines a line method whose integer argument is a Handle within the named bill-item table.
// Resources set to true serves the item's resource lines, and false serves its fee lines.
#define VARNOK_PROVIDER_LINES(Method, Table, Resources)                                            \
  std::int32_t TDataProvider::Method(std::int32_t handle, IRowSet* rows) {                        \
    return guarded([&] { return serveLines(database_.list(TableId::Table), handle, Resources, rows); }); \
  }

// Each of the four bill-item tables gets an item method and two line methods; the remaining tables
// have no lines and use one macro each.
VARNOK_PROVIDER_METHOD(GetJZBF, JZGC, kItem)
VARNOK_PROVIDER_LINES(GetJZBF_DEHL, JZGC, true)
VARNOK_PROVIDER_LINES(GetJZBF_DEQF, JZGC, false)
VARNOK_PROVIDER_METHOD(GetJDBF, JDGC, kItem)
VARNOK_PROVIDER_LINES(GetJDBF_DEHL, JDGC, true)
VARNOK_PROVIDER_LINES(GetJDBF_DEQF, JDGC, false)
VARNOK_PROVIDER_METHOD(GetJSBF, JSGC, kItem)
VARNOK_PROVIDER_LINES(GetJSBF_DEHL, JSGC, true)
VARNOK_PROVIDER_LINES(GetJSBF_DEQF, JSGC, false)
VARNOK_PROVIDER_METHOD(GetCSXM, CSXM, kItem)
VARNOK_PROVIDER_LINES(GetCSXM_DEHL, CSXM, true)
VARNOK_PROVIDER_LINES(GetCSXM_DEQF, CSXM, false)
VARNOK_PROVIDER_METHOD(GetQTXM, QTXM, kQtxm)
VARNOK_PROVIDER_METHOD(GetLXXM, LXXM, kLxxm)
VARNOK_PROVIDER_METHOD(GetGCHZ, GCHZ, kGchz)
VARNOK_PROVIDER_METHOD(GetZYCL, ZYCL, kZycl)
VARNOK_PROVIDER_METHOD(GetCJHZ, CJHZ, kCjhz)
VARNOK_PROVIDER_METHOD(GetJGCL, JGCL, kJgcl)
VARNOK_PROVIDER_METHOD(GetJGJX, JGJX, kJgjx)
VARNOK_PROVIDER_METHOD(GetPHB, PHB, kPhb)
VARNOK_PROVIDER_METHOD(GetJXTB, JXTB, kJxtb)
VARNOK_PROVIDER_METHOD(GetFDJ, FDJ, kFsd)
VARNOK_PROVIDER_METHOD(GetSDJ, SDJ, kFsd)
VARNOK_PROVIDER_METHOD(GetDDJ, DDJ, kFsd)
VARNOK_PROVIDER_METHOD(GetSSL, SSL, kSsl)
VARNOK_PROVIDER_METHOD(GetSSLGX, SSLGX, kSslgx)
VARNOK_PROVIDER_METHOD(GetFLSZ, FLSZ, kFlsz)

#undef VARNOK_PROVIDER_METHOD
#undef VARNOK_PROVIDER_LINES

}  // namespace varnok
