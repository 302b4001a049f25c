/*
 * Reads the registers' XML answers with pugixml. load parses the text as UTF-8 into a shared
 * document and raises ServiceError when the text is malformed or has no root element.
 * parseRegisterAnswer keeps that document in the answer, so enterpriseAptitudes and
 * projectManagers can walk its Content later without parsing again. forEachElement visits only
 * element children, skipping text and comments. A missing element reads as an empty string,
 * because pugixml returns an empty node for the child of an absent node.
 */
#include "services/register_answer.h"

#include <fmt/format.h>

#include <pugixml.hpp>

#include "services/soap_client.h"
#include "shell/text_util.h"

namespace varnok {
namespace {

std::shared_ptr<pugi::xml_document> load(std::string_view text, std::string_view what) {
  auto doc = std::make_shared<pugi::xml_document>();
  const auto r = doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) throw ServiceError(fmt::format("{} is not XML: {} at byte {}", what, r.description(), r.offset));
  if (!doc->document_element()) throw ServiceError(fmt::format("{} has no document element", what));
  return doc;
}

template <class F>
void forEachElement(pugi::xml_node parent, F&& f) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

}  // namespace

RegisterAnswer parseRegisterAnswer(std::string_view text) {
  RegisterAnswer a;
  a.document = load(text, "the service's answer");
  const auto root = a.document->document_element();
  // Status is trimmed so that " 1 " still counts, while Message is kept as sent.
  a.status = std::string(trimmed(root.child("Status").child_value()));
  a.message = root.child("Message").child_value();
  return a;
}

std::vector<std::string> enterpriseAptitudes(const RegisterAnswer& answer) {
  std::vector<std::string> names;
  if (!answer.document) return names;
  forEachElement(answer.document->document_element().child("Content"),
                 [&](pugi::xml_node entry) { names.emplace_back(entry.child("AptitudeName").child_value()); });
  return names;
}

std::vector<ListedManager> projectManagers(const RegisterAnswer& answer) {
  std::vector<ListedManager> managers;
  if (!answer.document) return managers;
  forEachElement(answer.document->document_element().child("Content"), [&](pugi::xml_node entry) {
    ListedManager m;
    m.name = entry.child("ProManagerName").child_value();
    m.idNo = entry.child("IDNo").child_value();
    forEachElement(entry.child("ManagerAptitudes"), [&](pugi::xml_node aptitude) {
      // Every AptitudeName is taken, so two ManagerAptitudes children with two names each give
      // four entries.
      for (auto n = aptitude.child("AptitudeName"); n; n = n.next_sibling("AptitudeName"))
        m.aptitudes.emplace_back(n.child_value());
    });
    managers.push_back(std::move(m));
  });
  return managers;
}

bool hasProjectUnderConstruction(std::string_view personSignInfo) {
  const auto doc = load(personSignInfo, "the platform's answer");
  bool found = false;
  // A missing Manager or Units yields no children and so false; any element inside any Projects
  // makes the result true.
  forEachElement(doc->document_element().child("Manager").child("Units"), [&](pugi::xml_node unit) {
    forEachElement(unit.child("Projects"), [&](pugi::xml_node) { found = true; });
  });
  return found;
}

}  // namespace varnok
