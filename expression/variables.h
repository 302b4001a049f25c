#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shell/guid.h"
#include "shell/text_util.h"

namespace varnok {

class TDataItem;

// One totals variable: a named value of a row of one check table.
struct TVariable {
  std::string TableCode;       // check table code, empty for the empty variable
  TDataItem* Item = nullptr;   // the row the value belongs to; may be absent
  TGUID RowGuid;               // reported with a finding against this variable
  std::string Value;           // general decimal form
  std::string Name;

  bool empty() const { return TableCode.empty(); }
};

// The ordered registry the calculation fills and the expressions read. Duplicate names are
// kept; the first one wins a lookup.
class TVariables {
 public:
  std::vector<TVariable>& Variables() { return items_; }
  const std::vector<TVariable>& Variables() const { return items_; }

  void AddVariable(std::string tableCode, std::string name, const TGUID& rowGuid, TDataItem* row,
                   std::string value);
  // Exact, case-sensitive match after trimming blanks and control characters on both sides.
  const TVariable* FindVariable(std::string_view name) const;

 private:
  std::vector<TVariable> items_;
};


}  // namespace varnok
