// Checks that recompute a value from other values of the working copy and, for most of them,
// write the recomputed value into the reported row.
#include <cmath>
#include <unordered_map>

#include "expression/variables.h"
#include "checks/item_table_check.h"
#include "checks/row_checks.h"
#include "data/vn_database.h"
#include "shell/encoding.h"
#include "data/ichild_d.h"

namespace varnok {
namespace {

using K = RowKind;

// Rows that add into a leaf section: provisional, bill and bill-fee kinds. Norm rows are not
// counted.
bool countsInSection(RowKind k) { return k == K::Provisional || k == K::Bill || k == K::BillFee; }
bool isNorm(RowKind k) { return k == K::Norm || k == K::NormFee; }

// Leaf sections against the sum of their bill, fee and provisional rows.
class TLeafSectionTotal : public TItemTableCheck {
 public:
  TLeafSectionTotal(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env, const FieldDef& f)
      : TItemTableCheck(rule, s, w, env), field_(f) {}

 protected:
  // Resets the open section for each table, so a section never collects rows of another table.
  void beginTable(const std::string&, TFBFXDataList&) override { open_ = nullptr; }
  // A section is a leaf when it is the table's last row or the next row is not a section. Example:
  // section rows of type 2 and 3 followed by a bill: the type 3 row is a leaf and opens, the type
  // 2 row does not.
  void checkRow(const Row& r) override {
    const RowKind next = r.nextKind();
    if (r.kind == K::Section && (r.last() || next != K::Section)) {
      open_ = &r.item;
      openIndex_ = r.index;
      stated_ = r.get(field_);
      sum_ = 0;
      return;
    }
    if (open_ && countsInSection(r.kind)) sum_ += r.get(field_);
    // The open section closes on the row just before the next section, so its sum covers every
    // counted row from the section down to there.
    if (open_ && !r.last() && next == K::Section) close(r.code);
  }
  // A section still open at the table's end is closed under the table's code.
  void endTable(const std::string& code, TFBFXDataList&) override {
    if (open_) close(code);
  }

 private:
  void close(const std::string& code) {
    // Differences up to 0.5 pass. Above that the finding is reported and the section's field in
    // the working copy is overwritten with the sum. Example: stated 100.00 against a sum of 100.40
    // passes; a sum of 100.60 is reported and 100.60 is written.
    if (std::fabs(stated_ - sum_) > 0.5) {
      found(code, *open_, openIndex_, num(stated_), num(sum_));
      open_->setDouble(field_, sum_);
    }
    stated_ = sum_ = 0;
    open_ = nullptr;
  }
  const FieldDef& field_;
  TDataItem* open_ = nullptr;
  int openIndex_ = 0;
  double stated_ = 0, sum_ = 0;
};

// The equipment-total variant of the leaf section check; TFBJAFHJ below checks the plain total.
class TFBSBFHJ final : public TLeafSectionTotal {
 public:
  TFBSBFHJ(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TLeafSectionTotal(rule, s, w, env, fbfx::EquipmentTotal) {}
};
class TFBJAFHJ final : public TLeafSectionTotal {
 public:
  TFBJAFHJ(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TLeafSectionTotal(rule, s, w, env, fbfx::Total) {}
};

// Unlike rowKindOf, which yields None, a Type text that is not an integer after trimming throws
// ConvertError, and the throw propagates out of the row check.
int wholeType(const TDataItem& item) {
  auto v = tryParseInt(trimmed(item.rawText(fbfx::Type)));
  if (!v) throw ConvertError("'" + item.getText(fbfx::Type) + "' is not a valid integer value");
  return *v;
}

// Parent sections against the sections directly below them.
class TParentSectionTotal : public TItemTableCheck {
 public:
  TParentSectionTotal(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env,
                      const FieldDef& f)
      : TItemTableCheck(rule, s, w, env), field_(f) {}

 protected:
  void beginTable(const std::string&, TFBFXDataList&) override { open_ = nullptr; }
  void checkRow(const Row& r) override {
    // On every row, the open section is closed first by any row whose Type number is at most its
    // level, so a type 3 section is closed by the next type 2 or type 3 row; the same row may then
    // open the next section.
    if (open_ && wholeType(r.item) <= level_) close(r.code);
    // A section followed by another section, or ending the table, opens; its Type number becomes
    // the level.
    if (r.kind == K::Section && (r.last() || r.nextKind() == K::Section)) {
      open_ = &r.item;
      openIndex_ = r.index;
      stated_ = r.get(field_);
      sum_ = 0;
      level_ = wholeType(r.item);
      return;
    }
    if (!open_) return;
    // While a section is open, a leaf section row or any row whose Type is exactly one more than
    // the level is added. Example: level 2 open; a leaf section of type 3 with total 40 adds 40, a
    // bill of type 8 adds nothing.
    if (r.kind == K::Section || wholeType(r.item) == level_ + 1) sum_ += r.get(field_);
  }
  void endTable(const std::string& code, TFBFXDataList&) override {
    if (open_) close(code);
  }

 private:
  void close(const std::string& code) {
    // Same 0.5 tolerance and write-back of the sum as the leaf section check.
    if (std::fabs(stated_ - sum_) > 0.5) {
      found(code, *open_, openIndex_, num(stated_), num(sum_));
      open_->setDouble(field_, sum_);
    }
    stated_ = sum_ = 0;
    open_ = nullptr;
  }
  const FieldDef& field_;
  TDataItem* open_ = nullptr;
  int openIndex_ = 0, level_ = 0;
  double stated_ = 0, sum_ = 0;
};

class TFBFBSBFHJ final : public TParentSectionTotal {
 public:
  TFBFBSBFHJ(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TParentSectionTotal(rule, s, w, env, fbfx::EquipmentTotal) {}
};
class TFBFBJAFHJ final : public TParentSectionTotal {
 public:
  TFBFBJAFHJ(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TParentSectionTotal(rule, s, w, env, fbfx::Total) {}
};

// A stated total against quantity × price.
class TProductTotal : public TItemTableCheck {
 public:
  TProductTotal(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env, bool norms,
                const FieldDef& total, const FieldDef& price)
      : TItemTableCheck(rule, s, w, env), norms_(norms), total_(total), price_(price) {}

 protected:
  void checkRow(const Row& r) override {
    // The norm variants look at norm and norm-fee rows; the bill variants look at provisional,
    // bill and bill-fee rows.
    if (norms_ ? !isNorm(r.kind) : !countsInSection(r.kind)) return;
    const double stated = r.get(total_);
    // The product is formed and compared in long double, and converted to double only for the
    // value that is written. Example: quantity 10 × rate 8.5 = 85; a stated 84.5 differs by
    // exactly 0.5 and passes, 84.4 is reported and 85 is written.
    const long double product = static_cast<long double>(r.get(fbfx::Quantity)) * r.get(price_);
    if (std::fabs(static_cast<long double>(stated) - product) > 0.5L) {
      const auto value = static_cast<double>(product);
      found(r, num(stated), num(value));
      r.item.setDouble(total_, value);
    }
  }

 private:
  bool norms_;
  const FieldDef& total_;
  const FieldDef& price_;
};

// Each variant fixes the row set and the pair of total and price fields; the rule name for each
// variant is set in registerComputedChecks.
#define VARNOK_PRODUCT_CHECK(Class, Norms, Total, Price)                               \
  class Class final : public TProductTotal {                                           \
   public:                                                                             \
    Class(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env) \
        : TProductTotal(rule, s, w, env, Norms, fbfx::Total, fbfx::Price) {}           \
  };
VARNOK_PRODUCT_CHECK(TQDSBFHJ, false, EquipmentTotal, EquipmentRate)
VARNOK_PRODUCT_CHECK(TQDJAFHJ, false, Total, Rate)
VARNOK_PRODUCT_CHECK(TDESBFHJ, true, EquipmentTotal, EquipmentRate)
VARNOK_PRODUCT_CHECK(TDEJAFHJ, true, Total, Rate)

// Bill prices from the amounts of their norms, scaled by the units.
class TBillPriceFromNorms : public TItemTableCheck {
 public:
  TBillPriceFromNorms(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env,
                      const FieldDef& price, const FieldDef& amount)
      : TItemTableCheck(rule, s, w, env), price_(price), amount_(amount) {}

 protected:
  void beginTable(const std::string&, TFBFXDataList&) override { bill_ = nullptr; }
  void checkRow(const Row& r) override {
    // A bill row opens a group: its stated price and the factor of its own unit are kept, and the
    // sum restarts.
    if (r.kind == K::Bill) {
      bill_ = &r.item;
      billIndex_ = r.index;
      stated_ = r.get(price_);
      factor_ = unitFactor(r.item.rawText(fbfx::Unit));
      sum_ = 0;
      return;
    }
    if (!bill_) return;
    // Each norm adds amount × ratio, carried from the norm's unit to the bill's by the two unit
    // factors. Example: bill in "100m3" (factor 100), norm in "m3" (factor 1), amount 3.2, ratio
    // 1: adds 3.2 / 1 × 100 = 320.
    if (isNorm(r.kind))
      sum_ += r.get(amount_) * r.get(fbfx::Ratio) / unitFactor(r.item.rawText(fbfx::Unit)) * factor_;
    // Any row that ends the table or is followed by a non-norm row closes the group, whatever its
    // own kind; the sum then holds the norms seen since the bill.
    if (r.last() || !isNorm(r.nextKind())) {
      if (std::fabs(stated_ - sum_) > 0.5) {
        found(r.code, *bill_, billIndex_, num(stated_), num(sum_));
        bill_->setDouble(price_, sum_);
      }
      stated_ = sum_ = 0;
      factor_ = 1;
      bill_ = nullptr;
    }
  }

 private:
  const FieldDef& price_;
  const FieldDef& amount_;
  TDataItem* bill_ = nullptr;
  int billIndex_ = 0;
  double stated_ = 0, factor_ = 1, sum_ = 0;
};

class TQDSBF final : public TBillPriceFromNorms {
 public:
  TQDSBF(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TBillPriceFromNorms(rule, s, w, env, fbfx::EquipmentRate, fbfx::EquipmentTotal) {}
};
class TQDJAF final : public TBillPriceFromNorms {
 public:
  TQDJAF(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TBillPriceFromNorms(rule, s, w, env, fbfx::Rate, fbfx::Total) {}
};

// Norm prices from their cost parts.
class TNormPriceFromParts : public TItemTableCheck {
 public:
  TNormPriceFromParts(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env,
                      const FieldDef& price)
      : TItemTableCheck(rule, s, w, env), price_(price) {}

 protected:
  void checkRow(const Row& r) override {
    // Only Norm rows are checked here; NormFee rows are skipped, unlike the isNorm checks.
    if (r.kind != K::Norm) return;
    const double price = r.get(price_);
    // A price of 0, below 0 or NaN is not checked.
    if (!(price > 0)) return;
    // Expected price = labor + machine + material + other + measures + fees + overhead + profit +
    // both reserves + taxes − rate privilege. Example: parts summing to 120 with a privilege of 5
    // give 115; a stated 115.4 passes, 116 is reported and 115 is written.
    double c = r.get(fbfx::Labor);
    for (const FieldDef* f : {&fbfx::Machine, &fbfx::Material, &fbfx::Other, &fbfx::Measures, &fbfx::Fees,
                              &fbfx::Overhead, &fbfx::Profit, &fbfx::LaborReserve, &fbfx::Materialreserve,
                              &fbfx::Taxes})
      c += r.get(*f);
    c -= r.get(fbfx::RatePrivilege);
    if (std::fabs(price - c) > 0.5) {
      found(r, num(price), num(c));
      r.item.setDouble(price_, c);
    }
  }

 private:
  const FieldDef& price_;
};

class TDESBF final : public TNormPriceFromParts {
 public:
  TDESBF(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TNormPriceFromParts(rule, s, w, env, fbfx::EquipmentRate) {}
};
class TDEJAF final : public TNormPriceFromParts {
 public:
  TDEJAF(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TNormPriceFromParts(rule, s, w, env, fbfx::Rate) {}
};

// A norm fee amount against base × rate of its fee line.
class TNormFeeAmount : public TItemTableCheck {
 public:
  TNormFeeAmount(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env, const char* feeName,
                 const FieldDef& field)
      : TItemTableCheck(rule, s, w, env), feeName_(utf8ToGbk(feeName)), field_(field) {}

 protected:
  void checkRow(const Row& r) override {
    if (!isNorm(r.kind)) return;
    double base = 0, rate = 0;
    const TDEQFDataList& lines = r.item.feeLines();
    for (int i = 0; i < lines.count(); ++i) {
      const TDataItem& line = lines.item(i);
      // The first fee line whose trimmed name equals the fee name supplies the base (its Formula
      // text as a number, 0 when that text is not one) and the rate, stored in percent.
      if (trimmed(line.rawText(deqf::Name)) != feeName_) continue;
      base = numberOrZero(line.rawText(deqf::Formula));
      rate = line.getDouble(deqf::Rate) / 100;
      break;
    }
    // With no matching line the expected value is 0, so a stated value more than 0.5 away from
    // zero is reported and reset to 0. Example: base 2000, rate 3.5 give 70.
    const double expected = base * rate;
    const double stated = r.get(field_);
    if (std::fabs(stated - expected) > 0.5) {
      found(r, num(stated), num(expected));
      r.item.setDouble(field_, expected);
    }
  }

 private:
  std::string feeName_;
  const FieldDef& field_;
};

#define VARNOK_FEE_CHECK(Class, FeeName, Field)                                           \
  class Class final : public TNormFeeAmount {                                             \
   public:                                                                                \
    Class(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env) \
        : TNormFeeAmount(rule, s, w, env, FeeName, fbfx::Field) {}                        \
  };
VARNOK_FEE_CHECK(TDEDJYH, "综合单价优惠", RatePrivilege)
VARNOK_FEE_CHECK(TDESJ, "税金", Taxes)
VARNOK_FEE_CHECK(TDELR, "利润", Profit)
VARNOK_FEE_CHECK(TDEGLF, "管理费", Overhead)
VARNOK_FEE_CHECK(TDECSF, "措施费", Measures)

// Norm fee rates against the rate settings, by the project window's three selections.
class TDEQFXYFJC final : public TItemTableCheck {
 public:
  using TItemTableCheck::TItemTableCheck;
  // Each of the three selections enables its comparisons only when a window is bound and the
  // selection is not empty. The rate settings are indexed by RateId, and try_emplace keeps the
  // first row of a repeated id.
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    region_ = window_ && !window_->GetConstructionArea().empty();
    category_ = window_ && !window_->GetProjectCategory().empty();
    nature_ = window_ && !window_->GetProjectNature().empty();
    rates_.clear();
    const TDataList& rates = database.list(TableId::FLSZ);
    for (int i = 0; i < rates.count(); ++i) rates_.try_emplace(rates.item(i).getInt(flsz::RateId), &rates.item(i));
    TItemTableCheck::Check(database, progress);
  }

 protected:
  // Limits start at 0 for each table and are only replaced when a row's rate class is found.
  void beginTable(const std::string&, TFBFXDataList&) override { tax_ = profit_ = overhead_ = fees_ = upper_ = lower_ = 0; }
  void checkRow(const Row& r) override {
    if (!isNorm(r.kind)) return;
    const TDEQFDataList& lines = r.item.feeLines();
    if (lines.count() == 0) return;
    const bool measuresRow = trimmed(r.item.rawText(fbfx::Name)) == kMeasures;
    for (int i = 0; i < lines.count(); ++i) {
      // The lookup depends only on the row's RateClass, so it gives the same limits for every line
      // of the row; when it fails, the limits of the last matched row in this table, or the zeros
      // set in beginTable, remain.
      if (auto it = rates_.find(r.item.getInt(fbfx::RateClass)); it != rates_.end()) {
        const TDataItem& rate = *it->second;
        tax_ = rate.getDouble(flsz::TaxesFee);
        profit_ = rate.getDouble(flsz::ProfitFee);
        overhead_ = rate.getDouble(flsz::MeasuresFee);
        fees_ = rate.getDouble(flsz::IndirectFee);
        upper_ = rate.getDouble(flsz::MeasuresUpper);
        lower_ = rate.getDouble(flsz::MeasuresLower);
      }
      const TDataItem& line = lines.item(i);
      const auto name = line.rawText(deqf::Name);
      const double rate = line.getDouble(deqf::Rate);
      // Taxes are compared only when a region is selected; profit, overhead and fees only when a
      // category is selected.
      if (region_ && name == kTaxes) compare(r, "税金", rate, tax_);
      if (category_) {
        if (name == kProfit) compare(r, "利润", rate, profit_);
        if (name == kOverhead) compare(r, "管理费", rate, overhead_);
        if (name == kFees) compare(r, "规费", rate, fees_);
      }
      // On rows named 措施费, with both category and nature selected, the line rate must lie within
      // lower − 0.01 to upper + 0.01, and a limit of -1 turns the test off. Example: limits 2 to
      // 4: 4.005 passes, 4.02 is reported.
      if (category_ && nature_ && measuresRow && upper_ != -1 && lower_ != -1 &&
          (rate > upper_ + 0.01 || rate < lower_ - 0.01))
        found(r, "措施费" + num(rate), num(upper_) + "-" + num(lower_));
    }
  }

 private:
  // A limit of -1 turns the comparison off; otherwise the rate must be within 0.01 of the limit.
  // The reported value is the label followed by the rate.
  void compare(const Row& r, const char* label, double rate, double limit) {
    if (limit != -1 && std::fabs(rate - limit) > 0.01) found(r, label + num(rate), num(limit));
  }
  // GBK forms of the fee names, compared with the stored bytes of line names and the row name.
  const std::string kTaxes = utf8ToGbk("税金"), kProfit = utf8ToGbk("利润"), kOverhead = utf8ToGbk("管理费"),
                    kFees = utf8ToGbk("规费"), kMeasures = utf8ToGbk("措施费");
  bool region_ = false, category_ = false, nature_ = false;
  std::unordered_map<std::int32_t, const TDataItem*> rates_;
  double tax_ = 0, profit_ = 0, overhead_ = 0, fees_ = 0, upper_ = 0, lower_ = 0;
};

// Summary totals: the total row against its level-1 lines. The sum is written into the working
// copy's total row, as the other recomputing checks do, so that a repair carries it.
class TSummaryTotal : public TCheckBase {
 public:
  TSummaryTotal(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env, TableId table,
                const char* code, const char* variable)
      : TCheckBase(rule, s, w, env), table_(table), code_(code), variable_(variable) {}
  // Scans one whole table rather than the bill rows: the row whose Variable matches is the total
  // row, and every other row of Level 1 adds to the sum. When several rows match, the last one is
  // used, and the total row itself is never added.
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    TCheckBase::Check(database, progress);
    TDataList& rows = database.list(table_);
    TDataItem* totalRow = nullptr;
    int totalIndex = 0;
    double stated = 0, sum = 0;
    for (int i = 0; i < rows.count(); ++i) {
      TDataItem& row = rows.item(i);
      if (row.rawText(oounit::Variable) == variable_) {
        totalRow = &row;
        totalIndex = i;
        stated = row.getDouble(oounit::Total);
      } else if (row.getInt(oounit::Level) == 1) {
        sum += row.getDouble(oounit::Total);
      }
    }
    // The tolerance is 0.000001, much tighter than the 0.5 of the row checks, and a table without
    // a total row reports nothing. Example: level-1 rows of 300 and 200.5 against a stated 500 are
    // reported, and 500.5 is written.
    if (totalRow && std::fabs(stated - sum) > 0.000001) {
      report(code_, totalRow->uid(), num(sum), num(stated), totalRow, totalIndex);
      totalRow->setDouble(oounit::Total, sum);
    }
  }

 private:
  TableId table_;
  std::string code_;
  // Points at the string literal that the macro variant passes in.
  std::string_view variable_;
};

#define VARNOK_SUMMARY_CHECK(Class, Table, Code, Variable)                                \
  class Class final : public TSummaryTotal {                                              \
   public:                                                                                \
    Class(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env) \
        : TSummaryTotal(rule, s, w, env, TableId::Table, Code, Variable) {}               \
  };
VARNOK_SUMMARY_CHECK(TGCHZHJ, GCHZ, "GCHZ", "YSST_GCHZ_HJ")
VARNOK_SUMMARY_CHECK(TQTXMHJ, QTXM, "QTXM", "YSST_QTXM_HH")
VARNOK_SUMMARY_CHECK(TLXXMHJ, LXXM, "LXGZ", "YSST_LXGZ_HJ")

// The declared total bid price against the sub-projects' summaries as open in the window.
class TJBXXTBZZJ final : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    TCheckBase::Check(database, progress);
    const TDataList& info = database.basicInfo();
    // Nothing is checked without sub-projects or basic information.
    if (!subProjects_ || subProjects_->empty() || info.count() == 0) return;
    const TDataItem* declared = nullptr;
    int declaredIndex = 0;
    // The first basic-information row with the variable is the declared price; its Content text is
    // read as a number, 0 when it is not one.
    for (int i = 0; i < info.count() && !declared; ++i)
      if (info.item(i).rawText(jbxx::Variable) == "YSST_GCHZ_HJ") {
        declared = &info.item(i);
        declaredIndex = i;
      }
    const double stated = declared ? numberOrZero(declared->rawText(jbxx::Content)) : 0;
    double sum = 0;
    // Sub-projects not loaded in the window are skipped; from each loaded one, only the first
    // summary row with the variable is added.
    for (const auto& sub : *subProjects_) {
      if (!sub.database) continue;
      const TDataList& summary = sub.database->list(TableId::GCHZ);
      for (int i = 0; i < summary.count(); ++i)
        if (summary.item(i).rawText(oounit::Variable) == "YSST_GCHZ_HJ") {
          sum += summary.item(i).getDouble(oounit::Total);
          break;
        }
    }
    // Without a declared row there is no finding, even when the sum is not 0. Nothing is written
    // back. Example: declared 1,000,000 against sub-project totals 600,000 and 400,000.5 is
    // reported.
    if (std::fabs(stated - sum) > 0.000001 && declared)
      report("JBXX", declared->uid(), num(sum), num(stated), declared, declaredIndex);
  }
};

// Measure items at most a tenth of the building works.
class TGCHZLSGCBJ final : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    TCheckBase::Check(database, progress);
    // Works on the variable values computed for the run; without them, or without either variable,
    // nothing is checked.
    if (!env_.variables) return;
    const TVariable* measures = env_.variables->FindVariable("GCHZ.LSBFHJ");
    const TVariable* building = env_.variables->FindVariable("GCHZ.JZBFHJ");
    if (!measures || !building) return;
    const double l = numberOrZero(measures->Value);
    // Reported when the measures exceed a tenth of the building works; nothing is written.
    // Example: building works of 500,000 give 50,000; measures of 50,000 pass, 50,001 are
    // reported.
    const double e = numberOrZero(building->Value) * 0.1;
    if (!(e >= l)) report("GCHZ", measures->RowGuid, num(e), num(l), measures->Item);
  }
};

// Summary lines against the building-works rows of the same variable.
class TXMZTJC final : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    TCheckBase::Check(database, progress);
    const TDataList& summary = database.list(TableId::GCHZ);
    const TDataList& works = database.list(TableId::JZGC);
    // Each summary row that has a variable is compared with every building-works row of the same
    // variable. Each difference over 0.5 is reported against the works row, and nothing is
    // written.
    for (int g = 0; g < summary.count(); ++g) {
      const auto variable = summary.item(g).rawText(oounit::Variable);
      // Rows without a variable name nothing to compare with.
      if (variable.empty()) continue;
      const double stated = summary.item(g).getDouble(oounit::Total);
      for (int j = 0; j < works.count(); ++j) {
        const TDataItem& row = works.item(j);
        if (row.rawText(fbfx::Variable) != variable) continue;
        const double total = row.getDouble(fbfx::Total);
        if (std::fabs(stated - total) > 0.5) report("JZBF", row.uid(), num(total), num(stated), &row, j);
      }
    }
  }
};

// Insurance and safety fees against the minimums of the basic information.
class TFeeMinimum : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  // One pass over the building works finds the all-risk, liability and safety fee rows by Remark
  // and the main works row by Variable; a later match replaces an earlier one. Then the subclass's
  // checkFees compares the rows it needs.
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    TCheckBase::Check(database, progress);
    info_ = &database.basicInfo();
    const TDataList& works = database.list(TableId::JZGC);
    for (int j = 0; j < works.count(); ++j) {
      const TDataItem& row = works.item(j);
      const auto remark = row.rawText(fbfx::Remark);
      if (remark == "GCYQX") allRisk_ = {&row, j};
      if (remark == "DSZZRX") liability_ = {&row, j};
      if (remark == "AQSGF") safety_ = {&row, j};
      if (row.rawText(fbfx::Variable) == "XMZT") mainWorks_ = {&row, j};
    }
    checkFees();
  }

 protected:
  struct Found {
    const TDataItem* row = nullptr;
    int index = 0;
    double total() const { return row ? row->getDouble(fbfx::Total) : 0; }
  };
  virtual void checkFees() = 0;
  // The value of the last basic-information row with this variable; 0 when there is none or its
  // Content is not a number.
  double info(std::string_view variable) const {
    double v = 0;
    for (int i = 0; i < info_->count(); ++i)
      if (info_->item(i).rawText(jbxx::Variable) == variable) v = numberOrZero(info_->item(i).rawText(jbxx::Content));
    return v;
  }
  void found(const Found& f, double value, double expected) {
    report("JZBF", f.row->uid(), num(expected), num(value), f.row, f.index);
  }
  // Fixed amount F and rate P of the remaining works for one fee row.
  void checkAmountAndRate(const Found& fee, double fixed, double rate) {
    // Two separate minimums, and both can report. The fixed amount is reported when the stated
    // total is below it by more than 0.5. The rate is a percentage of the main works less the
    // three fee rows. Example: main works 1,000,000, fee rows 3,000, 2,000 and 15,000, rate 0.3:
    // expected 0.3 × 980,000 / 100 = 2,940, so a stated 3,000 passes. A fixed amount or rate of 0
    // or less is skipped.
    if (!fee.row) return;
    const double stated = fee.total();
    if (fixed > 0 && fixed - 0.5 > stated) found(fee, stated, fixed);
    if (rate > 0) {
      const double expected =
          rate * (mainWorks_.total() - allRisk_.total() - liability_.total() - safety_.total()) / 100;
      if (stated < expected - 0.5) found(fee, stated, expected);
    }
  }

  const TDataList* info_ = nullptr;
  Found allRisk_, liability_, safety_, mainWorks_;
};

class TCHECKGCYQX final : public TFeeMinimum {
 public:
  using TFeeMinimum::TFeeMinimum;

 protected:
  void checkFees() override { checkAmountAndRate(allRisk_, info("JBXX_ZB_YQXFY"), info("JBXX_ZB_YQXFL")); }
};
class TCHECKDSZZRX final : public TFeeMinimum {
 public:
  using TFeeMinimum::TFeeMinimum;

 protected:
  // The liability fee has only the fixed minimum; no rate is applied.
  void checkFees() override {
    const double fixed = info("JBXX_ZB_ZRXFY");
    if (liability_.row && fixed > 0 && liability_.total() < fixed - 0.5) found(liability_, liability_.total(), fixed);
  }
};
class TCHECKAQSGF final : public TFeeMinimum {
 public:
  using TFeeMinimum::TFeeMinimum;

 protected:
  void checkFees() override { checkAmountAndRate(safety_, info("JBXX_ZB_AQFY"), info("JBXX_ZB_AQFL")); }
};

}  // namespace

// Registers at most one check class for the given position, under the rule name used in the rule
// files; positions not in the switch register nothing. The measures-tenth check is registered as
// "Expression22".
void registerComputedChecks(TCheckFactory& f, int position) {
  switch (position) {
    case 1: f.Register("JBXXTBZZJ", checkClass<TJBXXTBZZJ>()); break;
    case 28: f.Register("FBSBFHJ", checkClass<TFBSBFHJ>()); break;
    case 29: f.Register("FBJAFHJ", checkClass<TFBJAFHJ>()); break;
    case 32: f.Register("FBFBSBFHJ", checkClass<TFBFBSBFHJ>()); break;
    case 33: f.Register("FBFBJAFHJ", checkClass<TFBFBJAFHJ>()); break;
    case 34: f.Register("GCHZHJ", checkClass<TGCHZHJ>()); break;
    case 35: f.Register("QTXMHJ", checkClass<TQTXMHJ>()); break;
    case 36: f.Register("LXXMHJ", checkClass<TLXXMHJ>()); break;
    case 37: f.Register("QDSBFHJ", checkClass<TQDSBFHJ>()); break;
    case 38: f.Register("QDJAFHJ", checkClass<TQDJAFHJ>()); break;
    case 39: f.Register("QDSBF", checkClass<TQDSBF>()); break;
    case 40: f.Register("QDJAF", checkClass<TQDJAF>()); break;
    case 41: f.Register("DESBFHJ", checkClass<TDESBFHJ>()); break;
    case 42: f.Register("DEJAFHJ", checkClass<TDEJAFHJ>()); break;
    case 43: f.Register("DESBF", checkClass<TDESBF>()); break;
    case 44: f.Register("DEJAF", checkClass<TDEJAF>()); break;
    case 45: f.Register("DEDJYH", checkClass<TDEDJYH>()); break;
    case 46: f.Register("DESJ", checkClass<TDESJ>()); break;
    case 47: f.Register("DELR", checkClass<TDELR>()); break;
    case 48: f.Register("DEGLF", checkClass<TDEGLF>()); break;
    case 49: f.Register("DECSF", checkClass<TDECSF>()); break;
    case 50: f.Register("DEQFXYFJC", checkClass<TDEQFXYFJC>()); break;
    case 51: f.Register("Expression22", checkClass<TGCHZLSGCBJ>()); break;
    case 65: f.Register("XMZTJC", checkClass<TXMZTJC>()); break;
    case 66: f.Register("CHECKGCYQX", checkClass<TCHECKGCYQX>()); break;
    case 67: f.Register("CHECKDSZZRX", checkClass<TCHECKDSZZRX>()); break;
    case 68: f.Register("CHECKAQSGF", checkClass<TCHECKAQSGF>()); break;
    default: break;
  }
}

}  // namespace varnok
