/*
 * Reads an interface XML file and stages its contents as rows of the staging tables through db_,
 * inside one transaction. loadFile() or loadBytes() hand an owned buffer to load(), which decides
 * between GBK and UTF-8, parses the buffer in place and keeps it alive for the document. convert()
 * must follow: it checks the structure, indexes the list entries, norm entries and resource
 * catalogue, then converts each part in a fixed order. Every text reaches the database in GBK, and
 * items that match a host provider row keep its UID while all others get a random GUID.
 */
#include "exchange/library/xml_reader.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "exchange/library/lib_env.h"
#include "exchange/library/lib_error.h"
#include "exchange/library/lib_numbers.h"
#include "exchange/library/text_codec.h"
#include "exchange/library/xml_util.h"

namespace varnok::exlib {

using namespace std::string_view_literals;

// One bill section: its item table, the resource-line and fee-line tables that take its items'
// lines, and the element names of the section's table, its title rows and its norm rows.
struct TXMLUnionData::Section {
  Tbl table, resources, fees;
  const char* tableElement;
  const char* titleElement;
  const char* normElement;
  bool construction;  // JZBF: its own attribute names and the Code fallback for UIDs
};

namespace {

constexpr size_t kMaxColumns = 41;  // the item tables'

// A row under construction; Handle, PHandle and UID are filled by stage().
struct Row {
  std::array<SqlValue, kMaxColumns> v;  // left uninitialised: only the first n are used
  // Starts at 3 because stage() writes Handle, PHandle and UID into the first three values; values
  // must be appended in the target table's column order, since stage() passes them by position.
  size_t n = 3;
  void text(std::string_view t) { v[n++] = SqlValue::str(t); }
  void number(std::optional<double> d) { v[n++] = d ? SqlValue::number(*d) : SqlValue::null(); }
  void integer(std::int64_t i) { v[n++] = SqlValue::integer(i); }
  void null() { v[n++] = SqlValue::null(); }
};

// Double columns: empty or unparsable gives NULL.
std::optional<double> dbl(std::string_view t) { return t.empty() ? std::nullopt : parseFloat(t); }
// Catalogue prices and a line's own price limit: unparsable gives 0.
double dblOrZero(std::string_view t) { return parseFloat(t).value_or(0.0); }

// The host's row sets name the iLevel column Level, so the names are taken from the schema with
// that one renamed.
std::vector<std::string> hostFields(Tbl table) {
  std::vector<std::string> names;
  for (const auto& c : tableDef(table).columns)
    names.emplace_back(c.name == "iLevel" ? std::string_view("Level") : c.name);
  return names;
}

// A byte-order mark decides at once; otherwise only an XML declaration at the very first byte
// whose encoding value is UTF-8 in any case counts. encoding='utf-8' gives true, while
// encoding="UTF8", another encoding or no declaration gives false and the file is read as GBK.
bool detectUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  if (bytes.substr(0, 5) != "<?xml") return false;
  const auto end = bytes.find("?>");
  if (end == std::string_view::npos) return false;
  const auto decl = bytes.substr(0, end);
  const auto enc = decl.find("encoding");
  if (enc == std::string_view::npos) return false;
  auto rest = decl.substr(enc + 8);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '=' || rest.front() == '\t')) rest.remove_prefix(1);
  if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return false;
  const char quote = rest.front();
  rest.remove_prefix(1);
  const auto close = rest.find(quote);
  if (close == std::string_view::npos) return false;
  const auto value = rest.substr(0, close);
  return value.size() == 5 && ::strncasecmp(value.data(), "UTF-8", 5) == 0;
}

// The main-item flag: an integer, or "True"/"False" as writers of boolean values put it.
bool mainFlag(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Only spaces are trimmed; True in any case is true, and any other text goes to parseIntOr with
  // 0 as its fallback, a nonzero result meaning true.
  if (text.size() == 4 && ::strncasecmp(text.data(), "True", 4) == 0) return true;
  return parseIntOr(text, 0) != 0;
}

}  // namespace

// The generator behind newGuid() is seeded once per reader from std::random_device.
TXMLUnionData::TXMLUnionData(TDataBaseFile& db, exchange::IDataProvider* provider, ReaderOptions options)
    : db_(db), provider_(provider), options_(std::move(options)), random_(std::random_device{}()) {}

void TXMLUnionData::loadFile(const std::filesystem::path& xmlPath) {
  // No path means an empty document: load() then creates a bare Project root.
  if (xmlPath.empty()) {
    load(nullptr, 0);
    return;
  }
  // Opening at the end lets tellg() give the file size before the read goes back to the start.
  std::ifstream in(xmlPath, std::ios::binary | std::ios::ate);
  if (!in) throw ExchangeError("无法打开接口文件：" + xmlPath.string());
  const auto size = static_cast<size_t>(in.tellg());
  std::unique_ptr<char[]> bytes(new char[size]);  // left uninitialised: the read fills it
  in.seekg(0);
  in.read(bytes.get(), static_cast<std::streamsize>(size));
  if (!in) throw ExchangeError("无法读取接口文件：" + xmlPath.string());
  load(std::move(bytes), size);
}

void TXMLUnionData::loadBytes(std::string_view bytes) {
  // load() takes ownership and pugixml parses in place, writing into the buffer, so the caller's
  // bytes are copied rather than borrowed.
  std::unique_ptr<char[]> copy(new char[bytes.size()]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  load(std::move(copy), bytes.size());
}

void TXMLUnionData::load(std::unique_ptr<char[]> bytes, size_t size) {
  // The old document and the attribute cache built over it are dropped before the buffer they
  // point into is replaced.
  doc_.reset();
  attrs_.clear();
  source_ = std::move(bytes);
  std::string_view text(source_.get(), size);
  bool utf8 = detectUtf8(text);
  if (utf8 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // GBK bytes go through the parser unchanged (no GBK byte can be an XML delimiter), so texts
  // need no conversion; character references would decode to UTF-8, so such files are converted.
  if (!utf8 && text.find("&#") != std::string_view::npos) {
    // The whole file becomes UTF-8 so that references and plain text end up in one encoding;
    // gbkRaw_ is then false, and attribute texts are converted back to GBK as they are read.
    const std::string converted = gbkToUtf8(text);
    source_.reset(new char[converted.size()]);
    std::memcpy(source_.get(), converted.data(), converted.size());
    text = std::string_view(source_.get(), converted.size());
    utf8 = true;
  }
  gbkRaw_ = !utf8;
  // An empty buffer, or one holding only a byte-order mark, gets a bare Project root instead of a
  // parse error; checkStructure() then finds no BasicInforTable in it.
  if (text.empty()) {
    root_ = doc_.append_child("Project");
    return;
  }
  // load_buffer_inplace needs a writable pointer, so the position past any byte-order mark is
  // recomputed from source_, which must outlive doc_.
  char* start = source_.get() + (text.data() - source_.get());  // past a byte-order mark
  // UTF-8 is forced so that pugixml leaves GBK bytes as they are instead of converting them.
  const auto result = doc_.load_buffer_inplace(start, text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    throw ExchangeError(std::string("接口文件不是有效的XML：") + result.description() + "（位置 " +
                        std::to_string(result.offset) + "）");
  }
  root_ = doc_.document_element();
  if (!root_) throw ExchangeError("接口文件不是有效的XML：没有根节点");
}

// Hands out the next string of the pool, growing it when every slot is taken; stage() resets
// scratchUsed_ after each insert, so a view into a slot lasts only until the current row is
// staged.
std::string& TXMLUnionData::slot() {
  // Slots keep their capacity from row to row, so staging allocates almost nothing per row.
  if (scratchUsed_ == scratch_.size()) scratch_.emplace_back();
  return scratch_[scratchUsed_++];
}

std::string_view TXMLUnionData::keep(std::string_view text) { return slot().assign(text); }

// For texts that must outlive the row, as catalogue entries do: an unconverted text stays a view
// into the parsed document, which lasts until the next load, and a converted one goes to keyStore_
// instead of a slot.
std::string_view TXMLUnionData::lasting(pugi::xml_node n, std::string_view name) {
  const auto raw = attrs_.find(n, name);
  if (gbkRaw_ || isAscii(raw)) return raw;
  keyStore_.push_back(utf8ToGbk(raw));
  return keyStore_.back();
}

// Returns the attribute text in GBK. An absent attribute gives a view with null data, which has()
// relies on to tell absent from empty.
std::string_view TXMLUnionData::attr(pugi::xml_node n, std::string_view name) {
  const auto raw = attrs_.find(n, name);
  if (gbkRaw_ || isAscii(raw)) return raw;
  std::string& text = slot();
  text.clear();
  appendUtf8AsGbk(raw, text);
  return text;
}

// Like attr(), but returns an owned string, for map keys that must outlive the scratch slots.
std::string TXMLUnionData::gbkText(pugi::xml_node n, std::string_view name) {
  const auto raw = attrs_.find(n, name);
  return gbkRaw_ || isAscii(raw) ? std::string(raw) : utf8ToGbk(raw);
}

bool TXMLUnionData::has(pugi::xml_node n, std::string_view name) { return attrs_.find(n, name).data() != nullptr; }

// Two draws fill the sixteen bytes, low byte first, before the version and variant bits are
// forced; the text form is kept in a slot like any other converted text.
std::string_view TXMLUnionData::newGuid() {
  exchange::ExGuid g;
  const std::uint64_t a = random_(), b = random_();
  for (int i = 0; i < 8; ++i) {
    g.bytes[i] = static_cast<std::uint8_t>(a >> (8 * i));
    g.bytes[8 + i] = static_cast<std::uint8_t>(b >> (8 * i));
  }
  g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);  // version 4 (Data3 high byte)
  g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return keepGuid(g);
}

std::string_view TXMLUnionData::keepGuid(const exchange::ExGuid& g) {
  std::string& text = slot();
  text.resize(kGuidTextLength);
  writeGuidText(g, text.data());
  return text;
}

// Parsing and rewriting brings a host's text GUID into the form keepGuid() writes; unparsable text
// gives an empty view, which callers answer with newGuid().
std::string_view TXMLUnionData::guidColumn(std::string_view text) {
  exchange::ExGuid g;
  if (!parseGuidText(text, g)) return {};
  return keepGuid(g);
}

// A missing UID field, or a cell that is neither a GUID nor text, also gives an empty view.
std::string_view TXMLUnionData::hostUid(const RowSet& rows, int row) {
  const int f = rows.field("UID");
  if (f < 0) return {};
  const auto& c = rows.cell(row, f);
  if (c.kind == exchange::FieldKind::Guid) return keepGuid(c.guid);
  if (c.kind == exchange::FieldKind::Text) return guidColumn(c.text);
  return {};
}

// values must hold count entries, the first three left for this function; an empty uid is stored
// as NULL. The returned handle is what child lines pass as parent, and after the insert every slot
// is free again.
std::int32_t TXMLUnionData::stage(Tbl table, std::int32_t parent, std::string_view uid,
                                  SqlValue* values, size_t count) {
  const std::int32_t handle = db_.nextHandle();
  values[0] = SqlValue::integer(handle);
  values[1] = SqlValue::integer(parent);
  values[2] = uid.empty() ? SqlValue::null() : SqlValue::str(uid);
  db_.insert(table, values, count);
  scratchUsed_ = 0;
  return handle;
}

// Without a provider, or for a table the switch does not name, the result has the table's columns
// and no rows, so every lookup misses and every row gets a new GUID.
RowSet TXMLUnionData::fetchHost(Tbl table) {
  RowSet rows(hostFields(table));
  if (!provider_) return rows;
  // Only UIDs are taken from the host; a row it could not fill completely still counts.
  switch (table) {
    case Tbl::JBXX: provider_->GetJBXX(0, &rows); break;
    case Tbl::JZBF: provider_->GetJZBF(0, &rows); break;
    case Tbl::JDBF: provider_->GetJDBF(0, &rows); break;
    case Tbl::JSBF: provider_->GetJSBF(0, &rows); break;
    case Tbl::CSXM: provider_->GetCSXM(0, &rows); break;
    case Tbl::QTXM: provider_->GetQTXM(0, &rows); break;
    case Tbl::LXXM: provider_->GetLXXM(0, &rows); break;
    case Tbl::GCHZ: provider_->GetGCHZ(0, &rows); break;
    default: break;
  }
  return rows;
}

// Read from the ini file on every call; a missing setting means false.
bool TXMLUnionData::realNameMode() const {
  return iniBool(options_.programFolder / "VARNOK.ini", "实名制", "是否实名制", false);
}

void TXMLUnionData::checkStructure() {
  // The file would otherwise be read as if these tables were empty, silently losing the bill.
  if (!firstChild(root_, "BasicInforTable"))
    throw ExchangeError("接口文件缺少BasicInforTable节点，无法导入！");
  if (!firstChild(root_, "ConstructionTable"))
    throw ExchangeError("接口文件缺少ConstructionTable节点，无法导入！");

  // ResourceTable and its last ResourceSumTable are required only when some ListTable or NormTable
  // entry has a resource line; a missing ListTable or NormTable is a null node with no children,
  // so its scan finds nothing.
  bool hasResourceLines = false;
  auto scan = [&](pugi::xml_node table, const char* lineName) {
    for (auto entry = table.first_child(); entry && !hasResourceLines; entry = entry.next_sibling())
      if (firstChild(entry, lineName)) hasResourceLines = true;
  };
  scan(firstChild(root_, "ListTable"), "ListResourceItem");
  scan(firstChild(root_, "NormTable"), "NormResourceItem");
  if (hasResourceLines) {
    const auto resources = firstChild(root_, "ResourceTable");
    if (!resources) throw ExchangeError("接口文件缺少ResourceTable节点，无法导入！");
    if (!lastChild(resources, "ResourceSumTable"))
      throw ExchangeError("接口文件缺少ResourceSumTable节点，无法导入！");
  }
}

// The order of the calls below fixes the order in which handles are drawn and rows inserted.
void TXMLUnionData::convert() {
  checkStructure();

  for (auto e = firstChild(root_, "ListTable").first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element) listEntries_.insert_or_assign(gbkText(e, "Variant"), e);
  for (auto e = firstChild(root_, "NormTable").first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element) normEntries_[parseIntOr(attr(e, "DEID"), 0)] = e;
  const auto sum = lastChild(firstChild(root_, "ResourceTable"), "ResourceSumTable");
  // Read once per entry rather than once per line that names it.
  for (auto e = sum.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    // The first entry per Code wins; later duplicates are skipped.
    const auto [it, added] = catalogue_.try_emplace(gbkText(e, "Code"));
    if (!added) continue;
    it->second = {lasting(e, "OrdCode"), lasting(e, "Name"), lasting(e, "Spe"), lasting(e, "Unit"),
                  lasting(e, "ResourceType"), dblOrZero(attrs_.find(e, "Price")),
                  dblOrZero(attrs_.find(e, "LimitedPrice"))};
  }
  // The index loops used slots through attr(), but none of those texts is needed any more because
  // catalogue texts went through lasting(), so staging starts with the whole pool free.
  scratchUsed_ = 0;

  // Staging runs between begin() and commit(); an exception from any step leaves commit()
  // uncalled.
  db_.begin();
  convertBasicInformation();
  convertRates();
  static const Section kSections[] = {
      {Tbl::JZBF, Tbl::JZBF_DEHL, Tbl::JZBF_DEQF, "ConstrucTable", "ConstrucTitle", "ConstructNorm", true},
      {Tbl::JDBF, Tbl::JDBF_DEHL, Tbl::JDBF_DEQF, "ElectromechanicaTable", "ElectromechanicalTitle",
       "ElectromechanicalNorm", false},
      {Tbl::JSBF, Tbl::JSBF_DEHL, Tbl::JSBF_DEQF, "MetalTable", "MetalTitle", "MetalNorm", false},
      {Tbl::CSXM, Tbl::CSXM_DEHL, Tbl::CSXM_DEQF, "MeasureProjectTable", "MeasureProjectTitle",
       "MeasureProjectNorm", false},
  };
  const auto construction = firstChild(root_, "ConstructionTable");
  for (const auto& s : kSections) {
    // Measure items sit directly under the root, the other three sections are the last matching
    // child of ConstructionTable; a missing element makes convertSection() return at once.
    const auto table = s.table == Tbl::CSXM ? firstChild(root_, s.tableElement)
                                            : lastChild(construction, s.tableElement);
    convertSection(s, table);
  }
  convertOtherItems();
  convertSporadicWork();
  convertSummary();
  db_.commit();
}

void TXMLUnionData::convertBasicInformation() {
  RowSet host = fetchHost(Tbl::JBXX);
  const int fVariable = host.field("Variable");
  // Linear search for the first host row whose Variable equals the text; an empty Variable never
  // matches.
  auto hostRow = [&](std::string_view variable) -> int {
    if (fVariable < 0 || variable.empty()) return -1;
    for (int r = 0; r < host.RowCount(); ++r) {
      const auto& c = host.cell(r, fVariable);
      if (c.kind == exchange::FieldKind::Text && c.text == variable) return r;
    }
    return -1;
  };
  // The host text is copied into a slot, so it stays valid until the row is staged.
  auto hostText = [&](int r, const char* name) -> std::string_view {
    const int f = host.field(name);
    return f < 0 ? std::string_view() : keep(cellText(host.cell(r, f)));
  };

  for (auto e = firstChild(root_, "BasicInforTable").first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    const auto v = attr(e, "Variable");
    // In real-name mode this row is not taken from the file; it is added from the host row at the
    // end instead.
    if (v == "JBXX_TB_TBR" && realNameMode()) continue;
    Row row;
    std::string_view uid;
    // Only entries the host knows carry the file's six texts; an unknown entry still gets a row,
    // but with a fresh GUID and all six texts empty.
    if (const int r = hostRow(v); r >= 0) {
      uid = hostUid(host, r);
      for (std::string_view name : {"OrdCode"sv, "Name"sv, "Unit"sv, "Content"sv, "Remark"sv, "Variable"sv})
        row.text(attr(e, name));
    } else {
      uid = newGuid();
      for (int i = 0; i < 6; ++i) row.text({});
    }
    stage(Tbl::JBXX, 0, uid, row.v.data(), row.n);
  }

  // The grand total is staged only when the host has a YSST_GCHZ_HJ row and a direct child of
  // CostTable carries that Variable; the file's Total becomes Content only if it parses as a
  // number, and the other texts come from the host row.
  if (const int r = hostRow("YSST_GCHZ_HJ"); r >= 0) {
    pugi::xml_node total;
    for (auto c = firstChild(root_, "CostTable").first_child(); c && !total; c = c.next_sibling())
      if (c.type() == pugi::node_element && attr(c, "Variable") == "YSST_GCHZ_HJ") total = c;
    if (total) {
      Row row;
      const auto text = attr(total, "Total");
      row.text(hostText(r, "OrdCode"));
      row.text(hostText(r, "Name"));
      row.text(hostText(r, "Unit"));
      row.text(parseFloat(text) ? text : std::string_view());
      row.text(hostText(r, "Remark"));
      row.text(hostText(r, "Variable"));
      stage(Tbl::JBXX, 0, hostUid(host, r), row.v.data(), row.n);
    }
  }

  const auto item = firstElement(firstChild(root_, "AttributeTable"));
  if (!item) throw ExchangeError("节点丢失，无法导入！");
  // A missing Area setting compares as empty text, so only a file whose Area is empty or absent
  // then passes.
  const auto area = iniValue(options_.programFolder / "Config.ini", "Other", "Area").value_or("");
  if (attr(item, "Area") != area) throw ExchangeError("请使用对应地区的文件导入！", ExchangeError::Kind::ImportRefused);

  const struct {
    const char* name;
    const char* attribute;
    const char* variable;
  } kAttributeRows[] = {{"预算软件锁号", "SerialNumber", "YSSoftCode"},
                        {"工程计价依据", "Basis", "Basis"},
                        {"工程唯一编码", "GUID", "GUID"}};
  // Three fixed rows: the names in the source are UTF-8 and are converted to GBK like file texts,
  // Content takes the AttributeTable attribute and Variable the fixed tag.
  for (const auto& a : kAttributeRows) {
    Row row;
    row.text({});
    row.text(keep(utf8ToGbk(a.name)));
    row.text({});
    row.text(attr(item, a.attribute));
    row.text({});
    row.text(a.variable);
    stage(Tbl::JBXX, 0, newGuid(), row.v.data(), row.n);
  }

  // Staged only when the host has the row; Name and Remark come from it and Content from the
  // file's SNName.
  if (!options_.tenderMode && realNameMode()) {
    if (const int r = hostRow("JBXX_TB_TBR"); r >= 0) {
      Row row;
      row.text({});
      row.text(hostText(r, "Name"));
      row.text({});
      row.text(attr(item, "SNName"));
      row.text(hostText(r, "Remark"));
      row.text("JBXX_TB_TBR");
      stage(Tbl::JBXX, 0, hostUid(host, r), row.v.data(), row.n);
    }
  }
}

void TXMLUnionData::convertRates() {
  // Rate settings have no host counterpart, so each row gets a new GUID; the seven values follow
  // FLSZ's columns.
  for (auto e = firstChild(root_, "RateSetBBTable").first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    Row row;
    row.text(attr(e, "Code"));
    row.text(attr(e, "Name"));
    for (std::string_view name : {"MeasuresFee"sv, "IndirectFee"sv, "ProfitFee"sv, "TaxesFee"sv}) row.number(dbl(attr(e, name)));
    row.text(attr(e, "Remark"));
    stage(Tbl::FLSZ, 0, newGuid(), row.v.data(), row.n);
  }
}

void TXMLUnionData::convertSection(const Section& s, pugi::xml_node tableElement) {
  if (!tableElement) return;
  RowSet host = fetchHost(s.table);
  // First host row per Variable (and, for construction works, per Code).
  std::unordered_map<std::string, int> byVariable, byCode;
  const int fVariable = host.field("Variable"), fCode = host.field("Code");
  for (int r = 0; r < host.RowCount(); ++r) {
    if (fVariable >= 0) {
      const auto& c = host.cell(r, fVariable);
      // emplace keeps the first row for a repeated Variable or Code.
      if (c.kind == exchange::FieldKind::Text && !c.text.empty()) byVariable.emplace(c.text, r);
    }
    if (s.construction && fCode >= 0) {
      const auto& c = host.cell(r, fCode);
      if (c.kind == exchange::FieldKind::Text && !c.text.empty()) byCode.emplace(c.text, r);
    }
  }
  // When set, the Labor and Machine columns of the non-construction sections take BRate and
  // BEquipmentRate instead.
  const bool bRate = options_.hasBRate && !s.construction;
  std::string key;

  forEachDescendant(tableElement, [&](pugi::xml_node e, int depth) {
    const auto variable = attr(e, "Variable");
    std::string_view uid;
    // key turns the view into a std::string for the map lookups; the Code fallback overwrites it,
    // which is why it is assigned again before the lines are staged.
    key.assign(variable);
    if (auto it = byVariable.find(key); !variable.empty() && it != byVariable.end()) {
      uid = hostUid(host, it->second);
    } else if (s.construction) {
      const auto code = attr(e, "Code");
      key.assign(code);
      if (auto c = byCode.find(key); !code.empty() && c != byCode.end()) uid = hostUid(host, c->second);
    }
    // A host row whose UID is missing or unparsable also ends here with a new GUID.
    if (uid.empty()) uid = newGuid();

    const bool jz = s.construction;
    Row row;
    row.text(attr(e, "OrdCode"));
    row.text(attr(e, "Code"));
    // Title elements store their nesting depth as text in the Type column instead of a Type
    // attribute.
    row.text(named(e, s.titleElement) ? keep(std::to_string(depth)) : attr(e, "Type"));
    row.text(attr(e, "Name"));
    // Construction works' characteristics: "FullCode" in the format, "Attr" where a writer uses the
    // other sections' name.
    row.text(attr(e, jz && has(e, "FullCode") ? "FullCode" : "Attr"));
    row.text(attr(e, "Unit"));
    row.number(dbl(attr(e, "Ratio")));
    row.text(attr(e, "Formulas"));
    for (std::string_view name : {"Quantity"sv, "Rate"sv, "Total"sv, "EquipmentRate"sv, "EquipmentTotal"sv})
      row.number(dbl(attr(e, name)));
    // Rounded to the nearest integer under the default rounding mode, so 3.6 gives 4 and 2.5 gives
    // 2; an absent value or one outside the int32 range gives NULL.
    if (const auto rc = dbl(attr(e, "RateClass")); rc && std::fabs(*rc) < 2147483647.0)
      row.integer(static_cast<std::int64_t>(std::nearbyint(*rc)));
    else
      row.null();
    row.number(dbl(attr(e, bRate ? "BRate" : "Labor")));
    row.number(dbl(attr(e, bRate ? "BEquipmentRate" : "Machine")));
    for (std::string_view name : {"Material"sv, "Other"sv, "Measures"sv, "Overhead"sv, "Fees"sv, "Profit"sv})
      row.number(dbl(attr(e, name)));
    // Construction works map their own attributes onto the shared columns: FuMaterial into
    // LaborReserve, MainMaterial into RatePrivilege, EstimateType into TechnicalTerm and the four
    // quantity and price attributes into the price bound columns.
    row.number(dbl(attr(e, jz ? "FuMaterial" : "LaborReserve")));
    row.number(dbl(attr(e, "Materialreserve")));
    row.number(dbl(attr(e, "Taxes")));
    row.number(dbl(attr(e, jz ? "MainMaterial" : "RatePrivilege")));
    row.text(attr(e, "Remark"));
    row.text(variable);
    // Mainflag is a Bit column, staged as 1 or 0.
    row.integer(mainFlag(attr(e, "Mainflag")) ? 1 : 0);
    row.text(attr(e, "RateGroup"));
    const std::int32_t deid = parseIntOr(attr(e, "DEID"), 0);
    row.integer(deid);
    row.text(attr(e, jz ? "EstimateType" : "TechnicalTerm"));
    row.number(dbl(attr(e, jz ? "LaborQuantity" : "ArchitecturePriceUpper")));
    row.number(dbl(attr(e, jz ? "LaborPrice" : "ArchitecturePriceLower")));
    row.number(dbl(attr(e, jz ? "MainMaterialQuantity" : "EquipmentPriceUpper")));
    row.number(dbl(attr(e, jz ? "MaterialPrice" : "EquipmentPriceLower")));
    row.number(dbl(attr(e, "BRate")));
    row.number(dbl(attr(e, "BEquipmentRate")));
    // Everything needed after stage() is captured first: the slots holding variable and the other
    // texts are reused once the insert is done, while key, deid and isNorm are owned values.
    const bool isNorm = named(e, s.normElement);
    key.assign(variable);
    const std::int32_t handle = stage(s.table, 0, uid, row.v.data(), row.n);

    // An empty Variable names no list: it would hand one entry's lines to every unnamed item.
    if (!key.empty())
      if (auto it = listEntries_.find(key); it != listEntries_.end())
        stageLines(it->second, s, handle, "ListResourceItem", "ListRateItem");
    // A norm element also receives its norm entry's lines, found by DEID, so one item can get both
    // list and norm lines under the same handle.
    if (isNorm)
      if (auto it = normEntries_.find(deid); it != normEntries_.end())
        stageLines(it->second, s, handle, "NormResourceItem", "NormRateItem");
  });
}

// Child elements of the entry that are neither resource nor fee lines are ignored.
void TXMLUnionData::stageLines(pugi::xml_node entry, const Section& s, std::int32_t parent,
                               const char* resourceName, const char* feeName) {
  for (auto c = entry.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (named(c, resourceName)) stageResourceLine(c, s.resources, parent);
    else if (named(c, feeName)) stageFeeLine(c, s.fees, parent);
  }
}

void TXMLUnionData::stageResourceLine(pugi::xml_node line, Tbl table, std::int32_t parent) {
  const auto code = attr(line, "Code");
  // A code missing from the catalogue stages with the default-constructed entry's texts and
  // prices.
  static const CatalogueEntry kNone{};
  const auto it = catalogue_.find(code);
  const CatalogueEntry& entry = it != catalogue_.end() ? it->second : kNone;
  // The line's own LimitedPrice overrides the catalogue's whenever the attribute is present at
  // all.
  const double limited = has(line, "LimitedPrice") ? dblOrZero(attr(line, "LimitedPrice")) : entry.limitedPrice;
  // Ten values in the _DEHL column order: descriptive texts and prices from the catalogue,
  // Quantity and Remark from the line.
  Row row;
  row.text(entry.ordCode);
  row.text(code);
  row.text(entry.name);
  row.text(entry.spe);
  row.text(entry.unit);
  row.number(dbl(attr(line, "Quantity")));
  row.number(entry.price);
  row.number(limited);
  row.text(attr(line, "Remark"));
  row.text(entry.resourceType);
  stage(table, parent, newGuid(), row.v.data(), row.n);
}

void TXMLUnionData::stageFeeLine(pugi::xml_node line, Tbl table, std::int32_t parent) {
  // The eight values follow the _DEQF columns; every fee line gets a new GUID.
  Row row;
  row.text(attr(line, "OrdCode"));
  row.text(attr(line, "Name"));
  row.text(attr(line, "Unit"));
  row.number(dbl(attr(line, "Rate")));
  row.number(dbl(attr(line, "Total")));
  row.text(attr(line, "Remark"));
  row.text(attr(line, "Formula"));
  row.integer(parseIntOr(attr(line, "FeeID"), 0));
  stage(table, parent, newGuid(), row.v.data(), row.n);
}

namespace {
// First host row per non-empty Name.
std::unordered_map<std::string, int> byName(const RowSet& host) {
  std::unordered_map<std::string, int> map;
  const int f = host.field("Name");
  if (f < 0) return map;
  for (int r = 0; r < host.RowCount(); ++r) {
    const auto& c = host.cell(r, f);
    if (c.kind == exchange::FieldKind::Text && !c.text.empty()) map.emplace(c.text, r);
  }
  return map;
}
}  // namespace

// Other items match host rows by Name rather than Variable; Quantity stays text because QTXM
// stores it as Varchar.
void TXMLUnionData::convertOtherItems() {
  const auto table = firstChild(root_, "OtherProjectTable");
  if (!table) return;
  RowSet host = fetchHost(Tbl::QTXM);
  const auto names = byName(host);
  forEachDescendant(table, [&](pugi::xml_node e, int depth) {
    const auto name = attr(e, "Name");
    std::string_view uid;
    if (auto it = names.find(std::string(name)); !name.empty() && it != names.end()) uid = hostUid(host, it->second);
    if (uid.empty()) uid = newGuid();
    Row row;
    row.text(attr(e, "OrdCode"));
    row.text(name);
    row.text(attr(e, "Unit"));
    row.text(attr(e, "Quantity"));
    row.number(dbl(attr(e, "Price")));
    row.number(dbl(attr(e, "Total")));
    row.text(attr(e, "Remark"));
    row.text(attr(e, "Variable"));
    // Without a Level attribute the depth gives the level, so an element at depth 2 gets 1.
    row.integer(has(e, "Level") ? parseIntOr(attr(e, "Level"), 0) : depth - 1);
    stage(Tbl::QTXM, 0, uid, row.v.data(), row.n);
  });
}

void TXMLUnionData::convertSporadicWork() {
  const auto table = firstChild(root_, "SporadicWorkProjectTable");
  if (!table) return;
  fetchHost(Tbl::LXXM);  // asked for like the other tables; sporadic rows always get new UIDs
  // group is a copy because variable may point into a slot that is reused after each stage().
  std::string group;  // the last non-empty Variable seen
  forEachDescendant(table, [&](pugi::xml_node e, int depth) {
    auto variable = attr(e, "Variable");
    if (!variable.empty()) {
      group.assign(variable);
    } else if (::strcasecmp(group.c_str(), "YSST_JRG_RG") == 0) {
      variable = "1";
    } else if (::strcasecmp(group.c_str(), "YSST_JRG_CL") == 0) {
      variable = "2";
    } else if (::strcasecmp(group.c_str(), "YSST_JRG_JX") == 0) {
      variable = "3";
    }
    Row row;
    row.text(attr(e, "OrdCode"));
    row.text(attr(e, "Name"));
    row.text(attr(e, "Spe"));
    row.text(attr(e, "Unit"));
    row.text(attr(e, "Quantity"));
    row.number(dbl(attr(e, "Price")));
    row.number(dbl(attr(e, "Total")));
    row.text(attr(e, "Remark"));
    row.text(variable);
    // parseIntOr gets -1 as its fallback here, where the other tables give 0.
    row.integer(has(e, "Level") ? parseIntOr(attr(e, "Level"), -1) : depth - 1);
    stage(Tbl::LXXM, 0, newGuid(), row.v.data(), row.n);
  });
}

// Same matching by Name as convertOtherItems(), against the GCHZ host rows.
void TXMLUnionData::convertSummary() {
  const auto table = firstChild(root_, "CostTable");
  if (!table) return;
  RowSet host = fetchHost(Tbl::GCHZ);
  const auto names = byName(host);
  forEachDescendant(table, [&](pugi::xml_node e, int depth) {
    const auto name = attr(e, "Name");
    std::string_view uid;
    if (auto it = names.find(std::string(name)); !name.empty() && it != names.end()) uid = hostUid(host, it->second);
    if (uid.empty()) uid = newGuid();
    Row row;
    row.text(attr(e, "OrdCode"));
    row.text(attr(e, "Code"));
    row.text(name);
    row.text(attr(e, "Unit"));
    row.number(dbl(attr(e, "Total")));
    row.text(attr(e, "Remark"));
    row.text(attr(e, "Variable"));
    row.integer(has(e, "Level") ? parseIntOr(attr(e, "Level"), 0) : depth - 1);
    stage(Tbl::GCHZ, 0, uid, row.v.data(), row.n);
  });
}

}  // namespace varnok::exlib
