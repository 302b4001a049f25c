/*
 * Reads tender details from the two XML files a tender can carry. loadXml turns the raw bytes into
 * UTF-8 and parses them, throwing VarnokError that names the file on failure.
 * readTenderConfiguration takes version and identifier from the root attributes, then tenderee,
 * name and code from the first "zb" summary group, and the package file name from the attachments.
 * readProjectInfoXml fills the same three identity fields from MarkCode/Content pairs and leaves
 * the other fields as they were.
 */
#include "package/tender_config.h"

#include <pugixml.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "data/project_xml.h"
#include "shell/encoding.h"
#include "shell/errors.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// The tender platform writes GB2312 as often as UTF-8, now and then UTF-16, and not always with a
// declaration; the XML reader gets UTF-8 whatever came, so every text taken from it is UTF-8.
pugi::xml_document loadXml(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw VarnokError(fmt::format("无法读取{}", file.filename().string()));
  // The whole file is read into memory before conversion.
  const std::string bytes = xmlBytesToUtf8(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  pugi::xml_document doc;
  // The encoding is given as UTF-8 because the bytes were already converted, so the file's own
  // declaration does not steer the parse.
  const auto result = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result || !doc.document_element())
    throw VarnokError(fmt::format("{}格式错误：{}", file.filename().string(), result.description()));
  return doc;
}

// Skips comments, text and other non-element children; with no element child it returns a null
// node, whose children are empty, so callers' loops just do nothing.
pugi::xml_node firstElement(pugi::xml_node n) {
  for (auto c : n.children())
    if (c.type() == pugi::node_element) return c;
  return {};
}

}  // namespace

TenderInfo readTenderConfiguration(const fs::path& file) {
  const auto doc = loadXml(file);
  const auto root = doc.document_element();
  TenderInfo info;
  // A missing attribute gives an empty string.
  info.version = root.attribute("version").value();
  info.addVersion = root.attribute("addversion").value();
  info.identifier = root.attribute("prjguid").value();

  const auto summaries = root.child("Summarys");
  if (!summaries) throw VarnokError("Configuration.xml中没有Summarys节点");
  for (auto group : summaries.children()) {
    // Only the first element whose Token is "zb" is looked at; the break ends the loop after it
    // even when it yields nothing.
    if (group.type() != pugi::node_element || std::string_view(group.attribute("Token").value()) != "zb") continue;
    // The items sit inside the group's first child element, not directly under the group.
    for (auto item : firstElement(group).children()) {
      const std::string_view token = item.attribute("Token").value();
      const char* value = item.attribute("Value").value();
      if (token == "ZB_Prj_Zbr") info.tenderee = value;
      if (token == "ZB_Prj_ProjectName") info.projectName = value;
      if (token == "ZB_Prj_ProjectCode") info.projectCode = value;
    }
    break;
  }
  const auto attachments = root.child("Attachments");
  if (!attachments) throw VarnokError("Configuration.xml中没有Attachments节点");
  for (auto item : firstElement(attachments).children())
    if (std::string_view(item.attribute("Token").value()) == "招标工程量清单QX") {
      info.packageFileName = item.attribute("Value").value();
      break;
    }
  // An empty name passes, meaning no package; a non-empty one must pass isPlainFileName before it
  // is joined to a folder path.
  if (!info.packageFileName.empty() && !isPlainFileName(info.packageFileName))
    throw VarnokError("招标工程量清单文件名无效：" + info.packageFileName);
  return info;
}

void readProjectInfoXml(const fs::path& file, TenderInfo& info) {
  const auto doc = loadXml(file);
  for (auto n : doc.document_element().children()) {
    // Written as attributes by the platform; older files have them as child elements.
    const auto field = [&n](const char* name) {
      const auto a = n.attribute(name);
      // The attribute takes precedence over a child element of the same name; with neither, the
      // field is empty.
      return std::string_view(a ? a.value() : n.child_value(name));
    };
    const std::string_view mark = field("MarkCode");
    const std::string content(field("Content"));
    // A later node with the same mark overwrites an earlier one, and marks that never appear leave
    // the caller's values unchanged.
    if (mark == "Prj_ProjectName") info.projectName = content;
    if (mark == "Prj_TendereeNo") info.projectCode = content;
    if (mark == "Prj_BuildCompany") info.tenderee = content;
  }
}

}  // namespace varnok
