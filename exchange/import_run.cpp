/*
 * Runs the import as a fixed sequence of table steps. Each step pairs a preparer with an assigner
 * over the sub-project's list for that table. The preparers and assigners are stateless constants,
 * and several steps share one of them. A single environment carries the exterior, options, UI,
 * report and two optional totals across all steps. After the last step, the report gets the
 * declared total and the total recomputed from the database.
 */
#include "exchange/import_run.h"

#include "data/records.h"
#include "exchange/import_steps.h"
#include "shell/numbers.h"

namespace varnok {

namespace {

// The preparer's mode is prepareAsTender or options.tender, so a true flag always sends it down
// its tender branch.
struct Step {
  TableId table;
  const TPerpare& prepare;
  bool prepareAsTender;  // the preparer clears whatever the mode
  const TAssgin& assign;
};

const TJBXXPerpare kJBXXPerpare;
const TFBFXPerpare kFBFXPerpare;
const TQTXMPerpare kQTXMPerpare;
const TLXXMPerpare kLXXMPerpare;
const TGCHZPerpare kGCHZPerpare;
const TZYCLPerpare kZYCLPerpare;
const TCJHZPerpare kCJHZPerpare;
const TJGCLPerpare kJGCLPerpare;
const TPHBPerpare kPHBPerpare;
const TPHBCLPerpare kPHBCLPerpare;
const TJXTBPerpare kJXTBPerpare;
const TJXTBCLPerpare kJXTBCLPerpare;
const TFSDPerpare kFSDPerpare;
const TSSLPerpare kSSLPerpare;
const TSSLGXPerpare kSSLGXPerpare;
const TFeePerpare kFeePerpare;

const TJBXXAssgin kJBXXAssgin;
const TFBFXAssgin kFBFXAssgin;
const TQTXMAssgin kQTXMAssgin;
const TLXXMAssgin kLXXMAssgin;
const TGCHZAssgin kGCHZAssgin;
const TZYCLAssgin kZYCLAssgin;
const TCJHZAssgin kCJHZAssgin;
const TJGCLAssgin kJGCLAssgin;
const TJGJXAssgin kJGJXAssgin;
const TPHBAssgin kPHBAssgin;
const TPHBCLAssgin kPHBCLAssgin;
const TJXTBAssgin kJXTBAssgin;
const TJXTBCLAssgin kJXTBCLAssgin;
const TFSDAssgin kFSDAssgin;
const TSSLAssgin kSSLAssgin;
const TSSLGXAssgin kSSLGXAssgin;
const TFeeAssgin kFeeAssgin;

// The four bill tables share one preparer and assigner, as do FDJ, SDJ and DDJ. JGJX is prepared
// with the main-materials preparer.
const Step kSteps[] = {
    {TableId::JBXX, kJBXXPerpare, false, kJBXXAssgin},    {TableId::JZGC, kFBFXPerpare, false, kFBFXAssgin},
    {TableId::JDGC, kFBFXPerpare, false, kFBFXAssgin},    {TableId::JSGC, kFBFXPerpare, false, kFBFXAssgin},
    {TableId::CSXM, kFBFXPerpare, false, kFBFXAssgin},    {TableId::QTXM, kQTXMPerpare, false, kQTXMAssgin},
    {TableId::LXXM, kLXXMPerpare, false, kLXXMAssgin},    {TableId::GCHZ, kGCHZPerpare, false, kGCHZAssgin},
    {TableId::ZYCL, kZYCLPerpare, false, kZYCLAssgin},    {TableId::CJHZ, kCJHZPerpare, false, kCJHZAssgin},
    {TableId::JGCL, kJGCLPerpare, false, kJGCLAssgin},    {TableId::JGJX, kZYCLPerpare, false, kJGJXAssgin},
    {TableId::PHB, kPHBPerpare, false, kPHBAssgin},       {TableId::PHBCL, kPHBCLPerpare, true, kPHBCLAssgin},
    {TableId::JXTB, kJXTBPerpare, false, kJXTBAssgin},    {TableId::JXTBCL, kJXTBCLPerpare, true, kJXTBCLAssgin},
    {TableId::FDJ, kFSDPerpare, false, kFSDAssgin},       {TableId::SDJ, kFSDPerpare, false, kFSDAssgin},
    {TableId::DDJ, kFSDPerpare, false, kFSDAssgin},       {TableId::SSL, kSSLPerpare, false, kSSLAssgin},
    {TableId::SSLGX, kSSLGXPerpare, false, kSSLGXAssgin}, {TableId::FLSZ, kFeePerpare, true, kFeeAssgin},
};
// This keeps the step table at exactly 22 entries.
static_assert(std::size(kSteps) == 22);

}  // namespace

void TImport::run() {
  // Both totals start empty; the basic-info step sets basicInfoTotal when it finds YSST_GCHZ_HJ.
  ImportEnv env{exterior_, options_, ui_, report_, std::nullopt, std::nullopt};
  for (const Step& step : kSteps) {
    TDataList& list = database_.list(step.table);
    step.prepare.Prepare(list, step.prepareAsTender || options_.tender, options_);
    step.assign.Assign(list, step.table, env);
    ui_.processEvents();
  }
  // An engaged summary total wins even when it is 0.0; only an empty one falls back to the
  // basic-info total.
  report_.declaredTotal = env.summaryTotal ? env.summaryTotal : env.basicInfoTotal;
  report_.resultingTotal = projectTotal(database_);
}

// Only the first summary row named YSST_GCHZ_HJ decides; if its Total equals kNotSetDouble, the
// result is none and later rows are not checked.
std::optional<double> projectTotal(const TVnDataBase& database) {
  const TDataList& summary = database.list(TableId::GCHZ);
  for (int i = 0; i < summary.count(); ++i) {
    const TDataItem& item = summary.item(i);
    if (!sameVariable(item.rawText(oounit::Variable), "YSST_GCHZ_HJ")) continue;
    const double total = item.getDouble(oounit::Total);
    if (total == kNotSetDouble) return std::nullopt;
    return total;
  }
  return std::nullopt;
}

}  // namespace varnok
