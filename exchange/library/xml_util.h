#pragma once
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace varnok::exlib {

// The attributes of the element last asked about, read in one pass: a bill item reads some forty
// of its attributes, and walking the element's list once per name was the reader's main cost.
// Attribute names match without regard to ASCII case, the first of equal names wins, and an
// absent attribute reads as "" (a null view).
class ElementAttrs {
 public:
  // The value, or a null view when the element has no such attribute.
  std::string_view find(pugi::xml_node n, std::string_view name) {
    if (n != node_) load(n);
    const auto key = keyOf(name.data(), name.size());
    for (const auto& e : entries_)
      if (e.key == key && sameName(e.name, name)) return e.value;
    return {};
  }
  // To be called whenever the document changes: a new node may reuse an old one's address.
  void clear() {
    node_ = {};
    entries_.clear();
  }

 private:
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
  // The first two characters in lower case: a cheap filter before the real comparison.
  static std::uint16_t keyOf(const char* name, size_t length) {
    const auto first = static_cast<unsigned char>(length > 0 ? lower(name[0]) : 0);
    const auto second = static_cast<unsigned char>(length > 1 ? lower(name[1]) : 0);
    return static_cast<std::uint16_t>(first << 8 | second);
  }
  // attributeName is NUL-terminated; letters compare without regard to ASCII case.
  static bool sameName(const char* attributeName, std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i)
      if (lower(attributeName[i]) != lower(name[i])) return false;  // also stops at the NUL
    return attributeName[name.size()] == '\0';
  }
  struct Entry {
    const char* name;
    std::uint16_t key;
    std::string_view value;
  };
  void load(pugi::xml_node n) {
    node_ = n;
    entries_.clear();
    for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
      const char* an = a.name();
      entries_.push_back({an, keyOf(an, !an[0] ? 0 : !an[1] ? 1 : 2), std::string_view(a.value())});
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
