/*
 * Turns a check's finding on a table row into a result record for the run's sink, and builds
 * checks by their CheckType name. report chooses, per record kind, which fields give the finding's
 * code and name, so rows of kinds outside that choice yield no finding. The factory keeps name and
 * creator pairs in registration order, and standard() fills one shared instance through
 * registerBuiltInChecks on first use.
 */
#include "checks/check_base.h"

#include <fmt/format.h>

#include "data/data_item.h"
#include "data/data_list.h"
#include "data/records.h"
#include "shell/errors.h"

namespace varnok {

namespace {
struct RowTexts {
  const FieldDef* code;
  const FieldDef* name;
};

// Gives the fields holding a row's code and name; MixRatio rows have no name field, and any kind
// not listed gives none.
std::optional<RowTexts> rowTexts(RecordKind kind) {
  switch (kind) {
    case RecordKind::BasicInfo: return RowTexts{&jbxx::OrdCode, &jbxx::Name};
    case RecordKind::Rate: return RowTexts{&flsz::Code, &flsz::Name};
    case RecordKind::FeeLine: return RowTexts{&deqf::OrdCode, &deqf::Name};
    case RecordKind::NormContent: return RowTexts{&dehl::Code, &dehl::Name};
    case RecordKind::BillItem: return RowTexts{&fbfx::Code, &fbfx::Name};
    case RecordKind::MixRatio: return RowTexts{&phb::Code, nullptr};
    case RecordKind::Resource: return RowTexts{&rcj::Code, &rcj::Name};
    case RecordKind::SummaryLine: return RowTexts{&oounit::OrdCode, &oounit::Name};
    case RecordKind::MachineShift: return RowTexts{&jxtb::Code, &jxtb::Name};
    default: return std::nullopt;
  }
}
}  // namespace

void TCheckBase::report(const std::string& code, const TGUID& rowGuid, const std::string& calValue,
                        const std::string& value, const TDataItem* row, int rowIndex) {
  // A finding is dropped silently without a row, without a sink, or for a row kind with no mapped
  // fields.
  if (!row || !env_.sink) return;
  const auto texts = rowTexts(row->kind());
  if (!texts) return;
  auto r = std::make_unique<TCheckResult>();
  r->CheckType = rule_.CheckType;
  r->MustRepear = rule_.MustRepear;
  r->CalValue = calValue;
  r->Value = value;
  r->TableId = guidToString(rowGuid);
  // RowId counts from 1: a caller's rowIndex of 4, or a row whose index() is 4 when none is
  // passed, gives RowId 5.
  r->RowId = (rowIndex >= 0 ? rowIndex : row->index()) + 1;
  r->Code = row->getText(*texts->code);
  if (texts->name) r->Name = row->getText(*texts->name);
  env_.sink->AddResult(code, std::move(r));
}

void TCheckFactory::Register(std::string name, CheckCreator creator) {
  pairs_.emplace_back(std::move(name), std::move(creator));
}

std::unique_ptr<TCheckBase> TCheckFactory::create(const std::string& checkType, const TCheckConfigItem& rule,
                                                  const SubProjectList* subProjects, IChildD* window,
                                                  CheckEnv env) const {
  // A linear search, so when a name is registered twice the earliest creator is the one used.
  for (const auto& [name, creator] : pairs_)
    if (name == checkType) return creator(rule, subProjects, window, env);
  throw VarnokError(fmt::format("CheckType [{}] not exist.", checkType));
}

const TCheckFactory& TCheckFactory::standard() {
  // The function-local static is built once, on the first call, and the language makes that
  // initialisation thread-safe.
  static const TCheckFactory factory = [] {
    TCheckFactory f;
    registerBuiltInChecks(f);
    return f;
  }();
  return factory;
}

}  // namespace varnok
