#pragma once
// The shape most checks share: visit the four item tables in order, row by row, with progress
// per row and errors rewritten to name the rule and the table.
#include <span>
#include <string>

#include "checks/check_base.h"
#include "checks/check_util.h"
#include "data/data_list.h"
#include "data/records.h"
#include "shell/numbers.h"

namespace varnok {

struct ItemTable {
  const char* code;
  TableId table;
};
inline constexpr ItemTable kItemTables[] = {
    {"JZBF", TableId::JZGC}, {"JDBF", TableId::JDGC}, {"JSBF", TableId::JSGC}, {"LSBF", TableId::CSXM}};

inline std::string num(double v) { return formatGeneral(v); }

class TItemTableCheck : public TCheckBase {
 public:
  using TCheckBase::TCheckBase;
  void Check(TVnDataBase& database, const ProgressFn& progress) override;

 protected:
  struct Row {
    const std::string& code;
    TFBFXDataList& list;
    TFBFXDataItem& item;
    int index;
    RowKind kind;
    // Kind of the row after this one; None past the end.
    RowKind nextKind() const {
      return index + 1 < list.count() ? rowKind(list.item(index + 1)) : RowKind::None;
    }
    bool last() const { return index + 1 >= list.count(); }
    double get(const FieldDef& f) const { return item.getDouble(f); }
  };

  virtual std::span<const ItemTable> tables() const { return kItemTables; }
  virtual void beginTable(const std::string& /*code*/, TFBFXDataList& /*list*/) {}
  virtual void checkRow(const Row& row) = 0;
  virtual void endTable(const std::string& /*code*/, TFBFXDataList& /*list*/) {}

  void found(const Row& row, const std::string& value = {}, const std::string& calValue = {}) {
    report(row.code, row.item.uid(), calValue, value, &row.item, row.index);
  }
  void found(const std::string& code, const TDataItem& item, int index, const std::string& value,
             const std::string& calValue) {
    report(code, item.uid(), calValue, value, &item, index);
  }

  TVnDataBase* database_ = nullptr;
};

}  // namespace varnok
