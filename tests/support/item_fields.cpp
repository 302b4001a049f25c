/*
 * Renders every field of a record as "name=value; " in layout order. Guid fields are left out when
 * identity is not wanted, and the field named flaglock when origin is not wanted. Values are typed
 * per field type.
 */
#include "support/item_fields.h"

#include <cstdio>

namespace varnok::test {

std::string everyField(const TDataItem& item, bool withIdentity, bool withOrigin) {
  std::string out;
  for (const FieldDef& f : item.layout().fields) {
    if ((f.type == FieldType::Guid && !withIdentity) || (f.name == "flaglock" && !withOrigin)) continue;
    out += std::string(f.name) + "=";
    switch (f.type) {
      case FieldType::ShortString:
      case FieldType::Text: out += item.getText(f); break;
      case FieldType::Double: {
        char buf[40];
        // %.17g prints enough digits that different doubles never read alike. For example, 0.1
        // prints as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", item.getDouble(f));
        out += buf;
        break;
      }
      case FieldType::Int32: out += std::to_string(item.getInt(f)); break;
      case FieldType::Bool: out += item.getBool(f) ? "1" : "0"; break;
      case FieldType::Guid: out += guidToString(item.getGuid(f)); break;
    }
    out += "; ";
  }
  return out;
}

}  // namespace varnok::test
