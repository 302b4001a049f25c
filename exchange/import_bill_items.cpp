// The four bill tables. A tender import builds the bill from the file: sections, provisional sums,
// bill items and the norm fees that carry a technical term, never the norms. A bid import keeps the
// tender's bill, takes the bidder's prices and cost breakdown onto it, inserts the bidder's own rows
// after the row before them and replaces every row's resource and fee lines with the file's.
#include "data/records.h"
#include "exchange/import_match.h"
#include "exchange/import_steps.h"

namespace varnok {

namespace {

// Whitespace alone counts as no term, so a norm fee whose term is "  " is handled like one with
// none.
bool hasTerm(std::string_view technicalTerm) { return !trimmed(technicalTerm).empty(); }

}  // namespace

// Tender mode empties the whole bill because every row it keeps comes from the file. Bid mode
// keeps the tender's sections, provisional sums and bill items, which the file's rows are later
// matched to by GUID.
void TFBFXPerpare::Prepare(TDataList& list, bool tender, const ImportOptions&) const {
  if (tender) {
    list.clear();
    return;
  }
  // Rebuilt in one pass: removing one by one would move the rest of a large bill for every norm.
  for (auto& item : list.takeItems()) {
    const auto type = item->rawText(fbfx::Type);
    // The type is compared as raw text. Type "10" or an empty type is dropped, and so is "11" with
    // a blank term; "11" with a term stays, and so does any other type.
    const bool fromFile =
        type == "10" || type.empty() || (type == "11" && !hasTerm(item->rawText(fbfx::TechnicalTerm)));
    // Kept items go back in the order they were taken, so the bill keeps its relative order.
    if (!fromFile) list.append(std::move(item));
  }
}

namespace {

using namespace fbfx;

const std::vector<const FieldDef*> kPrices{&Rate, &Total, &EquipmentRate, &EquipmentTotal};
const std::vector<const FieldDef*> kPriceLimits{&ArchitecturePriceUpper, &ArchitecturePriceLower,
                                                &EquipmentPriceUpper, &EquipmentPriceLower};

// Every row that passes the filter is appended at the end, so the tender bill follows the file's
// row order; no lookup by GUID is made.
void assignTenderRow(const StagedRow& row, TFBFXMatch& match, const ImportOptions& o, TableAccount& account) {
  const int type = row.type();
  const bool normFee = type == 11 && hasTerm(row.text("TechnicalTerm"));
  // For example, type 7 passes, type 10 and type 12 are left out, and type 11 passes only when its
  // technical term is not blank.
  if (type >= 10 && !normFee) {
    account.leaveOut(left_out::kNormInTender);
    return;
  }
  FieldCopy c(row, **match.append(row.uid()), account);
  c.copy({&OrdCode, &Code, &Type, &Name, &Unit, &Variable, &TechnicalTerm, &Remark, &Fomulas, &Quantity});

  // The first matching case wins. A type 7 row always takes prices and limits; types 8 and 9 do so
  // only with importUnitPrice. Otherwise the order is importPriceLimits, then importControlPrice,
  // then norm fee, then all zero.
  const bool priced = type == 7 || (o.importUnitPrice && (type == 8 || type == 9));
  if (priced) {
    c.copy(kPrices);
    c.copy(kPriceLimits);
  } else if (o.importPriceLimits) {
    c.copy(kPriceLimits);
    c.zero({&Rate, &Total, &EquipmentRate, &EquipmentTotal});
  } else if (o.importControlPrice) {
    // The control price option reads the file's BRate and BEquipmentRate columns into the upper
    // limits.
    c.copy(ArchitecturePriceUpper, "BRate");
    c.copy(EquipmentPriceUpper, "BEquipmentRate");
    c.zero({&Rate, &Total, &EquipmentRate, &EquipmentTotal, &ArchitecturePriceLower, &EquipmentPriceLower});
  } else if (normFee) {
    c.copy(kPrices);
    c.zero({&ArchitecturePriceUpper, &ArchitecturePriceLower, &EquipmentPriceUpper, &EquipmentPriceLower});
  } else {
    c.zero({&Rate, &Total, &EquipmentRate, &EquipmentTotal, &ArchitecturePriceUpper, &ArchitecturePriceLower,
            &EquipmentPriceUpper, &EquipmentPriceLower});
  }

  c.origin(kTenderImportOrigin);
  // Only types 8 and 9 take Mainflag from the file; other rows keep what the new item has.
  if (type == 8 || type == 9) c.copy(Mainflag);
  c.copy({&Labor, &Machine});
  c.zero({&Ratio, &Material, &Other, &Measures, &Overhead, &Fees, &Profit, &Materialreserve, &Taxes,
          &RatePrivilege, &LaborReserve, &DEID, &RateClass});
  ++account.applied;
}

// The lines below one item are the file's, all of them: the old ones go first.
struct LineAccounts {
  TableAccount resources, fees;
};

const std::vector<const FieldDef*> kResourceLine{&dehl::OrdCode, &dehl::Code,     &dehl::Name,
                                                 &dehl::Spe,     &dehl::Unit,     &dehl::Quantity,
                                                 &dehl::Price,   &dehl::LimitedPrice, &dehl::Remark,
                                                 &dehl::ResourceType};
const std::vector<const FieldDef*> kFeeLine{&deqf::OrdCode, &deqf::Name,   &deqf::Unit,    &deqf::Rate,
                                            &deqf::Total,   &deqf::Remark, &deqf::Formula, &deqf::FeeID};

// Whatever lines the item had are dropped, even when the file stages none for it, which leaves the
// item with no lines. Each staged row becomes one new line with the bid origin.
void replace(TDataList& lines, const exchange::MemRowSet& rows, const std::vector<const FieldDef*>& fields,
             TableAccount& account) {
  lines.clear();
  account.staged += rows.RowCount();
  for (int r = 0; r < rows.RowCount(); ++r) {
    const StagedRow row(rows, r);
    FieldCopy c(row, lines.item(lines.add()), account);
    c.copy(fields);
    c.uid();
    c.origin(kBidImportOrigin);
    ++account.applied;
  }
}

// Only the staged lines whose owner is this bill row's handle are fetched, once for resource lines
// and once for fee lines.
void replaceLines(TFBFXDataItem& item, std::int32_t handle, const StagedSource& source, ImportEnv& env,
                  LineAccounts& accounts) {
  replace(item.normContents(),
          fetchStaged(env.exterior, source.resourceLines, handle, columnsOf(kResourceLine), source.name),
          kResourceLine, accounts.resources);
  replace(item.feeLines(), fetchStaged(env.exterior, source.feeLines, handle, columnsOf(kFeeLine), source.name),
          kFeeLine, accounts.fees);
}

}  // namespace

// BRate and BEquipmentRate are fetched as extra columns because the control-price case in tender
// mode reads them.
void TFBFXAssgin::Assign(TDataList& list, TableId table, ImportEnv& env) const {
  auto [rows, account] = fetchTable(
      table, env,
      columnsOf({&OrdCode, &Code, &Type, &Name, &Attr, &Unit, &Ratio, &Fomulas, &Quantity, &Rate, &Total,
                 &EquipmentRate, &EquipmentTotal, &RateClass, &Labor, &Machine, &Material, &Other, &Measures,
                 &Overhead, &Fees, &Profit, &LaborReserve, &Materialreserve, &Taxes, &RatePrivilege, &Remark,
                 &Variable, &Mainflag, &RateGroup, &DEID, &TechnicalTerm, &ArchitecturePriceUpper,
                 &ArchitecturePriceLower, &EquipmentPriceUpper, &EquipmentPriceLower},
                {"BRate", "BEquipmentRate"}));
  const StagedSource& source = stagedSource(table);
  const std::string& code = account.table;
  LineAccounts lines;
  // Each bill table reports its line counts under its own code joined by a dot to the block name,
  // so the four tables' lines stay apart in the report.
  lines.resources.table = code + "." + std::string(kNormContentsBlock);
  lines.fees.table = code + "." + std::string(kFeeLinesBlock);
  const bool tender = env.options.tender;

  {
    TFBFXMatch match(list);
    // p holds the bill row last found or inserted in file order. An unknown row goes right after
    // it, and an unknown row before any match goes at the top.
    std::optional<TGuidMatch::Position> p;
    for (int r = 0; r < rows.RowCount(); ++r) {
      const StagedRow row(rows, r);
      const auto uid = row.uid();
      if (!uid) {
        // The rest of the file cannot be matched to the bill; what came in so far stays, and the
        // report says where the table stopped.
        account.leaveOut(left_out::kEmptyUid, rows.RowCount() - r);
        break;
      }
      // Tender rows skip the lookup and also skip replaceLines, so resource and fee lines are only
      // replaced in bid mode.
      if (tender) {
        assignTenderRow(row, match, env.options, account);
        continue;
      }
      const int type = row.type();
      const bool noTerm = !hasTerm(row.text("TechnicalTerm"));
      if (const auto found = match.find(uid)) {
        FieldCopy c(row, ***found, account);
        c.copy({&Attr, &Ratio, &Labor, &Machine, &Material, &Other, &Measures, &Overhead, &Fees, &Profit,
                &Materialreserve, &Taxes, &RatePrivilege, &Variable, &RateGroup, &LaborReserve});
        // On a found row, prices come from the file only when the type is neither 7 nor 11 and the
        // term is blank; price limits always come from the file. A type 8 row with no term takes
        // prices but keeps its own formula and quantity, while a type 9 row takes both.
        if (type != 7 && type != 11 && noTerm) c.copy(kPrices);
        c.copy(kPriceLimits);
        if (type != 7 && type != 8 && type != 11 && noTerm) c.copy({&Fomulas, &Quantity});
        c.copy(DEID);
        c.zero({&RateClass});
        p = found;
      } else {
        p = match.insertAfter(p, uid);
        FieldCopy c(row, ***p, account);
        c.copy({&OrdCode, &Code, &Type, &Name, &Attr, &Unit, &Fomulas, &Quantity, &ArchitecturePriceUpper,
                &ArchitecturePriceLower, &EquipmentPriceUpper, &EquipmentPriceLower, &Rate, &Total, &EquipmentRate,
                &EquipmentTotal, &Ratio, &Labor, &Machine, &Material, &Other, &Measures, &Overhead, &Fees, &Profit,
                &Materialreserve, &Taxes, &RatePrivilege, &Remark, &Variable, &Mainflag, &RateGroup, &TechnicalTerm,
                &LaborReserve, &DEID, &RateClass});
        c.origin(kBidImportOrigin);
      }
      ++account.applied;
      // Both found and inserted rows get their lines replaced, while the matcher still holds the
      // items.
      replaceLines(static_cast<TFBFXDataItem&>(***p), row.handle(), source, env, lines);
    }
  }
  // The account is recorded after the matcher's scope ends, so the list already holds the items in
  // their new order.
  record(env.report, account, true);
  record(env.report, lines.resources);
  record(env.report, lines.fees);
}

}  // namespace varnok
