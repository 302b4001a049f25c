/*
 * Runs a row check over each table that tables() returns: beginTable, then checkRow for every row
 * with its index and kind, then endTable, with progress per row.
 */
#include "checks/item_table_check.h"

#include "shell/errors.h"

namespace varnok {

void TItemTableCheck::Check(TVnDataBase& database, const ProgressFn& progress) {
  TCheckBase::Check(database, progress);
  // Kept so subclass hooks can reach the database during the run.
  database_ = &database;
  for (const auto& t : tables()) {
    const std::string code = t.code;
    TFBFXDataList& list = database.billItems(t.table);
    const std::string text = "正在" + rule_.Description + "[" + code + "]...";
    try {
      beginTable(code, list);
      const int count = list.count();
      for (int i = 0; i < count; ++i) {
        this->progress(i, count - 1, text);
        auto& item = list.billItem(i);
        checkRow(Row{code, list, item, i, rowKind(item)});
      }
      endTable(code, list);
    } catch (const std::exception&) {
      throw VarnokError("检查" + rule_.Description + "[" + code + "]出错！");
    }
  }
}

}  // namespace varnok
