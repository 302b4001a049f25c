#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "data/record_layout.h"

namespace varnok {

// The 23 tables of a sub-project, in the order they are loaded and saved.
enum class TableId : std::uint8_t {
  JBXX, FLSZ, GCHZ, QTXM, LXXM, JZGC, JDGC, JSGC, CSXM, ZYCL, CJHZ, JGCL,
  JGJX, PHB, PHBCL, JXTB, JXTBCL, FDJ, SDJ, DDJ, SSL, SSLGX, QTZYXM,
};
inline constexpr int kTableCount = 23;

struct TableInfo {
  TableId id;
  std::string_view code;      // block name in the table file
  std::string_view caption;   // Chinese name of the table
  RecordKind kind;
  std::string_view saveText;  // progress text while saving
};

const std::array<TableInfo, kTableCount>& tableCatalog();
const TableInfo& tableInfo(TableId id);
std::optional<TableId> tableByCode(std::string_view code);

// Block names of a bill item's child lists.
inline constexpr std::string_view kFeeLinesBlock = "ZMQF";
inline constexpr std::string_view kNormContentsBlock = "DEHL";

// Name under which a field is exchanged for one table: the summary-line field "Code" is "Spe"
// in the sporadic-work table.
std::string_view exchangeFieldName(TableId table, const FieldDef& field);

}  // namespace varnok
