#pragma once
// Every field of a record as text, for comparing records field by field.
#include <string>

#include "data/data_item.h"

namespace varnok::test {

// "name=value; " per field in layout order: texts in UTF-8, numbers with all 17 digits, so that two
// records read the same only when every value is the same. The identity (UID) and the origin code
// (flaglock) can be left out, for records that came in under new ones.
std::string everyField(const TDataItem& item, bool withIdentity = true, bool withOrigin = true);

}  // namespace varnok::test
