#pragma once
#include <pugixml.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "exchange/exchange_interfaces.h"
#include "exchange/library/lib_row_set.h"
#include "exchange/library/staging_db.h"
#include "exchange/library/xml_util.h"

namespace varnok::exlib {

struct ReaderOptions {
  bool tenderMode = false;
  bool hasBRate = false;
  std::filesystem::path programFolder;  // VARNOK.ini and Config.ini
};

// The converter: reads one interface file and stages its rows. The provider (may be null) only
// supplies the host's current rows so that known items keep their UIDs.
class TXMLUnionData {
 public:
  TXMLUnionData(TDataBaseFile& db, exchange::IDataProvider* provider, ReaderOptions options);

  // An empty path gives an empty document.
  void loadFile(const std::filesystem::path& xmlPath);
  void loadBytes(std::string_view bytes);
  // Stages every row in one transaction. Throws ExchangeError for a refused file.
  void convert();

  bool isUtf8() const { return !gbkRaw_; }

 private:
  struct HostRows {
    RowSet rows;
    explicit HostRows(std::vector<std::string> fields) : rows(std::move(fields)) {}
  };
  struct Section;

  void load(std::unique_ptr<char[]> bytes, size_t size);
  // Attribute texts as GBK, valid until the row is staged.
  std::string_view attr(pugi::xml_node n, std::string_view name);
  bool has(pugi::xml_node n, std::string_view name);
  // Attribute texts as GBK for the whole conversion (catalogue texts).
  std::string_view lasting(pugi::xml_node n, std::string_view name);
  std::string gbkText(pugi::xml_node n, std::string_view name);
  std::string& slot();
  std::string_view keep(std::string_view text);
  std::string_view keepGuid(const exchange::ExGuid& g);
  std::string_view newGuid();
  std::string_view guidColumn(std::string_view text);
  std::string_view hostUid(const RowSet& rows, int row);
  std::int32_t stage(Tbl table, std::int32_t parent, std::string_view uid, SqlValue* values, size_t count);
  RowSet fetchHost(Tbl table);
  bool realNameMode() const;

  void checkStructure();
  void convertBasicInformation();
  void convertRates();
  void convertSection(const Section& section, pugi::xml_node tableElement);
  void stageLines(pugi::xml_node entry, const Section& section, std::int32_t parent,
                  const char* resourceName, const char* feeName);
  void stageResourceLine(pugi::xml_node line, Tbl table, std::int32_t parent);
  void stageFeeLine(pugi::xml_node line, Tbl table, std::int32_t parent);
  void convertOtherItems();
  void convertSporadicWork();
  void convertSummary();

  TDataBaseFile& db_;
  exchange::IDataProvider* provider_;
  ReaderOptions options_;
  pugi::xml_document doc_;
  std::unique_ptr<char[]> source_;  // the parsed bytes; element texts point into them
  pugi::xml_node root_;
  bool gbkRaw_ = true;  // texts are GBK bytes as read; otherwise UTF-8 to convert
  std::deque<std::string> scratch_;  // converted texts of the row being staged, reused row by row
  size_t scratchUsed_ = 0;
  std::deque<std::string> keyStore_;  // converted lasting texts of a UTF-8 document
  std::mt19937_64 random_;
  ElementAttrs attrs_;

  struct CatalogueEntry {
    std::string_view ordCode, name, spe, unit, resourceType;
    double price = 0, limitedPrice = 0;
  };
  // Keys are copied into the maps: short ones then sit in the map's own nodes, and a lookup
  // need not reach into the document for them.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
  TextMap<pugi::xml_node> listEntries_;                           // Variant -> last entry
  std::unordered_map<std::int32_t, pugi::xml_node> normEntries_;  // DEID -> last entry
  TextMap<CatalogueEntry> catalogue_;                             // Code -> first entry
};

}  // namespace varnok::exlib
