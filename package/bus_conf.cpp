/*
 * Creates and edits the BusConf.xml descriptor in the installation folder through pugixml, and
 * reads back which package and PDF a document's copy names. ensureBusConf writes the default
 * template only when the file is absent. writeBusConfIdentity calls it before loading, so there is
 * always a file to edit, then saves through writeFileSafely. deliveredFiles only reads and returns
 * empty names when the file does not load.
 */
#include "package/bus_conf.h"

#include <pugixml.hpp>

#include <fmt/format.h>

#include <sstream>

#include "data/project_xml.h"
#include "shell/errors.h"
#include "shell/installation.h"
#include "shell/safe_file.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// A declaration is added only when the document does not already start with one, so repeated saves
// never stack declarations; output is UTF-8 with two-space indentation.
std::string save(pugi::xml_document& doc) {
  if (doc.first_child().type() != pugi::node_declaration) {
    auto decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace

std::string defaultBusConf(const std::string& prjjjgf) {
  // Built as a document so that the value is escaped as XML needs.
  pugi::xml_document doc;
  doc.load_string(
      "<bus prjversion=\"1\" prjname=\"\" companyname=\"\" prjid=\"\" version=\"1.0.0.1\" prjlawer=\"\" prjzjy=\"\" "
      "prjjjgf=\"\"> <files count=\"2\"> <file name=\"\" location=\"\" type=\".QX\" description=\"\"/> <file "
      "name=\"\" location=\"\" type=\".pdf\" description=\"\"/> </files> </bus>");
  // The value is set through the attribute API after loading the fixed template, so characters
  // such as quotes or ampersands in prjjjgf are escaped on save.
  doc.document_element().attribute("prjjjgf") = prjjjgf.c_str();
  return save(doc);
}

void ensureBusConf(const fs::path& exeDir) {
  std::error_code ec;
  // With the error_code overload a failed existence check does not throw; it returns false, so the
  // default file is written.
  if (!fs::exists(exeDir / kBusConfName, ec)) writeFileSafely(exeDir / kBusConfName, defaultBusConf(readPrjjjgf(exeDir)));
}

void writeBusConfIdentity(const fs::path& exeDir, const std::string& version, const std::string& identifier,
                          const std::string& projectName) {
  ensureBusConf(exeDir);
  const fs::path file = exeDir / kBusConfName;
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str()) || !doc.document_element())
    throw VarnokError(fmt::format("{}无法读取", kBusConfName));
  auto root = doc.document_element();
  // Appends the attribute when the root lacks it, so an older file missing any of the four still
  // ends up with all of them.
  const auto set = [&root](const char* name, const std::string& value) {
    auto a = root.attribute(name);
    if (!a) a = root.append_attribute(name);
    a = value.c_str();
  };
  set("prjversion", version);
  set("prjid", identifier);
  set("prjname", projectName);
  set("prjjjgf", readPrjjjgf(exeDir));
  writeFileSafely(file, save(doc));
}

DeliveredFiles deliveredFiles(const fs::path& busConf) {
  DeliveredFiles out;
  pugi::xml_document doc;
  if (!doc.load_file(busConf.c_str())) return out;
  bool havePackage = false, havePdf = false;
  // A document without a root element yields an empty node with no children, so nothing is found.
  for (auto group : doc.document_element().children())
    for (auto file : group.children()) {
      const std::string_view type = file.attribute("type").value();
      const std::string name = file.attribute("name").value();
      // Only the first element of each type counts: if its name is not a plain file name the field
      // stays empty, and a later element of that type is not used instead.
      if (!havePackage && type == ".QX") {
        havePackage = true;
        if (isPlainFileName(name)) out.package = name;
      } else if (!havePdf && type == ".pdf") {
        havePdf = true;
        if (isPlainFileName(name)) out.pdf = name;
      }
    }
  return out;
}

}  // namespace varnok
