/*
 * Writes each sub-project to an interface XML file through the exchange library, then reads that
 * file back to report which project rows and lines it holds. TExportXML::run loads the library,
 * pushes the database through TDataPush and judges the result by whether the file exists.
 * accountExport parses the written file, matches the rows of each carried table by their key
 * texts, counts texts and fields the format cannot hold, and compares each bill item's resource
 * and fee lines with the file's line tables. runExportCommand refuses in tender mode, asks for a
 * folder, exports sub-project by sub-project and logs the report. runExportTenderListsCommand
 * copies the work folder's tender lists.
 */
#include "exchange/interface_export.h"

#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <cstring>
#include <span>

#include "data/project_xml.h"
#include "data/data_list.h"
#include "data/records.h"
#include "exchange/exchange_library.h"
#include "exchange/import_run.h"
#include "exchange/interface_commands.h"
#include "shell/encoding.h"
#include "shell/log.h"
#include "shell/numbers.h"

namespace varnok {
namespace fs = std::filesystem;

TExportXML::TExportXML(fs::path installationFolder, ProviderProject project)
    : installationFolder_(std::move(installationFolder)), project_(std::move(project)) {}

TExportXML::Outcome TExportXML::run(TVnDataBase& database, const fs::path& outputPath, const std::string& guidText) {
  // The library is loaded for each call and unloaded when run returns.
  ExchangeLibrary library(installationFolder_);
  if (!library.loaded() || !library.hasExportL()) return Outcome::NoLibrary;
  {
    // Released before the library goes away.
    InterfacePtr<exchange::IDataPush> holder(TDataPush::create(database, guidText, project_));
    library.exportL(holder.get(), outputPath);
  }
  std::error_code ec;
  // Only the file's presence decides the outcome, so a file left from before would count as
  // written; exportSubProjects removes an existing file before calling. The error_code turns a
  // failed status query into false instead of an exception.
  return fs::is_regular_file(outputPath, ec) ? Outcome::Written : Outcome::NotWritten;
}

namespace {

namespace reason {
// Reasons the export accounts give for rows and lines the file does not hold.
constexpr const char* kMissing = "未写入接口文件";
constexpr const char* kUnreadable = "写出的文件无法读回，无法核对";
constexpr const char* kNotInFormat = "接口文件不含此表，未导出";
constexpr const char* kNoLineKey = "所属行的变量为空或与其他行重复（定额行的定额号亦然），未写入";
constexpr const char* kCatalogue = "与先写入的同编码资源的名称、规格、单位、单价或类型不同，按先写入的读回";
constexpr const char* kLineDiffers = "读回的内容与工程中的不同";
}  // namespace reason

// Flat tables have one element per row; Items are the bill tables, whose resource and fee lines
// are checked as well; Levels are outlines whose nested elements are read depth-first.
enum class Shape { Flat, Items, Levels };

// A key field of a row: the item field and the attribute the writer puts it in.
struct KeyField {
  const FieldDef* field;
  const char* attribute;
};

// A field of a carried table that the format has no place for, named as the grids name it.
struct FieldOutside {
  const FieldDef* field;
  const char* caption;
};

// Where the writer puts a table, which texts it writes, and what it cannot write.
struct FileTable {
  TableId id;
  // A path below the Project element, resolved with first_element_by_path.
  const char* path;
  Shape shape;
  // The fields that together identify a row, compared with the same attributes on each element.
  std::span<const KeyField> key;
  // Texts checked for whether the file can carry them.
  std::span<const FieldDef* const> texts;
  // Fields that are reported only when a found row holds a value in them.
  std::span<const FieldOutside> outside;
};

const FieldDef* const kBasicTexts[] = {&jbxx::OrdCode, &jbxx::Name,   &jbxx::Unit,
                                       &jbxx::Content, &jbxx::Remark, &jbxx::Variable};
const FieldDef* const kRateTexts[] = {&flsz::Code, &flsz::Name, &flsz::Remark};
const FieldDef* const kItemTexts[] = {&fbfx::OrdCode, &fbfx::Code,     &fbfx::Name,      &fbfx::Attr,
                                      &fbfx::Unit,    &fbfx::Fomulas,  &fbfx::Remark,    &fbfx::Variable,
                                      &fbfx::RateGroup, &fbfx::TechnicalTerm, &fbfx::Type};
const FieldDef* const kLineTexts[] = {&oounit::OrdCode, &oounit::Code,   &oounit::Name,    &oounit::Unit,
                                      &oounit::Quantity, &oounit::Remark, &oounit::Variable};

const KeyField kBasicKey[] = {{&jbxx::OrdCode, "OrdCode"}, {&jbxx::Name, "Name"}, {&jbxx::Variable, "Variable"}};
const KeyField kRateKey[] = {{&flsz::Code, "Code"}, {&flsz::Name, "Name"}};
const KeyField kItemKey[] = {{&fbfx::OrdCode, "OrdCode"}, {&fbfx::Code, "Code"}, {&fbfx::Name, "Name"}};
// Level is Int32, so rowKey writes it in decimal, for example "2", to match the attribute text.
const KeyField kLevelKey[] = {{&oounit::OrdCode, "OrdCode"}, {&oounit::Name, "Name"}, {&oounit::Level, "Level"}};

const FieldOutside kRateOutside[] = {{&flsz::MeasuresUpper, "措施费上限"}, {&flsz::MeasuresLower, "措施费下限"},
                                     {&flsz::PriceDiscount, "让利"}, {&flsz::RateId, "费率ID"},
                                     {&flsz::Reference, "参考"}};
const FieldOutside kOtherOutside[] = {{&oounit::Code, "编码"}};
const FieldOutside kSummaryOutside[] = {{&oounit::Quantity, "数量"}, {&oounit::Price, "单价"}};

// The order in which accountExport visits the tables; a table in neither this list nor
// kTablesOutside is never accounted for.
const FileTable kFileTables[] = {
    {TableId::JBXX, "BasicInforTable", Shape::Flat, kBasicKey, kBasicTexts, {}},
    {TableId::FLSZ, "RateSetBBTable", Shape::Flat, kRateKey, kRateTexts, kRateOutside},
    {TableId::JZGC, "ConstructionTable/ConstrucTable", Shape::Items, kItemKey, kItemTexts, {}},
    {TableId::JDGC, "ConstructionTable/ElectromechanicaTable", Shape::Items, kItemKey, kItemTexts, {}},
    {TableId::JSGC, "ConstructionTable/MetalTable", Shape::Items, kItemKey, kItemTexts, {}},
    {TableId::CSXM, "MeasureProjectTable", Shape::Items, kItemKey, kItemTexts, {}},
    {TableId::QTXM, "OtherProjectTable", Shape::Levels, kLevelKey, kLineTexts, kOtherOutside},
    {TableId::LXXM, "SporadicWorkProjectTable", Shape::Levels, kLevelKey, kLineTexts, {}},
    {TableId::GCHZ, "CostTable", Shape::Levels, kLevelKey, kLineTexts, kSummaryOutside},
};

// The tables the interface format has no place for.
const TableId kTablesOutside[] = {TableId::ZYCL, TableId::CJHZ,  TableId::JGCL,  TableId::JGJX,
                                  TableId::PHB,  TableId::PHBCL, TableId::JXTB,  TableId::JXTBCL,
                                  TableId::FDJ,  TableId::SDJ,   TableId::DDJ,   TableId::SSL,
                                  TableId::SSLGX, TableId::QTZYXM};

// A text as the file can carry it: the writer ends attribute values at a NUL byte.
std::string fileText(const TDataItem& item, const FieldDef& f) {
  const std::string_view raw = item.rawText(f);
  // The text is converted from GBK to UTF-8 so that it compares with the UTF-8 attribute values
  // pugixml returns.
  return gbkToUtf8(raw.substr(0, raw.find('\0')));
}

// Identifies a row in the file by the texts every element of its table carries.
std::string rowKey(const FileTable& t, const TDataItem& item) {
  std::string key;
  for (const auto& k : t.key)
    key += (k.field->type == FieldType::Int32 ? std::to_string(item.getInt(*k.field)) : fileText(item, *k.field)) +
           '\x1f';
  return key;
}

std::string elementKey(const FileTable& t, pugi::xml_node e) {
  std::string key;
  // A missing attribute reads as an empty string in pugixml, so it matches a row whose key text is
  // empty.
  for (const auto& k : t.key) key += std::string(e.attribute(k.attribute).value()) + '\x1f';
  return key;
}

// XML 1.0 holds no control characters but tab, CR and LF, and the file holds only GBK characters.
bool fileHoldsText(std::string_view raw) {
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    // Any NUL or control byte other than tab, CR and LF makes the text unwritable, even before GBK
    // is checked.
    if (b == 0 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n')) return false;
  }
  std::string ignored;
  return tryGbkToUtf8(raw, ignored);
}

// Whether a field holds something: a text, or a number that was entered and is not 0.
bool holdsValue(const TDataItem& item, const FieldDef& f) {
  switch (f.type) {
    case FieldType::ShortString:
    case FieldType::Text: return !item.rawText(f).empty();
    // The not-set markers count as empty, like 0.
    case FieldType::Int32: return item.getInt(f) != 0 && item.getInt(f) != kNotSet;
    case FieldType::Double: return item.getDouble(f) != 0 && item.getDouble(f) != kNotSetDouble;
    case FieldType::Bool: return item.getBool(f);
    // A GUID is never reported as a field left outside.
    case FieldType::Guid: return false;
  }
  return false;
}

void collectElements(pugi::xml_node parent, std::vector<pugi::xml_node>& out) {
  // Pre-order and depth-first, over elements only, so nested outline rows come out in document
  // order.
  for (auto e = parent.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    out.push_back(e);
    collectElements(e, out);
  }
}

bool loadWritten(const fs::path& file, pugi::xml_document& doc) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Attribute values are compared as written: no whitespace conversion.
  const std::string utf8 = gbkToUtf8(bytes);
  return doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default & ~pugi::parse_wconv_attribute,
                         pugi::encoding_utf8);
}

void accountTable(TableAccount& account, const FileTable& t, const TDataList& list, pugi::xml_node table) {
  std::vector<pugi::xml_node> elements;
  collectElements(table, elements);
  std::map<std::string, int> inFile;
  // The file's elements are counted as a multiset of keys.
  for (const auto& e : elements) ++inFile[elementKey(t, e)];

  account.staged = list.count();
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    // operator[] gives 0 for a key the file lacks, so an absent key and an exhausted key are both
    // reported missing. For example, two project rows with equal keys and one matching element
    // give one applied row and one kMissing.
    int& left = inFile[rowKey(t, item)];
    if (left == 0) {
      account.leaveOut(reason::kMissing);
      continue;
    }
    --left;
    ++account.applied;
    // Only rows found in the file are checked, and each unwritable text field adds one.
    for (const FieldDef* f : t.texts)
      if (!fileHoldsText(item.rawText(*f))) ++account.textsNotWritable;
    for (const auto& o : t.outside)
      if (holdsValue(item, *o.field)) account.leaveOutField(o.caption);
  }
}

// ---- The lines below the bill items, read back the way the import finds them ----------------------

// A number as the import takes it from the file: an empty quantity stays unset, any other empty
// or unreadable number is 0.
double importedNumber(const FieldDef& f, std::string_view text) {
  if (const auto v = tryParseDecimal(text)) return *v;
  // For example, an empty Price attribute reads as 0, and an empty Quantity flagged newNotSet
  // reads as unset.
  return f.name == "Quantity" && f.newNotSet ? kNotSetDouble : 0;
}
double expectedNumber(const FieldDef& f, double value) {
  // Maps the project's unset value to what the reader would produce, so an unset Price matches an
  // empty attribute as 0 on both sides.
  if (value != kNotSetDouble) return value;
  return f.name == "Quantity" && f.newNotSet ? kNotSetDouble : 0;
}

// Whether a line reads back from the file as the project holds it; fields name the line's fields
// and the attribute of the element (line or catalogue entry) each is read from.
struct LineField {
  const FieldDef* field;
  bool fromCatalogue;
  const char* attribute;
};
bool sameLine(const TDataItem& line, pugi::xml_node element, pugi::xml_node entry, std::span<const LineField> fields) {
  for (const auto& f : fields) {
    // The catalogue entry may be a null node, and its attributes then read as empty.
    const auto source = f.fromCatalogue ? entry : element;
    const char* text = source.attribute(f.attribute).value();
    switch (f.field->type) {
      case FieldType::Double:
        // Numbers must be exactly equal after parsing, with no tolerance.
        if (importedNumber(*f.field, text) != expectedNumber(*f.field, line.getDouble(*f.field))) return false;
        break;
      case FieldType::Int32: {
        // An unset integer is expected to read back as 0.
        const std::int32_t want = line.getInt(*f.field) == kNotSet ? 0 : line.getInt(*f.field);
        if (tryParseInt(text).value_or(0) != want) return false;
        break;
      }
      default:
        if (fileText(line, *f.field) != text) return false;
    }
  }
  return true;
}

// The first four fields come from the line element and the rest from the catalogue entry; compare
// relies on this order when it tests the first four alone.
const LineField kResourceFields[] = {
    {&dehl::Code, false, "Code"},         {&dehl::Quantity, false, "Quantity"}, {&dehl::Remark, false, "Remark"},
    {&dehl::LimitedPrice, false, "LimitedPrice"}, {&dehl::OrdCode, true, "OrdCode"}, {&dehl::Name, true, "Name"},
    {&dehl::Spe, true, "Spe"},           {&dehl::Unit, true, "Unit"},         {&dehl::Price, true, "Price"},
    {&dehl::ResourceType, true, "ResourceType"}};
// Every fee field is read from the line element itself.
const LineField kFeeFields[] = {{&deqf::OrdCode, false, "OrdCode"}, {&deqf::Name, false, "Name"},
                                {&deqf::Unit, false, "Unit"},       {&deqf::Rate, false, "Rate"},
                                {&deqf::Total, false, "Total"},     {&deqf::Remark, false, "Remark"},
                                {&deqf::Formula, false, "Formula"}, {&deqf::FeeID, false, "FeeID"}};

// The file's line tables as the reader looks them up: entries by Variant and by DEID (the last of
// equal keys), catalogue entries by Code (the first).
struct LineTables {
  std::map<std::string, pugi::xml_node> lists;
  std::map<std::int32_t, pugi::xml_node> norms;
  std::map<std::string, pugi::xml_node> catalogue;

  // Lists and norms keep the last element of equal keys, and a DEID that cannot be parsed files
  // under 0. The catalogue's emplace keeps the first entry of each Code. For an unreadable file
  // the node is null and all three maps stay empty.
  explicit LineTables(pugi::xml_node project) {
    for (auto e : project.child("ListTable").children()) lists[e.attribute("Variant").value()] = e;
    for (auto e : project.child("NormTable").children()) norms[tryParseInt(e.attribute("DEID").value()).value_or(0)] = e;
    for (auto e : project.child("ResourceTable").child("ResourceSumTable").children())
      catalogue.emplace(e.attribute("Code").value(), e);
  }
};

// Compares one item's lines with the lines the file gives the element written for it.
void accountLines(const TFBFXDataItem& item, pugi::xml_node element, const char* normElement, const LineTables& file,
                  TableAccount& resources, TableAccount& fees) {
  std::vector<pugi::xml_node> resourceLines, feeLines;
  // Children with any other name are ignored.
  auto take = [&](pugi::xml_node entry, const char* resourceName, const char* feeName) {
    for (auto c : entry.children()) {
      if (std::strcmp(c.name(), resourceName) == 0) resourceLines.push_back(c);
      else if (std::strcmp(c.name(), feeName) == 0) feeLines.push_back(c);
    }
  };
  const std::string variable = element.attribute("Variable").value();
  bool keyed = false;
  // An empty Variable never looks anything up.
  if (auto it = file.lists.find(variable); !variable.empty() && it != file.lists.end()) {
    take(it->second, "ListResourceItem", "ListRateItem");
    keyed = true;
  }
  // The norm lookup applies only to an element named as this section's norm element. Its lines
  // follow any lines taken from ListTable.
  if (std::strcmp(element.name(), normElement) == 0) {
    if (auto it = file.norms.find(tryParseInt(element.attribute("DEID").value()).value_or(0)); it != file.norms.end()) {
      take(it->second, "NormResourceItem", "NormRateItem");
      keyed = true;
    }
  }
  auto compare = [&](const TDataList& lines, const std::vector<pugi::xml_node>& read, std::span<const LineField> fields,
                     bool catalogued, TableAccount& account) {
    account.staged += lines.count();
    for (int i = 0; i < lines.count(); ++i) {
      if (static_cast<size_t>(i) >= read.size()) {
        // A line with no counterpart is blamed on a missing or duplicate key only when neither
        // table gave the element any lines.
        account.leaveOut(keyed ? reason::kLineDiffers : reason::kNoLineKey);
        continue;
      }
      pugi::xml_node entry;
      if (catalogued) {
        // The catalogue entry is looked up by the file line's own Code.
        const auto it = file.catalogue.find(read[static_cast<size_t>(i)].attribute("Code").value());
        if (it != file.catalogue.end()) entry = it->second;
      }
      if (sameLine(lines.item(i), read[static_cast<size_t>(i)], entry, fields)) {
        ++account.applied;
        continue;
      }
      // Re-testing only the line's own fields separates a catalogue mismatch from a line mismatch.
      // Fee lines are tested on all their fields again, so they always get kLineDiffers.
      const bool lineItself = sameLine(lines.item(i), read[static_cast<size_t>(i)], entry,
                                       fields.first(catalogued ? 4 : fields.size()));
      account.leaveOut(catalogued && lineItself ? reason::kCatalogue : reason::kLineDiffers);
    }
  };
  compare(item.normContents(), resourceLines, kResourceFields, true, resources);
  compare(item.feeLines(), feeLines, kFeeFields, false, fees);
}

struct SectionElements {
  TableId id;
  const char* normElement;
};
const SectionElements kSectionNorms[] = {{TableId::JZGC, "ConstructNorm"},
                                         {TableId::JDGC, "ElectromechanicalNorm"},
                                         {TableId::JSGC, "MetalNorm"},
                                         {TableId::CSXM, "MeasureProjectNorm"}};

// The writer gives every row of a bill table one element, in the list's order.
void accountSectionLines(ExchangeReport& report, const std::string& label, const FileTable& t, const TDataList& list,
                         pugi::xml_node table, const LineTables& file) {
  const char* normElement = "";
  // A table missing from kSectionNorms keeps the empty name, which no element name equals, so no
  // norm lookup happens.
  for (const auto& s : kSectionNorms)
    if (s.id == t.id) normElement = s.normElement;
  std::vector<pugi::xml_node> elements;
  collectElements(table, elements);
  const std::string code(tableInfo(t.id).code);
  // Item i is paired with the i-th element in depth-first order.
  TableAccount resources, fees;
  resources.table = label + " " + code + "." + std::string(kNormContentsBlock);
  fees.table = label + " " + code + "." + std::string(kFeeLinesBlock);
  for (int i = 0; i < list.count(); ++i) {
    const auto& item = static_cast<const TFBFXDataItem&>(list.item(i));
    if (static_cast<size_t>(i) < elements.size()) {
      accountLines(item, elements[static_cast<size_t>(i)], normElement, file, resources, fees);
      continue;
    }
    // For items beyond the file's elements, each of their lines counts as staged and is reported
    // missing.
    resources.staged += item.normContents().count();
    fees.staged += item.feeLines().count();
    if (item.normContents().count() > 0) resources.leaveOut(reason::kMissing, item.normContents().count());
    if (item.feeLines().count() > 0) fees.leaveOut(reason::kMissing, item.feeLines().count());
  }
  // An account with no staged lines is left out, and any other replaces an earlier entry of the
  // same name.
  for (const TableAccount* a : {&resources, &fees})
    if (a->staged > 0) report.table(a->table) = *a;
}

std::optional<double> writtenTotal(const pugi::xml_document& doc) {
  // Takes the first element at any depth under CostTable whose Variable is the total's name, and
  // gives none when that element is absent or its Total does not parse.
  const auto row = doc.select_node("/Project/CostTable//*[@Variable='YSST_GCHZ_HJ']").node();
  return row ? tryParseDecimal(row.attribute("Total").value()) : std::nullopt;
}

void addTo(std::optional<double>& sum, std::optional<double> value) {
  // An empty value leaves the sum unchanged; the first value starts it from 0, so totals add up
  // across sub-projects.
  if (value) sum = sum.value_or(0) + *value;
}

}  // namespace

void accountExport(ExchangeReport& report, const std::string& label, const TVnDataBase& database,
                   const fs::path& writtenFile) {
  pugi::xml_document doc;
  const bool readable = loadWritten(writtenFile, doc);
  const LineTables lines(doc.child("Project"));
  for (const auto& t : kFileTables) {
    const TDataList& list = database.list(t.id);
    if (list.count() == 0) continue;  // nothing to write, nothing to account for
    // The label is the file name, so entries read, for example, "1-Name.XML JZGC".
    TableAccount& account = report.table(label + " " + std::string(tableInfo(t.id).code));
    if (!readable) {
      account.staged = list.count();
      // An unreadable file reports every row of every non-empty table as unverifiable.
      account.leaveOut(reason::kUnreadable, list.count());
      continue;
    }
    // A missing path yields a null node, which has no elements, so every row is reported missing.
    const auto table = doc.child("Project").first_element_by_path(t.path);
    accountTable(account, t, list, table);
    if (t.shape == Shape::Items) accountSectionLines(report, label, t, list, table, lines);
  }
  for (const TableId id : kTablesOutside) {
    const int rows = database.list(id).count();
    if (rows == 0) continue;
    TableAccount& account = report.table(label + " " + std::string(tableInfo(id).code));
    account.staged = rows;
    // Every row of a table the format has no place for is left out.
    account.leaveOut(reason::kNotInFormat, rows);
  }
  addTo(report.resultingTotal, projectTotal(database));
  // The declared total is added only when the written file could be parsed; the project's own
  // total is added either way.
  if (readable) addTo(report.declaredTotal, writtenTotal(doc));
}

// ---- Commands ------------------------------------------------------------------------------------

namespace {

constexpr const char* kTenderRefusal = "导出标准接口数据只能在投标工具中使用！";
constexpr const char* kChooseFolder = "请选择要导出的目录";
constexpr const char* kSuccess = "导出标准接口数据成功！";
constexpr int kSummaryLines = 12;  // the rest is in the log

// Rows of the tables the interface file carries.
int exportedRows(const TVnDataBase& database) {
  int rows = 0;
  // Only the tables the file carries count, so a failed sub-project's account lists their rows.
  for (const auto& t : kFileTables) rows += database.list(t.id).count();
  return rows;
}

// Exports every sub-project into folder; the number of files written.
int exportSubProjects(ExchangeHost& host, const fs::path& folder, ExchangeReport& report) {
  AppContext& context = host.context();
  UiPort& ui = host.ui();
  TExportXML exporter(context.folders.exeDir, ProviderProject::of(context));
  int written = 0;
  for (int i = 0; i < host.subProjectCount(); ++i) {
    TSPrjData& sub = host.subProject(i);
    // Sub-projects are numbered from 1, for example "1-Name.XML".
    const std::string fileName = std::to_string(i + 1) + "-" + sub.name() + ".XML";
    // The name comes from the project file: it must not lead out of the chosen folder.
    if (!isPlainFileName(fileName)) {
      ui.info("单项工程名称 [" + sub.name() + "] 不能用作文件名，该单项工程未导出。");
      // The failure is recorded under the file name.
      TableAccount& account = report.table(fileName);
      account.staged = exportedRows(sub.database());
      account.leaveOut("单项工程名称不能用作文件名，未导出", account.staged);
      continue;
    }
    const fs::path file = folder / fileName;
    std::error_code ec;
    if (fs::exists(file, ec)) {
      // Cancelling skips this sub-project without any report entry. Confirming removes the old
      // file, so run's existence check reflects only the new write.
      if (ui.askOkCancel("文件已存在，是否覆盖 [" + file.string() + "] 文件？") != DialogResult::Ok) continue;
      fs::remove(file, ec);
    }
    // The project XML's basic information is copied into the sub-project's database, and the grids
    // are committed, before each run.
    sub.database().basicInfo().assign(host.projectXml().basicInfo());
    host.window().CommitGrids(true, {});
    const auto outcome = exporter.run(sub.database(), file, sub.billGuid());
    if (outcome == TExportXML::Outcome::NoLibrary) {
      logExchangeLines(context.folders.exeDir, "导出标准接口数据：未找到接口库 " + std::string(ExchangeLibrary::kFileName));
      // A missing library ends the loop: later sub-projects are not tried, and the failure is only
      // logged.
      break;
    }
    if (outcome == TExportXML::Outcome::NotWritten) {
      ui.info("文件 [" + file.string() + "] 未能写出，原因见 VARNOKLog.txt。");
      TableAccount& account = report.table(fileName);
      account.staged = exportedRows(sub.database());
      account.leaveOut("接口库未写出文件", account.staged);
      continue;
    }
    // Only a file that exists afterwards is counted and read back.
    ++written;
    accountExport(report, fileName, sub.database(), file);
  }
  return written;
}

}  // namespace

std::optional<ExchangeReport> runExportCommand(ExchangeHost& host) {
  UiPort& ui = host.ui();
  // Export is refused when the tool is in tender mode.
  if (host.context().setInfo.IsTender) {
    ui.info(kTenderRefusal);
    return std::nullopt;
  }
  const std::string chosen = ui.chooseFolder(kChooseFolder, "");
  // An empty choice means the dialog was cancelled.
  if (chosen.empty()) return std::nullopt;

  ExchangeReport report;
  report.direction = "导出";
  report.file = chosen;
  int written = 0;
  try {
    written = exportSubProjects(host, fs::path(chosen), report);
  } catch (const VarnokError& e) {
    // A VarnokError ends the remaining sub-projects, but the report gathered so far is still
    // logged.
    ui.info(e.what());
  }
  logExchangeLines(host.context().folders.exeDir, report.text());
  // Nothing written gives no report, although the log has already been written.
  if (written == 0) return std::nullopt;
  const std::string leftOut = report.leftOutSummary(kSummaryLines);
  ui.info(leftOut.empty() ? std::string(kSuccess)
                          : std::string(kSuccess) + "\n但以下数据接口文件无法容纳，未导出（详见 Log.txt）：\n" + leftOut);
  return report;
}

void runExportTenderListsCommand(ExchangeHost& host) {
  AppContext& context = host.context();
  UiPort& ui = host.ui();
  if (context.setInfo.IsTender) {
    ui.info(kTenderRefusal);
    return;
  }
  const std::string chosen = ui.chooseFolder(kChooseFolder, "");
  if (chosen.empty()) return;
  const fs::path source = context.folders.workDir / "招标清单";
  std::error_code ec;
  // A missing or empty source folder, or a failed status query, ends the command with a message.
  if (!fs::is_directory(source, ec) || fs::is_empty(source, ec)) {
    ui.info("工程中没有招标清单，未导出。");
    return;
  }
  // A second export brings the folder up to date with the lists the project now holds.
  const fs::path target = fs::path(chosen) / "招标清单";
  // The recursive copy overwrites files of the same name, and any failure is reported through ec
  // instead of an exception.
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    ui.info("导出招标清单失败：" + target.string());
    return;
  }
  ui.info("导出成功");
}

}  // namespace varnok
