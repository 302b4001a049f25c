#include "exchange/interface_export.h"

#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <span>

#include "data/project_xml.h"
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
  ExchangeLibrary library(installationFolder_);
  if (!library.loaded() || !library.hasExportL()) return Outcome::NoLibrary;
  {
    // Released before the library goes away.
    InterfacePtr<exchange::IDataPush> holder(TDataPush::create(database, guidText, project_));
    library.exportL(holder.get(), outputPath);
  }
  std::error_code ec;
  return fs::is_regular_file(outputPath, ec) ? Outcome::Written : Outcome::NotWritten;
}

namespace {

namespace reason {
constexpr const char* kBadType = "行类型无效，未写入";
constexpr const char* kNoParentTitle = "缺少上一级标题，无法放入标题层次，未写入";
constexpr const char* kBeforeTitle = "位于第一个标题之前，未写入";
constexpr const char* kNoLevelPlace = "层级在上级中找不到位置，未写入";
constexpr const char* kMissing = "未写入接口文件";
constexpr const char* kUnreadable = "写出的文件无法读回，无法核对";
}  // namespace reason

enum class Shape { Flat, Items, Levels };

// Where the writer puts a table and which of its texts it writes.
struct FileTable {
  TableId id;
  const char* path;
  Shape shape;
  std::span<const FieldDef* const> texts;
};

const FieldDef* const kBasicTexts[] = {&jbxx::OrdCode, &jbxx::Name,   &jbxx::Unit,
                                       &jbxx::Content, &jbxx::Remark, &jbxx::Variable};
const FieldDef* const kItemTexts[] = {&fbfx::OrdCode, &fbfx::Code,     &fbfx::Name,      &fbfx::Attr,
                                      &fbfx::Unit,    &fbfx::Fomulas,  &fbfx::Remark,    &fbfx::Variable,
                                      &fbfx::RateGroup, &fbfx::TechnicalTerm};
const FieldDef* const kLineTexts[] = {&oounit::OrdCode, &oounit::Code,   &oounit::Name,    &oounit::Unit,
                                      &oounit::Quantity, &oounit::Remark, &oounit::Variable};

const FileTable kFileTables[] = {
    {TableId::JBXX, "BasicInforTable", Shape::Flat, kBasicTexts},
    {TableId::JZGC, "ConstructionTable/ConstrucTable", Shape::Items, kItemTexts},
    {TableId::JDGC, "ConstructionTable/ElectromechanicaTable", Shape::Items, kItemTexts},
    {TableId::JSGC, "ConstructionTable/MetalTable", Shape::Items, kItemTexts},
    {TableId::CSXM, "MeasureProjectTable", Shape::Items, kItemTexts},
    {TableId::QTXM, "OtherProjectTable", Shape::Levels, kLineTexts},
    {TableId::LXXM, "SporadicWorkProjectTable", Shape::Levels, kLineTexts},
    {TableId::GCHZ, "CostTable", Shape::Levels, kLineTexts},
};

// A text as the file can carry it: the writer ends attribute values at a NUL byte.
std::string fileText(const TDataItem& item, const FieldDef& f) {
  const std::string_view raw = item.rawText(f);
  return gbkToUtf8(raw.substr(0, raw.find('\0')));
}

// Identifies a row in the file by the texts every element of its table carries.
std::string rowKey(const FileTable& t, const TDataItem& item) {
  switch (t.shape) {
    case Shape::Flat:
      return fileText(item, jbxx::OrdCode) + '\x1f' + fileText(item, jbxx::Name) + '\x1f' +
             fileText(item, jbxx::Variable);
    case Shape::Items:
      return fileText(item, fbfx::OrdCode) + '\x1f' + fileText(item, fbfx::Code) + '\x1f' +
             fileText(item, fbfx::Name);
    case Shape::Levels:
      return fileText(item, oounit::OrdCode) + '\x1f' + fileText(item, oounit::Name) + '\x1f' +
             std::to_string(item.getInt(oounit::Level));
  }
  return {};
}

std::string elementKey(const FileTable& t, pugi::xml_node e) {
  auto a = [&](const char* name) { return std::string(e.attribute(name).value()); };
  switch (t.shape) {
    case Shape::Flat: return a("OrdCode") + '\x1f' + a("Name") + '\x1f' + a("Variable");
    case Shape::Items: return a("OrdCode") + '\x1f' + a("Code") + '\x1f' + a("Name");
    case Shape::Levels: return a("OrdCode") + '\x1f' + a("Name") + '\x1f' + a("Level");
  }
  return {};
}

// Why the writer finds no place for a row, following its placement rules; nullptr when it has one.
class Placement {
 public:
  explicit Placement(Shape shape) : shape_(shape) {}

  const char* next(const TDataItem& item) {
    if (shape_ == Shape::Items) return nextItem(tryParseInt(item.rawText(fbfx::Type)).value_or(0));
    if (shape_ == Shape::Levels) return nextLevel(item.getInt(oounit::Level));
    return nullptr;
  }

 private:
  const char* nextItem(int type) {
    if (type >= 1 && type <= 6) {
      if (type > 1 && !title_[static_cast<size_t>(type - 1)]) return reason::kNoParentTitle;
      title_[static_cast<size_t>(type)] = true;
      anyTitle_ = true;
      return nullptr;
    }
    if (type <= 0) return reason::kBadType;
    return anyTitle_ ? nullptr : reason::kBeforeTitle;
  }

  const char* nextLevel(int level) {
    if (!levels_.empty()) {
      if (levels_.back() == level) {
        levels_.pop_back();
      } else if (levels_.back() > level) {
        bool found = false;
        while (!levels_.empty() && !found) {
          found = levels_.back() == level;
          levels_.pop_back();
        }
        if (!found) return reason::kNoLevelPlace;
      }
    }
    levels_.push_back(level);
    return nullptr;
  }

  Shape shape_;
  bool title_[7] = {};
  bool anyTitle_ = false;
  std::vector<int> levels_;  // levels of the open elements below the table element
};

// XML 1.0 holds no control characters but tab, CR and LF; the writer copies GBK bytes as they are.
bool fileHoldsText(std::string_view raw) {
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n')) return false;
  }
  std::string ignored;
  return tryGbkToUtf8(raw, ignored);
}

void collectElements(pugi::xml_node parent, std::vector<pugi::xml_node>& out) {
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
  for (const auto& e : elements) ++inFile[elementKey(t, e)];

  account.staged = list.count();
  // Rows the writer has a place for claim their elements first, so that a left-out row whose
  // texts repeat a written one's is still told apart.
  Placement placement(t.shape);
  std::vector<const char*> why(static_cast<size_t>(list.count()));
  for (int i = 0; i < list.count(); ++i) why[static_cast<size_t>(i)] = placement.next(list.item(i));
  std::vector<bool> written(static_cast<size_t>(list.count()));
  for (const bool placedFirst : {true, false}) {
    for (int i = 0; i < list.count(); ++i) {
      if ((why[static_cast<size_t>(i)] == nullptr) != placedFirst) continue;
      int& left = inFile[rowKey(t, list.item(i))];
      if (left > 0) {
        --left;
        written[static_cast<size_t>(i)] = true;
      }
    }
  }
  for (int i = 0; i < list.count(); ++i) {
    if (!written[static_cast<size_t>(i)]) {
      const char* r = why[static_cast<size_t>(i)];
      account.leaveOut(r ? r : reason::kMissing);
      continue;
    }
    ++account.applied;
    for (const FieldDef* f : t.texts)
      if (!fileHoldsText(list.item(i).rawText(*f))) ++account.textsNotWritable;
  }
}

std::optional<double> writtenTotal(const pugi::xml_document& doc) {
  const auto row = doc.select_node("/Project/CostTable//*[@Variable='YSST_GCHZ_HJ']").node();
  return row ? tryParseDecimal(row.attribute("Total").value()) : std::nullopt;
}

void addTo(std::optional<double>& sum, std::optional<double> value) {
  if (value) sum = sum.value_or(0) + *value;
}

}  // namespace

void accountExport(ExchangeReport& report, const std::string& label, const TVnDataBase& database,
                   const fs::path& writtenFile) {
  pugi::xml_document doc;
  const bool readable = loadWritten(writtenFile, doc);
  for (const auto& t : kFileTables) {
    const TDataList& list = database.list(t.id);
    if (list.count() == 0) continue;  // nothing to write, nothing to account for
    TableAccount& account = report.table(label + " " + std::string(tableInfo(t.id).code));
    if (!readable) {
      account.staged = list.count();
      if (list.count() > 0) account.leaveOut(reason::kUnreadable, list.count());
      continue;
    }
    accountTable(account, t, list, doc.child("Project").first_element_by_path(t.path));
  }
  addTo(report.resultingTotal, projectTotal(database));
  if (readable) addTo(report.declaredTotal, writtenTotal(doc));
}

// ---- Commands ------------------------------------------------------------------------------------

namespace {

constexpr const char* kTenderRefusal = "导出标准接口数据只能在投标工具中使用！";
constexpr const char* kChooseFolder = "请选择要导出的目录";

// Rows of the tables the interface file carries.
int exportedRows(const TVnDataBase& database) {
  int rows = 0;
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
    const std::string fileName = std::to_string(i + 1) + "-" + sub.name() + ".XML";
    // The name comes from the project file: it must not lead out of the chosen folder.
    if (!isPlainFileName(fileName)) {
      ui.info("单项工程名称 [" + sub.name() + "] 不能用作文件名，该单项工程未导出。");
      TableAccount& account = report.table(fileName);
      account.staged = exportedRows(sub.database());
      account.leaveOut("单项工程名称不能用作文件名，未导出", account.staged);
      continue;
    }
    const fs::path file = folder / fileName;
    std::error_code ec;
    if (fs::exists(file, ec)) {
      if (ui.askOkCancel("文件已存在，是否覆盖 [" + file.string() + "] 文件？") != DialogResult::Ok) continue;
      fs::remove(file, ec);
    }
    sub.database().basicInfo().assign(host.projectXml().basicInfo());
    host.window().CommitGrids(true, {});
    const auto outcome = exporter.run(sub.database(), file, sub.billGuid());
    if (outcome == TExportXML::Outcome::NoLibrary) {
      logExchangeLines(context.folders.exeDir, "导出标准接口数据：未找到接口库 " + std::string(ExchangeLibrary::kFileName));
      break;
    }
    if (outcome == TExportXML::Outcome::NotWritten) {
      ui.info("文件 [" + file.string() + "] 未能写出，原因见 VARNOKLog.txt。");
      TableAccount& account = report.table(fileName);
      account.staged = exportedRows(sub.database());
      account.leaveOut("接口库未写出文件", account.staged);
      continue;
    }
    ++written;
    accountExport(report, fileName, sub.database(), file);
  }
  return written;
}

}  // namespace

std::optional<ExchangeReport> runExportCommand(ExchangeHost& host) {
  UiPort& ui = host.ui();
  if (host.context().setInfo.IsTender) {
    ui.info(kTenderRefusal);
    return std::nullopt;
  }
  const std::string chosen = ui.chooseFolder(kChooseFolder, "");
  if (chosen.empty()) return std::nullopt;

  ExchangeReport report;
  report.direction = "导出";
  report.file = chosen;
  int written = 0;
  try {
    written = exportSubProjects(host, fs::path(chosen), report);
  } catch (const VarnokError& e) {
    ui.info(e.what());
  }
  logExchangeLines(host.context().folders.exeDir, report.text());
  if (written == 0) return std::nullopt;
  ui.info("导出标准接口数据成功！");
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
  if (!fs::is_directory(source, ec) || fs::is_empty(source, ec)) {
    ui.info("工程中没有招标清单，未导出。");
    return;
  }
  // A second export brings the folder up to date with the lists the project now holds.
  const fs::path target = fs::path(chosen) / "招标清单";
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    ui.info("导出招标清单失败：" + target.string());
    return;
  }
  ui.info("导出成功");
}

}  // namespace varnok
