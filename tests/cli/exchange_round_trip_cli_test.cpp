// The bid's way out and back through varnok-cli: a tender issued, taken in by a bidder, priced from
// the pricing software's file, exported, and the export imported into a second bid project made
// from the same tender. Every field the interface file carries must arrive as it left.
#include <gtest/gtest.h>

#include "cli_installation.h"
#include "data/data_list.h"
#include "data/project_xml.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "package/tender_file.h"
#include "package/tender_support.h"
#include "support/item_fields.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::delivered;
using test::Installation;

// Every field; the identity only for the rows the tender gave (both bid projects share them), not
// for the rows the bid brought, which come back under new ones.
std::string describe(const TDataItem& item, bool withIdentity) { return test::everyField(item, withIdentity); }

constexpr std::int32_t kTenderOrigin = 9;

std::vector<std::string> describe(const TDataList& list, bool lines) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) {
    const TDataItem& item = list.item(i);
    out.push_back(describe(item, item.flaglock() == kTenderOrigin));
    if (!lines) continue;
    const auto& bill = static_cast<const TFBFXDataItem&>(item);
    for (int k = 0; k < bill.normContents().count(); ++k)
      out.push_back("  资源 " + describe(bill.normContents().item(k), false));
    for (int k = 0; k < bill.feeLines().count(); ++k)
      out.push_back("  费用 " + describe(bill.feeLines().item(k), false));
  }
  return out;
}

// The first sub-project's tables as the working folder holds them.
std::map<std::string, std::vector<std::string>> firstSubProject(const fs::path& work) {
  const auto entries = readSubProjectList(work / kProjectXmlName);
  EXPECT_FALSE(entries.empty());
  std::map<std::string, std::vector<std::string>> tables;
  if (entries.empty()) return tables;
  TVnDataBase db(work / entries[0].sprjfilename);
  db.loadAll();
  for (TableId t : {TableId::FLSZ, TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM, TableId::QTXM,
                    TableId::LXXM, TableId::GCHZ}) {
    const bool bill = t == TableId::JZGC || t == TableId::JDGC || t == TableId::JSGC || t == TableId::CSXM;
    tables[std::string(tableInfo(t).code)] = describe(db.list(t), bill);
  }
  std::vector<std::string> info;
  for (int i = 0; i < db.basicInfo().count(); ++i)
    info.push_back(db.basicInfo().item(i).getText(jbxx::Variable) + "=" + db.basicInfo().item(i).getText(jbxx::Content));
  tables["JBXX"] = info;
  return tables;
}

TEST(ExchangeRoundTripCli, TenderBidExportAndReimportKeepEveryField) {
  // The tender: its bill from the pricing software, issued as a package inside a tender file.
  const Installation tender("tender");
  tender.ok("new --name 青龙河工程 --company 青龙河管理处 --password p1 --lock-password p2");
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    tender.ok(std::string("set-basic-info ") + row + " 已填");
  tender.ok("import-interface '" + delivered(tender, "import_tender.xml", "青龙河.招标清单").string() +
            "' --subproject 1 --tender");
  const fs::path tenderPackage = tender.home() / "out" / "青龙河.QX";
  tender.ok("save --as '" + tenderPackage.string() + "'");
  tender.ok("--answer no close");
  const std::string tenderFileBytes = buildPackedTenderFile(
      2, test::makeArchive("zip", {{"Configuration.xml", test::configurationXml("青龙河.QX")},
                                   {"青龙河.QX", test::readBytes(tenderPackage)}}));

  // The bidder prices the bill from the pricing software's file and exports it.
  const Installation bid("bid");
  const fs::path tenderFile = bid.home() / "青龙河.招标文件";
  test::writeBytes(tenderFile, tenderFileBytes);
  bid.ok("new --tender-file '" + tenderFile.string() + "' --password p1");
  bid.ok("import-interface '" + delivered(bid, "import_bid.xml", "青龙河.组价文件").string() + "' --subproject 1");
  const fs::path out = bid.home() / "导出";
  auto r = bid.ok("export-interface --out '" + out.string() + "'");
  const fs::path exported = out / "1-青龙河工程.XML";
  ASSERT_TRUE(fs::exists(exported)) << r.out;
  EXPECT_NE(test::readBytes(exported).find("Guid=\"{11111111-2222-4333-8444-555555555555}\""), std::string::npos);
  const auto priced = firstSubProject(bid.work());
  ASSERT_GT(priced.at("JZGC").size(), 8u);

  // A second bidder's project from the same tender takes the export back.
  const Installation again("bid");
  const fs::path tenderFile2 = again.home() / "青龙河.招标文件";
  test::writeBytes(tenderFile2, tenderFileBytes);
  again.ok("new --tender-file '" + tenderFile2.string() + "' --password p1");
  r = again.ok("import-interface '" + exported.string() + "' --subproject 1");
  EXPECT_TRUE(r.has("JZGC：读入 8 行，采用 8 行")) << r.out;
  const auto back = firstSubProject(again.work());
  for (const auto& [table, rows] : priced) EXPECT_EQ(back.at(table), rows) << table;
}

}  // namespace
}  // namespace varnok
