/*
 * Stores variables in the order they are added and finds them by trimmed name, scanning from the
 * front, so the first of several same-named variables is returned.
 */
#include "expression/variables.h"

namespace varnok {


void TVariables::AddVariable(std::string tableCode, std::string name, const TGUID& rowGuid, TDataItem* row,
                             std::string value) {
  items_.push_back(TVariable{std::move(tableCode), row, rowGuid, std::move(value), std::move(name)});
}

const TVariable* TVariables::FindVariable(std::string_view name) const {
  const auto wanted = trimmed(name);
  for (const auto& v : items_)
    if (trimmed(v.Name) == wanted) return &v;
  return nullptr;
}

}  // namespace varnok
