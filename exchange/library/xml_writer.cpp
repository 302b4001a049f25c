#include "exchange/library/xml_writer.h"

#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <sstream>
#include <vector>

#include "exchange/library/lib_env.h"
#include "exchange/library/lib_error.h"
#include "exchange/library/lib_row_set.h"
#include "exchange/library/staging_schema.h"
#include "exchange/library/lib_numbers.h"
#include "exchange/library/text_codec.h"
#include "exchange/library/xml_util.h"

namespace varnok::exlib {

namespace {

using exchange::FieldKind;

std::vector<std::string> fieldsOf(Tbl table) {
  std::vector<std::string> names;
  for (const auto& c : tableDef(table).columns)
    names.emplace_back(c.name == "iLevel" ? std::string_view("Level") : c.name);
  return names;
}

// Reads a provider row by field name; an absent field or null value gives "".
struct RowReader {
  const RowSet& rows;
  int row;
  std::string text(const char* name) const {
    const int f = rows.field(name);
    return f < 0 ? std::string() : cellText(rows.cell(row, f));
  }
  std::int32_t integer(const char* name, std::int32_t fallback) const {
    const int f = rows.field(name);
    return f < 0 ? fallback : cellInt(rows.cell(row, f), fallback);
  }
  std::string flag(const char* name) const {
    const int f = rows.field(name);
    if (f < 0) return {};
    const auto& c = rows.cell(row, f);
    if (c.kind == FieldKind::Text || c.kind == FieldKind::Null) return c.text;
    return cellInt(c, 0) != 0 ? "True" : "False";
  }
};

void put(pugi::xml_node n, const char* name, const std::string& value) {
  n.append_attribute(name).set_value(value.c_str());
}

using Fetch = std::int32_t (exchange::IDataProvider::*)(std::int32_t, exchange::IRowSet*);

struct SectionOut {
  Tbl table;
  const char* tableElement;
  const char* titleElement;
  const char* listElement;
  const char* normElement;
  const char* variable;  // of a level-1 title that has none of its own
  Fetch rows, resources, fees;
};

// The attributes of an item element in the order the format gives them, then the ones it adds so
// that no field of the row is left behind. Attributes the element already has are not repeated
// (a title writes its own first); a title carries no Type, its nesting gives its level.
void putItemValues(pugi::xml_node e, const RowReader& in, bool construction, bool controlPrice) {
  auto add = [&](const char* name, const char* column) {
    if (!e.attribute(name)) put(e, name, std::strcmp(name, "Mainflag") == 0 ? in.flag(column) : in.text(column));
  };
  const bool title = !e.attribute("Type") && e.attribute("Variable");
  for (const char* name : {"OrdCode", "Code", "Name", "Type", "Attr", "Unit", "Ratio"})
    if (!title || std::strcmp(name, "Type") != 0) add(name, name);
  add("Formulas", "Fomulas");
  for (const char* name : {"Quantity", "Rate", "Total", "EquipmentRate", "EquipmentTotal", "Labor", "Machine",
                           "Material", "Other", "Measures", "Overhead", "Fees", "Profit"})
    add(name, name);
  if (construction) {
    for (const char* name : {"Materialreserve", "Taxes", "Remark", "Variable", "Mainflag"}) add(name, name);
    add("LaborQuantity", "ArchitecturePriceUpper");
    add("LaborPrice", "ArchitecturePriceLower");
    add("MainMaterialQuantity", "EquipmentPriceUpper");
    add("MaterialPrice", "EquipmentPriceLower");
    add("MainMaterial", "RatePrivilege");
    add("FuMaterial", "LaborReserve");
    add("EstimateType", "TechnicalTerm");
    add("RateGroup", "RateGroup");
  } else {
    for (const char* name : {"LaborReserve", "Materialreserve", "Taxes", "RatePrivilege", "Remark", "Variable",
                             "Mainflag", "RateGroup", "TechnicalTerm"})
      add(name, name);
    if (controlPrice) {
      add("BRate", "BRate");
      add("BEquipmentRate", "BEquipmentRate");
    }
    // Written with the control-price rates too: the lower limits exist nowhere else in the file.
    for (const char* name : {"ArchitecturePriceUpper", "ArchitecturePriceLower", "EquipmentPriceLower",
                             "EquipmentPriceUpper"})
      add(name, name);
  }
  add("DEID", "DEID");
  add("RateClass", "RateClass");
}

// One written item element and the lines the provider holds for its row.
struct ItemLines {
  pugi::xml_node element;
  std::string variable;  // as written
  bool norm = false;
  std::int32_t deid = 0;  // as the reader takes it
  std::unique_ptr<RowSet> resources, fees;  // null when the item has none
};

// Writes a section's rows in their order. Titles nest by level; a title whose level has no title
// one level up, and every other row, is an element carrying its own Type, so that the reader
// stages every row in the list's order with its kind. Norms sit inside the bill item they follow.
void writeSection(pugi::xml_node tableElement, const SectionOut& s, const RowSet& rows, bool controlPrice,
                  exchange::IDataProvider& provider, std::vector<ItemLines>& items) {
  const bool construction = s.table == Tbl::JZBF;
  std::array<pugi::xml_node, 7> lastTitle{};  // by level 1..6, each inside the one above
  pugi::xml_node current = tableElement;       // where the next row that is no title goes
  pugi::xml_node lastBill;                     // the last element under current, when a bill item
  // The line tables follow their section's table in the staging schema.
  const auto resourceFields = fieldsOf(static_cast<Tbl>(static_cast<int>(s.table) + 1));
  const auto feeFields = fieldsOf(static_cast<Tbl>(static_cast<int>(s.table) + 2));
  for (int r = 0; r < rows.RowCount(); ++r) {
    const RowReader in{rows, r};
    const std::string typeText = in.text("Type");
    const int level = typeText.size() == 1 && typeText[0] >= '1' && typeText[0] <= '6' ? typeText[0] - '0' : 0;
    const bool title = level == 1 || (level > 1 && lastTitle[static_cast<size_t>(level - 1)]);
    pugi::xml_node e;
    std::string variable = in.text("Variable");
    if (title) {
      e = (level == 1 ? tableElement : lastTitle[static_cast<size_t>(level - 1)]).append_child(s.titleElement);
      put(e, "OrdCode", in.text("OrdCode"));
      put(e, "Code", in.text("Code"));
      put(e, "Name", in.text("Name"));
      if (!construction) put(e, "Attr", in.text("Attr"));
      put(e, "Unit", in.text("Unit"));
      put(e, "Formulas", in.text("Fomulas"));
      put(e, "Quantity", in.text("Quantity"));
      put(e, "Total", in.text("Total"));
      put(e, "Remark", in.text("Remark"));
      if (level == 1 && variable.empty()) variable = s.variable;
      put(e, "Variable", variable);
      putItemValues(e, in, construction, controlPrice);
      lastTitle[static_cast<size_t>(level)] = e;
      for (size_t deeper = static_cast<size_t>(level) + 1; deeper < lastTitle.size(); ++deeper) lastTitle[deeper] = {};
      current = e;
      lastBill = {};
    } else {
      const bool norm = typeText == "10";
      const bool underBill = norm && lastBill;
      e = (underBill ? lastBill : current).append_child(norm ? s.normElement : s.listElement);
      putItemValues(e, in, construction, controlPrice);
      if (level > 1) {
        // A title without its parent level: the levels below it have no parent either.
        for (size_t deeper = static_cast<size_t>(level); deeper < lastTitle.size(); ++deeper) lastTitle[deeper] = {};
      }
      if (!underBill) lastBill = typeText == "7" || typeText == "8" || typeText == "9" ? e : pugi::xml_node();
    }

    ItemLines item;
    item.element = e;
    item.variable = std::move(variable);
    item.norm = named(e, s.normElement);
    item.deid = parseIntOr(e.attribute("DEID").value(), 0);
    const std::int32_t handle = in.integer("Handle", 0);
    item.resources = std::make_unique<RowSet>(resourceFields);
    item.fees = std::make_unique<RowSet>(feeFields);
    (provider.*s.resources)(handle, item.resources.get());
    (provider.*s.fees)(handle, item.fees.get());
    // Most items have no lines: only their keys are kept, for telling which keys are unique.
    if (item.resources->RowCount() == 0) item.resources.reset();
    if (item.fees->RowCount() == 0) item.fees.reset();
    if (item.resources || item.fees || !item.variable.empty() || item.norm) items.push_back(std::move(item));
  }
}

// The lines of the items: in ListTable under the item's Variable when no other element of the
// four sections has it, else for a norm in NormTable under its DEID when no other norm has that;
// resource lines take their names and prices from one catalogue entry per code. Lines of an item
// that has neither key are not written (the host's report counts them).
void writeLines(pugi::xml_node root, const std::vector<ItemLines>& items) {
  std::unordered_map<std::string, int> variables;
  std::unordered_map<std::int32_t, int> deids;
  for (const auto& item : items) {
    if (!item.variable.empty()) ++variables[item.variable];
    if (item.norm) ++deids[item.deid];
  }
  auto lists = root.append_child("ListTable");
  auto norms = root.append_child("NormTable");
  auto catalogue = root.append_child("ResourceTable").append_child("ResourceSumTable");
  std::unordered_map<std::string, bool> catalogued;
  for (const auto& item : items) {
    if (!item.resources && !item.fees) continue;
    pugi::xml_node entry;
    if (!item.variable.empty() && variables[item.variable] == 1) {
      entry = lists.append_child("ListItem");
      put(entry, "Variant", item.variable);
    } else if (item.norm && deids[item.deid] == 1) {
      entry = norms.append_child("NormItem");
      put(entry, "DEID", std::to_string(item.deid));
    } else {
      continue;
    }
    const char* resourceName = item.norm && !named(entry, "ListItem") ? "NormResourceItem" : "ListResourceItem";
    const char* feeName = item.norm && !named(entry, "ListItem") ? "NormRateItem" : "ListRateItem";
    for (int r = 0; item.resources && r < item.resources->RowCount(); ++r) {
      const RowReader in{*item.resources, r};
      const std::string code = in.text("Code");
      auto line = entry.append_child(resourceName);
      put(line, "Code", code);
      put(line, "Quantity", in.text("Quantity"));
      put(line, "Remark", in.text("Remark"));
      put(line, "LimitedPrice", in.text("LimitedPrice"));
      if (catalogued.emplace(code, true).second) {
        auto c = catalogue.append_child("ResourceItem");
        for (const char* name : {"Code", "OrdCode", "Name", "Spe", "Unit", "Price", "LimitedPrice", "ResourceType"})
          put(c, name, in.text(name));
      }
    }
    for (int r = 0; item.fees && r < item.fees->RowCount(); ++r) {
      const RowReader in{*item.fees, r};
      auto line = entry.append_child(feeName);
      for (const char* name : {"OrdCode", "Name", "Unit", "Rate", "Total", "Remark", "Formula", "FeeID"})
        put(line, name, in.text(name));
    }
  }
}

// Nests rows by their Level below tableElement. A row whose level finds no place in the open
// elements starts again under the table element: it keeps its place in the order and its Level.
void writeLevelled(pugi::xml_node tableElement, const char* itemElement, const RowSet& rows,
                   std::initializer_list<const char*> attributes) {
  std::vector<pugi::xml_node> stack{tableElement};
  std::vector<std::int32_t> levels{0};
  for (int r = 0; r < rows.RowCount(); ++r) {
    const RowReader in{rows, r};
    const std::int32_t level = in.integer("Level", 0);
    if (stack.size() > 1) {
      if (levels.back() == level) {
        stack.pop_back();
        levels.pop_back();
      } else if (levels.back() > level) {
        bool found = false;
        while (stack.size() > 1 && !found) {
          found = levels.back() == level;
          stack.pop_back();
          levels.pop_back();
        }
        if (!found) {
          stack.resize(1);
          levels.resize(1);
        }
      }
    }
    auto e = stack.back().append_child(itemElement);
    for (const char* name : attributes) put(e, name, in.text(name));
    stack.push_back(e);
    levels.push_back(level);
  }
}

}  // namespace

TEXML::TEXML(exchange::IDataProvider* provider, std::filesystem::path programFolder)
    : provider_(provider), programFolder_(std::move(programFolder)) {}

std::string TEXML::build() {
  if (!provider_) throw ExchangeError("no data provider");
  const bool controlPrice = iniBool(programFolder_ / "VARNOK.ini", "清单控制价", "是否导出清单控制价文件", false);

  pugi::xml_document doc;
  auto root = doc.append_child("Project");

  RowSet attributes({"Handle", "UID", "Content", "Variable"});
  provider_->GetAttribute(&attributes);
  auto content = [&](const char* variable) -> std::optional<std::string> {
    const int fv = attributes.field("Variable"), fc = attributes.field("Content");
    for (int r = 0; r < attributes.RowCount(); ++r)
      if (cellText(attributes.cell(r, fv)) == variable) return cellText(attributes.cell(r, fc));
    return std::nullopt;
  };
  auto item = root.append_child("AttributeTable").append_child("AttributeItem");
  if (auto v = content("JBXX_GCSX_HTBH")) put(item, "Code", *v);
  if (auto v = content("JBXX_GCSX_GCMC")) put(item, "Name", *v);
  put(item, "Version", "2.0");
  if (auto v = content("Basis")) put(item, "Basis", *v);
  if (auto v = content("Guid")) put(item, "Guid", *v);
  put(item, "Area", iniValue(programFolder_ / "Config.ini", "Other", "Area").value_or(""));

  RowSet jbxx(fieldsOf(Tbl::JBXX));
  provider_->GetJBXX(0, &jbxx);
  auto basic = root.append_child("BasicInforTable");
  for (int r = 0; r < jbxx.RowCount(); ++r) {
    auto e = basic.append_child("BasicInforItem");
    for (const char* name : {"OrdCode", "Name", "Unit", "Content", "Remark", "Variable"})
      put(e, name, RowReader{jbxx, r}.text(name));
  }

  using P = exchange::IDataProvider;
  static const SectionOut kSections[] = {
      {Tbl::JZBF, "ConstrucTable", "ConstrucTitle", "ConstructList", "ConstructNorm", "JZBF", &P::GetJZBF,
       &P::GetJZBF_DEHL, &P::GetJZBF_DEQF},
      {Tbl::JDBF, "ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalList",
       "ElectromechanicalNorm", "JDBF", &P::GetJDBF, &P::GetJDBF_DEHL, &P::GetJDBF_DEQF},
      {Tbl::JSBF, "MetalTable", "MetalTitle", "MetalList", "MetalNorm", "JSBF", &P::GetJSBF, &P::GetJSBF_DEHL,
       &P::GetJSBF_DEQF},
      {Tbl::CSXM, "MeasureProjectTable", "MeasureProjectTitle", "MeasureProjectList", "MeasureProjectNorm", "LSBF",
       &P::GetCSXM, &P::GetCSXM_DEHL, &P::GetCSXM_DEQF},
  };
  RowSet rates(fieldsOf(Tbl::FLSZ));
  provider_->GetFLSZ(0, &rates);
  auto rateTable = root.append_child("RateSetBBTable");
  for (int r = 0; r < rates.RowCount(); ++r) {
    auto e = rateTable.append_child("RateSetBBItem");
    for (const char* name : {"Code", "Name", "MeasuresFee", "IndirectFee", "ProfitFee", "TaxesFee", "Remark"})
      put(e, name, RowReader{rates, r}.text(name));
  }

  std::vector<ItemLines> items;
  auto construction = root.append_child("ConstructionTable");
  for (const auto& s : kSections) {
    RowSet rows(fieldsOf(s.table));
    (provider_->*s.rows)(0, &rows);
    auto parent = s.table == Tbl::CSXM ? root : construction;
    writeSection(parent.append_child(s.tableElement), s, rows, controlPrice, *provider_, items);
  }

  RowSet qtxm(fieldsOf(Tbl::QTXM));
  provider_->GetQTXM(0, &qtxm);
  writeLevelled(root.append_child("OtherProjectTable"), "OtherProjectsItem", qtxm,
                {"OrdCode", "Name", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "Level"});
  RowSet lxxm(fieldsOf(Tbl::LXXM));
  provider_->GetLXXM(0, &lxxm);
  writeLevelled(root.append_child("SporadicWorkProjectTable"), "SporadicWorkProjectTitle", lxxm,
                {"OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "Level"});
  RowSet gchz(fieldsOf(Tbl::GCHZ));
  provider_->GetGCHZ(0, &gchz);
  writeLevelled(root.append_child("CostTable"), "CostItem", gchz,
                {"OrdCode", "Code", "Name", "Unit", "Total", "Remark", "Variable", "Level"});

  writeLines(root, items);
  // Tables with nothing in them are left out, as files without lines have always been written.
  for (const char* name : {"RateSetBBTable", "ListTable", "NormTable"})
    if (auto t = root.child(name); !t.first_child()) root.remove_child(t);
  if (auto t = root.child("ResourceTable"); !t.first_child().first_child()) root.remove_child(t);

  // Texts are GBK bytes; pugixml passes them through and escapes the markup, and what GB2312 lacks
  // becomes character references so that the declaration holds.
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + gbkAsGb2312Xml(out.str());
}

void TEXML::write(const std::filesystem::path& outputPath) {
  const std::string bytes = build();
  auto temp = outputPath;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw ExchangeError("cannot write " + outputPath.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, outputPath, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw ExchangeError("cannot write " + outputPath.string());
  }
}

}  // namespace varnok::exlib
