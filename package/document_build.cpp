/*
 * Assembles a tender or bid document. It checks that the package and PDF exist, copies the tender
 * interface data beside the project, rewrites the installation's BusConf.xml to describe this
 * document, lists every file including the tender bill folder, and hands the list to the archive
 * worker. fillBusConf must run before archiving, because the BusConf.xml it saves is one of the
 * packed items. Setup failures return a message before anything is archived; archive failures
 * return a message led by kArchiveFailedMessage.
 */
#include "package/document_build.h"

#include <pugixml.hpp>

#include <sstream>
#include <strings.h>

#include "package/archive_thread.h"
#include "package/bus_conf.h"
#include "package/prj_info_conf.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/installation.h"
#include "shell/safe_file.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

constexpr const char* kTenderListFolder = "招标清单";

// Reuses the attribute when present, so existing attributes keep their place and are not
// duplicated.
void setAttribute(pugi::xml_node node, const char* name, const std::string& value) {
  auto a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a = value.c_str();
}

void describeFile(pugi::xml_node file, const std::string& name, const std::string& type, const std::string& description) {
  setAttribute(file, "name", name);
  setAttribute(file, "location", "");
  setAttribute(file, "type", type);
  setAttribute(file, "description", description);
}

// The n-th "file" element of "files" (0-based), made when the installation's file has fewer.
pugi::xml_node fileElement(pugi::xml_node files, int n) {
  int i = 0;
  for (auto f : files.children("file"))
    if (i++ == n) return f;
  pugi::xml_node f;
  // Appends as many elements as are missing: with one existing file and n = 2, i leaves the first
  // loop at 1, two elements are appended, and the second of them (index 2) is returned.
  for (; i <= n; ++i) f = files.append_child("file");
  return f;
}

int fileCount(pugi::xml_node files) {
  int n = 0;
  for ([[maybe_unused]] auto f : files.children("file")) ++n;
  return n;
}

// The same path serves as the copy's destination and as the packed item, so the two always agree.
fs::path interfaceCopy(const DocumentBuild& b) { return b.projectDir / (b.projectName + ".xml"); }

}  // namespace

void fillBusConf(const DocumentBuild& b) {
  const PrjInfoMaps maps = readPrjInfoConf(b.exeDir / kPrjInfoConfName);
  // The tender flag chooses which token map from PrjInfoConf.xml translates reference numbers.
  const auto& map = b.tender ? maps.tender : maps.bid;

  ensureBusConf(b.exeDir);
  const fs::path file = b.exeDir / kBusConfName;
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str()) || !doc.document_element())
    throw VarnokError(std::string(kBusConfName) + "已损坏，无法读取");
  auto root = doc.document_element();
  // Only a tender sets prjname; a bid keeps whatever name the file already holds.
  if (b.tender) setAttribute(root, "prjname", b.projectName);
  setAttribute(root, "companyname", b.companyName);
  setAttribute(root, "prjjjgf", readPrjjjgf(b.exeDir));

  auto files = root.child("files");
  if (!files) files = root.append_child("files");
  // Slots 0 and 1 are overwritten by position, package then PDF; the package's type comes from its
  // own extension.
  describeFile(fileElement(files, 0), b.package.filename().string(), b.package.extension().string(), "");
  describeFile(fileElement(files, 1), b.pdf.filename().string(), ".pdf", "");
  if (b.tender) {
    pugi::xml_node xml;
    for (auto f : files.children("file"))
      if (::strcasecmp(f.attribute("type").value(), ".xml") == 0) {
        xml = f;
        break;
      }
    if (!xml) xml = files.append_child("file");
    describeFile(xml, b.projectName + ".xml", ".xml", kInterfaceDataDescription);
  }
  // The count is recomputed from the elements actually present, so extra elements inherited from
  // the installation's file are counted too.
  setAttribute(files, "count", std::to_string(fileCount(files)));

  // Only the last projectinfo child (matched without regard to case) is removed; the new one is
  // appended at the end of the root.
  pugi::xml_node last;
  for (auto c : root.children())
    if (::strcasecmp(c.name(), "projectinfo") == 0) last = c;
  if (last) root.remove_child(last);
  auto info = root.append_child("projectinfo").append_child(b.tender ? "zbinfo" : "tbinfo");
  for (const auto& row : b.basicInfo) {
    // A tender publishes rows whose FlagLock is "0" or "1", a bid only "2"; rows with no reference
    // number or no token in the map are skipped.
    const bool qualifies = b.tender ? row.flagLock == "0" || row.flagLock == "1" : row.flagLock == "2";
    if (!qualifies || row.variable.empty()) continue;
    const auto token = map.find(row.variable);
    if (token == map.end()) continue;
    auto node = info.append_child("node");
    node.append_attribute("token") = token->second.c_str();
    node.append_attribute("value") = row.content.c_str();
  }

  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  writeFileSafely(file, out.str());
}

DocumentBuildResult buildDocument(const DocumentBuild& b, const std::function<void(int)>& onPercent) {
  DocumentBuildResult result;
  std::vector<PackItem> items;
  try {
    if (!isRegularFile(b.package)) throw VarnokError("工程文件 " + b.package.string() + " 不存在");
    if (!isRegularFile(b.pdf)) throw VarnokError("标书PDF " + b.pdf.string() + " 不存在");
    items.push_back({b.package, b.package.filename().string()});
    items.push_back({b.pdf, b.pdf.filename().string()});
    if (b.tender) {
      const fs::path source = b.workDir / "ZB.xml";
      if (!isRegularFile(source)) throw VarnokError("工程中没有招标标准接口数据(ZB.xml)");
      copyFileSafely(source, interfaceCopy(b));
      items.push_back({interfaceCopy(b), interfaceCopy(b).filename().string()});
    }
    fillBusConf(b);
    items.push_back({b.exeDir / kBusConfName, kBusConfName});
    // The tender bill folder's items are added last, after BusConf.xml has been filled.
    for (auto& item : folderItems(b.workDir, b.workDir / kTenderListFolder)) items.push_back(std::move(item));
  } catch (const std::exception& e) {
    result.message = e.what();
    return result;
  }
  std::string failure;
  // Checked before archiving so a failure message can say whether an earlier document of that name
  // still exists.
  const bool hadDocument = isRegularFile(b.document);
  if (!runDocumentArchive(items, b.document, b.password, onPercent, &failure)) {
    // The worker's text leads with the same words; the reason goes on the next line.
    const std::string lead = kArchiveFailedMessage;
    // Strips the lead only when the failure text starts with it, so the message is the lead, a
    // newline and the bare reason, without the lead repeated.
    if (failure.rfind(lead, 0) == 0) failure.erase(0, lead.size());
    result.message = lead + "\n" + failure;
    if (hadDocument) result.message += "\n原有的" + b.document.filename().string() + "未改变。";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace varnok
