/*
 * Reads and writes the project XML file, where the basic-information list, the specialty-item
 * list, the sub-project list and the review marks each live in one child element of the root. The
 * list readers and specialtyFileNames go through tryLoad and give up quietly on a missing or
 * unparsable file. Writers and readSubProjectList go through loadForWriting, which creates a
 * missing file from the skeleton and raises VarnokError on one that cannot be parsed, so a damaged
 * file is never replaced. Each writer loads the whole document, swaps in a fresh list element
 * through replaceReadList, rebuilds it and saves the document text. TVnXmlDataBase binds the two
 * record lists to one path and routes load and save calls to them.
 */
#include "data/project_xml.h"
#include "data/review_marks.h"

#include <pugixml.hpp>

#include <fmt/format.h>

#include <sstream>
#include <string>

#include "data/records.h"
#include "shell/errors.h"
#include "shell/guid.h"
#include "shell/numbers.h"
#include "shell/safe_file.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Reading keeps going past a damaged file; writing must not replace one.
bool tryLoad(pugi::xml_document& doc, const fs::path& file) {
  // The error_code overload makes a missing path, a folder or an entry that cannot be checked
  // return false instead of throwing.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  // Both a parse failure and a document with no root element count as unreadable, so callers may
  // use document_element() without checking it.
  return static_cast<bool>(doc.load_file(file.c_str(), pugi::parse_default, pugi::encoding_auto)) &&
         doc.document_element();
}

// The file is created first, so the error below is raised only for a file that exists but cannot
// be parsed or has no root element.
pugi::xml_document loadForWriting(const fs::path& file) {
  ensureProjectXml(file);
  pugi::xml_document doc;
  if (!tryLoad(doc, file)) throw VarnokError(fmt::format("工程文件{}无法读取", file.filename().string()));
  return doc;
}

void save(pugi::xml_document& doc, const fs::path& file) {
  // Files written by other tools may lack the declaration; ours always carry it.
  if (doc.first_child().type() != pugi::node_declaration) {
    auto decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
  }
  // The whole document is serialised into memory as UTF-8 with two-space indentation and handed to
  // writeFileIfChanged as one text.
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  writeFileIfChanged(file, out.str());
}

// A fresh, empty list element in the place of the one the readers take (the root's first child of
// exactly that name), so that what is saved is what is read next; appended when there is none.
// Other elements of the name stay as they are: a damaged file loses nothing by being saved.
pugi::xml_node replaceReadList(pugi::xml_node root, std::string_view name) {
  // Copied into a std::string because pugixml takes zero-terminated names, and a string_view need
  // not end in one.
  const std::string element(name);
  const auto read = root.child(element.c_str());
  if (!read) return root.append_child(element.c_str());
  // Inserting before the old element keeps its position, so root.child(name) finds the fresh one
  // next time; e.g. with children jbxxs, sprjs, jbxxs, only the first jbxxs is replaced and the
  // second stays where it is.
  const auto fresh = root.insert_child_before(element.c_str(), read);
  root.remove_child(read);
  return fresh;
}

// A value every attribute of a list element must have; a missing one spoils the element.
struct AttributeReader {
  pugi::xml_node node;
  // Starts true and is only ever cleared, so one reader serves exactly one element and reports
  // whether every attribute it was asked for was good.
  bool ok = true;
  // A present but empty attribute is accepted; only a missing one clears ok, and it then reads as
  // empty text.
  std::string text(const char* name) {
    const auto a = node.attribute(name);
    if (!a) ok = false;
    return a.value();
  }
  // A missing attribute, or one that tryParseInt rejects, clears ok and reads as 0.
  std::int32_t integer(const char* name) {
    const auto a = node.attribute(name);
    const auto v = a ? tryParseInt(a.value()) : std::nullopt;
    if (!v) ok = false;
    return v.value_or(0);
  }
  // A missing attribute, or one that parseGuid rejects, clears ok and reads as a default TGUID.
  TGUID guid(const char* name) {
    const auto a = node.attribute(name);
    const auto g = a ? parseGuid(a.value()) : std::nullopt;
    if (!g) ok = false;
    return g.value_or(TGUID{});
  }
};

// Common frame of the two lists: clears and refills the list from the element's children, each
// child filled by `fill`, which reports whether every attribute was read.
template <typename Fill>
bool loadList(TDataList& list, const fs::path& file, const char* listName, Fill fill) {
  pugi::xml_document doc;
  // A missing or unreadable file returns here, before clear, so the list keeps what it held.
  if (!tryLoad(doc, file)) return false;
  const auto listNode = doc.document_element().child(listName);
  // The same holds for a file without the list element.
  if (!listNode) return false;
  // From here the list is replaced even if no child reads completely; e.g. an element whose two
  // children both lack "flaglock" leaves the list empty and the result false.
  list.clear();
  bool any = false;
  for (auto child : listNode.children()) {
    // Text, comment and other non-element children are skipped, while element children of any name
    // are read.
    if (child.type() != pugi::node_element) continue;
    // The item is added before it is filled, so fill writes into a list item; an incomplete one is
    // removed again, and the next child takes the same index.
    const int i = list.add();
    AttributeReader in{child};
    fill(list.item(i), in);
    if (in.ok)
      any = true;
    else
      list.remove(i);
  }
  // True only when at least one child was kept.
  return any;
}

}  // namespace

void ensureProjectXml(const fs::path& file) {
  std::error_code ec;
  // An existing file is left as it is, whatever its content; a failed existence check counts as
  // missing.
  if (fs::exists(file, ec)) return;
  // create_directories throws on failure; a bare file name has no folder to create.
  if (!file.parent_path().empty()) fs::create_directories(file.parent_path());
  // The declaration and the skeleton root are written as two lines, each ending in CRLF.
  writeFileSafely(file, std::string(kDeclaration) + "\r\n" + std::string(kProjectXmlSkeleton) + "\r\n");
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Both slash kinds are refused on every platform, as is an embedded NUL, which would end the
  // name early wherever it is passed as a C string.
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  // A drive prefix such as "C:" names another folder on the system the package came from.
  return name.find(':') == std::string_view::npos;
}

bool TJBXXXmlDataList::loadFromXml(const fs::path& file) {
  // All nine attributes must be present, with flaglock parsing as an integer and uid as a GUID, or
  // the element is dropped.
  return loadList(*this, file, "jbxxs", [](TDataItem& item, AttributeReader& in) {
    item.setText(jbxx::OrdCode, in.text("ordcode"));
    item.setText(jbxx::Name, in.text("sname"));
    item.setText(jbxx::Unit, in.text("sunit"));
    item.setText(jbxx::Content, in.text("content"));
    item.setText(jbxx::Remark, in.text("remark"));
    item.setText(jbxx::Variable, in.text("referencenum"));
    item.setText(jbxx::Required, in.text("required"));
    item.setInt(jbxx::Flaglock, in.integer("flaglock"));
    item.setGuid(jbxx::UID, in.guid("uid"));
  });
}

// Each item gets all nine attributes that loadFromXml requires, with flaglock written in decimal
// and the UID written through guidToString.
void TJBXXXmlDataList::saveToXml(const fs::path& file) const {
  auto doc = loadForWriting(file);
  auto listNode = replaceReadList(doc.document_element(), "jbxxs");
  for (int i = 0; i < count(); ++i) {
    const auto& item = this->item(i);
    auto n = listNode.append_child("jbxx");
    n.append_attribute("ordcode") = item.getText(jbxx::OrdCode).c_str();
    n.append_attribute("sname") = item.getText(jbxx::Name).c_str();
    n.append_attribute("sunit") = item.getText(jbxx::Unit).c_str();
    n.append_attribute("content") = item.getText(jbxx::Content).c_str();
    n.append_attribute("remark") = item.getText(jbxx::Remark).c_str();
    n.append_attribute("referencenum") = item.getText(jbxx::Variable).c_str();
    n.append_attribute("required") = item.getText(jbxx::Required).c_str();
    n.append_attribute("flaglock") = std::to_string(item.getInt(jbxx::Flaglock)).c_str();
    n.append_attribute("uid") = guidToString(item.getGuid(jbxx::UID)).c_str();
  }
  save(doc, file);
}

bool TQTZYXMXmlDataList::loadFromXml(const fs::path& file) {
  // Four attributes and no uid, since the specialty record kind carries no UID; the XML names
  // differ from the field names, e.g. "sname" for name.
  return loadList(*this, file, "qtzyxms", [](TDataItem& item, AttributeReader& in) {
    item.setText(qtzyxm::Name, in.text("sname"));
    item.setText(qtzyxm::Content, in.text("content"));
    item.setText(qtzyxm::FileName, in.text("filename"));
    item.setInt(qtzyxm::Flaglock, in.integer("flaglock"));
  });
}

// The same frame as the JBXX writer, with four attributes per item.
void TQTZYXMXmlDataList::saveToXml(const fs::path& file) const {
  auto doc = loadForWriting(file);
  auto listNode = replaceReadList(doc.document_element(), "qtzyxms");
  for (int i = 0; i < count(); ++i) {
    const auto& item = this->item(i);
    auto n = listNode.append_child("qtzyxm");
    n.append_attribute("sname") = item.getText(qtzyxm::Name).c_str();
    n.append_attribute("content") = item.getText(qtzyxm::Content).c_str();
    n.append_attribute("filename") = item.getText(qtzyxm::FileName).c_str();
    n.append_attribute("flaglock") = std::to_string(item.getInt(qtzyxm::Flaglock)).c_str();
  }
  save(doc, file);
}

// The file is created at construction, so later loads find it present.
TVnXmlDataBase::TVnXmlDataBase(fs::path file) : file_(std::move(file)) { ensureProjectXml(file_); }

// Any other id raises, naming the table by its catalog code.
TDataList& TVnXmlDataBase::list(TableId id) {
  if (id == TableId::JBXX) return jbxx_;
  if (id == TableId::QTZYXM) return qtzyxm_;
  throw VarnokError(fmt::format("工程文件不含{}表", tableInfo(id).code));
}

bool TVnXmlDataBase::loadAll() {
  // Both lists are loaded even when JBXX fails; QTZYXM's result is dropped.
  const bool result = jbxx_.loadFromXml(file_);
  qtzyxm_.loadFromXml(file_);
  return result;
}

bool TVnXmlDataBase::loadOne(TDataList& list) {
  // Matched by address, so a list of the same class that is not a member gives false.
  if (&list == &jbxx_) return jbxx_.loadFromXml(file_);
  if (&list == &qtzyxm_) return qtzyxm_.loadFromXml(file_);
  return false;
}

void TVnXmlDataBase::saveAll(const ProgressFn& progress) {
  // Each saveToXml reloads and rewrites the file, so saving both lists reads and writes it twice;
  // the two progress calls pass the same position and maximum and differ only in text.
  if (progress) progress(1, 22, "正在保存基本信息数据...");
  jbxx_.saveToXml(file_);
  if (progress) progress(1, 22, "正在保存其他专业项目数据...");
  qtzyxm_.saveToXml(file_);
}

void TVnXmlDataBase::saveOne(const TDataList& list) {
  // A list that is neither member is ignored silently, unlike list(), which raises.
  if (&list == &jbxx_) jbxx_.saveToXml(file_);
  if (&list == &qtzyxm_) qtzyxm_.saveToXml(file_);
}

std::vector<SubProjectEntry> readSubProjectList(const fs::path& file) {
  // Through loadForWriting, this reader creates a missing file and raises on a damaged one; a
  // missing "sprjs" gives an empty result, as pugixml's null node has no children.
  const auto doc = loadForWriting(file);
  std::vector<SubProjectEntry> out;
  for (auto child : doc.document_element().child("sprjs").children()) {
    if (child.type() != pugi::node_element) continue;
    // Every element is kept, and each missing attribute reads as empty text.
    out.push_back({child.attribute("sprjguid").value(), child.attribute("qdguid").value(),
                   child.attribute("sprjname").value(), child.attribute("sprjfilename").value()});
  }
  return out;
}

void writeSubProjectList(const fs::path& file, const std::vector<SubProjectEntry>& entries) {
  // Entries are written in the given order with their texts unchecked.
  auto doc = loadForWriting(file);
  auto listNode = replaceReadList(doc.document_element(), "sprjs");
  for (const auto& e : entries) {
    auto n = listNode.append_child("sprj");
    n.append_attribute("sprjguid") = e.sprjguid.c_str();
    n.append_attribute("qdguid") = e.qdguid.c_str();
    n.append_attribute("sprjname") = e.sprjname.c_str();
    n.append_attribute("sprjfilename") = e.sprjfilename.c_str();
  }
  save(doc, file);
}

std::vector<std::string> specialtyFileNames(const fs::path& file) {
  pugi::xml_document doc;
  std::vector<std::string> out;
  // Read through tryLoad, so a missing or damaged file gives an empty result, and nothing is
  // created or raised.
  if (!tryLoad(doc, file)) return out;
  for (auto child : doc.document_element().child("qtzyxms").children()) {
    if (child.type() != pugi::node_element) continue;
    std::string name = child.attribute("filename").value();
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}


// Review marks share the file's reading and safe writing, so they live beside the lists.
std::vector<ReviewMark> readReviewMarks(const fs::path& projectXml) {
  std::vector<ReviewMark> out;
  pugi::xml_document doc;
  if (!tryLoad(doc, projectXml)) return out;
  // Only "review" children of the first "reviews" element count.
  for (const auto& n : doc.document_element().child("reviews").children("review")) {
    const auto rate = tryParseDecimal(n.attribute("rate").value());
    // A mark is skipped when its uid does not parse as a GUID or its rate does not parse as a
    // decimal; the kept uid is the stored text, not the parsed GUID.
    if (!parseGuid(n.attribute("uid").value()) || !rate) continue;
    out.push_back({n.attribute("uid").value(), n.attribute("reason").value(), *rate});
  }
  return out;
}

void writeReviewMarks(const fs::path& projectXml, const std::vector<ReviewMark>& marks) {
  auto doc = loadForWriting(projectXml);
  auto listNode = replaceReadList(doc.document_element(), "reviews");
  for (const auto& m : marks) {
    auto n = listNode.append_child("review");
    n.append_attribute("uid") = m.uid.c_str();
    n.append_attribute("reason") = m.reason.c_str();
    // Written through formatGeneral; a text that tryParseDecimal later rejects makes
    // readReviewMarks drop the mark.
    n.append_attribute("rate") = formatGeneral(m.rate).c_str();
  }
  save(doc, projectXml);
}

bool reviewPending(const ReviewMark& mark, double currentRate) {
  // An unset rate reads as the zero the mark was made with.
  const double rate = currentRate == kNotSetDouble ? 0 : currentRate;
  // Exact double comparison: e.g. a mark made with 0 stays pending while the rate is unset or 0,
  // and any change, even to 0.0001, ends it.
  return rate == mark.rate;
}

}  // namespace varnok
