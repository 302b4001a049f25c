#pragma once
// A sub-project whose figures agree with one another, for the default rule files, the command
// line and the benchmark; with faults planted where a test asks for them. Names are formatted
// rather than joined to a literal: GCC 12 at -O3 warns (-Wrestrict) inside literal + temporary.
#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "shell/numbers.h"

namespace varnok::sample {

inline void zero(TDataItem& item) {
  for (const auto& f : item.layout().fields) {
    if (f.type == FieldType::Double) item.setDouble(f, 0);
    if (f.type == FieldType::Int32 && f.name != "flaglock") item.setInt(f, 0);
  }
}

inline TDataItem& row(TDataList& list) {
  TDataItem& item = list.item(list.add());
  zero(item);
  return item;
}

inline TDataItem& line(TDataList& list, const char* variable, const std::string& name, double total, int level) {
  TDataItem& r = row(list);
  r.setText(oounit::Variable, variable);
  r.setText(oounit::Name, name);
  r.setDouble(oounit::Total, total);
  r.setInt(oounit::Level, level);
  return r;
}

inline void feeLine(TFBFXDataItem& norm, const char* name, double base, double rate) {
  TDataItem& l = row(norm.feeLines());
  l.setText(deqf::Name, name);
  l.setText(deqf::Formula, formatGeneral(base));
  l.setDouble(deqf::Rate, rate);
}

struct Faults {
  bool billTotal = false;      // a bill total that is not quantity × price
  bool sectionTotal = false;   // a section that does not add up (and so the root row)
  bool duplicateCode = false;  // two bills with one code
  bool emptyUnit = false;      // a bill without a unit
  bool normTaxes = false;      // a norm's taxes against its fee line
  bool otherItems = false;     // the other-items total
  bool materialPrice = false;  // a main material without a price
  bool summaryTotal = false;   // the project summary's total
};

// Item rows of one table: sections of up to 20 bills, each bill with two norms and their fee
// lines. Returns the construction total of the table.
inline double fillItems(TVnDataBase& db, TableId table, int bills, const std::string& prefix, const Faults& faults) {
  TFBFXDataList& list = db.billItems(table);
  TFBFXDataItem& root = list.billItem(list.add());
  zero(root);
  root.setText(fbfx::Type, "1");
  root.setText(fbfx::Name, prefix + "合计");
  double tableTotal = 0;
  TFBFXDataItem* section = nullptr;
  double sectionTotal = 0;
  for (int b = 0; b < bills; ++b) {
    if (b % 20 == 0) {
      if (section) section->setDouble(fbfx::Total, sectionTotal);
      section = &list.billItem(list.add());
      zero(*section);
      section->setText(fbfx::Type, "2");
      section->setText(fbfx::Name, prefix + "分部" + std::to_string(b / 20 + 1));
      sectionTotal = 0;
    }
    TFBFXDataItem& bill = list.billItem(list.add());
    zero(bill);
    const double quantity = 10 + b % 7;
    bill.setText(fbfx::Type, "8");
    char code[32];
    std::snprintf(code, sizeof code, "%s%07d", prefix == "建筑"   ? "50010"
                                                         : prefix == "机电" ? "50020"
                                                         : prefix == "金属" ? "50030"
                                                                            : "50040", b + 1);
    bill.setText(fbfx::Code, (faults.duplicateCode && b == 1) ? std::string(code).substr(0, 11) + "1" : code);
    bill.setText(fbfx::Name, prefix + "清单" + std::to_string(b + 1));
    bill.setText(fbfx::Unit, (faults.emptyUnit && b == 2) ? "" : "100m3");
    bill.setText(fbfx::Fomulas, formatGeneral(quantity));
    bill.setDouble(fbfx::Quantity, quantity);
    double price = 0;
    for (int n = 0; n < 2; ++n) {
      TFBFXDataItem& norm = list.billItem(list.add());
      zero(norm);
      norm.setText(fbfx::Type, "10");
      norm.setText(fbfx::Code, fmt::format("DE{}", 10000 + n));
      norm.setText(fbfx::Name, fmt::format("定额{}", n + 1));
      norm.setText(fbfx::Unit, "m3");
      norm.setInt(fbfx::RateClass, 1);
      // Whole amounts keep every sum exact, however many rows there are.
      const double labor = 50 + 10 * n, material = 30, machine = 20;
      const double overhead = 5, profit = 7, taxes = 9;
      norm.setDouble(fbfx::Labor, labor);
      norm.setDouble(fbfx::Material, material);
      norm.setDouble(fbfx::Machine, machine);
      norm.setDouble(fbfx::Overhead, overhead);
      norm.setDouble(fbfx::Profit, profit);
      norm.setDouble(fbfx::Taxes, (faults.normTaxes && b == 3 && n == 0) ? taxes + 3 : taxes);
      feeLine(norm, "管理费", 100, 5);
      feeLine(norm, "利润", 100, 7);
      feeLine(norm, "税金", 100, 9);
      const double rate = labor + material + machine + overhead + profit + taxes;
      norm.setDouble(fbfx::Rate, rate);
      norm.setDouble(fbfx::Ratio, 1);
      norm.setDouble(fbfx::Quantity, 1);
      norm.setDouble(fbfx::Total, rate);
      // Norms are stated per m3, the bill per 100 m3.
      price += rate * 100;
    }
    bill.setDouble(fbfx::Rate, price);
    const double total = quantity * price;
    bill.setDouble(fbfx::Total, (faults.billTotal && b == 0) ? total + 10 : total);
    sectionTotal += total;
    tableTotal += total;
  }
  if (section) section->setDouble(fbfx::Total, faults.sectionTotal ? sectionTotal + 100 : sectionTotal);
  root.setDouble(fbfx::Total, faults.sectionTotal ? tableTotal + 100 : tableTotal);
  return root.getDouble(fbfx::Total);
}

// Other items, sporadic work and the project summary over the four works' totals; the figures
// agree unless faults are asked for. Returns the summary's total.
inline double fillTotals(TVnDataBase& db, double jz, double jd, double js, double cs, const Faults& faults = {}) {
  // Other items: safety fee 2 % and insurance 0.5 % of the building works.
  TDataList& qtxm = db.list(TableId::QTXM);
  const double safety = std::round(jz * 0.02), insurance = std::round(jz * 0.005);
  const double others = safety + insurance;
  line(qtxm, "YSST_QTXM_HH", "其他项目合计", faults.otherItems ? others + 50 : others, 0);
  TDataItem& s = line(qtxm, "YSST_QTXM_AQSGF", "安全文明施工费", safety, 1);
  s.setText(oounit::Unit, "%");
  s.setDouble(oounit::Price, 2);
  s.setText(oounit::Quantity, "[JZBF.JAHJ]");
  TDataItem& i = line(qtxm, "YSST_QTXM_BXF", "保险费", insurance, 1);
  i.setText(oounit::Unit, "%");
  i.setDouble(oounit::Price, 0.5);
  i.setText(oounit::Quantity, "JZBF.HJ");

  // Sporadic work: labour, material and machine with their items.
  TDataList& lx = db.list(TableId::LXXM);
  line(lx, "YSST_LXGZ_HJ", "零星工作项目合计", 600 + 900 + 1200, 0);
  line(lx, "YSST_LXGZ_RG", "人工", 600, 1);
  line(lx, "", "普工", 600, 2);
  line(lx, "YSST_LXGZ_CL", "材料", 900, 1);
  line(lx, "", "水泥", 400, 2);
  line(lx, "", "钢筋", 500, 2);
  line(lx, "YSST_LXGZ_JX", "机械", 1200, 1);
  line(lx, "", "挖掘机", 1200, 2);

  // Project summary: its parts at level 1, the total added in the same order the check does.
  TDataList& gchz = db.list(TableId::GCHZ);
  const double parts[] = {jz, jd, js, cs, others};
  double total = 0;
  for (double p : parts) total += p;
  line(gchz, "YSST_GCHZ_HJ", "工程总价", faults.summaryTotal ? total + 1 : total, 0);
  line(gchz, "YSST_JZBF_HJ", "建筑工程", jz, 1);
  line(gchz, "YSST_JDBF_HJ", "机电设备及安装工程", jd, 1);
  line(gchz, "YSST_JSBF_HJ", "金属结构设备及安装工程", js, 1);
  line(gchz, "YSST_LSBF_HJ", "措施项目", cs, 1);
  line(gchz, "YSST_QTXM_HJ", "其他项目", others, 1);
  return total;
}

// Fills every table the default rules read; the figures agree unless faults are asked for.
// Returns the sub-project's total.
inline double fillSubProject(TVnDataBase& db, int buildingBills, const Faults& faults = {}) {
  TDataItem& rate = row(db.list(TableId::FLSZ));
  rate.setInt(flsz::RateId, 1);
  rate.setText(flsz::Name, "建筑工程");
  rate.setDouble(flsz::TaxesFee, 9);
  rate.setDouble(flsz::ProfitFee, 7);
  rate.setDouble(flsz::MeasuresFee, 5);
  rate.setDouble(flsz::IndirectFee, -1);
  rate.setDouble(flsz::MeasuresUpper, -1);
  rate.setDouble(flsz::MeasuresLower, -1);

  const double jz = fillItems(db, TableId::JZGC, buildingBills, "建筑", faults);
  const double jd = fillItems(db, TableId::JDGC, 3, "机电", {});
  const double js = fillItems(db, TableId::JSGC, 2, "金属", {});
  const double cs = fillItems(db, TableId::CSXM, 1, "措施", {});

  const double total = fillTotals(db, jz, jd, js, cs, faults);

  TDataList& zycl = db.list(TableId::ZYCL);
  for (int m = 0; m < 5; ++m) {
    TDataItem& r = row(zycl);
    r.setText(rcj::Code, fmt::format("C{}", m + 1));
    r.setText(rcj::Name, fmt::format("材料{}", m + 1));
    r.setDouble(rcj::Quantity, 100 + m);
    r.setDouble(rcj::Price, (faults.materialPrice && m == 2) ? 0 : 300 + m);
    r.setDouble(rcj::LimitedPrice, 250);
  }

  TDataItem& info = row(db.basicInfo());
  info.setText(jbxx::Name, "投标总价");
  info.setText(jbxx::Variable, "YSST_GCHZ_HJ");
  info.setText(jbxx::Content, formatGeneral(total));
  return total;
}

// A working folder of one sub-project ("a.dat", 一号单项) filled as above, the project named
// projectName and declaring the sub-project's total; more adds to the sub-project before it is
// saved. Returns the total.
inline double writeProjectFolder(const std::filesystem::path& folder, const std::string& projectName,
                                 int buildingBills, const Faults& faults = {}, const std::string& billGuid = "",
                                 const std::function<void(TVnDataBase&)>& more = {}) {
  const auto xml = folder / kProjectXmlName;
  ensureProjectXml(xml);
  writeSubProjectList(xml, {{"{8E5D3B1A-0000-4000-8000-000000000001}", billGuid, "一号单项", "a.dat"}});
  TVnDataBase db(folder / "a.dat");
  const double total = fillSubProject(db, buildingBills, faults);
  if (more) more(db);
  db.saveAll();
  TVnXmlDataBase project(xml);
  auto& info = project.basicInfo();
  TDataItem& name = info.item(info.add());
  name.setText(jbxx::Name, "工程名称");
  name.setText(jbxx::Content, projectName);
  TDataItem& declared = info.item(info.add());
  declared.setText(jbxx::Variable, "YSST_GCHZ_HJ");
  declared.setText(jbxx::Content, formatGeneral(total));
  project.saveAll();
  return total;
}

}  // namespace varnok::sample
