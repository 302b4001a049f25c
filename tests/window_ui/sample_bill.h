/*
 * Builds a sample bill in the shape the view tests and the benchmark read. fillBill adds one root
 * row (type "1"), then section rows (type "2"), each followed by bill items (type "8") taken in
 * turn from kLines. addNormContents gives an item three norm-content rows and four fee lines. Each
 * new record first passes through zeroUnset and then gets Flaglock 6, so numbers flagged newNotSet
 * start at 0 rather than unset.
 */
#pragma once
// A bill of building works as an estimator sees one: sections, bill items with their quantities
// and unit prices, each item with its norm contents and fee lines. Used by the view tests, the
// bill-page picture and the benchmark.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "data/data_list.h"
#include "data/records.h"

namespace varnok::sample {

// One bill item's text and numbers; features may hold several lines separated by "\n".
struct BillLine {
  const char* code;
  const char* name;
  const char* features;
  const char* unit;
  double quantity, rate;
};

inline constexpr BillLine kLines[] = {
    {"500101002001", "一般土方开挖", "1.土类级别：Ⅲ类土\n2.运距：1km以内", "m3", 12650.5, 18.36},
    {"500101004001", "砂砾石开挖", "1.运距：2km", "m3", 4820.0, 24.71},
    {"500102001001", "一般石方开挖", "1.岩石级别：Ⅸ级", "m3", 8315.2, 56.08},
    {"500103001001", "土方填筑", "1.压实度≥0.96", "m3", 9930.0, 12.45},
    {"500109001001", "C25混凝土挡土墙", "1.强度等级：C25\n2.级配：二级配", "m3", 1276.4, 512.80},
    {"500111001001", "钢筋制作与安装", "1.HRB400", "t", 96.35, 6135.22},
    {"500105003001", "浆砌石护坡", "1.M7.5水泥砂浆", "m3", 2210.0, 318.60},
    {"500107001001", "土工膜铺设", "1.两布一膜 300g/0.5mm", "m2", 15400.0, 21.90},
};
// Section names are taken by s % 4, so a fifth section reuses the first name.
inline constexpr const char* kSections[] = {"一 土方工程", "二 石方工程", "三 混凝土工程", "四 砌筑及其他工程"};

// Numbers a new record leaves "not set" become 0, as priced data carries them.
template <typename Item, typename Fields>
void zeroUnset(Item& item, const Fields& fields) {
  // Only Double and Int32 fields are touched, and Flaglock is left alone because every caller sets
  // it to 6 right after.
  for (const auto& f : fields)
    if (f.newNotSet && f.type == FieldType::Double) item.setDouble(f, 0);
    else if (f.newNotSet && f.type == FieldType::Int32 && f.name != "Flaglock") item.setInt(f, 0);
}

inline void addNormContents(TFBFXDataItem& item, double quantity) {
  struct Norm {
    const char *code, *name, *grade, *unit;
    double perUnit, price;
  };
  // perUnit is multiplied by the quantity passed in; fillBill passes 1.0, so the machine row's
  // Quantity is just 0.018.
  static constexpr Norm kNorms[] = {{"R0001", "人工", "", "工时", 0.52, 8.9},
                                    {"M1012", "柴油", "0#", "kg", 0.35, 7.25},
                                    {"J1002", "挖掘机", "液压 1m3", "台时", 0.018, 221.4}};
  for (const auto& n : kNorms) {
    auto& d = item.normContents().item(item.normContents().add());
    zeroUnset(d, dehl::kFields);
    d.setInt(dehl::Flaglock, 6);
    // The ordinal is the list's count after the add, so a second call on the same item continues
    // at 4 rather than restarting.
    d.setText(dehl::OrdCode, std::to_string(item.normContents().count()));
    d.setText(dehl::Code, n.code);
    d.setText(dehl::Name, n.name);
    d.setText(dehl::Spe, n.grade);
    d.setText(dehl::Unit, n.unit);
    d.setDouble(dehl::Quantity, n.perUnit * quantity);
    d.setDouble(dehl::Price, n.price);
    d.setDouble(dehl::LimitedPrice, -1);  // no price cap: shown blank
  }
  struct Fee {
    const char *name, *formula;
    double rate;
  };
  // Formulas are stored as text only; nothing here evaluates them or derives an amount from the
  // rate.
  static constexpr Fee kFees[] = {{"直接费", "RGF+CLF+JXF", 100}, {"管理费", "ZJF*费率", 8.5}, {"利润", "(ZJF+GLF)*费率", 7}, {"税金", "(ZJF+GLF+LR)*费率", 9}};
  int order = 0;
  for (const auto& f : kFees) {
    auto& q = item.feeLines().item(item.feeLines().add());
    zeroUnset(q, deqf::kFields);
    q.setInt(deqf::Flaglock, 6);
    // Unlike the norm rows, fee ordinals restart at 1 on each call, because order is local.
    q.setText(deqf::OrdCode, std::to_string(++order));
    q.setText(deqf::Name, f.name);
    q.setText(deqf::Unit, "元");
    q.setText(deqf::Formula, f.formula);
    q.setDouble(deqf::Rate, f.rate);
  }
}

// Fills a bill-item list with `items` bill items (at least the sample lines), under sections.
inline void fillBill(TFBFXDataList& list, int items, bool withChildren = true) {
  auto add = [&list](const char* type) -> TFBFXDataItem& {
    auto& it = list.billItem(list.add());
    zeroUnset(it, fbfx::kFields);
    it.setInt(fbfx::Flaglock, 6);
    it.setText(fbfx::Type, type);
    return it;
  };
  auto& root = add("1");
  root.setText(fbfx::Name, "建筑工程");
  // For 8 items this gives 4 per section and 2 sections; for 100 items, 25 per section and 4
  // sections; for 3 items, one section of 3. With items ≤ 0 the loop never runs and only the root
  // row is added.
  const int perSection = std::max(4, items / 4);
  int n = 0;
  for (int s = 0; n < items; ++s) {
    auto& section = add("2");
    section.setText(fbfx::OrdCode, std::to_string(s + 1));
    section.setText(fbfx::Name, kSections[s % 4]);
    for (int k = 0; k < perSection && n < items; ++k, ++n) {
      const auto& line = kLines[static_cast<size_t>(n) % std::size(kLines)];
      auto& it = add("8");
      it.setText(fbfx::OrdCode, std::to_string(n + 1));
      it.setText(fbfx::Code, line.code);
      it.setText(fbfx::Name, line.name);
      it.setText(fbfx::Attr, line.features);
      it.setText(fbfx::Unit, line.unit);
      it.setDouble(fbfx::Ratio, 1);
      it.setDouble(fbfx::Quantity, line.quantity);
      it.setDouble(fbfx::Rate, line.rate);
      // Rounded to cents; the first line gives 12650.5 × 18.36 = 232263.18.
      it.setDouble(fbfx::Total, std::round(line.quantity * line.rate * 100) / 100);
      // Labor is 18% of the rate and machine 41%, each rounded to cents: for 18.36 these are 3.30
      // and 7.53.
      it.setDouble(fbfx::Labor, std::round(line.rate * 18) / 100);
      it.setDouble(fbfx::Machine, std::round(line.rate * 41) / 100);
      if (withChildren) addNormContents(it, 1.0);
    }
  }
}

}  // namespace varnok::sample
