#include "exchange/library/xml_writer.h"

#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "exchange/library/lib_env.h"
#include "exchange/library/lib_error.h"
#include "exchange/library/lib_row_set.h"
#include "exchange/library/staging_schema.h"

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

struct SectionOut {
  Tbl table;
  const char* tableElement;
  const char* titleElement;
  const char* listElement;
  const char* variable;
};

void writeSection(pugi::xml_node tableElement, const SectionOut& s, const RowSet& rows, bool controlPrice) {
  const bool construction = s.table == Tbl::JZBF;
  std::array<pugi::xml_node, 7> lastTitle{};  // by level 1..6
  pugi::xml_node lastWritten;  // the most recent title of any level
  for (int r = 0; r < rows.RowCount(); ++r) {
    const RowReader in{rows, r};
    const std::int32_t type = in.integer("Type", 0);
    if (type >= 1 && type <= 6) {
      pugi::xml_node parent = type == 1 ? tableElement : lastTitle[static_cast<size_t>(type - 1)];
      if (!parent) continue;  // no title one level up: the row has no place in the tree
      auto t = parent.append_child(s.titleElement);
      put(t, "OrdCode", in.text("OrdCode"));
      put(t, "Code", in.text("Code"));
      put(t, "Name", in.text("Name"));
      if (!construction) put(t, "Attr", in.text("Attr"));
      put(t, "Unit", in.text("Unit"));
      put(t, "Formulas", in.text("Fomulas"));
      put(t, "Quantity", in.text("Quantity"));
      put(t, "Total", in.text("Total"));
      put(t, "Remark", in.text("Remark"));
      put(t, "Variable", type == 1 ? std::string(s.variable) : in.text("Variable"));
      lastTitle[static_cast<size_t>(type)] = t;
      lastWritten = t;
      continue;
    }
    if (type <= 6 || !lastWritten) continue;  // no kind, or before any title
    auto l = lastWritten.append_child(s.listElement);
    for (const char* name : {"OrdCode", "Code", "Name", "Type", "Attr", "Unit", "Ratio"}) put(l, name, in.text(name));
    put(l, "Formulas", in.text("Fomulas"));
    for (const char* name : {"Quantity", "Rate", "Total", "EquipmentRate", "EquipmentTotal", "Labor",
                             "Machine", "Material", "Other", "Measures", "Overhead", "Fees", "Profit"})
      put(l, name, in.text(name));
    if (construction) {
      for (const char* name : {"Materialreserve", "Taxes", "Remark", "Variable"}) put(l, name, in.text(name));
      put(l, "Mainflag", in.flag("Mainflag"));
      put(l, "LaborQuantity", in.text("ArchitecturePriceUpper"));
      put(l, "LaborPrice", in.text("ArchitecturePriceLower"));
      put(l, "MainMaterialQuantity", in.text("EquipmentPriceUpper"));
      put(l, "MaterialPrice", in.text("EquipmentPriceLower"));
      put(l, "MainMaterial", in.text("RatePrivilege"));
      put(l, "FuMaterial", in.text("LaborReserve"));
      put(l, "EstimateType", in.text("TechnicalTerm"));
      continue;
    }
    for (const char* name : {"LaborReserve", "Materialreserve", "Taxes", "RatePrivilege", "Remark", "Variable"})
      put(l, name, in.text(name));
    put(l, "Mainflag", in.flag("Mainflag"));
    put(l, "RateGroup", in.text("RateGroup"));
    put(l, "TechnicalTerm", in.text("TechnicalTerm"));
    if (controlPrice) {
      put(l, "BRate", in.text("BRate"));
      put(l, "BEquipmentRate", in.text("BEquipmentRate"));
    } else {
      for (const char* name : {"ArchitecturePriceUpper", "ArchitecturePriceLower", "EquipmentPriceLower", "EquipmentPriceUpper"})
        put(l, name, in.text(name));
    }
  }
}

// Nests rows by their Level below tableElement; a row whose level has no place is left out.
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
        if (!found) continue;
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

  static const SectionOut kSections[] = {
      {Tbl::JZBF, "ConstrucTable", "ConstrucTitle", "ConstructList", "JZBF"},
      {Tbl::JDBF, "ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalList", "JDBF"},
      {Tbl::JSBF, "MetalTable", "MetalTitle", "MetalList", "JSBF"},
      {Tbl::CSXM, "MeasureProjectTable", "MeasureProjectTitle", "MeasureProjectList", "LSBF"},
  };
  auto construction = root.append_child("ConstructionTable");
  for (const auto& s : kSections) {
    RowSet rows(fieldsOf(s.table));
    switch (s.table) {
      case Tbl::JZBF: provider_->GetJZBF(0, &rows); break;
      case Tbl::JDBF: provider_->GetJDBF(0, &rows); break;
      case Tbl::JSBF: provider_->GetJSBF(0, &rows); break;
      default: provider_->GetCSXM(0, &rows); break;
    }
    auto parent = s.table == Tbl::CSXM ? root : construction;
    writeSection(parent.append_child(s.tableElement), s, rows, controlPrice);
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

  // Texts are GBK bytes already; the writer passes them through and only escapes markup.
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration,
           pugi::encoding_utf8);
  return out.str();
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
