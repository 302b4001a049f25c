/*
 * Reads and writes the XML rule file. parse gives the raw bytes to pugixml, then converts each
 * attribute value from GB2312 unless the document declares UTF-8, and builds one rule per child
 * element of the root from its CheckType, Description, Expression, Name and MustRepear attributes,
 * whose names match without regard to case. Rules keep document order, but a later rule whose
 * trimmed, case-folded CheckType repeats an earlier one updates that earlier rule in place. write
 * produces the same shape, encoded as GB2312.
 */
#include "checks/check_rw.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "checks/check_util.h"
#include "shell/encoding.h"
#include "shell/numbers.h"

namespace varnok {
namespace {

// Only ASCII letters are folded; any other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The declared encoding of the document; GB2312 when it declares none.
bool declaresUtf8(std::string_view bytes) {
  // A UTF-8 byte-order mark counts as a declaration on its own.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  const auto end = bytes.find("?>");
  // With no XML declaration closed by "?>", the document is taken as GB2312.
  if (bytes.substr(0, 5) != "<?xml" || end == std::string_view::npos) return false;
  std::string decl(bytes.substr(0, end));
  // Lowercasing the declaration lets encoding="UTF-8" and "utf8" both match.
  for (auto& c : decl) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return decl.find("utf-8") != std::string::npos || decl.find("utf8") != std::string::npos;
}

// "True", "False" (any case) or a number: std::nullopt for anything else.
std::optional<bool> readBool(std::string_view text) {
  if (equalsIgnoringCase(text, "true")) return true;
  if (equalsIgnoringCase(text, "false")) return false;
  // Zero reads as false and any other number as true, so "1" and "2" both mean true.
  if (auto v = tryParseDecimal(text)) return *v != 0;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<TCheckRW> TCheckRW::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return parse(bytes.str());
}

std::unique_ptr<TCheckRW> TCheckRW::parse(std::string_view bytes) {
  pugi::xml_document doc;
  // The bytes go in as they are; GB2312 attribute values are converted one by one below.
  const auto ok = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!ok) return nullptr;
  const pugi::xml_node root = doc.document_element();
  if (!root) return nullptr;
  const bool utf8 = declaresUtf8(bytes);
  auto text = [utf8](const char* raw) { return utf8 ? std::string(raw) : gbkToUtf8(raw); };

  auto rw = std::make_unique<TCheckRW>();
  std::unordered_map<std::string, size_t> positions;  // folded trimmed CheckType -> rule
  // A rule with no MustRepear attribute, or one readBool cannot read, inherits the value of the
  // rule before it; the first rule starts from false.
  bool mustRepair = false;                            // carried over from the rule before
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    TCheckConfigItem rule;
    std::string mustText;
    bool hasMust = false;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view name = a.name();
      if (equalsIgnoringCase(name, "CheckType"))
        rule.CheckType = text(a.value());
      else if (equalsIgnoringCase(name, "Description"))
        rule.Description = text(a.value());
      else if (equalsIgnoringCase(name, "Expression"))
        rule.Expression = text(a.value());
      else if (equalsIgnoringCase(name, "Name"))
        rule.Name = text(a.value());
      else if (equalsIgnoringCase(name, "MustRepear")) {
        mustText = text(a.value());
        hasMust = true;
      }
    }
    if (hasMust)
      if (auto b = readBool(mustText)) mustRepair = *b;
    rule.MustRepear = mustRepair;

    // Rules whose CheckType is exactly "Expression" are never merged, so each keeps its own entry.
    if (rule.CheckType == "Expression") {
      rw->rules_.push_back(std::move(rule));
      continue;
    }
    const std::string key = foldCaseGbk(trimmed(rule.CheckType));
    if (auto it = positions.find(key); it != positions.end()) {
      auto& earlier = rw->rules_[it->second];
      // The earlier rule keeps its position and its own CheckType text but takes every other field
      // from the later one: "Abc" followed by " ABC " leaves one rule typed "Abc" carrying the
      // second rule's Name.
      earlier.Description = std::move(rule.Description);
      earlier.Expression = std::move(rule.Expression);
      earlier.Name = std::move(rule.Name);
      earlier.MustRepear = rule.MustRepear;
      continue;
    }
    positions.emplace(key, rw->rules_.size());
    rw->rules_.push_back(std::move(rule));
  }
  return rw;
}

const TCheckConfigItem* TCheckRW::item(int i) const {
  if (i < 0 || i >= count()) return nullptr;
  return &rules_[static_cast<size_t>(i)];
}

std::string TCheckRW::write(const std::vector<TCheckConfigItem>& rules) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "GB2312";
  auto root = doc.append_child("Config");
  for (const auto& r : rules) {
    auto item = root.append_child("Item");
    item.append_attribute("CheckType") = r.CheckType.c_str();
    item.append_attribute("Description") = r.Description.c_str();
    item.append_attribute("Expression") = r.Expression.c_str();
    item.append_attribute("Name") = r.Name.c_str();
    // Written as "1" or "0", which readBool reads back.
    item.append_attribute("MustRepear") = r.MustRepear ? "1" : "0";
  }
  std::ostringstream out;
  // pugixml writes UTF-8, and the whole text is then converted so its bytes match the GB2312
  // declaration.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return utf8ToGbk(out.str());
}

}  // namespace varnok
