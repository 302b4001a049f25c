#pragma once
#include <pugixml.hpp>

#include <strings.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace varnok::exlib {

// Attribute names are matched without regard to ASCII case; an absent attribute reads as "".
inline pugi::xml_attribute findAttr(pugi::xml_node n, const char* name) {
  const char first = static_cast<char>(name[0] | 0x20);
  for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* an = a.name();
    if (static_cast<char>(an[0] | 0x20) == first && ::strcasecmp(an, name) == 0) return a;
  }
  return {};
}
inline std::string_view rawAttr(pugi::xml_node n, const char* name) {
  const auto a = findAttr(n, name);
  return a ? std::string_view(a.value()) : std::string_view();
}

// The attributes of the element last asked about, read in one pass: a bill item reads some forty
// of its attributes, and walking the element's list once per name was the reader's main cost.
// Matches as findAttr does.
class ElementAttrs {
 public:
  // The value, or a null view when the element has no such attribute.
  std::string_view find(pugi::xml_node n, std::string_view name) {
    if (n != node_) load(n);
    const char first = static_cast<char>(name.empty() ? 0 : name[0] | 0x20);
    for (const auto& e : entries_)
      if (e.length == name.size() && e.first == first && ::strncasecmp(e.name, name.data(), name.size()) == 0)
        return e.value;
    return {};
  }
  // To be called whenever the document changes: a new node may reuse an old one's address.
  void clear() {
    node_ = {};
    entries_.clear();
  }

 private:
  struct Entry {
    const char* name;
    size_t length;
    char first;
    std::string_view value;
  };
  void load(pugi::xml_node n) {
    node_ = n;
    entries_.clear();
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
      const char* an = a.name();
      entries_.push_back({an, std::strlen(an), static_cast<char>(an[0] | 0x20), std::string_view(a.value())});
    }
  }

  pugi::xml_node node_;
  std::vector<Entry> entries_;
};

// Element names are matched exactly.
inline bool named(pugi::xml_node n, const char* name) { return std::strcmp(n.name(), name) == 0; }

inline pugi::xml_node firstChild(pugi::xml_node parent, const char* name) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && named(c, name)) return c;
  return {};
}
inline pugi::xml_node lastChild(pugi::xml_node parent, const char* name) {
  for (auto c = parent.last_child(); c; c = c.previous_sibling())
    if (c.type() == pugi::node_element && named(c, name)) return c;
  return {};
}
inline pugi::xml_node firstElement(pugi::xml_node parent) {
  for (auto c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// Every element below root, each before its children, with its depth (1 for a child of root).
// Iterative, so that a deeply nested file cannot exhaust the stack.
template <class F>
void forEachDescendant(pugi::xml_node root, F&& visit) {
  pugi::xml_node node = root.first_child();
  int depth = 1;
  while (node) {
    const bool element = node.type() == pugi::node_element;
    if (element) visit(node, depth);
    if (element && node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (node && node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

}  // namespace varnok::exlib
