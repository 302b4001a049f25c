/*
 * Builds a new bid project from a new tender and the bidder's priced project, and estimates what a
 * comparison does to the bid total. carryForward reads both inputs and copies the new tender's
 * folder into scratch. It compares the bid with that copy, then works through each paired
 * sub-project. There it copies the bidder's tables and info, carries prices into rows whose price
 * still holds, recomputes totals through the calculator and saves. New-only sub-projects lose
 * their prices and get review marks, and the folder is then packed to out. bidImpact works only on
 * BillRow values and touches no file.
 */
#include "addenda/carry_forward.h"

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "calc/calculator.h"
#include "data/data_list.h"
#include "data/project_xml.h"
#include "data/records.h"
#include "data/review_marks.h"
#include "data/vn_database.h"
#include "package/attribute_file.h"
#include "package/working_folder.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "shell/text_util.h"

namespace varnok {

namespace fs = std::filesystem;

namespace {

// Row types 7–9 are bill items, 10–11 are norms and 1–6 are title levels. A type that does not
// parse reads as 0, so it falls in none of these groups.
bool isBillRow(const TDataItem& item) {
  const int type = tryParseInt(trimmed(item.getText(fbfx::Type))).value_or(0);
  return type >= 7 && type <= 9;
}
bool isNormRow(const TDataItem& item) {
  const int type = tryParseInt(trimmed(item.getText(fbfx::Type))).value_or(0);
  return type == 10 || type == 11;
}
int titleLevel(const TDataItem& item) {
  const int type = tryParseInt(trimmed(item.getText(fbfx::Type))).value_or(0);
  return type >= 1 && type <= 6 ? type : 0;
}
// An unset double reads as 0, so unset fields add nothing to sums and products.
double value(const TDataItem& item, const FieldDef& f) {
  const double v = item.getDouble(f);
  return v == kNotSetDouble ? 0 : v;
}
// The checks form products in extended precision and store them rounded to double; so do we.
double product(double a, double b) { return static_cast<double>(static_cast<long double>(a) * b); }

// What the bidder prices on a bill item; the rest of the row is the tender's.
constexpr const FieldDef* kPriceFields[] = {
    &fbfx::Rate,     &fbfx::EquipmentRate, &fbfx::Labor,         &fbfx::Machine, &fbfx::Material,
    &fbfx::Other,    &fbfx::Measures,      &fbfx::Overhead,      &fbfx::Fees,    &fbfx::Profit,
    &fbfx::Materialreserve, &fbfx::Taxes,  &fbfx::RatePrivilege, &fbfx::LaborReserve, &fbfx::RateClass,
    &fbfx::DEID,     &fbfx::RateGroup};

// Copies the field's raw bytes at its offset, so it works for any field type. Both items must
// share the same record layout.
void copyField(TDataItem& to, const TDataItem& from, const FieldDef& f) {
  std::memcpy(to.data() + f.offset, from.data() + f.offset, f.byteSize());
}

// Only double-typed price fields are zeroed, and fields of other types keep their value. Totals,
// fee lines and norm contents are emptied.
void clearPrice(TFBFXDataItem& item) {
  for (const FieldDef* f : kPriceFields)
    if (f->type == FieldType::Double) item.setDouble(*f, 0);
  item.setDouble(fbfx::Total, 0);
  item.setDouble(fbfx::EquipmentTotal, 0);
  item.feeLines().clear();
  item.normContents().clear();
}

// Bill totals from quantity × rate, then every title the sum of the bill items in its span,
// which is what the section checks add up.
void recomputeItemTable(TFBFXDataList& list) {
  // The bill totals must be set first, because the title pass reads them. A title spans the rows
  // after it up to the next title of the same or a smaller level number. For example, with title
  // level 2 at 0, bill 1, title level 3 at 2, bill 3 and title level 2 at 4, title 0 sums bills 1
  // and 3 and title 2 sums bill 3. Sums are kept in long double and rounded once.
  const int n = list.count();
  for (int i = 0; i < n; ++i) {
    TDataItem& r = list.item(i);
    if (!isBillRow(r)) continue;
    const double q = value(r, fbfx::Quantity);
    r.setDouble(fbfx::Total, product(q, value(r, fbfx::Rate)));
    r.setDouble(fbfx::EquipmentTotal, product(q, value(r, fbfx::EquipmentRate)));
  }
  for (int i = 0; i < n; ++i) {
    TDataItem& title = list.item(i);
    const int level = titleLevel(title);
    if (!level) continue;
    long double total = 0, equipment = 0;
    for (int j = i + 1; j < n; ++j) {
      const TDataItem& r = list.item(j);
      const int l = titleLevel(r);
      if (l && l <= level) break;
      if (isBillRow(r)) {
        total += value(r, fbfx::Total);
        equipment += value(r, fbfx::EquipmentTotal);
      }
    }
    title.setDouble(fbfx::Total, static_cast<double>(total));
    title.setDouble(fbfx::EquipmentTotal, static_cast<double>(equipment));
  }
}

// A summary table's total row states the sum of its level-1 rows.
double settleSummaryTotal(TDataList& list, const char* totalVariable) {
  // Sums the totals of the level-1 rows, leaving out the row whose Variable equals totalVariable.
  // That row receives the sum, and if several rows match, the last one does. With no such row the
  // sum is only returned.
  long double sum = 0;
  TDataItem* totalRow = nullptr;
  for (int i = 0; i < list.count(); ++i) {
    TDataItem& r = list.item(i);
    if (r.getText(oounit::Variable) == totalVariable) totalRow = &r;
    else if (r.getInt(oounit::Level) == 1) sum += value(r, oounit::Total);
  }
  if (totalRow) totalRow->setDouble(oounit::Total, static_cast<double>(sum));
  return static_cast<double>(sum);
}

// A variable that is missing or has an unparsable value counts as 0.
double variableValue(const ICalculatorManager& calc, const char* name) {
  const TVariable* v = calc.FindVariable(name);
  return v ? tryParseDecimal(v->Value).value_or(0) : 0;
}

// Sets every row that carries the variable. A variable absent from info changes nothing.
void setBasicContent(TDataList& info, const std::string& variable, const std::string& content) {
  for (int i = 0; i < info.count(); ++i)
    if (info.item(i).getText(jbxx::Variable) == variable) info.item(i).setText(jbxx::Content, content);
}

// The rows the bidder fills in (JBXX_TB_…) keep what the bidder wrote.
void carryBidderInfo(TDataList& to, const TDataList& from) {
  // rfind(prefix, 0) == 0 tests that the name starts with the prefix. Only variables already
  // present in the target are written.
  for (int i = 0; i < from.count(); ++i) {
    const std::string variable = from.item(i).getText(jbxx::Variable);
    if (variable.rfind("JBXX_TB_", 0) == 0) setBasicContent(to, variable, from.item(i).getText(jbxx::Content));
  }
}

// Tables that hold the bidder's price basis rather than the tender's bill.
constexpr TableId kBidderTables[] = {TableId::FLSZ, TableId::ZYCL, TableId::CJHZ, TableId::PHB,
                                     TableId::PHBCL, TableId::JXTB, TableId::JXTBCL, TableId::FDJ,
                                     TableId::SDJ, TableId::DDJ, TableId::SSL, TableId::SSLGX};

// Called only for rows that do not keep their price, so the row is added or has a unit or text
// change. A unit change takes precedence over a text change.
const char* reviewReason(const RowChange& c) {
  if (c.added()) return changeKindName(ChangeKind::Added);
  if (c.flags & kUnitChanged) return changeKindName(ChangeKind::Unit);
  return changeKindName(ChangeKind::Text);
}


// Holds references only, so it must not outlive the comparison, the result or the mark list.
struct SubProjectWork {
  const BillComparison& cmp;
  const SubProjectComparison& s;
  std::string name;
  CarryForwardResult& result;
  std::vector<ReviewMark>& marks;
};

// byRecord is keyed by the new row's record index, which is the item's position in target before
// the list is rebuilt. A removed row is listed as dropped only when its bid total is nonzero.
void carryItemTable(SubProjectWork& w, const TableComparison& tc, TFBFXDataList& target, const TFBFXDataList& bid) {
  const auto& oldRows = w.cmp.oldBill->subProjects[static_cast<size_t>(w.s.oldIndex)].rows(tc.table);
  const auto& newRows = w.cmp.newBill->subProjects[static_cast<size_t>(w.s.newIndex)].rows(tc.table);
  std::map<int, const RowChange*> byRecord;  // new record index → its change
  for (const auto& c : tc.changes) {
    if (!c.removed()) byRecord[newRows[static_cast<size_t>(c.newRow)].index] = &c;
    else if (oldRows[static_cast<size_t>(c.oldRow)].total != 0)
      w.result.dropped.push_back({w.name, tc.table, oldRows[static_cast<size_t>(c.oldRow)].code,
                                  oldRows[static_cast<size_t>(c.oldRow)].name, changeKindName(ChangeKind::Removed)});
  }
  // The list is rebuilt item by item so that norm rows copied from the bid land right after their
  // item. For that reason i is the position in the original order.
  auto items = target.takeItems();
  for (size_t i = 0; i < items.size(); ++i) {
    auto& item = static_cast<TFBFXDataItem&>(*items[i]);
    const auto found = byRecord.find(static_cast<int>(i));
    const RowChange* c = found == byRecord.end() ? nullptr : found->second;
    target.append(std::move(items[i]));
    if (!c) continue;
    const BillRow& row = newRows[static_cast<size_t>(c->newRow)];
    CarryForwardResult::Line line{w.name, tc.table, row.code, row.name, changeKindsText(*c)};
    // A row whose unit or text changed, or which is new, loses its price and gets a review mark.
    // Its line then names that reason rather than every kind.
    if (!c->keepsPrice()) {
      clearPrice(item);
      w.marks.push_back({guidToString(item.uid()), reviewReason(*c), 0});
      line.what = reviewReason(*c);
      w.result.review.push_back(std::move(line));
      continue;
    }
    // from is the old row's record index in the bid. Its price fields, fee lines and norm contents
    // replace the new item's.
    const int from = oldRows[static_cast<size_t>(c->oldRow)].index;
    const auto& priced = bid.billItem(from);
    for (const FieldDef* f : kPriceFields) copyField(item, priced, *f);
    item.feeLines().assign(priced.feeLines());
    item.normContents().assign(priced.normContents());
    // The norms under the bid's item come along unless the new bill brings its own.
    const bool ownNorms = i + 1 < items.size() && isNormRow(*items[i + 1]);
    for (int j = from + 1; !ownNorms && j < bid.count() && isNormRow(bid.item(j)); ++j)
      target.append(target.copyOf(bid.billItem(j)));
    w.result.carried.push_back(std::move(line));
  }
  recomputeItemTable(target);
}

// Other items and sporadic work keep the bidder's price where the row still stands as it was.
void carrySummaryTable(const SubProjectWork& w, const TableComparison& tc, TDataList& target, const TDataList& bid) {
  const auto& oldRows = w.cmp.oldBill->subProjects[static_cast<size_t>(w.s.oldIndex)].rows(tc.table);
  const auto& newRows = w.cmp.newBill->subProjects[static_cast<size_t>(w.s.newIndex)].rows(tc.table);
  for (const auto& c : tc.changes) {
    if (!c.keepsPrice()) continue;
    const BillRow& o = oldRows[static_cast<size_t>(c.oldRow)];
    const BillRow& n = newRows[static_cast<size_t>(c.newRow)];
    TDataItem& to = target.item(n.index);
    const TDataItem& from = bid.item(o.index);
    copyField(to, from, oounit::Price);
    if (!(c.flags & kQuantityChanged)) copyField(to, from, oounit::Total);
    else if (n.quantityValue) to.setDouble(oounit::Total, product(*n.quantityValue, value(from, oounit::Price)));
  }
}

// Skips the project XML and the sub-project table files, matched by file name. The attribute file
// and Info.ini always overwrite, while other files are copied only when the new folder lacks them.
void copyBidderFiles(const fs::path& bidDir, const fs::path& newDir, const TenderBill& bid) {
  std::set<fs::path> tableFiles;
  for (const auto& s : bid.subProjects) tableFiles.insert(s.tableFile.filename());
  for (const auto& entry : fs::directory_iterator(bidDir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path name = entry.path().filename();
    if (name == kProjectXmlName || tableFiles.count(name)) continue;
    const bool bidders = name == kAttributeFileName || name == "Info.ini";
    if (bidders || !fs::exists(newDir / name))
      fs::copy_file(entry.path(), newDir / name, fs::copy_options::overwrite_existing);
  }
}

}  // namespace

// before sums the total of every row in the bid's item tables. The old bill is compared with the
// bid forcibly, so differing tenders do not throw here.
BidImpact bidImpact(const BillComparison& cmp, const TenderBill& bid) {
  BidImpact out;
  for (const auto& s : bid.subProjects)
    for (TableId t : kComparedTables)
      if (isItemTable(t))
        for (const auto& r : s.rows(t)) out.before += r.total;
  const BillComparison toBid = compareTenderBills(*cmp.oldBill, bid, true);
  out.after = out.before;
  for (size_t si = 0; si < cmp.subProjects.size(); ++si) {
    const auto& s = cmp.subProjects[si];
    const SubProjectComparison* b = nullptr;
    // Finds the bid sub-project paired with the same old sub-project. Tables line up by index,
    // since both comparisons follow kComparedTables.
    for (const auto& candidate : toBid.subProjects)
      if (candidate.oldIndex == s.oldIndex) b = &candidate;
    for (size_t ti = 0; ti < s.tables.size(); ++ti) {
      const TableComparison& tc = s.tables[ti];
      if (!isItemTable(tc.table)) continue;
      std::map<int, const BillRow*> priced;  // old row → the bid's row
      if (b)
        for (const auto& c : b->tables[ti].changes)
          if (!c.added() && !c.removed()) priced[c.oldRow] = &toBid.newRow(*b, tc.table, c);
      for (const auto& c : tc.changes) {
        if (c.has(ChangeKind::Unchanged)) continue;
        ImpactLine line;
        line.subProject = static_cast<int>(si);
        line.table = tc.table;
        line.change = c;
        if (!c.added()) {
          // An old row with no counterpart in the bid keeps rate 0 and oldTotal 0.
          if (const auto it = priced.find(c.oldRow); it != priced.end()) {
            line.rate = it->second->rate;
            line.oldTotal = it->second->total;
          }
        }
        // For example, oldTotal 200, rate 20 and new quantity 12 give newTotal 240 and a delta of
        // 40. A new quantity that did not parse gives 0. A row to price again keeps newTotal 0, so
        // its delta is -oldTotal, and a removed row gives the same delta.
        if (c.keepsPrice()) {
          const auto& n = cmp.newRow(s, tc.table, c);
          line.newTotal = product(n.quantityValue.value_or(0), line.rate);
        } else if (!c.removed()) {
          line.review = true;
          out.reviewAmount += line.oldTotal;
        }
        out.after += line.delta();
        out.lines.push_back(line);
      }
    }
  }
  return out;
}

CarryForwardResult carryForward(const fs::path& bidProject, const fs::path& newTender, const fs::path& out,
                                const fs::path& scratch, const Settings& settings, bool force) {
  std::error_code ec;
  // The error_code overloads keep missing paths from throwing here, so the check only refuses an
  // out that exists and is the bid project.
  if (fs::exists(out, ec) && fs::exists(bidProject, ec) && fs::equivalent(out, bidProject, ec))
    throw VarnokError("新工程不能写在原投标工程上。");
  // Each input is read into its own scratch subfolder.
  const TenderBill bid = readTenderBill(bidProject, scratch / "bid");
  if (bid.kind == BillSource::InterfaceFile) throw VarnokError("投标工程须是工程文件（.QX）或工程文件夹。");
  const TenderBill fresh = readTenderBill(newTender, scratch / "new");
  if (fresh.kind == BillSource::InterfaceFile) throw VarnokError("新招标清单须是招标文件、工程文件或工程文件夹。");
  // The new project is built in a copy, so a folder given as the new tender stays as it is.
  const fs::path work = scratch / "carried";
  fs::create_directories(work);
  if (!copyFolderTree(fresh.workDir, work)) throw VarnokError("无法复制新招标的工程文件。");
  // The copy is read as a project folder, and its identities are taken from the tender as first
  // read.
  TenderBill next = readProjectFolder(work);
  next.identities = fresh.identities;
  // The comparison runs before any file is written, so a different-tender error leaves nothing
  // behind.
  const BillComparison cmp = compareTenderBills(bid, next, force);

  CarryForwardResult result;
  std::vector<ReviewMark> marks;
  copyBidderFiles(bid.workDir, work, bid);
  double projectTotal = 0;
  for (const auto& s : cmp.subProjects) {
    const BillSubProject& oldSub = bid.subProjects[static_cast<size_t>(s.oldIndex)];
    const BillSubProject& newSub = next.subProjects[static_cast<size_t>(s.newIndex)];
    // source is the bid's table file, which is only read. target is the copy's file, which is
    // saved at the end of the iteration.
    TVnDataBase source(oldSub.tableFile);
    source.loadAll();
    TVnDataBase target(newSub.tableFile);
    target.loadAll();
    SubProjectWork w{cmp, s, newSub.name, result, marks};
    // The bidder's price-basis tables replace the new ones wholesale.
    for (TableId t : kBidderTables) target.list(t).assign(source.list(t));
    carryBidderInfo(target.basicInfo(), source.basicInfo());
    for (const auto& tc : s.tables) {
      if (isItemTable(tc.table))
        carryItemTable(w, tc, target.billItems(tc.table), source.billItems(tc.table));
      else if (tc.table == TableId::QTXM || tc.table == TableId::LXXM)
        carrySummaryTable(w, tc, target.list(tc.table), source.list(tc.table));
    }
    // Tables other than item tables, QTXM and LXXM keep the new tender's content. LXXM is settled
    // before the first calculator run.
    settleSummaryTotal(target.list(TableId::LXXM), "YSST_LXGZ_HJ");
    // Totals come from the calculation modules: first the item tables, then the fees that are a
    // rate of them, then the summary.
    auto calc = TCalculatorManger::withStandardModules();
    calc->Run(nullptr, target, {});
    TDataList& others = target.list(TableId::QTXM);
    // The two listed QTXM rows take the calculator's price × quantity, but only when that price is
    // nonzero.
    for (int i = 0; i < others.count(); ++i) {
      TDataItem& r = others.item(i);
      const std::string v = r.getText(oounit::Variable);
      for (const auto& [variable, price, quantity] :
           {std::tuple{"YSST_QTXM_AQSGF", "QTXM.AQSGFDJ", "QTXM.AQSGFSL"}, std::tuple{"YSST_QTXM_BXF", "QTXM.BXFDJ", "QTXM.BXFSL"}})
        if (v == variable && variableValue(*calc, price) != 0)
          r.setDouble(oounit::Total, product(variableValue(*calc, price), variableValue(*calc, quantity)));
    }
    settleSummaryTotal(others, "YSST_QTXM_HH");
    // Runs again after the QTXM total is settled, before the summary rows read the calculator's
    // values.
    calc->Run(nullptr, target, {});
    TDataList& summary = target.list(TableId::GCHZ);
    for (int i = 0; i < summary.count(); ++i) {
      TDataItem& r = summary.item(i);
      const std::string v = r.getText(oounit::Variable);
      for (const auto& [variable, name] : {std::pair{"YSST_JZBF_HJ", "JZBF.JAHJ"}, std::pair{"YSST_JDBF_HJ", "JDBF.JAHJ"},
                                           std::pair{"YSST_JSBF_HJ", "JSBF.JAHJ"}, std::pair{"YSST_LSBF_HJ", "LSBF.JAHJ"},
                                           std::pair{"YSST_QTXM_HJ", "QTXM.HJ"}})
        if (v == variable) r.setDouble(oounit::Total, variableValue(*calc, name));
    }
    const double total = settleSummaryTotal(summary, "YSST_GCHZ_HJ");
    // The sub-project total is also written into its basic info. Only paired sub-projects add to
    // projectTotal.
    setBasicContent(target.basicInfo(), "YSST_GCHZ_HJ", formatGeneral(total));
    projectTotal += total;
    target.saveAll();
  }
  // A sub-project the bid never had is new work throughout.
  for (int n : cmp.newOnlySubProjects) {
    const BillSubProject& sub = next.subProjects[static_cast<size_t>(n)];
    TVnDataBase target(sub.tableFile);
    target.loadAll();
    for (TableId t : kComparedTables) {
      if (!isItemTable(t)) continue;
      auto& list = target.billItems(t);
      for (int i = 0; i < list.count(); ++i) {
        auto& item = list.billItem(i);
        if (!isBillRow(item)) continue;
        clearPrice(item);
        marks.push_back({guidToString(item.uid()), changeKindName(ChangeKind::Added), 0});
        result.review.push_back({sub.name, t, item.getText(fbfx::Code), item.getText(fbfx::Name), changeKindName(ChangeKind::Added)});
      }
      recomputeItemTable(list);
    }
    target.saveAll();
  }
  // Sub-projects the new tender lacks are listed under JBXX with an empty code and name.
  for (int o : cmp.oldOnlySubProjects)
    result.dropped.push_back({bid.subProjects[static_cast<size_t>(o)].name, TableId::JBXX, "", "", "单项工程已删除"});

  // The project-level XML takes the bidder's info and the summed total. The review marks collected
  // over all sub-projects are written once, after the save.
  TVnXmlDataBase projectXml(work / kProjectXmlName);
  projectXml.loadAll();
  TJBXXXmlDataList bidInfo;
  bidInfo.loadFromXml(bid.workDir / kProjectXmlName);
  carryBidderInfo(projectXml.basicInfo(), bidInfo);
  setBasicContent(projectXml.basicInfo(), "YSST_GCHZ_HJ", formatGeneral(projectTotal));
  projectXml.saveAll();
  writeReviewMarks(work / kProjectXmlName, marks);
  result.total = projectTotal;

  if (out.has_parent_path()) fs::create_directories(out.parent_path());
  // A packing failure throws with the packer's error text.
  const auto packed = packWorkingFolder(work, out, "", false, settings);
  if (!packed.ok) throw VarnokError("压缩文件失败：" + packed.error);
  return result;
}

}  // namespace varnok
