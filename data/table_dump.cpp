/*
 * Renders the tables of a table set as readable text or as JSON. dumpTables walks the catalog in
 * order, optionally keeping a single table, and feeds each list to a Dumper that appends to one
 * string. Records recurse into a bill item's fee lines and norm contents through child, one
 * indentation level deeper each time. Field names pass through exchangeFieldName; values pass
 * through fieldText, or through jsonValue in JSON mode.
 */
#include "data/table_dump.h"

#include <fmt/format.h>

#include <cmath>

#include "data/vn_database.h"
#include "shell/numbers.h"
#include "shell/text_util.h"

namespace varnok {

namespace {

// Numbers and booleans are emitted bare. A NaN or infinity becomes a quoted string because JSON
// has no literal for it, and every other type is quoted text.
std::string jsonValue(const TDataItem& item, const FieldDef& f) {
  switch (f.type) {
    case FieldType::Int32: return std::to_string(item.getInt(f));
    case FieldType::Bool: return item.getBool(f) ? "true" : "false";
    case FieldType::Double: {
      double v = item.getDouble(f);
      return std::isfinite(v) ? formatGeneral(v) : jsonQuote(formatGeneral(v));
    }
    default: return jsonQuote(fieldText(item, f));
  }
}

class Dumper {
 public:
  explicit Dumper(bool json) : json_(json) {}

  // first suppresses the leading comma, so the top-level object has none before its first key.
  void table(TableId id, const TDataList& list, bool first) {
    const auto& info = tableInfo(id);
    if (json_) {
      out_ += fmt::format("{}\n  {}: ", first ? "" : ",", jsonQuote(info.code));
      records(id, list, 2);
    } else {
      out_ += fmt::format("[{}] {}: {} 条记录\n", info.code, info.caption, list.count());
      records(id, list, 1);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  void records(TableId id, const TDataList& list, int depth) {
    // Indent is two spaces per depth level; top-level records start at depth 2 in JSON (inside the
    // object) and at depth 1 in text.
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    if (json_) out_ += "[";
    for (int i = 0; i < list.count(); ++i) {
      const TDataItem& item = list.item(i);
      if (json_) {
        out_ += fmt::format("{}\n{}  {{", i ? "," : "", pad);
        bool firstField = true;
        for (const auto& f : item.layout().fields) {
          out_ += fmt::format("{}\n{}    {}: {}", firstField ? "" : ",", pad, jsonQuote(exchangeFieldName(id, f)),
                              jsonValue(item, f));
          firstField = false;
        }
      } else {
        out_ += fmt::format("{}#{}\n", pad, i + 1);
        for (const auto& f : item.layout().fields)
          out_ += fmt::format("{}  {} = {}\n", pad, exchangeFieldName(id, f), fieldText(item, f));
      }
      // Only bill items own child lists; the static_cast relies on kind() reporting BillItem only
      // for TFBFXDataItem objects.
      if (item.kind() == RecordKind::BillItem) {
        const auto& bill = static_cast<const TFBFXDataItem&>(item);
        child(kFeeLinesBlock, bill.feeLines(), depth + 1);
        child(kNormContentsBlock, bill.normContents(), depth + 1);
      }
      // Closes the record after its fields and any child lists, so the children appear as extra
      // keys of the same object.
      if (json_) out_ += fmt::format("\n{}  }}", pad);
    }
    // An empty list yields "[]" on one line; otherwise the bracket closes on its own padded line.
    if (json_) out_ += list.count() ? fmt::format("\n{}]", pad) : "]";
  }

  void child(std::string_view name, const TDataList& list, int depth) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    if (json_) {
      out_ += fmt::format(",\n{}  {}: ", pad, jsonQuote(name));
      // Child lists are dumped under JZGC, so the LXXM rename in exchangeFieldName never applies
      // to them.
      records(TableId::JZGC, list, depth + 1);
    } else {
      out_ += fmt::format("{}{}: {} 条记录\n", pad, name, list.count());
      records(TableId::JZGC, list, depth + 1);
    }
  }

  bool json_;
  std::string out_;
};

}  // namespace

std::string fieldText(const TDataItem& item, const FieldDef& f) {
  switch (f.type) {
    case FieldType::Guid: return guidToString(item.getGuid(f));
    case FieldType::Int32: return std::to_string(item.getInt(f));
    case FieldType::Double: return formatGeneral(item.getDouble(f));
    // Text mode writes True/False, while JSON writes lowercase true/false through jsonValue.
    case FieldType::Bool: return item.getBool(f) ? "True" : "False";
    case FieldType::ShortString:
    case FieldType::Text: return item.getText(f);
  }
  // Reached only for a type value outside the enumerators listed above.
  return {};
}

std::string dumpTables(const TVnDataBase& db, std::optional<TableId> only, bool json) {
  Dumper d(json);
  bool first = true;
  for (const auto& t : tableCatalog()) {
    // With only set, just that table is dumped, and first is still true for it, so no comma
    // precedes it.
    if (only && *only != t.id) continue;
    d.table(t.id, db.list(t.id), first);
    first = false;
  }
  std::string body = d.take();
  // The JSON body is wrapped in braces as one object keyed by table code; the text body is
  // returned as built.
  return json ? "{" + body + "\n}\n" : body;
}

}  // namespace varnok
