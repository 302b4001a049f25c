/*
 * Keeps totals variables in insertion order and finds one by name with a linear scan after
 * trimming both names; when names repeat, the first added wins.
 */
#include "checks/expression/variables.h"

namespace varnok {

// Every byte at or below a space is dropped from both ends; an all-blank input gives an empty
// view.
std::string_view trimControl(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

void TVariables::AddVariable(std::string tableCode, std::string name, const TGUID& rowGuid, TDataItem* row,
                             std::string value) {
  items_.push_back(TVariable{std::move(tableCode), row, rowGuid, std::move(value), std::move(name)});
}

const TVariable* TVariables::FindVariable(std::string_view name) const {
  const auto wanted = trimControl(name);
  for (const auto& v : items_)
    if (trimControl(v.Name) == wanted) return &v;
  return nullptr;
}

}  // namespace varnok
