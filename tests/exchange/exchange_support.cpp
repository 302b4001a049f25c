/*
 * Test helpers for the exchange library. ExchangeHome makes a throw-away folder that links the
 * built library and holds a GBK Config.ini, and reads its log back as UTF-8. stageFile loads the
 * library from that folder and opens an exterior over one XML file, keeping both together so the
 * library outlives the exterior. stagedColumns and render give expected fields and comparable text
 * lines.
 */
#include "exchange_support.h"

#include "shell/encoding.h"

namespace varnok::test {

std::filesystem::path exchangeFixture(const std::string& name) {
  return std::filesystem::path(VARNOK_FIXTURES) / "exchange" / name;
}

ExchangeHome::ExchangeHome(const std::string& area) {
  // Links the built library into the folder so that an ExchangeLibrary built on path() finds it
  // there; create_symlink throws if the link cannot be made.
  std::filesystem::create_symlink(std::filesystem::path(VARNOK_HOME_DIR) / ExchangeLibrary::kFileName,
                                  path() / ExchangeLibrary::kFileName);
  // CRLF line ends, and writeIni stores it as GBK; the default area gives "Area=3201".
  writeIni("Config.ini", "[Other]\r\nTimeOut=10000\r\nArea=" + area + "\r\n");
}

void ExchangeHome::writeIni(const std::string& name, const std::string& utf8Text) const {
  writeBytes(path() / name, utf8ToGbk(utf8Text));
}

std::string ExchangeHome::log() const {
  const auto file = path() / "VARNOKLog.txt";
  // A missing log yields an empty string, so tests need not check for the file first.
  return std::filesystem::exists(file) ? gbkToUtf8(readBytes(file)) : std::string();
}

Staged stageFile(const ExchangeHome& home, exchange::IDataPush* holder, const std::filesystem::path& xml,
                 bool tenderMode) {
  Staged s;
  s.library = std::make_unique<ExchangeLibrary>(home.path());
  // The exterior takes ownership of the returned interface; the standard's name is passed as GBK.
  s.exterior.reset(s.library->exterior(holder, xml, utf8ToGbk("水利工程工程量清单计价规范"),
                                       "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", tenderMode));
  return s;
}

std::vector<std::string> stagedColumns(const std::string& table) {
  const std::vector<std::string> head{"Handle", "PHandle", "UID"};
  // Appends a table's own fields after the three identity columns; an unknown table gets only
  // those three.
  auto with = [&](std::initializer_list<const char*> more) {
    auto all = head;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  if (table == "JBXX") return with({"OrdCode", "Name", "Unit", "Content", "Remark", "Variable"});
  if (table == "ITEM")
    return with({"OrdCode", "Code", "Type", "Name", "Attr", "Unit", "Ratio", "Fomulas", "Quantity", "Rate",
                 "Total", "EquipmentRate", "EquipmentTotal", "RateClass", "Labor", "Machine", "Material",
                 "Other", "Measures", "Overhead", "Fees", "Profit", "LaborReserve", "Materialreserve", "Taxes",
                 "RatePrivilege", "Remark", "Variable", "Mainflag", "RateGroup", "DEID", "TechnicalTerm",
                 "ArchitecturePriceUpper", "ArchitecturePriceLower", "EquipmentPriceUpper",
                 "EquipmentPriceLower", "BRate", "BEquipmentRate"});
  if (table == "DEHL")
    return with({"OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price", "LimitedPrice", "Remark", "ResourceType"});
  if (table == "DEQF") return with({"OrdCode", "Name", "Unit", "Rate", "Total", "Remark", "Formula", "FeeID"});
  if (table == "QTXM") return with({"OrdCode", "Name", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "iLevel"});
  if (table == "LXXM")
    return with({"OrdCode", "Name", "Spe", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "iLevel"});
  if (table == "GCHZ") return with({"OrdCode", "Code", "Name", "Unit", "Total", "Remark", "Variable", "iLevel"});
  if (table == "FLSZ") return with({"Code", "Name", "MeasuresFee", "IndirectFee", "ProfitFee", "TaxesFee", "Remark"});
  return head;
}

std::vector<std::string> render(const exchange::MemRowSet& rows, const std::vector<std::string>& fields) {
  std::vector<std::string> out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    std::string line;
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f) line += '|';
      // Null prints "~" so it differs from empty text: Name "A" and a null Unit render as "A|~".
      line += rows.kind(r, fields[f]) == exchange::FieldKind::Null ? "~" : gbkToUtf8(rows.text(r, fields[f]));
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace varnok::test
