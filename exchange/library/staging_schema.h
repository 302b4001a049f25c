#pragma once
#include <string_view>
#include <vector>

namespace varnok::exlib {

// The staging tables in schema order; the enumerators index stagingTables().
enum class Tbl {
  Project, JBXX, JZBF, JZBF_DEHL, JZBF_DEQF, JDBF, JDBF_DEHL, JDBF_DEQF, JSBF, JSBF_DEHL,
  JSBF_DEQF, CSXM, CSXM_DEHL, CSXM_DEQF, QTXM, LXXM, GCHZ, ZYCL, CJHZ, JGCL, JGJX, PHB, PHB_CL,
  JXTB, JXTB_CL, FDJ, SDJ, DDJ, SSL, SSLGX, FLSZ
};
constexpr int kTableCount = 31;

enum class ColType { Int, Guid, Varchar, Text, Double, Bit };

struct Column {
  std::string_view name;
  ColType type;
  int size = 0;  // Varchar width
};

struct TableDef {
  std::string_view name;
  std::vector<Column> columns;  // Handle, PHandle, UID first
};

const std::vector<TableDef>& stagingTables();
inline const TableDef& tableDef(Tbl t) { return stagingTables()[static_cast<size_t>(t)]; }

}  // namespace varnok::exlib
