// Main materials, owner-supplied materials and machines, machine shifts, and the tables a bid
// import only appends to.
#include <stdexcept>

#include "data/records.h"
#include "exchange/import_match.h"
#include "exchange/import_steps.h"

namespace varnok {

// Every preparer built on this clears the list in both modes.
void TClearPerpare::Prepare(TDataList& list, bool, const ImportOptions&) const { list.clear(); }

// Bid mode keeps the rows so the file's amounts land on them by GUID. A row the file does not
// mention stays with quantity and prices at zero.
void TZYCLPerpare::Prepare(TDataList& list, bool tender, const ImportOptions&) const {
  if (tender) {
    list.clear();
    return;
  }
  for (int i = 0; i < list.count(); ++i) {
    TDataItem& item = list.item(i);
    item.setDouble(rcj::Quantity, 0);
    item.setDouble(rcj::Price, 0);
    item.setDouble(rcj::LimitedPrice, 0);
  }
}

// As for main materials, only quantity and the YSPrice column are zeroed, since those are what a
// bid update copies onto a JGCL row.
void TJGCLPerpare::Prepare(TDataList& list, bool tender, const ImportOptions&) const {
  if (tender) {
    list.clear();
    return;
  }
  for (int i = 0; i < list.count(); ++i) {
    list.item(i).setDouble(rcj::Quantity, 0);
    list.item(i).setDouble(rcj::YSPrice, 0);
  }
}

namespace {

using namespace rcj;

// JGJX falls to the default set, which has neither MaterialsBC nor TC nor the supply columns.
std::vector<std::string> resourceColumns(TableId table) {
  switch (table) {
    case TableId::ZYCL:
      return columnsOf({&OrdCode, &Code, &Name, &Spe, &Unit, &Quantity, &Price, &LimitedPrice, &MaterialsBC, &TC, &Remark});
    case TableId::JGCL:
      return columnsOf(
          {&OrdCode, &Code, &Name, &Spe, &Unit, &Quantity, &SupplyPrice, &YSPrice, &SupplyCondition, &TC, &Remark});
    default: return columnsOf({&OrdCode, &Code, &Name, &Spe, &Unit, &Quantity, &Price, &LimitedPrice, &Remark});
  }
}

// Tender mode: the list of resources without amounts; the bidder prices them.
void appendTender(TableId table, FieldCopy& c) {
  c.copy({&OrdCode, &Code, &Name, &Spe, &Unit});
  c.zero({&Quantity, &Price, &LimitedPrice, &MaterialsBC, &YSPrice});
  switch (table) {
    case TableId::ZYCL:
      c.copy({&TC, &Remark});
      c.zero({&SupplyPrice});
      // Only main materials are marked with IsPSCLORSB in tender mode.
      c.item().setBool(IsPSCLORSB, true);
      break;
    case TableId::JGCL: c.copy({&SupplyPrice, &SupplyCondition, &TC, &Remark}); break;
    default:
      c.copy(Remark);
      c.zero({&SupplyPrice});
      break;
  }
  c.origin(kTenderImportOrigin);
}

// Bid mode, a resource the sub-project has.
void updateBid(TableId table, FieldCopy& c) {
  switch (table) {
    case TableId::ZYCL:
      c.copy({&Quantity, &Price, &LimitedPrice, &MaterialsBC});
      c.zero({&SupplyPrice, &YSPrice});
      break;
    case TableId::JGCL:
      c.copy({&Quantity, &YSPrice});
      c.zero({&Price, &LimitedPrice, &MaterialsBC});
      // Among the updates, only owner-supplied materials take the bid origin; found main materials
      // and machines keep theirs.
      c.origin(kBidImportOrigin);
      break;
    default: c.copy({&Quantity, &Price, &LimitedPrice}); break;
  }
}

}  // namespace

// Tender mode appends every staged row. Bid mode updates rows found by GUID, appends a main
// material it cannot find and leaves out an owner-supplied row it cannot find as an unknown UID.
void TResourceAssgin::Assign(TDataList& list, TableId table, ImportEnv& env) const {
  auto [rows, account] = fetchTable(table, env, resourceColumns(table));
  const bool tender = env.options.tender;
  {
    // Owner-supplied machines are looked up with the owner-supplied materials' matcher.
    std::unique_ptr<TGuidMatch> matcher;
    if (table == TableId::ZYCL) matcher = std::make_unique<TZYCLMatch>(list);
    else matcher = std::make_unique<TJGCLMatch>(list);
    for (int r = 0; r < rows.RowCount(); ++r) {
      const StagedRow row(rows, r);
      if (tender) {
        FieldCopy c(row, **matcher->append(row.uid()), account);
        appendTender(table, c);
      } else if (const auto found = matcher->find(row.uid())) {
        FieldCopy c(row, ***found, account);
        updateBid(table, c);
      } else if (table == TableId::ZYCL) {
        FieldCopy c(row, **matcher->append(row.uid()), account);
        c.copy({&OrdCode, &Code, &Name, &Spe, &Unit, &Quantity, &Price, &LimitedPrice, &MaterialsBC, &TC, &Remark});
        c.zero({&SupplyPrice, &YSPrice});
        c.origin(kBidImportOrigin);
      } else {
        account.leaveOut(left_out::kUnknownUid);
        continue;
      }
      ++account.applied;
    }
  }
  record(env.report, account);
}

// The preparer has already emptied the list, so every accepted row is a new item. In tender mode
// only rows with Mark equal to 1 are taken; in bid mode a row with Mark 0 is also taken and gets
// the bid origin.
void TJXTBAssgin::Assign(TDataList& list, TableId table, ImportEnv& env) const {
  const auto fields = {&jxtb::OrdCode, &jxtb::Code, &jxtb::Name, &jxtb::Spe, &jxtb::Remark,
                       &jxtb::Depreciation, &jxtb::Service, &jxtb::Installation, &jxtb::Mark};
  auto [rows, account] = fetchTable(table, env, columnsOf(fields));
  for (int r = 0; r < rows.RowCount(); ++r) {
    const StagedRow row(rows, r);
    const bool marked = row.integer("Mark") == 1;
    if (env.options.tender && !marked) {
      account.leaveOut(left_out::kUnmarkedShift);
      continue;
    }
    FieldCopy c(row, list.item(list.add()), account);
    c.copy(fields);
    c.uid();
    c.origin(marked ? kTenderImportOrigin : kBidImportOrigin);
    ++account.applied;
  }
  record(env.report, account);
}

namespace {

// origin is empty for the tables whose rows get no origin set.
struct AppendRule {
  TableId table;
  std::vector<const FieldDef*> fields;
  std::optional<std::int32_t> origin;
};

// The search is linear over a small fixed table. A table without a rule, such as ZYCL, throws
// logic_error instead of importing with no columns.
const AppendRule& appendRule(TableId table) {
  static const AppendRule kRules[] = {
      {TableId::CJHZ,
       {&rcj::OrdCode, &rcj::Code, &rcj::Name, &rcj::Spe, &rcj::Unit, &rcj::Quantity, &rcj::Price,
        &rcj::LimitedPrice, &rcj::MaterialsBC, &rcj::TC, &rcj::Remark, &rcj::ResourceType, &rcj::ResourceMark},
       kBidImportOrigin},
      {TableId::PHB,
       {&phb::OrdCode, &phb::Code, &phb::ConcreteStrength, &phb::CementStrength, &phb::Grading,
        &phb::WaterCementRatio, &phb::Cement, &phb::Sand, &phb::Pebble, &phb::Water, &phb::Admixture,
        &phb::Additive, &phb::Price, &phb::ConcreteBC, &phb::Remark},
       kMixRatioOrigin},
      {TableId::PHBCL, {&phbcl::Code, &phbcl::Unit, &phbcl::LimitedPrice, &phbcl::MaterialsBC}, std::nullopt},
      {TableId::JXTBCL, {&jxtbcl::Code, &jxtbcl::Unit, &jxtbcl::LimitedPrice}, std::nullopt},
      {TableId::FDJ, {&fsd::Code, &fsd::Name, &fsd::Unit, &fsd::Fomulas, &fsd::Total, &fsd::Remark}, kBidImportOrigin},
      {TableId::SDJ, {&fsd::Code, &fsd::Name, &fsd::Unit, &fsd::Fomulas, &fsd::Total, &fsd::Remark}, kBidImportOrigin},
      {TableId::DDJ, {&fsd::Code, &fsd::Name, &fsd::Unit, &fsd::Fomulas, &fsd::Total, &fsd::Remark}, kBidImportOrigin},
      {TableId::SSL,
       {&ssl::Code, &ssl::Name, &ssl::Unit, &ssl::Fomulas, &ssl::Price, &ssl::Ratio, &ssl::Total, &ssl::Remark},
       kBidImportOrigin},
      {TableId::SSLGX, {&sslgx::Code, &sslgx::Name, &sslgx::Fomulas, &sslgx::Price}, kBidImportOrigin},
      {TableId::FLSZ,
       {&flsz::Code, &flsz::Name, &flsz::MeasuresFee, &flsz::IndirectFee, &flsz::ProfitFee, &flsz::TaxesFee,
        &flsz::Remark},
       kBidImportOrigin},
  };
  for (const auto& rule : kRules)
    if (rule.table == table) return rule;
  throw std::logic_error("no appended columns for this table");
}

}  // namespace

// In tender mode no rows are read one by one; all of them are counted as left out in one call as
// bid-only.
void TAppendAssgin::Assign(TDataList& list, TableId table, ImportEnv& env) const {
  const AppendRule& rule = appendRule(table);
  auto [rows, account] = fetchTable(table, env, columnsOf(rule.fields));
  if (env.options.tender) {
    account.leaveOut(left_out::kBidOnly, rows.RowCount());
  } else {
    for (int r = 0; r < rows.RowCount(); ++r) {
      const StagedRow row(rows, r);
      FieldCopy c(row, list.item(list.add()), account);
      c.copy(rule.fields);
      c.uid();
      // PHBCL and JXTBCL rules carry no origin, so their rows keep whatever origin the new item
      // has.
      if (rule.origin) c.origin(*rule.origin);
      ++account.applied;
    }
  }
  record(env.report, account);
}

}  // namespace varnok
