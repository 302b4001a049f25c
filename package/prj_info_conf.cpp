/*
 * Keeps two fixed tables that pair a basic-information variable with the token it is published
 * under, one table for the tender side and one for the bid side. defaultPrjInfoConf writes both
 * tables as root/projectinfo/zbinfo and tbinfo, with one "node" element per row that carries token
 * and source attributes. readPrjInfoConf reads a file of that shape back into source→token maps,
 * so a file written by the first gives maps matching the tables. Both tables are function-local
 * statics, built once on first use.
 */
#include "package/prj_info_conf.h"

#include <pugixml.hpp>

#include <sstream>

#include "shell/errors.h"

namespace varnok {
namespace fs = std::filesystem;

const std::vector<PublishedInfo>& tenderPublishedInfo() {
  // The tender side names the project and its owner as the tender platform does.
  static const std::vector<PublishedInfo> rows = {
      {"JBXX_GCSX_GCMC", "ZB_Prj_ProjectName"}, {"JBXX_GCSX_HTBH", "ZB_Prj_ProjectCode"},
      {"JBXX_ZB_ZBR", "ZB_Prj_Zbr"},            {"JBXX_ZB_ZBDL", "ZB_Prj_Zbdl"},
      {"JBXX_ZB_JSDD", "ZB_Prj_Jsdd"},          {"JBXX_ZB_JHGQ", "ZB_Prj_Jhgq"},
      {"JBXX_ZB_ZLYQ", "ZB_Prj_Zlyq"},          {"JBXX_ZB_SF", "ZB_Prj_Sfl"},
      {"JBXX_ZB_XF", "ZB_Prj_Xfl"},
  };
  return rows;
}

const std::vector<PublishedInfo>& bidPublishedInfo() {
  // Each row is brace-initialized in PublishedInfo member order: source first, then token.
  static const std::vector<PublishedInfo> rows = {
      {"JBXX_TB_TBR", "TB_Prj_Tbr"},     {"JBXX_TB_FDDBR", "TB_Prj_Fddbr"}, {"JBXX_TB_TBBZJ", "TB_Prj_Tbbzj"},
      {"JBXX_TB_TBGQ", "TB_Prj_Tbgq"},   {"JBXX_TB_ZLMB", "TB_Prj_Zlmb"},   {"JBXX_TB_XMJL", "TB_Prj_Xmjl"},
      {"JBXX_TB_XMJLZZ", "TB_Prj_Xmjlzz"}, {"JBXX_TB_QYZZ", "TB_Prj_Qyzz"}, {"YSST_GCHZ_HJ", "TB_Prj_Tbzj"},
  };
  return rows;
}

std::string defaultPrjInfoConf() {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto info = doc.append_child("root").append_child("projectinfo");
  // Each group gets its rows in table order, with the token attribute before source.
  const auto add = [&info](const char* name, const std::vector<PublishedInfo>& rows) {
    auto group = info.append_child(name);
    for (const auto& r : rows) {
      auto n = group.append_child("node");
      n.append_attribute("token") = r.token;
      n.append_attribute("source") = r.source;
    }
  };
  add("zbinfo", tenderPublishedInfo());
  add("tbinfo", bidPublishedInfo());
  std::ostringstream out;
  // Indented by two spaces, written as UTF-8, with the declaration node appended above kept at the
  // top.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

PrjInfoMaps readPrjInfoConf(const fs::path& file) {
  std::error_code ec;
  // A missing path and a path that is a directory both give the "missing" message.
  if (!fs::is_regular_file(file, ec)) throw VarnokError("安装目录中缺少" + std::string(kPrjInfoConfName));
  pugi::xml_document doc;
  // The document_element test also rejects a parse that succeeds but holds no element.
  if (const auto r = doc.load_file(file.c_str()); !r || !doc.document_element())
    throw VarnokError(std::string(kPrjInfoConfName) + "已损坏，无法读取");
  PrjInfoMaps maps;
  // A missing projectinfo or group element gives a null node whose children are empty, so the
  // result is empty maps rather than an error.
  const auto info = doc.document_element().child("projectinfo");
  const auto collect = [&info](const char* name, std::map<std::string, std::string>& map) {
    for (auto n : info.child(name).children()) {
      const std::string source = n.attribute("source").value();
      // Nodes without a source are skipped, and on a duplicate source the first token is kept; a
      // missing token attribute gives an empty string.
      if (!source.empty()) map.emplace(source, n.attribute("token").value());
    }
  };
  collect("zbinfo", maps.tender);
  collect("tbinfo", maps.bid);
  return maps;
}

}  // namespace varnok
