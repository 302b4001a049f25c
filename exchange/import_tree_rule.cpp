// Other items, sporadic work and the project summary: outlines of rows found by GUID. Rows the
// side may overwrite take the file's amounts; rows the sub-project lacks are inserted after the
// row that came before them in the file.
#include "data/records.h"
#include "exchange/import_match.h"
#include "exchange/import_steps.h"

namespace varnok {

void TQTXMPerpare::Prepare(TDataList& list, bool tender, const ImportOptions&) const {
  if (tender) {
    list.clear();
    return;
  }
  for (int i = 0; i < list.count(); ++i) {
    TDataItem& item = list.item(i);
    if (!mayOverwrite(item.flaglock(), tender)) continue;
    item.setRawText(oounit::Quantity, "");
    item.setDouble(oounit::Price, 0);
    item.setDouble(oounit::Total, 0);
  }
}

void TGCHZPerpare::Prepare(TDataList& list, bool tender, const ImportOptions&) const {
  if (tender) {
    list.clear();
    return;
  }
  // A row the bid side may not overwrite keeps its amount: the import could not set it again.
  for (int i = 0; i < list.count(); ++i)
    if (mayOverwrite(list.item(i).flaglock(), tender)) list.item(i).setDouble(oounit::Total, 0);
}

namespace {

using namespace oounit;

constexpr const char* kReserve = "YSST_QTXM_YLJ";
constexpr const char* kProjectTotal = "YSST_GCHZ_HJ";

void takeAmounts(FieldCopy& c, bool keep) {
  if (keep) {
    c.copy({&Quantity, &Price, &Total});
    return;
  }
  c.item().setRawText(Quantity, "");
  c.zero({&Price, &Total});
}

// A row the sub-project has and the side may overwrite.
void update(TableId table, FieldCopy& c, const StagedRow& row, bool tender) {
  switch (table) {
    case TableId::QTXM:
      if (!tender) {
        c.copy({&Quantity, &Price, &Total});
        break;
      }
      c.copy(Unit);
      c.copy(Level, "iLevel");
      if (sameVariable(row.variable(), kReserve)) c.copy({&Quantity, &Price, &Total});
      break;
    case TableId::LXXM:
      c.copy({&Price, &Total});
      if (tender) c.copy(Level, "iLevel");
      break;
    default:
      if (tender) c.copy(Level, "iLevel");
      else c.copy(Total);
      break;
  }
}

// A row new to the sub-project.
void create(TableId table, FieldCopy& c, const StagedRow& row, bool tender) {
  c.copy({&OrdCode, &Name, &Unit, &Remark, &Variable});
  c.copy(Level, "iLevel");
  switch (table) {
    case TableId::QTXM: {
      // The tender fixes only the reserve's amount; the bidder prices everything else.
      const bool reserve = sameVariable(row.variable(), kReserve);
      takeAmounts(c, tender ? reserve : !reserve);
      break;
    }
    case TableId::LXXM:
      c.copy(Code, "Spe");
      c.copy({&Quantity, &Price, &Total});
      break;
    default:
      c.copy({&Code, &Total});
      break;
  }
  c.origin(tender ? kTenderImportOrigin : kBidImportOrigin);
}

std::vector<std::string> columnsFor(TableId table) {
  switch (table) {
    case TableId::QTXM:
      return columnsOf({&OrdCode, &Name, &Unit, &Quantity, &Price, &Total, &Remark, &Variable}, {"iLevel"});
    case TableId::LXXM:
      return columnsOf({&OrdCode, &Name, &Unit, &Quantity, &Price, &Total, &Remark, &Variable}, {"Spe", "iLevel"});
    default: return columnsOf({&OrdCode, &Code, &Name, &Unit, &Total, &Remark, &Variable}, {"iLevel"});
  }
}

std::unique_ptr<TGuidMatch> matcherFor(TableId table, TDataList& list) {
  switch (table) {
    case TableId::QTXM: return std::make_unique<TQTXMMatch>(list);
    case TableId::LXXM: return std::make_unique<TLXXMMatch>(list);
    default: return std::make_unique<TGCHZMatch>(list);
  }
}

}  // namespace

void TTreeAssgin::Assign(TDataList& list, TableId table, ImportEnv& env) const {
  auto [rows, account] = fetchTable(table, env, columnsFor(table));
  const bool tender = env.options.tender;
  {
    const auto matcher = matcherFor(table, list);
    TGuidMatch& match = *matcher;
    std::optional<TGuidMatch::Position> p;
    for (int r = 0; r < rows.RowCount(); ++r) {
      const StagedRow row(rows, r);
      if (table == TableId::GCHZ && !env.summaryTotal && sameVariable(row.variable(), kProjectTotal) &&
          !row.isNull("Total"))
        env.summaryTotal = row.number("Total");
      if (const auto found = match.find(row.uid())) {
        p = found;
        if (!mayOverwrite((**found)->flaglock(), tender)) {
          account.leaveOut(left_out::kOwnership);
          continue;
        }
        FieldCopy c(row, ***found, account);
        update(table, c, row, tender);
      } else {
        p = match.insertAfter(p, row.uid());
        FieldCopy c(row, ***p, account);
        create(table, c, row, tender);
      }
      ++account.applied;
    }
  }
  record(env.report, account);
}

}  // namespace varnok
