/*
 * Reads a tender's bill of quantities into a TenderBill from a project working folder, an XML
 * interface file, a zipped package or a packed tender file. readTenderBill inspects the source and
 * dispatches: packages and tender files are unpacked into subfolders of the caller's scratch
 * folder and then read as a working folder, so every source except the interface file goes through
 * readProjectFolder. Each reader fills a sub-project's tables with BillRows that carry the
 * compared texts, a section path made from the title rows above the row, and the priced rate and
 * total. The identities collected on the way are what tenderRelation uses to decide whether two
 * bills belong to one tender.
 */
#include "addenda/tender_bill.h"

#include <fmt/format.h>
#include <pugixml.hpp>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "package/payload_archive.h"
#include "package/tender_config.h"
#include "package/tender_file.h"
#include "package/zip_format.h"
#include "package/working_folder.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "shell/text_util.h"

namespace varnok {

namespace fs = std::filesystem;

// These four tables hold items under titles; they are the ones readItemTable and kSections read.
bool isItemTable(TableId table) {
  return table == TableId::JZGC || table == TableId::JDGC || table == TableId::JSGC || table == TableId::CSXM;
}

// A missing table yields a shared static empty vector, so callers can iterate or size any table
// without checking first, and the reference stays valid for the program's life.
const std::vector<BillRow>& BillSubProject::rows(TableId table) const {
  static const std::vector<BillRow> none;
  const auto it = tables.find(table);
  return it == tables.end() ? none : it->second;
}

// Counts the rows of every table of every sub-project, so basic-information and supplied-material
// rows are included too.
std::size_t TenderBill::itemCount() const {
  std::size_t n = 0;
  for (const auto& s : subProjects)
    for (const auto& [table, rows] : s.tables) n += rows.size();
  return n;
}

namespace {

// Rows of the basic information that belong to the tender: the bidder's own rows and the
// figures the pricing tool adds are not part of what an addendum changes.
bool isTenderInfoRow(const std::string& variable) {
  // Empty variables and the JBXX_TB_ prefix are dropped first, then four named variables. The GUID
  // row is left out of the compared rows, but readProjectFolder reads it separately as an
  // identity.
  if (variable.empty() || variable.rfind("JBXX_TB_", 0) == 0) return false;
  return variable != "YSSoftCode" && variable != "Basis" && variable != "GUID" && variable != "YSST_GCHZ_HJ";
}

// Keeps the trimmed text as read; quantityValue stays empty when it does not parse, which
// changeDetails later shows as "-".
void setQuantity(BillRow& row, std::string text) {
  row.quantity = std::string(trimmed(text));
  row.quantityValue = tryParseDecimal(row.quantity);
}

// A stored quantity; the not-set value leaves it empty.
void setQuantity(BillRow& row, double value) {
  // The not-set marker leaves both quantity and quantityValue unset rather than writing that
  // marker value as a number.
  if (value == kNotSetDouble) return;
  row.quantity = formatGeneral(value);
  row.quantityValue = value;
}

// Texts of one field of a record, trimmed.
std::string textOf(const TDataItem& item, const FieldDef& field) { return std::string(trimmed(item.getText(field))); }

// An unset rate or total counts as 0, so sums over rows need no check.
double numberOrZero(double v) { return v == kNotSetDouble ? 0 : v; }

// Joins titles with " / ": {"A", "B"} gives "A / B", and an empty list gives "".
std::string joinPath(const std::vector<std::string>& titles) {
  std::string out;
  for (const auto& t : titles) out += (out.empty() ? "" : " / ") + t;
  return out;
}

// Keeps the titles above the current row: a title of a level replaces those at and below it.
class TitlePath {
 public:
  // With levels 2, 3, 4 on the stack, entering a level-3 title pops 4 and the old 3 and then
  // pushes the new one, leaving 2, 3.
  void enter(int level, std::string name) {
    while (!stack_.empty() && stack_.back().first >= level) stack_.pop_back();
    stack_.emplace_back(level, std::move(name));
  }
  // The path of a row at this level: titles strictly above it.
  std::string above(int level) const {
    // Only titles at strictly shallower levels count: with stack (1 X, 2 Y), a row at level 2 gets
    // "X".
    std::vector<std::string> names;
    for (const auto& [l, n] : stack_)
      if (l < level) names.push_back(n);
    return joinPath(names);
  }
  std::string all() const {
    std::vector<std::string> names;
    for (const auto& [l, n] : stack_) names.push_back(n);
    return joinPath(names);
  }

 private:
  std::vector<std::pair<int, std::string>> stack_;
};

// ---------------------------------------------------------------- table files

void readItemTable(const TFBFXDataList& list, std::vector<BillRow>& out) {
  // Types 2 to 6 are titles and 7 to 9 are items. Any other type, including an unparsable one that
  // reads as 0, neither enters the path nor becomes a row.
  TitlePath titles;
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    const int type = tryParseInt(trimmed(item.getText(fbfx::Type))).value_or(0);
    const std::string name = textOf(item, fbfx::Name);
    // The root row names the table itself, so paths start below it.
    if (type >= 2 && type <= 6) titles.enter(type, name);
    if (type < 7 || type > 9) continue;
    BillRow r;
    // index is the position in the whole list, titles included, so an issue can point back to the
    // source grid row.
    r.index = i;
    r.uid = guidToString(item.uid());
    r.variable = textOf(item, fbfx::Variable);
    r.code = textOf(item, fbfx::Code);
    r.name = name;
    r.text = textOf(item, fbfx::Attr);
    r.unit = textOf(item, fbfx::Unit);
    setQuantity(r, item.getDouble(fbfx::Quantity));
    // An item never enters the title stack, so its section is the whole current path.
    r.section = titles.all();
    r.type = type;
    r.rate = numberOrZero(item.getDouble(fbfx::Rate));
    r.total = numberOrZero(item.getDouble(fbfx::Total));
    out.push_back(std::move(r));
  }
}

// Every row becomes a BillRow, titles included. Its section comes from the shallower rows already
// seen, and it then becomes the title for deeper rows that follow.
void readSummaryTable(const TDataList& list, TableId table, std::vector<BillRow>& out) {
  TitlePath titles;
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    BillRow r;
    r.index = i;
    r.uid = guidToString(item.uid());
    r.variable = textOf(item, oounit::Variable);
    r.code = textOf(item, oounit::OrdCode);
    r.name = textOf(item, oounit::Name);
    // Only the sporadic-work table uses the Code field as its text; the other summary tables
    // compare an empty text.
    r.text = table == TableId::LXXM ? textOf(item, oounit::Code) : std::string();
    r.unit = textOf(item, oounit::Unit);
    // Here the quantity is read as stored text, not as a double, so no not-set check applies.
    setQuantity(r, item.getText(oounit::Quantity));
    const int level = item.getInt(oounit::Level);
    r.section = titles.above(level);
    titles.enter(level, r.name);
    r.rate = numberOrZero(item.getDouble(oounit::Price));
    r.total = numberOrZero(item.getDouble(oounit::Total));
    out.push_back(std::move(r));
  }
}

// Supplied materials get no variable, section or total; only the rate is kept for pricing.
void readSuppliedMaterials(const TDataList& list, std::vector<BillRow>& out) {
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    BillRow r;
    r.index = i;
    r.uid = guidToString(item.uid());
    r.code = textOf(item, rcj::Code);
    r.name = textOf(item, rcj::Name);
    r.text = textOf(item, rcj::Spe);
    r.unit = textOf(item, rcj::Unit);
    setQuantity(r, item.getDouble(rcj::Quantity));
    r.rate = numberOrZero(item.getDouble(rcj::Price));
    out.push_back(std::move(r));
  }
}

// Rows that are not tender information are skipped before anything else is read. index is set only
// for kept rows but still equals the source position.
void readBasicInfo(const TDataList& list, std::vector<BillRow>& out) {
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    BillRow r;
    r.variable = textOf(item, jbxx::Variable);
    if (!isTenderInfoRow(r.variable)) continue;
    r.index = i;
    r.name = textOf(item, jbxx::Name);
    r.text = textOf(item, jbxx::Content);
    r.unit = textOf(item, jbxx::Unit);
    out.push_back(std::move(r));
  }
}

// Indexing the map creates every table key even when the list is empty, so each sub-project read
// here has the same eight tables.
void readTableSet(const TVnDataBase& db, BillSubProject& s) {
  readBasicInfo(db.list(TableId::JBXX), s.tables[TableId::JBXX]);
  for (TableId t : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM})
    readItemTable(static_cast<const TFBFXDataList&>(db.list(t)), s.tables[t]);
  readSummaryTable(db.list(TableId::QTXM), TableId::QTXM, s.tables[TableId::QTXM]);
  readSummaryTable(db.list(TableId::LXXM), TableId::LXXM, s.tables[TableId::LXXM]);
  readSuppliedMaterials(db.list(TableId::JGCL), s.tables[TableId::JGCL]);
}

// Trims the id and then ignores it when it is empty or already present, keeping the order in which
// ids were first seen.
void addIdentity(TenderBill& bill, std::string id) {
  id = std::string(trimmed(id));
  if (!id.empty() && std::find(bill.identities.begin(), bill.identities.end(), id) == bill.identities.end())
    bill.identities.push_back(std::move(id));
}

// ---------------------------------------------------------------- interface files

std::string attr(const pugi::xml_node& node, const char* name) {
  for (const auto& a : node.attributes())
    if (::strcasecmp(a.name(), name) == 0) return std::string(trimmed(a.value()));
  return {};
}

struct Section {
  const char* table;
  const char* title;
  TableId id;
};
// Maps each item table to the names of its XML table element and title element.
constexpr Section kSections[] = {{"ConstrucTable", "ConstrucTitle", TableId::JZGC},
                                 {"ElectromechanicaTable", "ElectromechanicalTitle", TableId::JDGC},
                                 {"MetalTable", "MetalTitle", TableId::JSGC},
                                 {"MeasureProjectTable", "MeasureProjectTitle", TableId::CSXM}};

// A recursive pre-order walk. position counts every element visited, titles included, so a row's
// index is its element's place in that order within the table. Given Title(table) > Title A >
// item, the positions are 1, 2 and 3, so the item gets index 2 and section "A".
void readSectionElement(const pugi::xml_node& parent, bool atTable, const Section& section,
                        std::vector<std::string>& titles, int& position, std::vector<BillRow>& out) {
  for (const auto& el : parent.children()) {
    if (el.type() != pugi::node_element) continue;
    ++position;
    if (std::string_view(el.name()) == section.title) {
      // Level-1 titles name the table itself, as the root row does in a table file.
      const bool root = atTable;
      if (!root) titles.push_back(attr(el, "Name"));
      readSectionElement(el, false, section, titles, position, out);
      if (!root) titles.pop_back();
      continue;
    }
    const int type = tryParseInt(attr(el, "Type")).value_or(0);
    // Any element is descended into after this check, whether or not it became a row, so items
    // nested under other items are read too.
    if (type >= 7 && type <= 9) {
      BillRow r;
      r.index = position - 1;
      r.variable = attr(el, "Variable");
      r.code = attr(el, "Code");
      r.name = attr(el, "Name");
      // The construction table compares its FullCode attribute as text; the other item tables use
      // Attr.
      r.text = attr(el, section.id == TableId::JZGC ? "FullCode" : "Attr");
      r.unit = attr(el, "Unit");
      setQuantity(r, attr(el, "Quantity"));
      r.section = joinPath(titles);
      r.type = type;
      r.rate = tryParseDecimal(attr(el, "Rate")).value_or(0);
      r.total = tryParseDecimal(attr(el, "Total")).value_or(0);
      out.push_back(std::move(r));
    }
    readSectionElement(el, false, section, titles, position, out);
  }
}

void readNested(const pugi::xml_node& parent, TableId table, std::vector<std::string>& titles, int& position,
                std::vector<BillRow>& out) {
  // Every element becomes a row, numbered from the caller's position in pre-order. Its name is
  // pushed as a title while its children are read, so a child's section is the path of its
  // ancestors' names.
  for (const auto& el : parent.children()) {
    if (el.type() != pugi::node_element) continue;
    BillRow r;
    r.index = position++;
    r.variable = attr(el, "Variable");
    r.code = attr(el, "OrdCode");
    r.name = attr(el, "Name");
    r.text = table == TableId::LXXM ? attr(el, "Spe") : std::string();
    r.unit = attr(el, "Unit");
    setQuantity(r, attr(el, "Quantity"));
    r.section = joinPath(titles);
    r.rate = tryParseDecimal(attr(el, "Price")).value_or(0);
    r.total = tryParseDecimal(attr(el, "Total")).value_or(0);
    const std::string name = r.name;
    out.push_back(std::move(r));
    titles.push_back(name);
    readNested(el, table, titles, position, out);
    titles.pop_back();
  }
}

// Reads the whole file into memory and throws when it cannot be opened.
std::string readFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw VarnokError(fmt::format("无法读取文件 {}。", file.string()));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leading whitespace is skipped and the first other byte decides: '<' or a byte that can begin a
// UTF-8 or UTF-16 byte order mark means XML. Empty or all-whitespace input is not XML.
bool looksLikeXml(const std::string& bytes) {
  for (unsigned char c : bytes) {
    if (c == 0xEF || c == 0xFE || c == 0xFF || c == '<') return true;
    if (!std::isspace(c)) return false;
  }
  return false;
}

// A package starts with a local header under the program's signature (or the standard one).
bool isZip(const std::string& bytes) {
  // The first four bytes are read as a little-endian 32-bit value and compared with both
  // local-header signatures; fewer than four bytes is never a package.
  if (bytes.size() < 4) return false;
  const std::uint32_t first = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
  return first == kProgramZipSignatures.localHeader || first == kStandardZipSignatures.localHeader;
}

// Creates the target folder first and turns a failed unpack into a VarnokError that carries the
// unpacker's message.
void unpackTo(const fs::path& package, const fs::path& target) {
  fs::create_directories(target);
  if (std::string error; !unpackPackage(package, target, "", &error))
    throw VarnokError(fmt::format("无法打开工程文件 {}：{}", package.string(), error));
}

}  // namespace

// The folder must hold the project XML. Each sub-project table file must pass isPlainFileName
// before it is joined to workDir, and it must already exist. The bill's identities are each
// entry's bill GUID plus each table set's GUID basic-info row.
TenderBill readProjectFolder(const fs::path& workDir) {
  TenderBill bill;
  bill.source = workDir;
  bill.kind = BillSource::ProjectFolder;
  bill.workDir = workDir;
  const fs::path xml = workDir / kProjectXmlName;
  std::error_code ec;
  if (!fs::is_regular_file(xml, ec)) throw VarnokError(fmt::format("{} 中没有工程文件 {}。", workDir.string(), kProjectXmlName));
  auto entries = readSubProjectList(xml);
  // A project saved before sub-projects existed keeps its one table set in ATemp.dat.
  if (entries.empty() && fs::is_regular_file(workDir / "ATemp.dat", ec)) entries.push_back({"", "", "", "ATemp.dat"});
  for (const auto& e : entries) {
    if (!isPlainFileName(e.sprjfilename))
      throw VarnokError(fmt::format("单项工程的数据文件名 {} 不合法。", e.sprjfilename));
    const fs::path file = workDir / e.sprjfilename;
    // Opening a table set creates a missing file; a bill that lacks one is refused instead.
    if (!fs::is_regular_file(file, ec)) throw VarnokError(fmt::format("单项工程的数据文件 {} 不存在。", e.sprjfilename));
    TVnDataBase db(file);
    db.loadAll();
    BillSubProject s;
    s.name = e.sprjname;
    s.guid = e.sprjguid;
    s.billGuid = e.qdguid;
    s.tableFile = file;
    readTableSet(db, s);
    // An empty qdguid adds nothing, because addIdentity drops empty ids.
    addIdentity(bill, e.qdguid);
    const auto& info = db.basicInfo();
    for (int i = 0; i < info.count(); ++i)
      if (info.item(i).getText(jbxx::Variable) == "GUID") addIdentity(bill, info.item(i).getText(jbxx::Content));
    bill.subProjects.push_back(std::move(s));
  }
  return bill;
}

// The bytes are converted to UTF-8 first and parsed as UTF-8 explicitly. The file gives exactly
// one sub-project, named from the first AttributeTable child or else the file stem; its billGuid
// is the first identity, that is, the GUID attribute when one was present.
TenderBill readInterfaceBill(const fs::path& xmlFile) {
  const std::string text = xmlBytesToUtf8(readFileBytes(xmlFile));
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
    throw VarnokError(fmt::format("{} 不是接口文件。", xmlFile.string()));
  const pugi::xml_node root = doc.child("Project");
  if (!root) throw VarnokError(fmt::format("{} 不是接口文件：没有 Project 元素。", xmlFile.string()));
  TenderBill bill;
  bill.source = xmlFile;
  bill.kind = BillSource::InterfaceFile;
  addIdentity(bill, attr(root.child("AttributeTable").first_child(), "GUID"));
  BillSubProject s;
  s.name = attr(root.child("AttributeTable").first_child(), "Name");
  if (s.name.empty()) s.name = xmlFile.stem().string();
  s.billGuid = bill.identities.empty() ? std::string() : bill.identities.front();
  auto& info = s.tables[TableId::JBXX];
  // position counts every element, skipped ones included, so a kept row's index stays its place in
  // the source.
  int position = 0;
  for (const auto& el : root.child("BasicInforTable").children()) {
    if (el.type() != pugi::node_element) continue;
    BillRow r;
    r.index = position++;
    r.variable = attr(el, "Variable");
    if (!isTenderInfoRow(r.variable)) continue;
    r.name = attr(el, "Name");
    r.text = attr(el, "Content");
    r.unit = attr(el, "Unit");
    info.push_back(std::move(r));
  }
  for (const auto& section : kSections) {
    pugi::xml_node table;
    // The measures table is a direct child of Project. The other three are searched from last to
    // first under ConstructionTable, so the last element with that name wins.
    if (section.id == TableId::CSXM) {
      table = root.child(section.table);
    } else {
      // The reader finds a sub-table as the last child of its parent with that name.
      for (auto c = root.child("ConstructionTable").last_child(); c; c = c.previous_sibling())
        if (std::string_view(c.name()) == section.table) {
          table = c;
          break;
        }
    }
    // The row vector is created before the missing-table check, so an absent table still appears
    // as an empty table.
    auto& rows = s.tables[section.id];
    if (!table) continue;
    std::vector<std::string> titles;
    // position restarts for each table, so row indices count within that table only.
    position = 0;
    readSectionElement(table, true, section, titles, position, rows);
  }
  for (const auto& [element, id] : {std::pair{"OtherProjectTable", TableId::QTXM},
                                    std::pair{"SporadicWorkProjectTable", TableId::LXXM}}) {
    std::vector<std::string> titles;
    position = 0;
    readNested(root.child(element), id, titles, position, s.tables[id]);
  }
  // Creates an empty supplied-materials table, so this sub-project has the same table keys as one
  // read from a table set.
  s.tables[TableId::JGCL];
  bill.subProjects.push_back(std::move(s));
  return bill;
}

// Directories are read as working folders. Files are tested as XML first, then as a package, and
// then as a packed tender file; anything else is refused.
TenderBill readTenderBill(const fs::path& source, const fs::path& scratch) {
  std::error_code ec;
  if (fs::is_directory(source, ec)) return readProjectFolder(source);
  if (!fs::is_regular_file(source, ec)) throw VarnokError(fmt::format("文件 {} 不存在。", source.string()));
  const std::string bytes = readFileBytes(source);
  if (looksLikeXml(bytes)) return readInterfaceBill(source);
  if (isZip(bytes)) {
    const fs::path work = scratch / "package";
    unpackTo(source, work);
    TenderBill bill = readProjectFolder(work);
    // readProjectFolder records the scratch folder as the source, so the source and kind are
    // overwritten with the file the caller named.
    bill.source = source;
    bill.kind = BillSource::Package;
    return bill;
  }
  if (!parsePackedTenderFile(bytes))
    throw VarnokError(fmt::format("{} 既不是接口文件、招标文件，也不是工程文件。", source.string()));
  // A tender file's payload is written to scratch/payload.bin and unpacked into scratch/tender.
  // Its Configuration.xml names the package inside, which is then unpacked into scratch/package,
  // the same folder a plain package uses.
  const fs::path payload = scratch / "payload.bin";
  const fs::path unpacked = scratch / "tender";
  fs::create_directories(unpacked);
  if (!writeTenderPayload(source, payload)) throw VarnokError("解密招标文件失败");
  if (std::string why; !unpackPayload(payload, unpacked, &why)) throw VarnokError("文件解压失败：" + why);
  const TenderInfo info = readTenderConfiguration(unpacked / "Configuration.xml");
  // An empty package name or a missing package file is refused before anything is unpacked.
  if (info.packageFileName.empty() || !fs::is_regular_file(unpacked / info.packageFileName, ec))
    throw VarnokError("招标文件中没有工程文件。");
  const fs::path work = scratch / "package";
  unpackTo(unpacked / info.packageFileName, work);
  TenderBill bill = readProjectFolder(work);
  bill.source = source;
  bill.kind = BillSource::TenderFile;
  // The tender file's own identifier is added after the folder's identities, so either kind can
  // match the other bill.
  addIdentity(bill, info.identifier);
  return bill;
}

// Returns empty when either bill has no identities. Otherwise one shared id is enough for the same
// tender: {X, Y} against {Y} gives the same-tender string, while no shared id gives the
// different-tender string.
std::string tenderRelation(const TenderBill& a, const TenderBill& b) {
  if (a.identities.empty() || b.identities.empty()) return {};
  for (const auto& id : a.identities)
    if (std::find(b.identities.begin(), b.identities.end(), id) != b.identities.end()) return "同一招标";
  return "不同招标";
}

}  // namespace varnok
