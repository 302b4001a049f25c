#include "exchange/interface_import.h"

#include <pugixml.hpp>
#include <strings.h>

#include <fstream>
#include <iterator>

#include "exchange/data_provider.h"
#include "exchange/exchange_library.h"
#include "exchange/import_run.h"
#include "exchange/interface_commands.h"
#include "shell/decrypt_code.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/log.h"
#include "shell/safe_file.h"

namespace varnok {

namespace fs = std::filesystem;

bool TImportXML::run(TVnDataBase& database, const fs::path& xmlPath, bool tenderMode, ExchangeReport& report) {
  const fs::path staging = context_.folders.exeDir / kStagingFileName;
  // Released in reverse order: the exterior (the library deletes its staging file), the library,
  // the busy window; then a staging file a refused conversion left behind.
  struct Cleanup {
    UiPort& ui;
    const fs::path& staging;
    bool busy = false;
    ~Cleanup() {
      if (busy) ui.busyClose();
      std::error_code ec;
      fs::remove(staging, ec);
    }
  } cleanup{ui_, staging};

  ExchangeLibrary library(context_.folders.exeDir);
  if (!library.loaded()) return false;
  ui_.busyShow("正在查询接口.....", 100);
  cleanup.busy = true;
  if (!library.hasExterior()) return false;

  InterfacePtr<TDataPush> holder(TDataPush::create(database, "", ProviderProject::of(context_)));
  ui_.busySetTitle("正在准备数据.......");
  ui_.busyStep(5);

  ImportOptions options = ImportOptions::from(context_);
  options.tender = tenderMode;
  const std::string basis = context_.prjAttri ? utf8ToGbk(context_.prjAttri->Basis) : std::string();
  const std::string guid = context_.prjAttri ? context_.prjAttri->ProjectGuid : std::string();
  InterfacePtr<exchange::I_Exterior> exterior;
  try {
    exterior.reset(library.exterior(holder.get(), xmlPath, basis, guid, tenderMode));
    ui_.busySetTitle("准备导入数据......");
    TImport(database, *exterior, options, ui_, report).run();
  } catch (const EImportException& e) {
    ui_.info(e.what(), "提示");
    return false;
  }
  ui_.info("导入成功!", "提示");
  return true;
}

bool isPlainInterfaceText(std::string_view bytes) {
  std::string_view body = bytes;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  while (!body.empty() && static_cast<unsigned char>(body.front()) <= ' ') body.remove_prefix(1);
  return !body.empty() && body.front() == '<';
}

std::string decryptInterfaceFile(const fs::path& exeDir, std::string_view bytes) {
  if (isPlainInterfaceText(bytes)) return std::string(bytes);
  return decryptCode(exeDir, bytes);
}

std::string interfaceFileIdentity(const fs::path& xmlFile) {
  pugi::xml_document doc;
  if (!doc.load_file(xmlFile.c_str())) return {};
  pugi::xml_node item = doc.document_element().child("AttributeTable").first_child();
  while (item && item.type() != pugi::node_element) item = item.next_sibling();
  pugi::xml_attribute id = item.attribute("GUID");
  for (auto a = item.first_attribute(); !id && a; a = a.next_attribute())
    if (::strcasecmp(a.name(), "GUID") == 0) id = a;
  return std::string(trimmed(id.value()));
}

namespace {

constexpr const char* kCommandTitle = "导入标准接口数据";
constexpr const char* kTenderFilter = "招标文件(*.招标清单)|*.招标清单";
constexpr const char* kBidFilter = "投标文件(*.组价文件)|*.组价文件";
constexpr const char* kMissingFile = "文件不存在,不能导入!";
constexpr const char* kUndecryptable = "文件无法解密,不能导入!";
constexpr const char* kForeignFile = "投标组价文件与招标xml的唯一标识不匹配，不能导入!";
constexpr const char* kTenderListFolder = "招标清单";

std::string readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw VarnokError("无法读取文件 " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GUID texts name the same bill whatever the case of their letters.
bool sameIdentity(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The bill the sub-project was filled from, on the sub-project and in its "sprj" element.
void storeIdentity(ExchangeHost& host, int current, const std::string& identity) {
  host.subProject(current).setBillGuid(identity);
  const fs::path xml = host.context().folders.workDir / kProjectXmlName;
  auto entries = readSubProjectList(xml);
  if (current >= static_cast<int>(entries.size())) return;
  entries[static_cast<size_t>(current)].qdguid = identity;
  writeSubProjectList(xml, entries);
}

// Tender mode keeps the delivered file as the tender's interface data and in the tender lists.
// The list is a second name of the interface data, not a second copy: both are only ever replaced.
void keepTenderCopies(const fs::path& delivered, const fs::path& workDir) {
  const fs::path data = workDir / "ZB.xml";
  const fs::path list = workDir / kTenderListFolder / delivered.filename();
  for (const fs::path& target : {data, list}) {
    std::error_code ec;
    // A list picked from the project's own tender lists is already where it belongs.
    if (fs::equivalent(delivered, target, ec)) continue;
    fs::create_directories(target.parent_path(), ec);
    try {
      if (target == list) linkFileSafely(data, target);
      else copyFileSafely(delivered, target);
    } catch (const VarnokError&) {
      throw VarnokError("无法复制招标文件到 " + target.string());
    }
  }
}

}  // namespace

std::optional<ExchangeReport> runImportCommand(ExchangeHost& host) {
  AppContext& context = host.context();
  UiPort& ui = host.ui();
  const int current = host.currentSubProject();
  if (current < 0 || current >= host.subProjectCount()) return std::nullopt;
  const bool tender = context.setInfo.IsTender;
  const fs::path& exeDir = context.folders.exeDir;
  const fs::path& workDir = context.folders.workDir;

  const std::string chosen = ui.chooseOpenFile(kCommandTitle, tender ? kTenderFilter : kBidFilter, "");
  if (chosen.empty()) return std::nullopt;
  const fs::path file(chosen);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    ui.info(kMissingFile, "提示");
    return std::nullopt;
  }
  if (!fs::is_regular_file(exeDir / ExchangeLibrary::kFileName, ec)) return std::nullopt;

  const fs::path decrypted = workDir / kDecryptedFileName;
  // The decrypted file lives only as long as the command: it is not part of the project.
  struct RemoveDecrypted {
    const fs::path& path;
    ~RemoveDecrypted() {
      std::error_code e;
      fs::remove(path, e);
    }
  } removeDecrypted{decrypted};
  // A plain interface file is read where it lies: a copy of it would only be written and deleted.
  fs::path source = file;
  {
    const std::string bytes = readWholeFile(file);
    if (!isPlainInterfaceText(bytes)) {
      const std::string xml = decryptCode(exeDir, bytes);
      if (xml.empty()) {
        ui.info(kUndecryptable, "提示");
        return std::nullopt;
      }
      writeFileSafely(decrypted, xml);
      source = decrypted;
    }
  }

  // A bid file must come from this sub-project's tender; the check runs before anything changes.
  TSPrjData& subProject = host.subProject(current);
  const std::string identity = interfaceFileIdentity(source);
  if (!identity.empty() && !tender && !sameIdentity(identity, subProject.billGuid())) {
    ui.info(kForeignFile, "提示");
    return std::nullopt;
  }

  ExchangeReport report;
  report.direction = "导入";
  report.file = file.string();
  IChildD& window = host.window();
  window.CommitGrids(true, {});
  bool imported = false;
  try {
    imported = TImportXML(context, ui).run(subProject.database(), source, tender, report);
  } catch (...) {
    // The grids show the lists again whatever became of the import, so that a later commit never
    // writes stale grids over lists the import has changed.
    window.RefreshGrids();
    throw;
  }
  window.RefreshGrids();
  if (!imported) return std::nullopt;

  if (tender) {
    // Only a file that was imported becomes the sub-project's bill.
    if (!identity.empty()) storeIdentity(host, current, identity);
    keepTenderCopies(file, workDir);
  }
  if (context.settings.IsImportJBXX > 0) {
    host.projectXml().basicInfo().assign(subProject.database().basicInfo());
    host.refreshBasicInfo();
  }
  logExchangeLines(exeDir, report.text());
  return report;
}

}  // namespace varnok
