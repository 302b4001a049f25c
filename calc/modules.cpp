// The seven calculation modules, in the order they are registered and run.
#include <array>

#include "calc/calculator.h"
#include "expression/expression_parser.h"
#include "data/records.h"

namespace varnok {
namespace {

// Publishes the totals of one item table. Row 0 is taken as the table's total row. Rows of type
// "2" add to the section sums. When building_ is set, rows of type "7", "8" or "9" also add to the
// bill sums. Names without "~" carry row 0's own values, and names with "~" carry the summed rows.
class TItemTableModule : public TCalculator {
 public:
  TItemTableModule(TableId table, const char* code, const char* text, bool building)
      : table_(table), code_(code), text_(text), building_(building) {}

 protected:
  bool Calculate() override {
    const TDataList& rows = database_->list(table_);
    const int count = rows.count();
    // On an empty table every name is still published, with value zero and no row.
    const TDataItem* first = count > 0 ? &rows.item(0) : nullptr;
    double sectionsTotal = 0, sectionsEquipment = 0, billsTotal = 0, billsEquipment = 0;
    for (int i = 0; i < count; ++i) {
      // Progress is reported before row 0 is skipped, so the count covers every row.
      report(i, count, text_);
      // Row 0 is kept out of the sums. For example, a first row of 1000 with sections of 600 and
      // 400 gives JAHJ 1000 and JAHJ~ 1000, not 2000.
      if (i == 0) continue;
      const TDataItem& row = rows.item(i);
      const auto type = row.rawText(fbfx::Type);
      if (type == "2") {
        sectionsTotal += row.getDouble(fbfx::Total);
        sectionsEquipment += row.getDouble(fbfx::EquipmentTotal);
      } else if (building_ && (type == "7" || type == "8" || type == "9")) {
        billsTotal += row.getDouble(fbfx::Total);
        billsEquipment += row.getDouble(fbfx::EquipmentTotal);
      }
    }
    const double total = first ? first->getDouble(fbfx::Total) : 0;
    const double equipment = first ? first->getDouble(fbfx::EquipmentTotal) : 0;
    const std::string c = code_;
    // The building table also publishes its bill sums (JAQDHJ~, SBQDHJ~), which makes six names.
    // The other tables publish four.
    if (building_) {
      publish(c, c + ".JAHJ", first, total);
      publish(c, c + ".SBHJ", first, equipment);
      publish(c, c + ".JAHJ~", first, sectionsTotal);
      publish(c, c + ".SBHJ~", first, sectionsEquipment);
      publish(c, c + ".JAQDHJ~", first, billsTotal);
      publish(c, c + ".SBQDHJ~", first, billsEquipment);
    } else {
      publish(c, c + ".JAHJ", first, total);
      publish(c, c + ".JAHJ~", first, sectionsTotal);
      publish(c, c + ".SBHJ", first, equipment);
      publish(c, c + ".SBHJ~", first, sectionsEquipment);
    }
    return true;
  }

 private:
  TableId table_;
  const char* code_;
  std::string text_;
  bool building_;
};

class TFBFXJZGC : public TItemTableModule {
 public:
  TFBFXJZGC() : TItemTableModule(TableId::JZGC, "JZBF", "建筑工程模块计算", true) {}
};
class TFBFXJDGC : public TItemTableModule {
 public:
  TFBFXJDGC() : TItemTableModule(TableId::JDGC, "JDBF", "机电工程模块计算", false) {}
};
class TFBFXJSGC : public TItemTableModule {
 public:
  TFBFXJSGC() : TItemTableModule(TableId::JSGC, "JSBF", "金属结构工程模块计算", false) {}
};
// The LSBF code reads the CSXM table.
class TFBFXLSGC : public TItemTableModule {
 public:
  TFBFXLSGC() : TItemTableModule(TableId::CSXM, "LSBF", "措施项目工程模块计算", false) {}
};

// Publishes the Total of summary rows whose Variable cell matches one of six codes, under the
// paired GCHZ name. Rows that match no code are ignored. A second row with the same code publishes
// the same name again.
class TGCHZ : public TCalculator {
 protected:
  bool Calculate() override {
    static constexpr std::array<std::pair<std::string_view, const char*>, 6> kNames{{
        {"YSST_GCHZ_HJ", "GCHZ.GCZZJ"},
        {"YSST_JZBF_HJ", "GCHZ.JZBFHJ"},
        {"YSST_JDBF_HJ", "GCHZ.JDBFHJ"},
        {"YSST_JSBF_HJ", "GCHZ.JSBFHJ"},
        {"YSST_LSBF_HJ", "GCHZ.LSBFHJ"},
        {"YSST_QTXM_HJ", "GCHZ.QTXMHJ"},
    }};
    const TDataList& rows = database_->list(TableId::GCHZ);
    const std::string text = "工程汇总模块计算";
    for (int i = 0; i < rows.count(); ++i) {
      report(i, rows.count(), text);
      const TDataItem& row = rows.item(i);
      const auto variable = row.rawText(oounit::Variable);
      for (const auto& [code, name] : kNames)
        if (variable == code) publish("GCHZ", name, &row, row.getDouble(oounit::Total));
    }
    return true;
  }
};

// The quantity text is evaluated against the manager's registry, so its references resolve only to
// values already published in this run.
double evaluateQuantity(ICalculatorManager& manager, const TDataItem& row) {
  TExpressionParser parser(&manager.Variables());
  parser.Parse(normaliseQuantity(row.getText(oounit::Quantity)));
  return parser.value();
}

// Example: a price of 3 with the unit " % " gives 0.03, because the unit is trimmed before the
// comparison.
double unitPrice(const TDataItem& row) {
  const double price = row.getDouble(oounit::Price);
  return trimmed(row.rawText(oounit::Unit)) == "%" ? price / 100 : price;
}

// The YSST_QTXM_HH row supplies HJ and the reference level. Every other row adds to HJ~. Only rows
// one level below that row add to HJ~EX. Rows that come before it cannot count there, because
// totalLevel is still -1.
class TQTXM : public TCalculator {
 protected:
  bool Calculate() override {
    const TDataList& rows = database_->list(TableId::QTXM);
    const std::string text = "其他项目模块计算";
    const TDataItem *totalRow = nullptr, *safetyRow = nullptr, *insuranceRow = nullptr;
    int totalLevel = -1;
    double hj = 0, hjSum = 0, hjDirect = 0;
    double safetyTotal = 0, safetyPrice = 0, safetyQuantity = 0;
    double insuranceTotal = 0, insuranceOthers = 0, insurancePrice = 0, insuranceQuantity = 0;
    for (int i = 0; i < rows.count(); ++i) {
      report(i, rows.count(), text);
      const TDataItem& row = rows.item(i);
      const auto variable = row.rawText(oounit::Variable);
      const double total = row.getDouble(oounit::Total);
      if (variable == "YSST_QTXM_HH") {
        totalRow = &row;
        hj = total;
        totalLevel = row.getInt(oounit::Level);
        continue;
      }
      hjSum += total;
      // Example: a total row at level 1, then rows at levels 2, 3 and 2 with totals 10, 4 and 6.
      // This gives HJ~ = 20 and HJ~EX = 16.
      if (totalLevel != -1 && row.getInt(oounit::Level) == totalLevel + 1) hjDirect += total;
      if (variable == "YSST_QTXM_AQSGF") {
        safetyRow = &row;
        safetyTotal = total;
        safetyPrice = unitPrice(row);
        safetyQuantity = evaluateQuantity(*manager_, row);
      } else if (variable == "YSST_QTXM_BXF") {
        insuranceRow = &row;
        insuranceTotal = total;
        insurancePrice = unitPrice(row);
        insuranceQuantity = evaluateQuantity(*manager_, row);
      } else if (variable.find("YSST_QTXM_BXF") != std::string_view::npos) {
        insuranceOthers += total;
      }
    }
    // Every name is published even when its row was not found, with value zero and an empty GUID.
    publish("QTXM", "QTXM.HJ", totalRow, hj);
    publish("QTXM", "QTXM.HJ~", totalRow, hjSum);
    publish("QTXM", "QTXM.HJ~EX", totalRow, hjDirect);
    publish("QTXM", "QTXM.AQSGFHJ", safetyRow, safetyTotal);
    publish("QTXM", "QTXM.AQSGFDJ", safetyRow, safetyPrice);
    publish("QTXM", "QTXM.AQSGFSL", safetyRow, safetyQuantity);
    publish("QTXM", "QTXM.BXFHJ", insuranceRow, insuranceTotal);
    publish("QTXM", "QTXM.BXFHJ~", insuranceRow, insuranceOthers);
    publish("QTXM", "QTXM.BXFDJ", insuranceRow, insurancePrice);
    publish("QTXM", "QTXM.BXFSL", insuranceRow, insuranceQuantity);
    return true;
  }
};

// Labour, material and machine. The "direct children" sums are published in upper case
// ("LXGZ.RG~EX") so that rule references, which are upper-cased, can reach them.
class TLXGZ : public TCalculator {
 protected:
  // Each header row opens its group. Every later row adds to the most recently opened group until
  // another header opens. Rows before the first header belong to no group. The HJ row is skipped
  // but does not close the open group.
  bool Calculate() override {
    struct Group {
      const char* code;
      const char* name;
      const TDataItem* header = nullptr;
      double value = 0;
      int level = -1;
      double sum = 0, direct = 0;
    };
    std::array<Group, 3> groups{{{"YSST_LXGZ_RG", "LXGZ.RG"}, {"YSST_LXGZ_CL", "LXGZ.CL"}, {"YSST_LXGZ_JX", "LXGZ.JX"}}};
    const TDataList& rows = database_->list(TableId::LXXM);
    const std::string text = "零星工程模块计算";
    const TDataItem* hjRow = nullptr;
    double hj = 0;
    Group* open = nullptr;
    for (int i = 0; i < rows.count(); ++i) {
      report(i, rows.count(), text);
      const TDataItem& row = rows.item(i);
      const auto variable = row.rawText(oounit::Variable);
      const double total = row.getDouble(oounit::Total);
      if (variable == "YSST_LXGZ_HJ") {
        hjRow = &row;
        hj = total;
        continue;
      }
      // A repeated header for the same group replaces its header, value and level but keeps the
      // sums gathered so far.
      for (auto& g : groups) {
        if (variable != g.code) continue;
        g.header = &row;
        g.value = total;
        g.level = row.getInt(oounit::Level);
        open = &g;
      }
      // The header is kept out of its own sums. For example, an RG header of 50 at level 1, then
      // rows of 30 (level 2), 5 (level 3) and 15 (level 2), gives RG 50, RG~ 50 and RG~EX 45.
      if (open && open->header != &row) {
        open->sum += total;
        if (open->level != -1 && row.getInt(oounit::Level) == open->level + 1) open->direct += total;
      }
    }
    publish("LXGZ", "LXGZ.HJ", hjRow, hj);
    for (const auto& g : groups) {
      const std::string name = g.name;
      publish("LXGZ", name, g.header, g.value);
      publish("LXGZ", name + "~", g.header, g.sum);
      publish("LXGZ", name + "~EX", g.header, g.direct);
    }
    return true;
  }
};

// Each call of the returned factory builds a new module, so every Run gets fresh objects.
template <typename T>
CalculatorFactory factory() {
  return [] { return std::make_unique<T>(); };
}

}  // namespace

// Order matters. The four item-table modules publish first, so the QTXM quantity formulas can
// refer to their totals.
void registerStandardModules(ICalculatorManager& manager) {
  manager.Register("JZBF", factory<TFBFXJZGC>());
  manager.Register("JDBF", factory<TFBFXJDGC>());
  manager.Register("JSBF", factory<TFBFXJSGC>());
  manager.Register("LSBF", factory<TFBFXLSGC>());
  manager.Register("GCHZ", factory<TGCHZ>());
  manager.Register("QTXM", factory<TQTXM>());
  manager.Register("LXGZ", factory<TLXGZ>());
}

namespace {
// The search resumes after the inserted text. A replacement that contains `from`, such as
// "[JZBF.JAHJ]" for "JZBF.JAHJ", is therefore not matched again.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}
}  // namespace

// Strips every bracket, expands each HJ total into its two parts, renames AZHJ to JAHJ, then
// brackets JAHJ and SBHJ. For example, "jzbf.hj*0.5" becomes "([JZBF.JAHJ] + [JZBF.SBHJ])*0.5".
// The HJ expansion must come before the bracketing so that its parts get bracketed too.
std::string normaliseQuantity(const std::string& text) {
  std::string s;
  for (char c : upperCaseWide(text))
    if (c != '[' && c != ']') s += c;
  static constexpr const char* kTables[] = {"JZBF", "JDBF", "JSBF", "LSBF"};
  // Bracketed, so that "JZBF.HJ*0.5" halves the whole sum and not only its equipment part.
  for (const char* t : kTables) replaceAll(s, std::string(t) + ".HJ", std::string("(") + t + ".JAHJ + " + t + ".SBHJ)");
  for (const char* t : kTables) replaceAll(s, std::string(t) + ".AZHJ", std::string(t) + ".JAHJ");
  for (const char* t : kTables) replaceAll(s, std::string(t) + ".JAHJ", std::string("[") + t + ".JAHJ]");
  for (const char* t : kTables) replaceAll(s, std::string(t) + ".SBHJ", std::string("[") + t + ".SBHJ]");
  return s;
}

}  // namespace varnok
