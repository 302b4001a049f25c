// The expression rule: an equation between totals variables; the left side is the stated
// value, the right side the value it should have.
#include <cmath>

#include "checks/check_base.h"
#include "checks/check_util.h"
#include "expression/expression_parser.h"
#include "data/records.h"
#include "shell/errors.h"
#include "shell/numbers.h"

namespace varnok {
namespace {

// Splits the rule text at its first '=', evaluates each side over the shared variables, and when
// the two values differ by more than 0.5 reports the mismatch and writes the right-hand value into
// the chosen variable's record.
class TExpression final : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    try {
      TCheckBase::Check(database, progress);
      const auto& text = rule_.Expression;
      const auto eq = text.find('=');
      // Without any '=', both sides are empty strings.
      const std::string left = eq == std::string::npos ? std::string() : text.substr(0, eq);
      const std::string right = eq == std::string::npos ? std::string() : text.substr(eq + 1);
      TExpressionParser l(env_.variables);
      l.Parse(left);
      TVariable variable = l.FirstVariable();
      TExpressionParser r(env_.variables);
      r.Parse(right);
      // The variable reported and written back is the first one on the left side, or on the right
      // when the left names none.
      if (variable.empty()) variable = r.FirstVariable();
      const double lv = l.value(), rv = r.value();
      // For example 100.4 against 100 passes, while 100.6 against 100 is reported.
      if (std::fabs(lv - rv) > 0.5) {
        // The right side goes in as the calculated value and the left side as the stated one.
        report(variable.TableCode, variable.RowGuid, formatGeneral(rv), formatGeneral(lv), variable.Item);
        writeBack(variable, rv);
      }
    } catch (const std::exception&) {
      // Standard exceptions are replaced by one naming the rule, with nothing between the
      // brackets.
      throw VarnokError("检查" + rule_.Description + "[" + "]出错！");
    }
  }

 private:
  // Writes only if the variable has a record and its table and name map to a total field;
  // item-table totals need a BillItem record, the others a SummaryLine record, and a kind mismatch
  // skips the write.
  static void writeBack(const TVariable& v, double value) {
    if (!v.Item) return;
    const auto table = trimmed(v.TableCode);
    const auto name = trimmed(v.Name);
    const FieldDef* field = nullptr;
    RecordKind kind = RecordKind::SummaryLine;
    if (table == "JZBF" || table == "JDBF" || table == "JSBF" || table == "LSBF") {
      const std::string t(table);
      kind = RecordKind::BillItem;
      if (name == t + ".JAHJ") field = &fbfx::Total;
      if (name == t + ".SBHJ") field = &fbfx::EquipmentTotal;
    } else if (table == "GCHZ") {
      field = &oounit::Total;
    } else if (table == "QTXM") {
      if (name == "QTXM.HJ" || name == "QTXM.AQSGFHJ" || name == "QTXM.BXFHJ") field = &oounit::Total;
    } else if (table == "LXGZ") {
      if (name == "LXGZ.HJ" || name == "LXGZ.RG" || name == "LXGZ.CL" || name == "LXGZ.JX") field = &oounit::Total;
    }
    if (field && v.Item->kind() == kind) v.Item->setDouble(*field, value);
  }
};

}  // namespace

CheckCreator expressionCheckClass() { return checkClass<TExpression>(); }

}  // namespace varnok
