// Row checks: each looks at one row at a time (empty, negative or zero fields, duplicates,
// prices outside their limits).
#include <unordered_map>

#include "checks/item_table_check.h"
#include "checks/row_checks.h"
#include "data/vn_database.h"
#include "shell/encoding.h"

namespace varnok {
namespace {

using K = RowKind;

// True when k appears in kinds; an empty list always gives false.
bool oneOf(RowKind k, std::initializer_list<RowKind> kinds) {
  for (auto x : kinds)
    if (x == k) return true;
  return false;
}
// The raw text is trimmed first, so a field holding only blanks counts as empty just like a
// missing value.
bool blank(const TDataItem& item, const FieldDef& f) { return trimmed(item.rawText(f)).empty(); }

// Declares a final row check whose checkRow body is the remaining macro arguments, with the
// current row bound to r; the variadic form lets the body hold commas, and a return in it skips
// that row.
#define VARNOK_ROW_CHECK(Class, ...)                              \
  class Class final : public TItemTableCheck {                    \
   public:                                                        \
    using TItemTableCheck::TItemTableCheck;                       \
                                                                  \
   protected:                                                     \
    void checkRow(const Row& r) override { __VA_ARGS__ }          \
  };

// Duplicate names and codes are looked up without regard to case, across the four tables.
class TDuplicateCheck : public TItemTableCheck {
 public:
  using TItemTableCheck::TItemTableCheck;

 protected:
  // Where a key was first met: table code, record and row index, kept so that each later duplicate
  // can report the first row as well.
  struct First {
    std::string code;
    const TDataItem* item;
    int index;
  };
  // Reports the first row again for every later duplicate, then the current row.
  void seen(const Row& r, std::string_view key, const std::string& value) {
    // Keys are case-folded as GBK text, so names differing only in letter case collide;
    // try_emplace leaves an existing entry untouched, so the first row stays the reference for
    // every later one.
    auto [it, inserted] = first_.try_emplace(foldCaseGbk(key), First{r.code, &r.item, r.index});
    if (inserted) return;
    // With three rows sharing one key, the first row is reported twice, once beside each later
    // row, and the second and third rows once each.
    found(it->second.code, *it->second.item, it->second.index, value, {});
    found(r, value);
  }

 private:
  // Not cleared between tables, so a key first seen in JZBF also matches the same key in a later
  // table such as LSBF.
  std::unordered_map<std::string, First> first_;
};

class TFBFXFBMCCF final : public TDuplicateCheck {
 public:
  using TDuplicateCheck::TDuplicateCheck;

 protected:
  void checkRow(const Row& r) override {
    if (r.kind != K::Section) return;
    const auto name = trimmed(r.item.rawText(fbfx::Name));
    // The trimmed raw name is the key so folding works on the stored GBK bytes; the UTF-8 form is
    // used only as the reported value.
    seen(r, name, gbkToUtf8(name));
  }
};

class TFBFXQDBMCF final : public TDuplicateCheck {
 public:
  using TDuplicateCheck::TDuplicateCheck;

 protected:
  void checkRow(const Row& r) override {
    if (r.kind != K::Bill) return;
    const auto code = trimmed(r.item.rawText(fbfx::Code));
    // Blank codes are skipped so rows lacking a code do not all match one another; the blank-code
    // check reports them instead.
    if (code.empty()) return;
    // The key is the trimmed raw code; the report shows the field's getText form.
    seen(r, code, r.item.getText(fbfx::Code));
  }
};

// Each simple check below skips rows of other kinds and reports a field that is blank, zero or
// negative; the code-length check wants a raw bill code of exactly 12 bytes that isNumber accepts,
// the formula check also fires when the formula text fails to parse, and in tender mode the norm
// code and unit checks also cover NormFee rows.
VARNOK_ROW_CHECK(TFBFXFBMCKZ, if (r.kind == K::Section && blank(r.item, fbfx::Name)) found(r);)
VARNOK_ROW_CHECK(TFBFXQDBMCD, {
  if (r.kind != K::Bill) return;
  const auto code = r.item.rawText(fbfx::Code);
  if (code.size() != 12 || !isNumber(code)) found(r, r.item.getText(fbfx::Code));
})
VARNOK_ROW_CHECK(TFBFXQDBMKZ, if (r.kind == K::Bill && blank(r.item, fbfx::Code)) found(r);)
VARNOK_ROW_CHECK(TFBFXQDMCKZ, if (oneOf(r.kind, {K::Bill, K::BillFee}) && blank(r.item, fbfx::Name)) found(r);)
VARNOK_ROW_CHECK(TFBFXQDGCLISNULL, {
  if (r.kind != K::Bill) return;
  const auto formula = tryParseDecimal(r.item.rawText(fbfx::Fomulas));
  if (r.get(fbfx::Quantity) == 0 || !formula || *formula == 0) found(r);
})
VARNOK_ROW_CHECK(TFBFXQDGCLFZ, if (r.kind == K::Bill && r.get(fbfx::Quantity) < 0) found(r, num(r.get(fbfx::Quantity)));)
VARNOK_ROW_CHECK(TFBFXQDJLDWISNULL, if (r.kind == K::Bill && blank(r.item, fbfx::Unit)) found(r);)
VARNOK_ROW_CHECK(TFBFXQDJLDWISNULL_QF, if (r.kind == K::Bill && blank(r.item, fbfx::Unit)) found(r);)
VARNOK_ROW_CHECK(TFBFXQDJLDWISNULL_FY, if (r.kind == K::BillFee && blank(r.item, fbfx::Unit)) found(r);)
VARNOK_ROW_CHECK(TFBFXQDJLDWISNULL_ZG, if (r.kind == K::Provisional && blank(r.item, fbfx::Unit)) found(r);)

// In bid mode norm fee rows carry no code or unit of their own.
VARNOK_ROW_CHECK(TFBFXDEBMKZ, {
  const bool norm = env_.tenderMode ? oneOf(r.kind, {K::Norm, K::NormFee}) : r.kind == K::Norm;
  if (norm && blank(r.item, fbfx::Code)) found(r);
})
VARNOK_ROW_CHECK(TFBFXDEMCKZ, if (oneOf(r.kind, {K::Norm, K::NormFee}) && blank(r.item, fbfx::Name)) found(r);)
VARNOK_ROW_CHECK(TFBFXDEDWKZ, {
  const bool norm = env_.tenderMode ? oneOf(r.kind, {K::Norm, K::NormFee}) : r.kind == K::Norm;
  if (norm && blank(r.item, fbfx::Unit)) found(r);
})

#define VARNOK_NORM_FIELD_CHECK(Class, Field, Test)                                   \
  VARNOK_ROW_CHECK(Class, {                                                           \
    if (!oneOf(r.kind, {K::Norm, K::NormFee})) return;                                \
    const double v = r.get(fbfx::Field);                                              \
    if (Test) found(r, num(v));                                                       \
  })
VARNOK_NORM_FIELD_CHECK(TFBFXDEJADJFZ, Rate, v < 0)
VARNOK_NORM_FIELD_CHECK(TFBFXDESBFFZ, EquipmentRate, v < 0)
VARNOK_NORM_FIELD_CHECK(TFBFXDEXSKZ, Ratio, v == 0)
VARNOK_NORM_FIELD_CHECK(TFBFXDEXSFZ, Ratio, v < 0)
VARNOK_NORM_FIELD_CHECK(TFBFXDEGCLKZ, Quantity, v == 0)
VARNOK_NORM_FIELD_CHECK(TFBFXDEGCLFZ, Quantity, v < 0)

VARNOK_ROW_CHECK(TFBFXQDJADJFZ, {
  if (oneOf(r.kind, {K::Bill, K::BillFee, K::Provisional}) &&
      !(r.get(fbfx::Rate) > 0 || r.get(fbfx::EquipmentRate) > 0))
    found(r, num(r.get(fbfx::Rate)));
})
VARNOK_ROW_CHECK(TFBFXQDSBFFZ, {
  if (oneOf(r.kind, {K::Bill, K::BillFee}) && r.get(fbfx::EquipmentRate) < 0) found(r, num(r.get(fbfx::EquipmentRate)));
})
VARNOK_ROW_CHECK(TFBFXDEJASBDJFZ, {
  if (oneOf(r.kind, {K::Norm, K::NormFee}) && !(r.get(fbfx::Rate) > 0 || r.get(fbfx::EquipmentRate) > 0))
    found(r, num(r.get(fbfx::Rate)));
})
VARNOK_ROW_CHECK(TFBFXQDJADJHJ, {
  if (oneOf(r.kind, {K::Bill, K::BillFee, K::Provisional}) && !(r.get(fbfx::Rate) > 0 || r.get(fbfx::Total) > 0))
    found(r, num(r.get(fbfx::Rate)));
})

#define VARNOK_QUANTITY_CHECK(Class, ...)                                                        \
  VARNOK_ROW_CHECK(Class, {                                                                      \
    if (oneOf(r.kind, {__VA_ARGS__}) && r.get(fbfx::Quantity) <= 0) found(r, num(r.get(fbfx::Quantity))); \
  })
VARNOK_QUANTITY_CHECK(TFBFXQDGCLKZ, K::BillFee, K::Bill, K::Provisional)
VARNOK_QUANTITY_CHECK(TFBFXQDGCLKZ_QF, K::Bill)
VARNOK_QUANTITY_CHECK(TFBFXQDGCLKZ_FY, K::BillFee)
VARNOK_QUANTITY_CHECK(TFBFXQDGCLKZ_ZG, K::Provisional)

VARNOK_ROW_CHECK(TFBFXLXKZ, if (r.kind == K::None) found(r, r.item.getText(fbfx::Type));)

// Prices within their limits, compared in whole fen as the documents print them: one fen below
// the floor is always reported, a price equal to a limit never.
class TPriceControl : public TItemTableCheck {
 public:
  // The three field references are stored, not copied, so each FieldDef passed must outlive the
  // check; the subclasses pass fbfx field definitions.
  TPriceControl(const TCheckConfigItem& rule, const SubProjectList* subProjects, IChildD* window, CheckEnv env,
                const FieldDef& price, const FieldDef& upper, const FieldDef& lower)
      : TItemTableCheck(rule, subProjects, window, env), price_(price), upper_(upper), lower_(lower) {}

 protected:
  void checkRow(const Row& r) override {
    if (!oneOf(r.kind, {K::Bill, K::BillFee})) return;
    const double price = r.get(price_), upper = r.get(upper_), lower = r.get(lower_);
    // A zero limit counts as unset. Each limit is tested on its own and the report carries the
    // price as the stated value and the breached limit as the calculated one; for example price
    // 10.00 against upper 9.99 is one fen over and is reported.
    if (upper != 0 && wholeFen(price) > wholeFen(upper)) found(r, num(price), num(upper));
    if (lower != 0 && wholeFen(price) < wholeFen(lower)) found(r, num(price), num(lower));
  }

 private:
  const FieldDef& price_;
  const FieldDef& upper_;
  const FieldDef& lower_;
};

// Checks the equipment rate against the equipment price limits.
class TFBSBFControl final : public TPriceControl {
 public:
  TFBSBFControl(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TPriceControl(rule, s, w, env, fbfx::EquipmentRate, fbfx::EquipmentPriceUpper, fbfx::EquipmentPriceLower) {}

 protected:
  // subspan(1, 2) keeps JDBF and JSBF, so JZBF and LSBF rows are never checked here.
  std::span<const ItemTable> tables() const override { return std::span(kItemTables).subspan(1, 2); }
};

// Checks the rate against the architecture price limits over all four item tables.
class TFBJAFControl final : public TPriceControl {
 public:
  TFBJAFControl(const TCheckConfigItem& rule, const SubProjectList* s, IChildD* w, CheckEnv env)
      : TPriceControl(rule, s, w, env, fbfx::Rate, fbfx::ArchitecturePriceUpper, fbfx::ArchitecturePriceLower) {}
};

// Compares raw doubles, not whole fen, and skips any zero limit; however many limits fail the row
// is reported once, always showing the rate, even when only the equipment price is out of range.
VARNOK_ROW_CHECK(TFBFXQDSXX, {
  if (r.kind != K::Bill) return;
  const double rate = r.get(fbfx::Rate), equipment = r.get(fbfx::EquipmentRate);
  const double aLow = r.get(fbfx::ArchitecturePriceLower), aUp = r.get(fbfx::ArchitecturePriceUpper);
  const double eLow = r.get(fbfx::EquipmentPriceLower), eUp = r.get(fbfx::EquipmentPriceUpper);
  if ((aLow != 0 && rate < aLow) || (aUp != 0 && rate > aUp) || (eLow != 0 && equipment < eLow) ||
      (eUp != 0 && equipment > eUp))
    found(r, num(rate));
})

// Bill prices against the tender's float limits, given as fractions in the basic information.
class TFBFXQDSXX2 final : public TItemTableCheck {
 public:
  using TItemTableCheck::TItemTableCheck;
  // Reads both float fractions before visiting any table; when both end up zero the tables are not
  // visited and nothing is reported.
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    upper_ = lower_ = 0;
    try {
      const TDataList& info = database.basicInfo();
      for (int i = 0; i < info.count(); ++i) {
        const auto variable = info.item(i).rawText(jbxx::Variable);
        // Variable names match without regard to case, and a later matching row overwrites an
        // earlier one.
        if (sameTextIgnoringCase(variable, "JBXX_ZB_SF")) upper_ = numberOrZero(info.item(i).rawText(jbxx::Content));
        if (sameTextIgnoringCase(variable, "JBXX_ZB_XF")) lower_ = numberOrZero(info.item(i).rawText(jbxx::Content));
      }
    } catch (const std::exception&) {
      // Any failure while reading disables the check rather than running it with half-read limits.
      upper_ = lower_ = 0;
    }
    if (upper_ == 0 && lower_ == 0) return;
    TItemTableCheck::Check(database, progress);
  }

 protected:
  // Both prices are measured against their upper-limit fields, which serve as the base the float
  // fractions are counted from.
  void checkRow(const Row& r) override {
    if (r.kind != K::Bill) return;
    compare(r, fbfx::Rate, fbfx::ArchitecturePriceUpper);
    compare(r, fbfx::EquipmentRate, fbfx::EquipmentPriceUpper);
  }

 private:
  // d is the relative deviation from the limit. With limit 100 and upper_ 0.1, price 112 gives d
  // 0.12 and is reported while 110 is not; with lower_ 0.1, price 85 gives 0.1 - 0.15 = -0.05 and
  // is reported while 90 gives 0 and is not. The 1e-8 margin keeps prices on a bound from tripping
  // on rounding.
  void compare(const Row& r, const FieldDef& priceField, const FieldDef& limitField) {
    const double limit = r.get(limitField);
    // A zero limit gives no base price and would divide by zero.
    if (limit == 0) return;
    const double price = r.get(priceField);
    const double d = (price - limit) / limit;
    if (upper_ != 0 && d - upper_ > 1e-8) found(r, num(price));
    if (lower_ != 0 && lower_ + d < -1e-8) found(r, num(price));
  }
  double upper_ = 0, lower_ = 0;
};

// Main-material checks read the ZYCL table without progress.
class TMainMaterialCheck : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  // Visits every ZYCL row in order; unlike the item-table checks it reports no progress and lets
  // exceptions pass unchanged.
  void Check(TVnDataBase& database, const ProgressFn& progress) override {
    TCheckBase::Check(database, progress);
    const TDataList& list = database.list(TableId::ZYCL);
    for (int i = 0; i < list.count(); ++i) checkRow(list.item(i), i);
  }

 protected:
  virtual void checkRow(const TDataItem& item, int index) = 0;
  // Reports against the ZYCL table with an empty calculated value and the given text as the stated
  // value.
  void found(const TDataItem& item, int index, const std::string& value) {
    report("ZYCL", item.uid(), {}, value, &item, index);
  }
};

// Reads quantity, price and limited price for every row before the body runs; the void casts
// silence unused-variable warnings in bodies that use only one of them.
#define VARNOK_ZYCL_CHECK(Class, ...)                                        \
  class Class final : public TMainMaterialCheck {                           \
   public:                                                                   \
    using TMainMaterialCheck::TMainMaterialCheck;                            \
                                                                             \
   protected:                                                                \
    void checkRow(const TDataItem& item, int index) override {              \
      const double quantity = item.getDouble(rcj::Quantity);                 \
      const double price = item.getDouble(rcj::Price);                       \
      const double limited = item.getDouble(rcj::LimitedPrice);              \
      (void)quantity; (void)price; (void)limited;                            \
      __VA_ARGS__                                                            \
    }                                                                        \
  };
// Each reports the offending number; the limited-price comparison joins both numbers with ' < '
// and, unlike the price-limit checks, does not skip a zero limited price.
VARNOK_ZYCL_CHECK(TRCJZYCLSLFZ, if (quantity < 0) found(item, index, num(quantity));)
VARNOK_ZYCL_CHECK(TRCJZYCLSLKZ, if (quantity == 0) found(item, index, num(quantity));)
VARNOK_ZYCL_CHECK(TRCJZYCLDJKZ, if (price == 0) found(item, index, num(price));)
VARNOK_ZYCL_CHECK(TRCJZYCLDJFZ, if (price < 0) found(item, index, num(price));)
VARNOK_ZYCL_CHECK(TRCJZYCLCLDJXYXJ, if (price < limited) found(item, index, num(price) + " < " + num(limited));)
VARNOK_ZYCL_CHECK(TRCJZYCLCLXJFZ, if (limited < 0) found(item, index, num(limited));)

}  // namespace

// Registers at most one check, picked by the rule's position number; positions without a case
// register nothing. Each registered name is the class name without its leading T.
void registerRowChecks(TCheckFactory& f, int position) {
  switch (position) {
    case 2: f.Register("FBFXFBMCCF", checkClass<TFBFXFBMCCF>()); break;
    case 3: f.Register("FBFXFBMCKZ", checkClass<TFBFXFBMCKZ>()); break;
    case 4: f.Register("FBFXQDBMCD", checkClass<TFBFXQDBMCD>()); break;
    case 5: f.Register("FBFXQDBMKZ", checkClass<TFBFXQDBMKZ>()); break;
    case 6: f.Register("FBFXQDBMCF", checkClass<TFBFXQDBMCF>()); break;
    case 7: f.Register("FBFXQDMCKZ", checkClass<TFBFXQDMCKZ>()); break;
    case 8: f.Register("FBFXQDGCLISNULL", checkClass<TFBFXQDGCLISNULL>()); break;
    case 9: f.Register("FBFXQDGCLFZ", checkClass<TFBFXQDGCLFZ>()); break;
    case 10: f.Register("FBFXQDJLDWISNULL", checkClass<TFBFXQDJLDWISNULL>()); break;
    case 11: f.Register("FBFXDEBMKZ", checkClass<TFBFXDEBMKZ>()); break;
    case 12: f.Register("FBFXDEMCKZ", checkClass<TFBFXDEMCKZ>()); break;
    case 13: f.Register("FBFXDEDWKZ", checkClass<TFBFXDEDWKZ>()); break;
    case 14: f.Register("FBFXDEJADJFZ", checkClass<TFBFXDEJADJFZ>()); break;
    case 15: f.Register("FBFXDESBFFZ", checkClass<TFBFXDESBFFZ>()); break;
    case 16: f.Register("FBFXDEXSKZ", checkClass<TFBFXDEXSKZ>()); break;
    case 17: f.Register("FBFXDEXSFZ", checkClass<TFBFXDEXSFZ>()); break;
    case 18: f.Register("FBFXDEGCLKZ", checkClass<TFBFXDEGCLKZ>()); break;
    case 19: f.Register("FBFXDEGCLFZ", checkClass<TFBFXDEGCLFZ>()); break;
    case 20: f.Register("FBFXQDJADJFZ", checkClass<TFBFXQDJADJFZ>()); break;
    case 21: f.Register("FBFXQDSBFFZ", checkClass<TFBFXQDSBFFZ>()); break;
    case 22: f.Register("RCJZYCLSLFZ", checkClass<TRCJZYCLSLFZ>()); break;
    case 23: f.Register("RCJZYCLSLKZ", checkClass<TRCJZYCLSLKZ>()); break;
    case 24: f.Register("RCJZYCLDJKZ", checkClass<TRCJZYCLDJKZ>()); break;
    case 25: f.Register("RCJZYCLDJFZ", checkClass<TRCJZYCLDJFZ>()); break;
    case 26: f.Register("RCJZYCLCLDJXYXJ", checkClass<TRCJZYCLCLDJXYXJ>()); break;
    case 27: f.Register("RCJZYCLCLXJFZ", checkClass<TRCJZYCLCLXJFZ>()); break;
    // Equipment price limits cover two tables, rate limits all four.
    case 30: f.Register("FBSBFControl", checkClass<TFBSBFControl>()); break;
    case 31: f.Register("FBJAFControl", checkClass<TFBJAFControl>()); break;
    case 52: f.Register("FBFXQDSXX", checkClass<TFBFXQDSXX>()); break;
    case 53: f.Register("FBFXLXKZ", checkClass<TFBFXLXKZ>()); break;
    case 54: f.Register("FBFXQDSXX2", checkClass<TFBFXQDSXX2>()); break;
    case 55: f.Register("FBFXDEJASBDJFZ", checkClass<TFBFXDEJASBDJFZ>()); break;
    case 56: f.Register("FBFXQDGCLKZ", checkClass<TFBFXQDGCLKZ>()); break;
    case 57: f.Register("FBFXQDGCLKZ_QF", checkClass<TFBFXQDGCLKZ_QF>()); break;
    case 58: f.Register("FBFXQDGCLKZ_FY", checkClass<TFBFXQDGCLKZ_FY>()); break;
    case 59: f.Register("FBFXQDGCLKZ_ZG", checkClass<TFBFXQDGCLKZ_ZG>()); break;
    // Same name and class as position 10.
    case 60: f.Register("FBFXQDJLDWISNULL", checkClass<TFBFXQDJLDWISNULL>()); break;
    case 61: f.Register("FBFXQDJLDWISNULL_FY", checkClass<TFBFXQDJLDWISNULL_FY>()); break;
    case 62: f.Register("FBFXQDJLDWISNULL_QF", checkClass<TFBFXQDJLDWISNULL_QF>()); break;
    case 63: f.Register("FBFXQDJLDWISNULL_ZG", checkClass<TFBFXQDJLDWISNULL_ZG>()); break;
    case 64: f.Register("FBFXQDJADJHJ", checkClass<TFBFXQDJADJHJ>()); break;
    default: break;
  }
}

}  // namespace varnok
