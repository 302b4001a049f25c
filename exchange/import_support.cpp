/*
 * Gathers what every import step shares, for tables staged by the exchange library.
 * ImportOptions::from takes the settings of one run. stagedSource names the I_Exterior fetch calls
 * for each table, and fetchTable uses them to fill a MemRowSet and to start a TableAccount
 * counting its rows. A step then wraps each row in a StagedRow and copies its columns into an item
 * through FieldCopy, which counts texts cut to their field's width. It ends with record, which
 * folds the account into the report.
 */
#include "exchange/import_support.h"

#include <strings.h>

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/ini_file.h"
#include "shell/numbers.h"

namespace varnok {

ImportOptions ImportOptions::from(AppContext& context) {
  ImportOptions o;
  o.tender = context.setInfo.IsTender;
  o.importUnitPrice = context.settings.IsImportQDUnitPrice;
  o.importPriceLimits = context.settings.NeedZBImportSXX;
  o.importControlPrice = context.settings.NeedZBImportBDJ;
  // Config.ini is read again on every call, and LockHang reads as false when the key is absent.
  o.lockHang = IniFile(context.folders.exeDir / "Config.ini").readBool("Other", "LockHang", false);
  o.exeDir = context.folders.exeDir;
  // Null when the context holds no project attributes; otherwise it points at the context's own
  // object.
  o.project = context.prjAttri ? &*context.prjAttri : nullptr;
  return o;
}

// Origins 3 and -1 are open to both sides, 1 and 11–20 only to the tender side, and 2 and 6–10
// only to the bid side; any other code, such as 0, 4, 5 or 21, is open to neither. For example,
// origin 9 gives true for a bid import and false for a tender import.
bool mayOverwrite(std::int32_t origin, bool tender) {
  if (origin == 3 || origin == -1) return true;
  if (origin == 1 || (origin >= 11 && origin <= 20)) return tender;
  if (origin == 2 || (origin >= 6 && origin <= 10)) return !tender;
  return false;
}

const StagedSource& stagedSource(TableId table) {
  using E = exchange::I_Exterior;
  // Returned for a table that has no entry: its fetches are null and its name and caption are
  // empty.
  static const StagedSource kNone{nullptr, nullptr, nullptr, "", ""};
  static const std::pair<TableId, StagedSource> kSources[] = {
      {TableId::JBXX, {&E::GetJBXX, nullptr, nullptr, "JBXX", "正在导入基本信息....."}},
      {TableId::JZGC, {&E::GetJZBF, &E::GetJZBF_DEHL, &E::GetJZBF_DEQF, "JZBF", "正在导入分部分项....."}},
      {TableId::JDGC, {&E::GetJDBF, &E::GetJDBF_DEHL, &E::GetJDBF_DEQF, "JDBF", "正在导入分部分项....."}},
      {TableId::JSGC, {&E::GetJSBF, &E::GetJSBF_DEHL, &E::GetJSBF_DEQF, "JSBF", "正在导入分部分项....."}},
      {TableId::CSXM, {&E::GetCSXM, &E::GetCSXM_DEHL, &E::GetCSXM_DEQF, "CSXM", "正在导入分部分项....."}},
      {TableId::QTXM, {&E::GetQTXM, nullptr, nullptr, "QTXM", "正在导入其他项目....."}},
      {TableId::LXXM, {&E::GetLXXM, nullptr, nullptr, "LXXM", "正在导入零星项目....."}},
      {TableId::GCHZ, {&E::GetGCHZ, nullptr, nullptr, "GCHZ", "正在导入工程汇总....."}},
      {TableId::ZYCL, {&E::GetZYCL, nullptr, nullptr, "ZYCL", "正在导入主要材料....."}},
      {TableId::CJHZ, {&E::GetCJHZ, nullptr, nullptr, "CJHZ", ""}},
      {TableId::JGCL, {&E::GetJGCL, nullptr, nullptr, "JGCL", "正在导入甲供材料....."}},
      {TableId::JGJX, {&E::GetJGJX, nullptr, nullptr, "JGJX", "正在导入甲供机械....."}},
      {TableId::PHB, {&E::GetPHB, nullptr, nullptr, "PHB", "正在导入配合比....."}},
      {TableId::PHBCL, {&E::GetPHB_CL, nullptr, nullptr, "PHB_CL", "正在导入配合比材料....."}},
      {TableId::JXTB, {&E::GetJXTB, nullptr, nullptr, "JXTB", "正在导入机械台班....."}},
      {TableId::JXTBCL, {&E::GetJXTB_CL, nullptr, nullptr, "JXTB_CL", "正在导入机械台班材料....."}},
      {TableId::FDJ, {&E::GetFDJ, nullptr, nullptr, "FDJ", ""}},
      {TableId::SDJ, {&E::GetSDJ, nullptr, nullptr, "SDJ", ""}},
      {TableId::DDJ, {&E::GetDDJ, nullptr, nullptr, "DDJ", ""}},
      {TableId::SSL, {&E::GetSSL, nullptr, nullptr, "SSL", ""}},
      {TableId::SSLGX, {&E::GetSSLGX, nullptr, nullptr, "SSLGX", ""}},
      {TableId::FLSZ, {&E::GetFLSZ, nullptr, nullptr, "FLSZ", ""}},
  };
  // Linear search over the fixed table; each TableId appears once, so the first match is the only
  // one.
  for (const auto& [id, source] : kSources)
    if (id == table) return source;
  return kNone;
}

void record(ExchangeReport& report, const TableAccount& account, bool always) {
  // An account that staged nothing and cut nothing is dropped unless always is set, even if it has
  // left-out reasons.
  if (!always && account.staged == 0 && account.textsCut == 0) return;
  // The report entry is keyed by the account's table code, so repeated calls for one table add up
  // rather than replace.
  TableAccount& target = report.table(account.table);
  target.staged += account.staged;
  target.applied += account.applied;
  target.textsCut += account.textsCut;
  for (const auto& [reason, n] : account.leftOut) target.leaveOut(reason, n);
}

exchange::MemRowSet fetchStaged(exchange::I_Exterior& exterior, StagedFetch fetch, std::int32_t handle,
                                std::vector<std::string> columns, std::string_view table) {
  exchange::MemRowSet rows(std::move(columns));
  // The member-function pointer is called on the library; any nonzero return code raises an error
  // naming the staging table and that code.
  if (const auto rc = (exterior.*fetch)(handle, &rows); rc != 0)
    throw VarnokError("读取暂存的" + std::string(table) + "数据失败（" + std::to_string(rc) + "）");
  return rows;
}

StagedTable fetchTable(TableId table, ImportEnv& env, std::vector<std::string> columns) {
  const StagedSource& source = stagedSource(table);
  // The first character is tested, so an empty caption leaves the busy window's title unchanged.
  if (*source.caption) env.ui.busySetTitle(source.caption);
  // Parent handle 0 selects the top-level rows.
  StagedTable staged{fetchStaged(env.exterior, source.rows, 0, std::move(columns), source.name), {}};
  staged.account.table = std::string(tableInfo(table).code);
  // Only staged is set here; the step raises applied itself as it takes rows.
  staged.account.staged = staged.rows.RowCount();
  return staged;
}

std::optional<TGUID> StagedRow::uid() const {
  const auto g = rows_.guid(row_, "UID");
  if (!g) return std::nullopt;
  TGUID out;
  // The 16 bytes are copied one by one from the row set's GUID into a TGUID.
  for (size_t i = 0; i < 16; ++i) out.bytes[i] = g->bytes[i];
  // A GUID that reports isNull counts as no UID, so it is never matched or copied.
  if (out.isNull()) return std::nullopt;
  return out;
}

std::string StagedRow::variable() const { return std::string(trimmed(text("Variable"))); }

// Non-numeric text such as "" or "A" gives 0; " 2 " gives 2 after trimming.
int StagedRow::type() const { return tryParseInt(trimmed(text("Type"))).value_or(0); }

bool sameVariable(std::string_view a, std::string_view b) {
  a = trimmed(a);
  b = trimmed(b);
  // Sizes are compared first so that a prefix never matches; " ysst_gchz_hj" equals
  // "YSST_GCHZ_HJ".
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void setTextCounted(TDataItem& item, const FieldDef& field, std::string_view gbk, TableAccount& account) {
  // Text fields end at the first NUL byte before anything is measured.
  if (field.type == FieldType::Text) gbk = gbk.substr(0, gbk.find('\0'));
  // A Text field keeps one byte of its length in reserve; for example, length 10 leaves room for 9
  // bytes, while a ShortString of length 10 leaves 10.
  const std::size_t room = field.type == FieldType::Text ? field.length - 1u : field.length;
  // The text counts as cut when the GBK prefix that fits the room is shorter than the text;
  // storing it is left to setRawText.
  if (gbkPrefix(gbk, room).size() < gbk.size()) ++account.textsCut;
  item.setRawText(field, gbk);
}

namespace {
// A quantity the file leaves empty was never entered, and the export writes an unset one so: it
// stays unset. Other empty numbers read as 0 as they always have, since the totals add them as
// they stand.
bool emptyMeansNotSet(const FieldDef& field) { return field.newNotSet && field.name == "Quantity"; }
}  // namespace

void FieldCopy::copy(const FieldDef& field, std::string_view column) {
  switch (field.type) {
    case FieldType::ShortString:
    case FieldType::Text: setTextCounted(item_, field, row_.text(column), account_); break;
    case FieldType::Double:
      // The exception applies only to an empty Quantity field flagged newNotSet; every other empty
      // number goes through number(), which reads it as 0.
      item_.setDouble(field, emptyMeansNotSet(field) && row_.isNull(column) ? kNotSetDouble : row_.number(column));
      break;
    case FieldType::Int32: item_.setInt(field, row_.integer(column)); break;
    case FieldType::Bool: item_.setBool(field, row_.boolean(column)); break;
    case FieldType::Guid:
      // A Guid field ignores the column and takes the row's UID; a row without one leaves the
      // field untouched.
      if (const auto g = row_.uid()) item_.setGuid(field, *g);
      break;
  }
}

void FieldCopy::copy(std::initializer_list<const FieldDef*> fields) {
  for (const FieldDef* f : fields) copy(*f);
}

void FieldCopy::copy(const std::vector<const FieldDef*>& fields) {
  for (const FieldDef* f : fields) copy(*f);
}

// Only Double and Int32 fields are set; fields of any other type in the list are skipped.
void FieldCopy::zero(std::initializer_list<const FieldDef*> fields) {
  for (const FieldDef* f : fields) {
    if (f->type == FieldType::Double) item_.setDouble(*f, 0);
    else if (f->type == FieldType::Int32) item_.setInt(*f, 0);
  }
}

void FieldCopy::uid() {
  // The layout's first field is taken as the item's UID field.
  if (const auto g = row_.uid()) item_.setGuid(item_.layout().fields[0], *g);
}

// The layout's second field is taken as the origin field.
void FieldCopy::origin(std::int32_t code) { item_.setInt(item_.layout().fields[1], code); }

std::vector<std::string> columnsOf(const std::vector<const FieldDef*>& fields) {
  // Handle and UID head every list, so StagedRow::handle and uid always find their columns.
  std::vector<std::string> out{"Handle", "UID"};
  for (const FieldDef* f : fields) out.emplace_back(f->name);
  return out;
}

std::vector<std::string> columnsOf(std::initializer_list<const FieldDef*> fields,
                                   std::initializer_list<const char*> more) {
  auto out = columnsOf(std::vector<const FieldDef*>(fields));
  // Extra raw column names, such as "iLevel", follow the field names.
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

}  // namespace varnok
