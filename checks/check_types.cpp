/*
 * Maps check table codes to tables and back, deep-copies findings lists, and builds the checks'
 * view of the project window's sub-projects. Each code lookup is a linear scan of a fixed table of
 * 15 pairs, so the first matching pair wins. The sub-project view stores a pointer to each
 * sub-project's database, so it is only usable while those sub-project objects exist.
 */
#include "checks/check_types.h"

#include <array>
#include <utility>

namespace varnok {

CheckResultList duplicateResults(const CheckResultList& list) {
  CheckResultList out;
  out.reserve(list.size());
  // Each entry gets a new TCheckResult built from the source's fields, so changing the duplicate
  // leaves the source list as it was.
  for (const auto& e : list) out.push_back({e.code, std::make_unique<TCheckResult>(*e.result)});
  return out;
}

namespace {
constexpr std::array<std::pair<std::string_view, TableId>, 15> kCodes{{
    {"JBXX", TableId::JBXX},
    {"FLSZ", TableId::FLSZ},
    {"GCHZ", TableId::GCHZ},
    {"QTXM", TableId::QTXM},
    {"LXGZ", TableId::LXXM},
    {"JZBF", TableId::JZGC},
    {"JDBF", TableId::JDGC},
    {"JSBF", TableId::JSGC},
    {"LSBF", TableId::CSXM},
    {"ZYCL", TableId::ZYCL},
    {"RCJHZ", TableId::CJHZ},
    {"JGCL", TableId::JGCL},
    {"JGJX", TableId::JGJX},
    {"HNTSJPHB", TableId::PHB},
    {"SGJXTB", TableId::JXTB},
}};
}  // namespace

std::optional<TableId> tableOfCheckCode(std::string_view code) {
  for (const auto& [c, t] : kCodes)
    if (c == code) return t;
  return std::nullopt;
}

// Codes that differ from the catalog come from the pair table, so TableId::JZGC gives "JZBF" and
// TableId::LXXM gives "LXGZ"; any other table falls back to its catalog code.
std::string_view checkCodeOf(TableId table) {
  for (const auto& [c, t] : kCodes)
    if (t == table) return c;
  return tableInfo(table).code;
}

}  // namespace varnok

#include "data/sub_project.h"

namespace varnok {
SubProjectList subProjectListOf(const std::vector<std::unique_ptr<TSPrjData>>& subProjects) {
  SubProjectList out;
  out.reserve(subProjects.size());
  for (const auto& s : subProjects) out.push_back({s->name(), s->fileName(), &s->database()});
  return out;
}
}  // namespace varnok
