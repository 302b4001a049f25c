#pragma once
#include <optional>
#include <string>

#include "data/table_catalog.h"

namespace varnok {

class TVnDataBase;
class TDataItem;

// Text of one field as the listings show it: GUIDs in registry text, numbers in the general
// decimal form, booleans "True"/"False", texts in UTF-8.
std::string fieldText(const TDataItem& item, const FieldDef& field);

// Every record of the tables (or of one table), field by field, with the fee lines and norm
// contents of a bill item nested under it. JSON: one object keyed by table code.
std::string dumpTables(const TVnDataBase& db, std::optional<TableId> only, bool json);

}  // namespace varnok
