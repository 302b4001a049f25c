/*
 * Fills the data tables that report templates print from project records. Each report class first
 * declares its fields, in order, on mainTable() and sometimes on named extra tables
 * (frxDatasetPrice, frxDatasetDehl, frxDatasetDeqf). It then appends one row per source record, or
 * blank rows when the source is missing or empty, so the form still shows empty lines. Shared
 * helpers start every table with UID and FlagLock and turn never-set numbers into empty values.
 * Item reports walk four item tables as one sequence with running IDs; resource and fee lines
 * carry their item's ID in PID, which links them to the main row. fallbackToken maps a template's
 * title to a data token.
 */
#include "reports/report_catalogue.h"

#include <cmath>
#include <map>
#include <set>

#include "checks/check_rw.h"
#include "data/records.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "shell/text_util.h"
#include "data/ichild_d.h"

namespace varnok::reports {

namespace {

// The never-set sentinels become an empty Value, so the form prints nothing instead of the
// sentinel number.
Value numberOrNull(double v) { return v == kNotSetDouble ? Value{} : Value{v}; }
Value intOrNull(std::int32_t v) { return v == kNotSet ? Value{} : Value{static_cast<double>(v)}; }
// Used where values are summed or compared, so an unset amount counts as 0.
double numberOrZero(double v) { return v == kNotSetDouble ? 0.0 : v; }

// The appended rows have no field set at all, not even the identity fields.
void fillBlankRows(DataTable& t, int n) {
  for (int i = 0; i < n; ++i) t.appendRow();
}

// The default number of blank rows when a report has no data.
constexpr int kBlankRows = 21;

// Every layout begins with the item's identity and origin code.
void addIdentityFields(DataTable& t) {
  t.addField("UID", FieldKind::Text, 38);
  t.addField("FlagLock", FieldKind::Integer);
}
// Must follow addIdentityFields on the same table; the UID text comes from guidToString.
void setIdentity(DataTable& t, int r, const TDataItem& it) {
  t.set(r, "UID", guidToString(it.uid()));
  t.set(r, "FlagLock", static_cast<double>(it.flaglock()));
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Only non-empty strings made entirely of ASCII digits are parsed. "10" gives 10; "清", "-1" and ""
// give nullopt. For digit strings the result is whatever tryParseInt returns.
std::optional<int> typeNumber(const std::string& type) {
  if (type.empty()) return std::nullopt;
  for (char c : type)
    if (c < '0' || c > '9') return std::nullopt;
  return tryParseInt(type);
}

// A null database gives a null list. emptyList treats that the same as a list with no rows.
const TDataList* listOf(const TVnDataBase* db, TableId id) { return db ? &db->list(id) : nullptr; }
bool emptyList(const TDataList* l) { return !l || l->count() == 0; }

// A field of a layout and the record field it is filled from: text as stored, numbers and
// integers empty when never set.
struct Column {
  const char* name;
  FieldKind kind;
  // Dereferenced by writeColumns for every row, so it must point at a field of the record type
  // being written.
  const FieldDef* source;
  // Passed to addField as the field size; wide texts here use 2048.
  int size = 255;
};
using Columns = std::initializer_list<Column>;

// The identity fields, then the columns in their order.
void addColumns(DataTable& t, Columns columns) {
  // Field order is identity first, then the given order; templates see the fields in that order.
  addIdentityFields(t);
  for (const auto& c : columns) t.addField(c.name, c.kind, c.size);
}

// Returns the new row index so that callers can set further fields, such as PID, on the same row.
int writeColumns(DataTable& t, const TDataItem& it, Columns columns) {
  const int r = t.appendRow();
  setIdentity(t, r, it);
  for (const auto& c : columns) {
    switch (c.kind) {
      // Floats and integers go through the null helpers. Booleans and texts are stored as read.
      case FieldKind::Float: t.set(r, c.name, numberOrNull(it.getDouble(*c.source))); break;
      case FieldKind::Integer: t.set(r, c.name, intOrNull(it.getInt(*c.source))); break;
      case FieldKind::Boolean: t.set(r, c.name, it.getBool(*c.source)); break;
      case FieldKind::Text:
      case FieldKind::WideText: t.set(r, c.name, it.getText(*c.source)); break;
    }
  }
  return r;
}

// One row per record, or the layout's blank rows when there is none.
void fillColumns(DataTable& t, const TDataList* l, Columns columns, int blankRows = kBlankRows) {
  // A missing or empty list gets blankRows empty rows. Otherwise there is exactly one row per
  // record and no padding.
  if (emptyList(l)) return fillBlankRows(t, blankRows);
  for (int i = 0; i < l->count(); ++i) writeColumns(t, l->item(i), columns);
}

}  // namespace

// Non-numeric types come back unchanged, so "部" stays "部". Numbers 2 to 6 all map to "部". Numbers
// outside 1 to 11, for example "12", come back as the original text.
std::string rowKindLabel(const std::string& type) {
  const auto n = typeNumber(type);
  if (!n) return type;
  switch (*n) {
    case 1: return "根";
    case 2: case 3: case 4: case 5: case 6: return "部";
    case 7: return "暂";
    case 8: return "清";
    case 9: return "清费";
    case 10: return "定";
    case 11: return "定费";
    default: return type;
  }
}

double breakdownRound(double value, int decimals) {
  // Moves the value 1e-7 away from zero before rounding. This lets a decimal half that binary
  // stores slightly low still round outward. For example, 2.675 is stored as 2.67499…, nudged to
  // 2.6750001, times 100 gives 267.50001, which rounds to 268 and returns 2.68. Zero is not
  // nudged.
  const double nudged = value + (value < 0 ? -0.0000001 : value > 0 ? 0.0000001 : 0.0);
  const double scale = std::pow(10.0, decimals);
  // std::round rounds halves away from zero, so -2.675 gives -2.68 in the same way.
  return std::round(nudged * scale) / scale;
}

// ---- basic information, summary, rates ----------------------------------------------------

void TJBXXReport::buildDataSets() {
  const Columns columns = {{"序号", FieldKind::Text, &jbxx::OrdCode},
                           {"项目名称", FieldKind::Text, &jbxx::Name},
                           {"单位", FieldKind::Text, &jbxx::Unit},
                           {"内容", FieldKind::WideText, &jbxx::Content, 2048},
                           {"备注", FieldKind::Text, &jbxx::Remark},
                           {"引用号", FieldKind::Text, &jbxx::Variable},
                           {"必填项", FieldKind::Text, &jbxx::Required}};
  DataTable& t = mainTable();
  addColumns(t, columns);
  // A supplied basic-information list takes priority over the database's JBXX list.
  fillColumns(t, projectBasicInfo_ ? projectBasicInfo_ : listOf(database_, TableId::JBXX), columns);
}

void TJBXXReport::adjustTemplate() {
  // Runs only when both the explanation flag and the window are present. Otherwise the template is
  // left as loaded.
  if (!explanation_ || !window_) return;
  const std::string folder = templatePath().parent_path().filename().string();
  const std::string file = templatePath().filename().string();
  // Only the two statement templates in the 招标报表 folder are changed, and their file names must
  // match exactly.
  if (folder != "招标报表") return;
  std::string statement;
  if (file == "表2-2 填表说明.fr3") statement = window_->GetBidStatement(true);
  else if (file == "表2-3 总说明.fr3") statement = window_->GetTenderStatement(true);
  else return;
  // A template without an object named Rich1 is left unchanged.
  if (ReportObject* rich = reportTemplate().findObject("Rich1")) {
    rich->text = statement + "\r\n";
    rich->allowExpressions = false;  // the statement is the user's text, not an expression
  }
}

// Writes one summary-style row. 数量 is stored as text and Level as the raw integer. The remaining
// floats become empty when unset.
int TOOUnitBaseReport::addRow(DataTable& t, const TDataItem& it, const std::string& subProjectName) {
  const int r = t.appendRow();
  setIdentity(t, r, it);
  t.set(r, "序号", it.getText(oounit::OrdCode));
  t.set(r, "项目名称", it.getText(oounit::Name));
  t.set(r, "单位", it.getText(oounit::Unit));
  t.set(r, "备注", it.getText(oounit::Remark));
  t.set(r, "合计", numberOrNull(it.getDouble(oounit::Total)));
  t.set(r, "引用号", it.getText(oounit::Variable));
  t.set(r, "数量", it.getText(oounit::Quantity));
  t.set(r, "单价", numberOrNull(it.getDouble(oounit::Price)));
  t.set(r, "型号规格", it.getText(oounit::Code));
  t.set(r, "Level", static_cast<double>(it.getInt(oounit::Level)));
  // Mirrors the condition under which buildDataSets declares this field.
  if (withSubProjectName()) t.set(r, "标段名称", subProjectName);
  return r;
}

void TOOUnitBaseReport::buildDataSets() {
  DataTable& t = mainTable();
  addIdentityFields(t);
  t.addField("序号", FieldKind::Text);
  t.addField("项目名称", FieldKind::Text);
  t.addField("单位", FieldKind::Text);
  t.addField("备注", FieldKind::Text);
  t.addField("合计", FieldKind::Float);
  t.addField("引用号", FieldKind::Text);
  t.addField("数量", FieldKind::Text);
  t.addField("单价", FieldKind::Float);
  t.addField("型号规格", FieldKind::Text);
  t.addField("Level", FieldKind::Integer);
  if (withSubProjectName()) t.addField("标段名称", FieldKind::Text);
  // fillRows is supplied by each subclass. Blank rows are added only if it appended nothing.
  fillRows(t);
  if (t.rowCount() == 0) fillBlankRows(t, kBlankRows);
}

// One row per GCHZ record. A missing database adds nothing, which leads to the blank rows in
// buildDataSets.
void TGCHZReport::fillRows(DataTable& t) {
  if (const TDataList* l = listOf(database_, TableId::GCHZ))
    for (int i = 0; i < l->count(); ++i) addRow(t, l->item(i), subProjectName_);
}

void TQTXMReport::fillRows(DataTable& t) {
  if (const TDataList* l = listOf(database_, TableId::QTXM))
    for (int i = 0; i < l->count(); ++i) addRow(t, l->item(i), subProjectName_);
}

// For example, a 人工 row whose next row has variable YSST_LXGZ_CL is followed by two blank rows
// before that next row.
void TLXXMReport::fillRows(DataTable& t) {
  const TDataList* l = listOf(database_, TableId::LXXM);
  if (emptyList(l)) return;
  // Empty groups get two lines of room so that the bidder can write into the printed form.
  for (int i = 0; i < l->count(); ++i) {
    const TDataItem& it = l->item(i);
    addRow(t, it, subProjectName_);
    const std::string name = it.getText(oounit::Name);
    const bool last = i + 1 == l->count();
    // The last row has no successor, so an empty next variable can only satisfy the 机械 condition.
    const std::string nextVar = last ? std::string() : l->item(i + 1).getText(oounit::Variable);
    if ((name == "人工" && nextVar == "YSST_LXGZ_CL") || (name == "材料" && nextVar == "YSST_LXGZ_JX") ||
        (name == "机械" && last))
      fillBlankRows(t, 2);
  }
}

// After each summary row, the rows of its division are inserted. For the four division totals
// these are the matching item table's rows with a numeric Type below 7; for YSST_QTXM_HJ they are
// all other-item rows.
void TGCZJFBReport::fillRows(DataTable& t) {
  const TDataList* l = listOf(database_, TableId::GCHZ);
  if (emptyList(l)) return;
  static const std::map<std::string, std::pair<TableId, const char*>> divisions = {
      {"YSST_JZBF_HJ", {TableId::JZGC, "JZBFFB"}},
      {"YSST_JDBF_HJ", {TableId::JDGC, "JDBFFB"}},
      {"YSST_JSBF_HJ", {TableId::JSGC, "JSBFFB"}},
      {"YSST_LSBF_HJ", {TableId::CSXM, "LSBFFB"}}};
  for (int i = 0; i < l->count(); ++i) {
    const TDataItem& it = l->item(i);
    addRow(t, it, subProjectName_);
    const std::string var = it.getText(oounit::Variable);
    if (auto d = divisions.find(var); d != divisions.end()) {
      // database_ is not null here, because listOf returned a non-null list.
      const TDataList& items = database_->list(d->second.first);
      for (int k = 0; k < items.count(); ++k) {
        const TDataItem& b = items.item(k);
        const auto type = typeNumber(b.getText(fbfx::Type));
        // Non-numeric types such as "清", and types 7 and above, are left out; the kept type number
        // becomes Level.
        if (!type || *type >= 7) continue;
        const int r = t.appendRow();
        setIdentity(t, r, b);
        t.set(r, "序号", b.getText(fbfx::OrdCode));
        t.set(r, "项目名称", b.getText(fbfx::Name));
        t.set(r, "单位", b.getText(fbfx::Unit));
        t.set(r, "备注", b.getText(fbfx::Remark));
        t.set(r, "合计", numberOrNull(b.getDouble(fbfx::Total)));
        // 引用号 carries the division token from the map, not the item's own variable.
        t.set(r, "引用号", d->second.second);
        const double q = b.getDouble(fbfx::Quantity);
        // Quantity goes into the text field through formatGeneral; an unset quantity leaves the
        // field empty.
        if (q != kNotSetDouble) t.set(r, "数量", formatGeneral(q));
        t.set(r, "单价", numberOrNull(b.getDouble(fbfx::Rate)));
        t.set(r, "型号规格", b.getText(fbfx::Code));
        t.set(r, "Level", static_cast<double>(*type));
      }
    } else if (var == "YSST_QTXM_HJ") {
      const TDataList& others = database_->list(TableId::QTXM);
      for (int k = 0; k < others.count(); ++k) addRow(t, others.item(k), subProjectName_);
    }
  }
}

// Writes at most one row per sub-project: its first GCHZ row with variable YSST_GCHZ_HJ. A
// sub-project without that row adds nothing.
void TGCHZDBDReport::fillRows(DataTable& t) {
  for (size_t s = 0; s < subProjectDatabases_.size(); ++s) {
    const TDataList* l = listOf(subProjectDatabases_[s], TableId::GCHZ);
    if (!l) continue;
    // Names pair with databases by index; an index past the end of the names list gets an empty
    // name.
    const std::string name = s < subProjects_.size() ? subProjects_[s] : std::string();
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i).getText(oounit::Variable) == "YSST_GCHZ_HJ") {
        addRow(t, l->item(i), name);
        break;
      }
  }
}

// Writes all GCHZ rows of every sub-project one after another, each labelled with its sub-project
// name.
void TGCQDHZDBDReport::fillRows(DataTable& t) {
  for (size_t s = 0; s < subProjectDatabases_.size(); ++s) {
    const TDataList* l = listOf(subProjectDatabases_[s], TableId::GCHZ);
    if (!l) continue;
    const std::string name = s < subProjects_.size() ? subProjects_[s] : std::string();
    for (int i = 0; i < l->count(); ++i) addRow(t, l->item(i), name);
  }
}

void TFeeCalReport::buildDataSets() {
  const Columns columns = {{"序号", FieldKind::Text, &flsz::Code},
                           {"费率名称", FieldKind::Text, &flsz::Name},
                           {"措施费上限", FieldKind::Float, &flsz::MeasuresUpper},
                           {"措施费下限", FieldKind::Float, &flsz::MeasuresLower},
                           {"管理费", FieldKind::Float, &flsz::MeasuresFee},
                           {"规费", FieldKind::Float, &flsz::IndirectFee},
                           {"利润", FieldKind::Float, &flsz::ProfitFee},
                           {"税金", FieldKind::Float, &flsz::TaxesFee},
                           {"单价优惠", FieldKind::Float, &flsz::PriceDiscount},
                           {"费率ID", FieldKind::Integer, &flsz::RateId},
                           {"备注", FieldKind::Text, &flsz::Remark},
                           {"引用号", FieldKind::Text, &flsz::Reference}};
  DataTable& t = mainTable();
  addColumns(t, columns);
  // One row per fee-rate record, or 21 blank rows when there are none.
  fillColumns(t, listOf(database_, TableId::FLSZ), columns);
}

// ---- resources -----------------------------------------------------------------------------

void TRCJBaseReport::buildDataSets() {
  DataTable& t = mainTable();
  addIdentityFields(t);
  for (const char* f : {"序号", "编码", "材料名称", "型号规格", "计量单位"}) t.addField(f, FieldKind::Text);
  for (const char* f : {"数量", "单价", "限价", "材料补差"}) t.addField(f, FieldKind::Float);
  t.addField("特材", FieldKind::Text);
  t.addField("备注", FieldKind::Text);
  t.addField("供应单价", FieldKind::Float);
  t.addField("预算价", FieldKind::Float);
  t.addField("供应条件", FieldKind::Text);
  t.addField("人材机类别", FieldKind::Text);
  t.addField("IsZBCL", FieldKind::Boolean);
  t.addField("IsPSCLORSB", FieldKind::Boolean);
  // The fields are fixed for every resource report. Subclasses differ only in fillRows and
  // fillBlank.
  fillRows(t);
  if (t.rowCount() == 0) fillBlank(t);
}

// The base class adds no rows, so a plain resource report always prints its blank rows.
void TRCJBaseReport::fillRows(DataTable&) {}
void TRCJBaseReport::fillBlank(DataTable& t) { fillBlankRows(t, kBlankRows); }

void TRCJBaseReport::addRows(DataTable& t, TableId table, Fill fill, bool onlyMarked) {
  // A missing list adds nothing. An empty list also adds nothing, and the caller's blank-row step
  // handles both.
  const TDataList* l = listOf(database_, table);
  if (!l) return;
  for (int i = 0; i < l->count(); ++i) {
    const TDataItem& it = l->item(i);
    // With onlyMarked set, only records whose ResourceMark is true are written.
    if (onlyMarked && !it.getBool(rcj::ResourceMark)) continue;
    const int r = t.appendRow();
    setIdentity(t, r, it);
    t.set(r, "序号", it.getText(rcj::OrdCode));
    t.set(r, "编码", it.getText(rcj::Code));
    t.set(r, "材料名称", it.getText(rcj::Name));
    t.set(r, "型号规格", it.getText(rcj::Spe));
    t.set(r, "计量单位", it.getText(rcj::Unit));
    t.set(r, "数量", numberOrNull(it.getDouble(rcj::Quantity)));
    // The owner-supplied tables carry only the columns their forms print.
    if (fill != Fill::OwnerMaterials) {
      t.set(r, "单价", numberOrNull(it.getDouble(rcj::Price)));
      t.set(r, "限价", numberOrNull(it.getDouble(rcj::LimitedPrice)));
    }
    // Only Fill::All writes the price adjustment, the resource type and the two flags; the other
    // modes leave them empty.
    if (fill == Fill::All) {
      t.set(r, "材料补差", numberOrNull(it.getDouble(rcj::MaterialsBC)));
      t.set(r, "人材机类别", it.getText(rcj::ResourceType));
      t.set(r, "IsZBCL", it.getBool(rcj::IsZBCL));
      t.set(r, "IsPSCLORSB", it.getBool(rcj::IsPSCLORSB));
    }
    // Machine tables leave 特材 and the supply columns empty. 备注 is written in every mode.
    if (fill != Fill::OwnerMachines) t.set(r, "特材", it.getText(rcj::TC));
    t.set(r, "备注", it.getText(rcj::Remark));
    if (fill != Fill::OwnerMachines) {
      t.set(r, "供应单价", numberOrNull(it.getDouble(rcj::SupplyPrice)));
      t.set(r, "预算价", numberOrNull(it.getDouble(rcj::YSPrice)));
      t.set(r, "供应条件", it.getText(rcj::SupplyCondition));
    }
  }
}

void TZYCLReport::fillRows(DataTable& t) { addRows(t, TableId::ZYCL, Fill::All); }
void TCJHZReport::fillRows(DataTable& t) { addRows(t, TableId::CJHZ, Fill::All); }
void TJGCLReport::fillRows(DataTable& t) { addRows(t, TableId::JGCL, Fill::OwnerMaterials); }
void TJGJXReport::fillRows(DataTable& t) { addRows(t, TableId::JGJX, Fill::OwnerMachines); }
// Materials rows come first, then machine rows, in one table. Blank rows appear only when both
// lists give nothing.
void TJGCLANDJGJX::fillRows(DataTable& t) {
  addRows(t, TableId::JGCL, Fill::OwnerMaterials);
  addRows(t, TableId::JGJX, Fill::OwnerMachines);
}

// Only marked records of the resource summary are written.
void TDFSReport::fillRows(DataTable& t) { addRows(t, TableId::CJHZ, Fill::All, true); }
void TDFSReport::fillBlank(DataTable& t) {
  // With no marked records, the form gets 15 rows that carry only 特材 = "电".
  for (int i = 0; i < 15; ++i) t.set(t.appendRow(), "特材", "电");
}

// ---- unit-price tables ---------------------------------------------------------------------

void TFSDReport::buildDataSets() {
  const Columns columns = {{"序号", FieldKind::Text, &fsd::Code},      {"名称", FieldKind::Text, &fsd::Name},
                           {"单位", FieldKind::Text, &fsd::Unit},      {"计算公式", FieldKind::Text, &fsd::Fomulas},
                           {"合计", FieldKind::Float, &fsd::Total},    {"备注", FieldKind::Text, &fsd::Remark}};
  DataTable& t = mainTable();
  addColumns(t, columns);
  // table_ selects which unit-price table this instance prints.
  fillColumns(t, listOf(database_, table_), columns);
}

void TSSLReport::buildDataSets() {
  const Columns columns = {{"序号", FieldKind::Text, &ssl::Code},     {"名称", FieldKind::Text, &ssl::Name},
                           {"单位", FieldKind::Text, &ssl::Unit},     {"计算公式", FieldKind::Text, &ssl::Fomulas},
                           {"单价", FieldKind::Float, &ssl::Price},   {"系数", FieldKind::Float, &ssl::Ratio},
                           {"合计", FieldKind::Float, &ssl::Total},   {"备注", FieldKind::Text, &ssl::Remark}};
  DataTable& t = mainTable();
  addColumns(t, columns);
  fillColumns(t, listOf(database_, TableId::SSL), columns);
}

void TSSLGXReport::buildDataSets() {
  const Columns columns = {{"序号", FieldKind::Text, &sslgx::Code},
                           {"名称", FieldKind::Text, &sslgx::Name},
                           {"单价组成", FieldKind::WideText, &sslgx::Fomulas, 2048},
                           {"单价", FieldKind::Float, &sslgx::Price}};
  DataTable& t = mainTable();
  addColumns(t, columns);
  fillColumns(t, listOf(database_, TableId::SSLGX), columns);
}

// ---- machine shifts and mix ratios ---------------------------------------------------------

void TConstructReport::buildDataSets() {
  DataTable& t = mainTable();
  addIdentityFields(t);
  for (const char* f : {"序号", "编码", "机械名称", "型号规格"}) t.addField(f, FieldKind::Text);
  // One static list gives both the field order and the record field for each value, so declaring
  // and filling cannot drift apart.
  static const std::pair<const char*, FieldDef> numbers[] = {
      {"一类费用", jxtb::FirstKindCost}, {"人工", jxtb::Labour},          {"汽油", jxtb::Gasoline},
      {"柴油", jxtb::Diesel},            {"电", jxtb::Electricity},       {"风", jxtb::Wind},
      {"水", jxtb::Water},               {"煤", jxtb::Coal},              {"木柴", jxtb::Firewood},
      {"二类费用", jxtb::SecondKindCost}, {"合计", jxtb::Total},          {"补差", jxtb::MachineBC},
      {"折旧费", jxtb::Depreciation},    {"维修费", jxtb::Service},       {"安拆费", jxtb::Installation}};
  for (const auto& n : numbers) t.addField(n.first, FieldKind::Float);
  // 标记 is written below as the raw integer, without the null conversion.
  t.addField("标记", FieldKind::Integer);
  t.addField("备注", FieldKind::Text);
  const Columns priceColumns = {{"编码", FieldKind::Text, &jxtbcl::Code},
                                {"单位", FieldKind::Text, &jxtbcl::Unit},
                                {"限价", FieldKind::Float, &jxtbcl::LimitedPrice}};
  // A second table of priced materials. It is declared and filled even when the main list is
  // empty, and it gets no blank rows.
  DataTable& price = data().add("frxDatasetPrice");
  addColumns(price, priceColumns);

  const TDataList* l = listOf(database_, TableId::JXTB);
  if (emptyList(l)) {
    // 13 blank rows, unlike the default 21.
    fillBlankRows(t, 13);
  } else {
    for (int i = 0; i < l->count(); ++i) {
      const TDataItem& it = l->item(i);
      const int r = t.appendRow();
      setIdentity(t, r, it);
      t.set(r, "序号", it.getText(jxtb::OrdCode));
      t.set(r, "编码", it.getText(jxtb::Code));
      t.set(r, "机械名称", it.getText(jxtb::Name));
      t.set(r, "型号规格", it.getText(jxtb::Spe));
      for (const auto& n : numbers) t.set(r, n.first, numberOrNull(it.getDouble(n.second)));
      // Written as the raw integer, so an unset mark shows as the sentinel value.
      t.set(r, "标记", static_cast<double>(it.getInt(jxtb::Mark)));
      t.set(r, "备注", it.getText(jxtb::Remark));
    }
  }
  // The price table is filled separately from the main list; a missing JXTBCL list leaves it
  // without rows.
  if (const TDataList* m = listOf(database_, TableId::JXTBCL))
    for (int i = 0; i < m->count(); ++i) writeColumns(price, m->item(i), priceColumns);
}

void TPHBReport::buildDataSets() {
  const Columns columns = {
      {"序号", FieldKind::Text, &phb::OrdCode},          {"编码", FieldKind::Text, &phb::Code},
      {"混凝土强度", FieldKind::Text, &phb::ConcreteStrength}, {"水泥强度", FieldKind::Text, &phb::CementStrength},
      {"级配", FieldKind::Text, &phb::Grading},          {"水灰比", FieldKind::Text, &phb::WaterCementRatio},
      {"水泥", FieldKind::Float, &phb::Cement},          {"砂", FieldKind::Float, &phb::Sand},
      {"石", FieldKind::Float, &phb::Pebble},            {"水", FieldKind::Float, &phb::Water},
      {"粉煤灰", FieldKind::Float, &phb::Admixture},     {"外加剂", FieldKind::Float, &phb::Additive},
      {"单价", FieldKind::Float, &phb::Price},           {"补差", FieldKind::Float, &phb::ConcreteBC},
      {"备注", FieldKind::Text, &phb::Remark}};
  DataTable& t = mainTable();
  addColumns(t, columns);
  // Built by hand rather than from a Columns list, because 名称 comes from a lookup and not from the
  // mix-material record.
  DataTable& price = data().add("frxDatasetPrice");
  addIdentityFields(price);
  for (const char* f : {"编码", "单位", "名称"}) price.addField(f, FieldKind::Text);
  price.addField("限价", FieldKind::Float);

  // 11 blank rows when there are no mix ratios.
  fillColumns(t, listOf(database_, TableId::PHB), columns, 11);
  // The mix materials carry only codes; their names come from the resource summary.
  std::map<std::string, std::string> names;
  if (const TDataList* s = listOf(database_, TableId::CJHZ))
    for (int i = 0; i < s->count(); ++i) names.emplace(s->item(i).getText(rcj::Code), s->item(i).getText(rcj::Name));
  if (const TDataList* m = listOf(database_, TableId::PHBCL))
    for (int i = 0; i < m->count(); ++i) {
      const TDataItem& it = m->item(i);
      const int r = price.appendRow();
      setIdentity(price, r, it);
      const std::string code = it.getText(phbcl::Code);
      price.set(r, "编码", code);
      price.set(r, "单位", it.getText(phbcl::Unit));
      // A code that is not in the resource summary leaves 名称 empty.
      if (auto n = names.find(code); n != names.end()) price.set(r, "名称", n->second);
      price.set(r, "限价", numberOrNull(it.getDouble(phbcl::LimitedPrice)));
    }
}

// ---- item tables ---------------------------------------------------------------------------

namespace {

struct ItemTables {
  DataTable& main;
  DataTable& dehl;
  DataTable& deqf;
};

// wide adds the group number, sub-project name and four price bounds. writeWideFields writes these
// fields, so it must be used only on tables built with wide set.
void addMainFields(DataTable& t, bool wide) {
  addIdentityFields(t);
  for (const char* f : {"序号", "项目编码", "类别"}) t.addField(f, FieldKind::Text);
  t.addField("名称", FieldKind::WideText, 2047);
  t.addField("项目特征", FieldKind::WideText, 2047);
  t.addField("单位", FieldKind::Text);
  t.addField("计算公式", FieldKind::Text);
  for (const char* f : {"系数", "数量", "建安单价", "建安合价", "设备费单价", "设备费合价", "人工费", "材料费", "机械费",
                        "其他费", "措施费", "管理费", "规费", "利润", "材料补差", "人工补差", "税金", "单价优惠"})
    t.addField(f, FieldKind::Float);
  t.addField("备注", FieldKind::Text);
  t.addField("变量", FieldKind::Text);
  t.addField("主要清单", FieldKind::Boolean);
  t.addField("单价组合", FieldKind::Text);
  t.addField("定额ID", FieldKind::Integer);
  t.addField("取费类别", FieldKind::Integer);
  t.addField("主要技术条款编码", FieldKind::Text);
  t.addField("ID", FieldKind::Integer);
  t.addField("类型", FieldKind::Integer);
  if (wide) {
    t.addField("特殊", FieldKind::Integer);
    t.addField("标段名称", FieldKind::Text);
    for (const char* f : {"建安单价上限", "建安单价下限", "设备费单价上限", "设备费单价下限"}) t.addField(f, FieldKind::Float);
  }
}

// The resource and fee lines of an item, each followed by PID, its item's ID.
const Columns kResourceLineColumns = {
    {"序号", FieldKind::Text, &dehl::OrdCode},        {"编码", FieldKind::Text, &dehl::Code},
    {"材料名称", FieldKind::Text, &dehl::Name},       {"型号规格", FieldKind::Text, &dehl::Spe},
    {"计量单位", FieldKind::Text, &dehl::Unit},       {"数量", FieldKind::Float, &dehl::Quantity},
    {"单价", FieldKind::Float, &dehl::Price},         {"限价", FieldKind::Float, &dehl::LimitedPrice},
    {"备注", FieldKind::Text, &dehl::Remark},         {"人材机类别", FieldKind::Text, &dehl::ResourceType}};
// The fee lines of an item: rate and amount per fee. PID is appended by addDeqfFields.
const Columns kFeeLineColumns = {{"序号", FieldKind::Text, &deqf::OrdCode}, {"费率名称", FieldKind::Text, &deqf::Name},
                                 {"单位", FieldKind::Text, &deqf::Unit},    {"费率值", FieldKind::Float, &deqf::Rate},
                                 {"金额", FieldKind::Float, &deqf::Total},  {"备注", FieldKind::Text, &deqf::Remark}};

// PID comes after the shared columns and is set by the caller on the row that writeColumns
// returns.
void addDehlFields(DataTable& t) {
  addColumns(t, kResourceLineColumns);
  t.addField("PID", FieldKind::Integer);
}

void addDeqfFields(DataTable& t) {
  addColumns(t, kFeeLineColumns);
  t.addField("PID", FieldKind::Integer);
}

// One main row with the item's fields. swapped: 材料费 from Material and 机械费 from Machine (the
// grouped list); every other report prints them the other way round.
int writeMainRow(DataTable& t, const TDataItem& it, int id, const std::string& label, bool swapped = false) {
  // Returns the row index. ID is the link value that the item's resource and fee lines carry in
  // PID.
  const int r = t.appendRow();
  setIdentity(t, r, it);
  t.set(r, "序号", it.getText(fbfx::OrdCode));
  t.set(r, "项目编码", it.getText(fbfx::Code));
  t.set(r, "类别", label);
  t.set(r, "名称", it.getText(fbfx::Name));
  t.set(r, "项目特征", it.getText(fbfx::Attr));
  t.set(r, "单位", it.getText(fbfx::Unit));
  t.set(r, "计算公式", it.getText(fbfx::Fomulas));
  static const std::pair<const char*, FieldDef> numbers[] = {
      {"系数", fbfx::Ratio},         {"数量", fbfx::Quantity},         {"建安单价", fbfx::Rate},
      {"建安合价", fbfx::Total},     {"设备费单价", fbfx::EquipmentRate}, {"设备费合价", fbfx::EquipmentTotal},
      {"人工费", fbfx::Labor},       {"材料费", fbfx::Machine},        {"机械费", fbfx::Material},
      {"其他费", fbfx::Other},       {"措施费", fbfx::Measures},       {"管理费", fbfx::Overhead},
      {"规费", fbfx::Fees},          {"利润", fbfx::Profit},           {"材料补差", fbfx::Materialreserve},
      {"人工补差", fbfx::LaborReserve}, {"税金", fbfx::Taxes},         {"单价优惠", fbfx::RatePrivilege}};
  // Unset amounts become empty fields. The swapped branch below overwrites the two crossed fields
  // afterwards.
  for (const auto& n : numbers) t.set(r, n.first, numberOrNull(it.getDouble(n.second)));
  if (swapped) {
    t.set(r, "材料费", numberOrNull(it.getDouble(fbfx::Material)));
    t.set(r, "机械费", numberOrNull(it.getDouble(fbfx::Machine)));
  }
  t.set(r, "备注", it.getText(fbfx::Remark));
  t.set(r, "变量", it.getText(fbfx::Variable));
  t.set(r, "主要清单", it.getBool(fbfx::Mainflag));
  t.set(r, "单价组合", it.getText(fbfx::RateGroup));
  // Both are empty when unset. ID, by contrast, is always set from the caller's id.
  t.set(r, "定额ID", intOrNull(it.getInt(fbfx::DEID)));
  t.set(r, "取费类别", intOrNull(it.getInt(fbfx::RateClass)));
  t.set(r, "主要技术条款编码", it.getText(fbfx::TechnicalTerm));
  t.set(r, "ID", static_cast<double>(id));
  return r;
}

void writeWideFields(DataTable& t, int r, const TDataItem& it, int group, const std::string& subProjectName) {
  // group becomes 特殊. The caller decides how groups are counted; TQDDEReport passes 0 for every
  // row.
  t.set(r, "特殊", static_cast<double>(group));
  t.set(r, "标段名称", subProjectName);
  t.set(r, "建安单价上限", numberOrNull(it.getDouble(fbfx::ArchitecturePriceUpper)));
  t.set(r, "建安单价下限", numberOrNull(it.getDouble(fbfx::ArchitecturePriceLower)));
  t.set(r, "设备费单价上限", numberOrNull(it.getDouble(fbfx::EquipmentPriceUpper)));
  t.set(r, "设备费单价下限", numberOrNull(it.getDouble(fbfx::EquipmentPriceLower)));
}

// Each resource line of the item becomes one row whose PID equals the item's id.
void writeResourceLines(DataTable& t, const TFBFXDataItem& it, int pid) {
  const TDEHLDataList& lines = it.normContents();
  for (int i = 0; i < lines.count(); ++i)
    t.set(writeColumns(t, lines.item(i), kResourceLineColumns), "PID", static_cast<double>(pid));
}

void writeFeeLines(DataTable& t, const TFBFXDataItem& it, int pid) {
  const TDEQFDataList& lines = it.feeLines();
  for (int i = 0; i < lines.count(); ++i)
    t.set(writeColumns(t, lines.item(i), kFeeLineColumns), "PID", static_cast<double>(pid));
}

// The four item tables as one sequence: construction, electromechanical, metal, measures.
struct SequenceItem {
  const TFBFXDataItem* item;
  int id;
};
// IDs run on across the four tables. For example, 3 construction items and 2 electromechanical
// items get 0, 1, 2, then 3 and 4. A null database gives an empty sequence, which callers answer
// with blank rows.
std::vector<SequenceItem> itemSequence(const TVnDataBase* db) {
  std::vector<SequenceItem> out;
  if (!db) return out;
  int id = 0;
  for (TableId table : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
    // Each of these four lists is treated as a bill-item list so that normContents and feeLines
    // can be reached.
    const auto& list = static_cast<const TFBFXDataList&>(db->list(table));
    for (int i = 0; i < list.count(); ++i) out.push_back({&list.billItem(i), id++});
  }
  return out;
}

// The label of the composition report: the Type text, the label for bills, bill fees and norms.
std::string compositionLabel(const std::string& type) {
  // Only types 8, 9 and 10 are turned into labels. For example, "11" or "1" stays as the raw text.
  const auto n = typeNumber(type);
  return n && (*n == 8 || *n == 9 || *n == 10) ? rowKindLabel(type) : type;
}

// Collects the composition text of a bill item from the norms that follow it.
class CompositionCollector {
 public:
  // A non-norm row ends the bill before it; returns the finished bill's row and text.
  void finish(DataTable& t) {
    // Does nothing when no bill is open, so it is safe to call again at the end of a sequence.
    if (row_ < 0) return;
    std::string install = install_, equipment = equipment_;
    // The summed amounts without norm ID are added after the references. For example, a norm with
    // ID 12, ratio 2 and a positive total, plus an unnumbered norm with total 50, give
    // 安装费：(12)*2+50.
    if (installSum_ > 0) install += (install.empty() ? "" : "+") + formatGeneral(installSum_);
    if (equipmentSum_ > 0) equipment += (equipment.empty() ? "" : "+") + formatGeneral(equipmentSum_);
    // A bill can end with empty parts; then the text reads 安装费： or 设备费： with nothing after it.
    t.set(row_, "单价组合", "安装费：" + install + "\r\n设备费：" + equipment);
    row_ = -1;
  }
  void item(DataTable& t, const TDataItem& it, int row) {
    const auto type = typeNumber(it.getText(fbfx::Type));
    // Types 10 and 11 count as norm rows; all other rows, including non-numeric types, end the
    // open bill.
    const bool norm = type && (*type == 10 || *type == 11);
    if (norm) {
      // Norm rows before any qualifying bill, or after a non-qualifying one, are ignored.
      if (row_ >= 0) addNorm(it);
      return;
    }
    finish(t);
    // A bill opens only for type 8 or 9 with both a non-zero total and a non-zero equipment total.
    // Other bills get no composition text.
    if (type && (*type == 8 || *type == 9) && numberOrZero(it.getDouble(fbfx::Total)) != 0 &&
        numberOrZero(it.getDouble(fbfx::EquipmentTotal)) != 0) {
      row_ = row;
      install_.clear();
      equipment_.clear();
      installSum_ = equipmentSum_ = 0;
    }
  }

 private:
  void addNorm(const TDataItem& it) {
    const std::int32_t deid = it.getInt(fbfx::DEID);
    // An unset ratio counts as 1.
    const double ratio = it.getDouble(fbfx::Ratio) == kNotSetDouble ? 1.0 : it.getDouble(fbfx::Ratio);
    const double total = numberOrZero(it.getDouble(fbfx::Total));
    const double equipment = numberOrZero(it.getDouble(fbfx::EquipmentTotal));
    // A norm with a positive ID is named by reference. An unset or non-positive ID adds its ratio
    // times its amounts to the numeric sums instead.
    if (deid != kNotSet && deid > 0) {
      std::string part = "(" + std::to_string(deid) + ")";
      // A ratio of exactly 1 is left out, so (12) rather than (12)*1.
      if (ratio != 1) part += "*" + formatGeneral(ratio);
      // Only positive amounts produce a reference, so a norm with no equipment cost does not
      // appear in the equipment text.
      if (total > 0) install_ += (install_.empty() ? "" : "+") + part;
      if (equipment > 0) equipment_ += (equipment_.empty() ? "" : "+") + part;
    } else {
      installSum_ += ratio * total;
      equipmentSum_ += ratio * equipment;
    }
  }

  // -1 means no bill is open; otherwise it is the main-table row that gets the text.
  int row_ = -1;
  std::string install_, equipment_;
  double installSum_ = 0, equipmentSum_ = 0;
};

}  // namespace

void TFBFXBaseReport::buildDataSets() {
  addMainFields(mainTable(), wide());
  // The two line tables are added before fillRows, because fillRows and blankUnitPriceRows look
  // them up with find and dereference the result.
  addDehlFields(data().add("frxDatasetDehl"));
  addDeqfFields(data().add("frxDatasetDeqf"));
  fillRows();
}

// Writes two placeholder items, 清 with ID 0 and 定 with ID 1. Each gets 11 empty resource lines and
// one empty fee line, with PID matching its ID.
void TFBFXBaseReport::blankUnitPriceRows() {
  DataTable& t = mainTable();
  DataTable& dehlT = *data().find("frxDatasetDehl");
  DataTable& deqfT = *data().find("frxDatasetDeqf");
  int id = 0;
  for (const char* label : {"清", "定"}) {
    const int r = t.appendRow();
    t.set(r, "类别", label);
    t.set(r, "ID", static_cast<double>(id));
    for (int i = 0; i < 11; ++i) dehlT.set(dehlT.appendRow(), "PID", static_cast<double>(id));
    deqfT.set(deqfT.appendRow(), "PID", static_cast<double>(id));
    ++id;
  }
}

void TJZGCReport::fillRows() {
  DataTable& t = mainTable();
  const TDataList* l = listOf(database_, table_);
  // An empty or missing table gets 12 rows that carry only 类别 = 清, and no line rows.
  if (emptyList(l)) {
    for (int i = 0; i < 12; ++i) t.set(t.appendRow(), "类别", "清");
    return;
  }
  // 类型 is written only when this report prints the construction table itself.
  const bool ownType = table_ == TableId::JZGC;
  for (int i = 0; i < l->count(); ++i) {
    const TDataItem& it = l->item(i);
    const std::string type = it.getText(fbfx::Type);
    const auto n = typeNumber(type);
    // Numeric types 1 to 9 pass. Type 10, and type 11 without a technical term, are dropped by the
    // filter below.
    const bool numeric = n && *n >= 1 && *n <= 9;
    // A norm fee with a technical term is a line of the tender bill (the tender import keeps it and
    // a bid import leaves it in place), so the printed bill must show it like the bidders' data does.
    const bool termNormFee = n && *n == 11 && !trimmed(it.rawText(fbfx::TechnicalTerm)).empty();
    // The non-numeric types 部, 清, 暂 and 费 are also kept; any other text type is skipped.
    if (!numeric && !termNormFee && type != "部" && type != "清" && type != "暂" && type != "费") continue;
    // ID here is the index within this table, not a running sequence ID.
    const int r = writeMainRow(t, it, i, rowKindLabel(type));
    if (ownType && n) t.set(r, "类型", static_cast<double>(*n));
  }
}

void TGCLQDReport::fillRows() {
  const auto seq = itemSequence(database_);
  // No items in any of the four tables gives the two placeholder items.
  if (seq.empty()) return blankUnitPriceRows();
  DataTable& t = mainTable();
  DataTable& dehlT = *data().find("frxDatasetDehl");
  DataTable& deqfT = *data().find("frxDatasetDeqf");
  CompositionCollector composition;
  for (const auto& s : seq) {
    const int r = writeMainRow(t, *s.item, s.id, compositionLabel(s.item->getText(fbfx::Type)));
    // The collector sees every row in order, so norm rows attach to the bill above them.
    composition.item(t, *s.item, r);
    writeResourceLines(dehlT, *s.item, s.id);
    writeFeeLines(deqfT, *s.item, s.id);
  }
  // Closes the last bill, which no later row has ended.
  composition.finish(t);
}

void TGCLQDEXReport::fillRows() {
  const auto seq = itemSequence(database_);
  if (seq.empty()) return blankUnitPriceRows();
  DataTable& t = mainTable();
  DataTable& dehlT = *data().find("frxDatasetDehl");
  DataTable& deqfT = *data().find("frxDatasetDeqf");
  std::set<std::string> seen;
  for (const auto& s : seq) {
    const std::string type = s.item->getText(fbfx::Type);
    // Only rows whose Type text is exactly "10" are printed.
    if (type != "10") continue;
    const std::int32_t deid = s.item->getInt(fbfx::DEID);
    // Only the first row of each DEID is printed. All rows with an unset DEID share one key, so
    // only the first of them is printed.
    if (!seen.insert(std::to_string(deid)).second) continue;
    writeMainRow(t, *s.item, s.id, compositionLabel(type));
    writeResourceLines(dehlT, *s.item, s.id);
    writeFeeLines(deqfT, *s.item, s.id);
  }
  // If no type-10 row survives, the placeholder items are printed.
  if (t.rowCount() == 0) blankUnitPriceRows();
}

void TGCLQDFZReport::fillRows() {
  const auto seq = itemSequence(database_);
  if (seq.empty()) return blankUnitPriceRows();
  DataTable& t = mainTable();
  DataTable& dehlT = *data().find("frxDatasetDehl");
  DataTable& deqfT = *data().find("frxDatasetDeqf");
  CompositionCollector composition;
  int group = 0;
  for (const auto& s : seq) {
    const std::string type = s.item->getText(fbfx::Type);
    // Type "1" rows are skipped entirely, including for the composition collector.
    if (type == "1") continue;
    // Each type "2" row starts a new group. Rows before the first one stay in group 0.
    if (type == "2") ++group;
    // The last argument sets swapped, so 材料费 and 机械费 take Material and Machine directly.
    const int r = writeMainRow(t, *s.item, s.id, compositionLabel(type), true);
    writeWideFields(t, r, *s.item, group, subProjectName_);
    composition.item(t, *s.item, r);
    writeResourceLines(dehlT, *s.item, s.id);
    writeFeeLines(deqfT, *s.item, s.id);
  }
  composition.finish(t);
}

namespace {

// The cost class of a resource line under a fee line, by the words of the fee's name.
bool resourceBelongsToFee(const std::string& feeName, const std::string& resourceType, const std::string& resourceName) {
  // Resource types are compared as exact strings.
  auto in = [&](std::initializer_list<const char*> types) {
    for (const char* x : types)
      if (resourceType == x) return true;
    return false;
  };
  // The first word found in the fee name decides. A name with 人工费 is treated as labour even if it
  // also mentions another cost.
  if (contains(feeName, "人工费")) return in({"1", "13"});
  if (contains(feeName, "机械费")) return in({"4", "8", "15"}) || (resourceType == "10" && contains(resourceName, "机械费"));
  if (contains(feeName, "材料费"))
    return !in({"1", "13", "4", "8", "15", "6", "7", "10"}) || (resourceType == "10" && contains(resourceName, "材料费"));
  // A fee whose name contains none of the three words gets no resource lines.
  return false;
}

void writeBreakdownLines(DataTable& t, const TFBFXDataItem& it, int pid) {
  const TDEQFDataList& fees = it.feeLines();
  const TDEHLDataList& resources = it.normContents();
  // Each fee is counted at most once per sum, even if its name contains several of the words,
  // because of the break.
  auto sumFees = [&](std::initializer_list<const char*> words) {
    double sum = 0;
    for (int i = 0; i < fees.count(); ++i) {
      const std::string name = fees.item(i).getText(deqf::Name);
      for (const char* w : words)
        if (contains(name, w)) {
          sum += numberOrZero(fees.item(i).getDouble(deqf::Total));
          break;
        }
    }
    return sum;
  };
  // Two summary rows come first, with a fixed FlagLock of 13 and no UID. Their total goes into 限价;
  // 数量 and 单价 are zero.
  for (const auto& [name, sum] : {std::pair<const char*, double>{"直接费", sumFees({"人工费", "材料费", "机械费", "措施费"})},
                                  std::pair<const char*, double>{"基本直接费", sumFees({"人工费", "材料费", "机械费"})}}) {
    const int r = t.appendRow();
    t.set(r, "FlagLock", 13.0);
    t.set(r, "序号", "1");
    t.set(r, "材料名称", name);
    t.set(r, "数量", 0.0);
    t.set(r, "单价", 0.0);
    t.set(r, "限价", sum);
    t.set(r, "PID", static_cast<double>(pid));
  }
  // Each fee row is followed by the resources that resourceBelongsToFee assigns to it. A resource
  // that matches several fee rows appears under each of them.
  for (int f = 0; f < fees.count(); ++f) {
    const TDataItem& fee = fees.item(f);
    const std::string feeName = fee.getText(deqf::Name);
    int r = t.appendRow();
    setIdentity(t, r, fee);
    t.set(r, "序号", fee.getText(deqf::OrdCode));
    t.set(r, "材料名称", feeName);
    t.set(r, "计量单位", fee.getText(deqf::Unit));
    t.set(r, "数量", 0.0);
    t.set(r, "单价", 0.0);
    t.set(r, "限价", numberOrNull(fee.getDouble(deqf::Total)));
    t.set(r, "备注", fee.getText(deqf::Remark));
    t.set(r, "PID", static_cast<double>(pid));
    for (int i = 0; i < resources.count(); ++i) {
      const TDataItem& l = resources.item(i);
      const std::string name = l.getText(dehl::Name);
      if (!resourceBelongsToFee(feeName, l.getText(dehl::ResourceType), name)) continue;
      r = t.appendRow();
      setIdentity(t, r, l);
      t.set(r, "序号", l.getText(dehl::OrdCode));
      t.set(r, "编码", l.getText(dehl::Code));
      t.set(r, "材料名称", name);
      t.set(r, "型号规格", l.getText(dehl::Spe));
      t.set(r, "备注", l.getText(dehl::Remark));
      t.set(r, "人材机类别", l.getText(dehl::ResourceType));
      const double quantity = numberOrZero(l.getDouble(dehl::Quantity));
      const double price = numberOrZero(l.getDouble(dehl::Price));
      const double limited = numberOrZero(l.getDouble(dehl::LimitedPrice));
      t.set(r, "数量", breakdownRound(quantity, 6));
      const std::string unit = l.getText(dehl::Unit);
      // For example, a price of 120 with a limit of 100 and a quantity of 2.5 gives 单价 100 and 限价
      // 250. A limit of 0 means no limit.
      if (!contains(unit, "%")) {
        t.set(r, "计量单位", unit);
        const double used = (limited == 0 || price <= limited) ? price : limited;
        t.set(r, "单价", breakdownRound(used, 4));
        t.set(r, "限价", breakdownRound(used * quantity, 4));
      } else {
        t.set(r, "计量单位", "%");
        t.set(r, "单价", breakdownRound(limited, 4));
        // Percentage units use the limit as the rate. For example, a quantity of 3 with a limit of
        // 2000 gives 60; a quantity of 0 gives the limit itself.
        t.set(r, "限价", breakdownRound(quantity != 0 ? quantity * limited / 100 : limited, 4));
      }
      t.set(r, "PID", static_cast<double>(pid));
    }
  }
}

}  // namespace

void TQDDEReport::fillRows() {
  const auto seq = itemSequence(database_);
  if (seq.empty()) return blankUnitPriceRows();
  DataTable& t = mainTable();
  DataTable& dehlT = *data().find("frxDatasetDehl");
  CompositionCollector composition;
  for (const auto& s : seq) {
    // Items lacking either resource lines or fee lines are skipped. Only the resource-line table
    // is filled; the fee-line table stays empty.
    if (s.item->normContents().count() == 0 || s.item->feeLines().count() == 0) continue;
    const int r = writeMainRow(t, *s.item, s.id, compositionLabel(s.item->getText(fbfx::Type)));
    // Every row gets group 0.
    writeWideFields(t, r, *s.item, 0, subProjectName_);
    composition.item(t, *s.item, r);
    writeBreakdownLines(dehlT, *s.item, s.id);
  }
  composition.finish(t);
  // If every item was skipped, the placeholder items are printed.
  if (t.rowCount() == 0) blankUnitPriceRows();
}

void TJOINPSQDItemsReport::fillRows() {
  DataTable& t = mainTable();
  static const struct {
    const char* number;
    const char* name;
    const char* variable;
    TableId table;
  } sections[] = {{"一", "建筑工程", "JZGC", TableId::JZGC},
                  {"二", "机电设备及安装工程", "JDGC", TableId::JDGC},
                  {"三", "金属结构设备及安装工程", "JSGC", TableId::JSGC}};
  // IDs run on across the three sections, and the section header rows take IDs too.
  int id = 0;
  for (const auto& s : sections) {
    const int r = t.appendRow();
    t.set(r, "序号", s.number);
    t.set(r, "名称", s.name);
    t.set(r, "变量", s.variable);
    t.set(r, "ID", static_cast<double>(id++));
    const TDataList* l = listOf(database_, s.table);
    // A section's header row is written even when its table is missing.
    if (!l) continue;
    for (int i = 0; i < l->count(); ++i) {
      const TDataItem& it = l->item(i);
      const std::string type = it.getText(fbfx::Type);
      // Only bill rows are written, whether their type is stored as a number or as a label.
      if (type != "8" && type != "9" && type != "清" && type != "清费") continue;
      writeMainRow(t, it, id++, rowKindLabel(type));
    }
  }
}

// ---- division totals of all works ----------------------------------------------------------

void TGCHZ_SpecialAllReport::buildDataSets() {
  DataTable& t = mainTable();
  addIdentityFields(t);
  for (const char* f : {"项目编码", "类别", "名称"}) t.addField(f, FieldKind::Text);
  t.addField("建安合价", FieldKind::Float);
  struct Entry {
    std::string code, name, type;
    double amount = 0;
  };
  std::vector<Entry> entries;
  // Groups type "2" rows of the three works tables by name, in order of first appearance. The code
  // comes from the first row with that name.
  std::map<std::string, size_t> byName;
  if (database_)
    for (TableId table : {TableId::JZGC, TableId::JDGC, TableId::JSGC}) {
      const TDataList& l = database_->list(table);
      for (int i = 0; i < l.count(); ++i) {
        const TDataItem& it = l.item(i);
        if (it.getText(fbfx::Type) != "2") continue;
        const std::string name = it.getText(fbfx::Name);
        auto [at, added] = byName.emplace(name, entries.size());
        if (added) entries.push_back({it.getText(fbfx::Code), name, it.getText(fbfx::Type)});
        // Unset amounts count as zero. For example, two rows named alike, with 100 + 20 and 30 +
        // 0, give 150.
        entries[at->second].amount +=
            numberOrZero(it.getDouble(fbfx::Total)) + numberOrZero(it.getDouble(fbfx::EquipmentTotal));
      }
    }
  // 12 blank rows when no type "2" row exists.
  if (entries.empty()) return fillBlankRows(t, 12);
  for (const auto& e : entries) {
    // The aggregated rows have no identity fields set.
    const int r = t.appendRow();
    t.set(r, "项目编码", e.code);
    t.set(r, "类别", rowKindLabel(e.type));
    t.set(r, "名称", e.name);
    t.set(r, "建安合价", e.amount);
  }
}

// ---- check report --------------------------------------------------------------------------

void TCheckReport::buildDataSets() {
  DataTable& t = mainTable();
  addIdentityFields(t);
  t.addField("项目名称", FieldKind::Text);
  t.addField("检查描述", FieldKind::WideText, 2048);
  t.addField("行号", FieldKind::Integer);
  for (const char* f : {"编码", "名称", "填报值", "计算值"}) t.addField(f, FieldKind::Text);
  std::vector<std::filesystem::path> files;
  // Tender reports read one rule file; bid reports read two, the special one first.
  if (tender_) {
    files.push_back(exeDir_ / "RuleSpecial" / "招标" / "CheckConfig.XML");
  } else {
    files.push_back(exeDir_ / "RuleSpecial" / "投标" / "CheckConfig.XML");
    files.push_back(exeDir_ / "Rule" / "投标" / "CheckConfig.XML");  // missing: an empty rule set
  }
  std::map<std::string, std::string> descriptions;
  for (const auto& f : files)
    if (auto rw = TCheckRW::load(f))
      for (const auto& rule : rw->rules()) descriptions.emplace(rule.CheckType, rule.Description);
  static const std::map<std::string, std::string> captions = {
      {"JZBF", ": 分类分项-建筑工程"}, {"JDBF", ": 分类分项-机电工程"}, {"JSBF", ": 分类分项-金属工程"},
      {"LSBF", ": 措施项目"},          {"ZYCL", ": 工料分析-主要材料"}, {"FLSZ", ": 费率设置"},
      {"GCHZ", ": 工程汇总"},          {"QTXM", ": 其他项目"},          {"LXGZ", ": 零星项目"},
      {"RCJHZ", ": 工料分析-人材机汇总"}, {"JGCL", ": 工料分析-甲供材料"}, {"JGJX", ": 工料分析-甲供机械"},
      {"HNTSJPHB", ": 工料分析-配合比"}, {"SGJXTB", ": 工料分析-施工机械台班"}};
  // Without results the table keeps its fields and gets no rows, not even blank ones.
  if (!results_) return;
  const auto& entries = results_->entries();
  for (size_t e = 0; e < entries.size(); ++e) {
    for (const auto& r : entries[e].results) {
      const bool basic = r.code == "JBXX";
      // The project entry lists only the basic information, the sub-projects everything else.
      if ((e == 0) != basic) continue;
      std::string project = "基本信息";
      if (e > 0) {
        const auto c = captions.find(r.code);
        // A code that has no caption leaves only the sub-project's name.
        project = entries[e].name + (c == captions.end() ? std::string() : c->second);
      }
      const int row = t.appendRow();
      // UID is filled with the result's table id rather than a record GUID.
      t.set(row, "UID", r.result->TableId);
      t.set(row, "项目名称", project);
      const auto d = descriptions.find(r.result->CheckType);
      if (d != descriptions.end()) t.set(row, "检查描述", d->second);
      t.set(row, "行号", static_cast<double>(r.result->RowId));
      t.set(row, "编码", r.result->Code);
      t.set(row, "名称", r.result->Name);
      t.set(row, "填报值", r.result->Value);
      t.set(row, "计算值", r.result->CalValue);
    }
  }
}

// ---- fall-back by template name ------------------------------------------------------------

std::string fallbackToken(const std::string& templateName, bool tenderFolder) {
  // The title is the text after the first blank. For example, "表2-2 填表说明" gives 填表说明, which maps
  // to JBXXEX in the tender folder. A name without a blank gives an empty token.
  const size_t blank = templateName.find(' ');
  if (blank == std::string::npos) return {};
  const std::string title = templateName.substr(blank + 1);
  static const std::map<std::string, std::string> tender = {
      {"封面", "JBXX"},
      {"填表说明", "JBXXEX"},
      {"总说明", "JBXXEX"},
      {"工程量清单汇总表", "GCHZ"},
      {"建筑工程分类分项工程量清单", "JZGC"},
      {"机电设备及安装工程分类分项工程量清单", "JDGC"},
      {"金属结构设备及安装工程分类分项工程量清单", "JSGC"},
      {"措施项目清单", "CSXM"},
      {"其他项目清单", "QTXM"},
      {"零星工作项目清单", "LXXM"},
      {"招标人供应材料价格表", "RCJ_JGCL"},
      {"招标人提供施工设施表", "RCJ_JGJX"}};
  static const std::map<std::string, std::string> bid = {
      {"封面", "JBXX"},
      {"投标总价", "JBXX"},
      {"工程量清单计价汇总表", "GCHZ"},
      {"建筑工程分类分项工程量清单计价表", "JZGC"},
      {"机电设备及安装工程分类分项工程量清单计价表", "JDGC"},
      {"金属结构设备及安装工程分类分项工程量清单计价表", "JSGC"},
      {"措施项目清单计价表", "CSXM"},
      {"其他项目清单计价表", "QTXM"},
      {"零星工作项目计价表", "LXXM"},
      {"工程量清单单价组合表", "GCLQD"},
      {"电、风、水、砂石基础单价汇总表", "RCJ_CJHZ"},
      {"混凝土（砂浆）配合比材料费表", "PHB"},
      {"主要材料预算价格汇总表", "RCJ_ZYCL"},
      {"主要材料用量", "RCJ_ZYCL"},
      {"施工机械台班费汇总表", "JXTB"},
      {"单价计算表", "GCLQDEX"},
      {"电价计算表", "DDJ"},
      {"风价计算表", "FDJ"},
      {"水价计算表", "SDJ"},
      {"砂石料单价计算表", "SSL"},
      {"砂石料工序单价列表", "SSLGX"},
      {"参与商务标评审的工程量清单项目表", "JOINPSQD"},
      {"参与商务标评审的主要材料和设备价格表", "RCJ_ZYCL"},
      {"招标人供应材料价格汇总表", "ZBCLHZ"}};
  const auto& table = tenderFolder ? tender : bid;
  const auto f = table.find(title);
  // Titles must match exactly; an unknown title gives an empty token.
  return f == table.end() ? std::string() : f->second;
}

}  // namespace varnok::reports
