// Basic information: the file's contents go onto the rows the host already has (the library staged
// them with the host's UIDs); the file's attribute rows, new to the host, set project attributes.
#include "data/records.h"
#include "exchange/import_match.h"
#include "exchange/import_steps.h"
#include "shell/decrypt_code.h"
#include "shell/encoding.h"
#include "shell/numbers.h"

namespace varnok {

void TJBXXPerpare::Prepare(TDataList& list, bool tender, const ImportOptions& options) const {
  if (!tender) return;
  for (int i = 0; i < list.count(); ++i) {
    TDataItem& item = list.item(i);
    if (options.lockHang && sameVariable(item.rawText(jbxx::Variable), "JBXX_TB_ZLMB")) continue;
    item.setRawText(jbxx::Content, "");
  }
}

namespace {

// A staged row the host has no row for: one of the file's attribute rows, or nothing to apply.
void applyAttribute(const StagedRow& row, ImportEnv& env, TableAccount& account) {
  const std::string v = row.variable();
  const std::string content(trimmed(row.text("Content")));
  const bool tender = env.options.tender;
  TPrjAttri* project = env.options.project;
  const bool attribute = sameVariable(v, "YSSoftCode") || sameVariable(v, "Basis") || sameVariable(v, "GUID");
  if (!attribute) {
    account.leaveOut(left_out::kUnknownUid);
    return;
  }
  if (!project) {
    account.leaveOut(left_out::kNoProject);
    return;
  }
  if (sameVariable(v, "YSSoftCode")) {
    project->PricingSoftwareCode = gbkToUtf8(trimmed(decryptCode(env.options.exeDir, content)));
  } else if (!tender) {
    account.leaveOut(left_out::kTenderOnly);
    return;
  } else if (sameVariable(v, "Basis")) {
    project->Basis = gbkToUtf8(content);
  } else if (content.empty()) {
    account.leaveOut(left_out::kEmptyContent);
    return;
  } else {
    project->ProjectGuid = gbkToUtf8(content);
  }
  ++account.applied;
}

}  // namespace

void TJBXXAssgin::Assign(TDataList& list, TableId table, ImportEnv& env) const {
  auto [rows, account] = fetchTable(table, env, columnsOf({&jbxx::Content, &jbxx::Variable}));
  const bool tender = env.options.tender;

  for (int r = 0; r < rows.RowCount() && !env.basicInfoTotal; ++r) {
    const StagedRow row(rows, r);
    if (sameVariable(row.variable(), "YSST_GCHZ_HJ")) env.basicInfoTotal = tryParseDecimal(trimmed(row.text("Content")));
  }

  {
    TJBXXMatch match(list);
    for (int r = 0; r < rows.RowCount(); ++r) {
      if (match.empty()) {
        account.leaveOut(left_out::kNoBasicInfo, rows.RowCount() - r);
        break;
      }
      const StagedRow row(rows, r);
      const auto found = match.find(row.uid());
      if (!found) {
        applyAttribute(row, env, account);
        continue;
      }
      TDataItem& item = ***found;
      const std::string v = row.variable();
      // The bidder's own total and name reach the bid even on rows the tender locked.
      const bool bidOwnRow = !tender && (sameVariable(v, "YSST_GCHZ_HJ") || sameVariable(v, "JBXX_TB_TBR"));
      if (!mayOverwrite(item.flaglock(), tender) && !bidOwnRow) {
        account.leaveOut(left_out::kOwnership);
        continue;
      }
      setTextCounted(item, jbxx::Content, row.text("Content"), account);
      ++account.applied;
    }
  }
  record(env.report, account, true);
}

}  // namespace varnok
