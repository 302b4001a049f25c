#pragma once
// A tender bill as the comparison sees it, whatever file it came from: per sub-project, the rows
// of the tables an addendum can change, with what identifies them and where they stand.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/table_catalog.h"

namespace varnok {

struct BillRow {
  int index = 0;           // position in its table (0-based)
  std::string uid;         // registry text; empty when the source keeps none
  std::string variable;    // the identity the tender gives the row
  std::string code;        // bill code (编码); OrdCode for the summary tables
  std::string name;
  std::string text;        // characteristics: Attr, Spe or the basic information's Content
  std::string unit;
  std::string quantity;    // as written
  std::optional<double> quantityValue;
  std::string section;     // the titles above the row, outermost first, joined by " / "
  int type = 0;            // item tables: the row kind (7 provisional sum, 8 bill, 9 bill fee)
  double rate = 0;         // the priced project's rate and total (0 in a plain tender bill)
  double total = 0;
};

// The tables compared, in the order the comparison lists them.
inline constexpr TableId kComparedTables[] = {TableId::JBXX, TableId::JZGC, TableId::JDGC, TableId::JSGC,
                                              TableId::CSXM, TableId::QTXM, TableId::LXXM, TableId::JGCL};
bool isItemTable(TableId table);

struct BillSubProject {
  std::string name;
  std::string guid;
  std::string billGuid;
  std::filesystem::path tableFile;  // empty for an interface file
  std::map<TableId, std::vector<BillRow>> tables;
  const std::vector<BillRow>& rows(TableId table) const;
};

enum class BillSource { InterfaceFile, TenderFile, Package, ProjectFolder };

struct TenderBill {
  std::filesystem::path source;
  BillSource kind = BillSource::InterfaceFile;
  std::vector<std::string> identities;  // tender and bill identities the source carries
  std::filesystem::path workDir;        // the project folder read (empty for an interface file)
  std::vector<BillSubProject> subProjects;
  std::size_t itemCount() const;
};

// Reads an interface file, a packed tender file, a project package (.QX) or a project working
// folder. Archives are unpacked below scratch, which the caller owns and removes. Raises
// VarnokError with the reason when the source cannot be read.
TenderBill readTenderBill(const std::filesystem::path& source, const std::filesystem::path& scratch);

// The readers behind it.
TenderBill readInterfaceBill(const std::filesystem::path& xmlFile);
TenderBill readProjectFolder(const std::filesystem::path& workDir);

// "同一招标" when the two share an identity, "不同招标" when both carry identities and share none,
// "" when one of them carries none.
std::string tenderRelation(const TenderBill& a, const TenderBill& b);

}  // namespace varnok
