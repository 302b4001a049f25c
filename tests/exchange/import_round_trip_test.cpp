// A bid's way through the exchange: the tender's bill imported, the bidder's priced file imported,
// the bid exported, and that export imported into a fresh bid project made from the same tender.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "data/records.h"
#include "exchange/interface_commands.h"
#include "fake_host.h"
#include "shell/encoding.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTenderGuid = "{11111111-2222-4333-8444-555555555555}";

// What the interface file carries of a bill row both ways; the identities of the rows the bid
// added are not compared (unknown to the fresh project, they come in under new ones).
std::vector<std::string> billOf(const TDataList& list) {
  return render(list, {&fbfx::Type, &fbfx::OrdCode, &fbfx::Code, &fbfx::Name, &fbfx::Unit,
                       &fbfx::Fomulas, &fbfx::Quantity, &fbfx::Rate, &fbfx::Total, &fbfx::EquipmentRate,
                       &fbfx::EquipmentTotal, &fbfx::Labor, &fbfx::Machine, &fbfx::Material, &fbfx::Profit,
                       &fbfx::ArchitecturePriceUpper, &fbfx::ArchitecturePriceLower, &fbfx::EquipmentPriceUpper,
                       &fbfx::EquipmentPriceLower, &fbfx::TechnicalTerm, &fbfx::Variable, &fbfx::Flaglock,
                       &fbfx::Attr, &fbfx::RateGroup, &fbfx::DEID, &fbfx::RateClass, &fbfx::Mainflag});
}

// The identities of the tender's rows, which both projects share.
std::vector<std::string> tenderRowsOf(const TDataList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i).flaglock() == 9) out.push_back(guidToString(list.item(i).uid()));
  return out;
}

std::vector<std::string> summaryOf(const TDataList& list) {
  return render(list, {&oounit::OrdCode, &oounit::Name, &oounit::Unit, &oounit::Quantity, &oounit::Price,
                       &oounit::Total, &oounit::Variable, &oounit::Level, &oounit::Flaglock});
}

TEST(ImportRoundTrip, ExportedBidImportsIntoAFreshBidProjectAsItLeft) {
  FakeHost bidder(true);
  bidder.context().settings.IsImportJBXX = 1;  // the export hands the project's basic information on
  addInfo(bidder.database(), "JBXX_GCSX_GCMC", "", 1);
  addInfo(bidder.database(), "JBXX_TB_TBR", "", 4);
  addInfo(bidder.database(), "YSST_GCHZ_HJ", "", 1);
  bidder.scripted().answerOpenFile(deliveredFile(bidder, "import_tender.xml", "青龙河.招标清单").string());
  ASSERT_TRUE(runImportCommand(bidder));
  // The tender's sub-project as a bid project receives it.
  bidder.database().saveAll();
  const fs::path tenderTables = bidder.home().path() / "tender.dat";
  fs::copy_file(bidder.database().file(), tenderTables);

  bidder.setTender(false);
  bidder.scripted().answerOpenFile(deliveredFile(bidder, "import_bid.xml", "青龙河.组价文件").string());
  ASSERT_TRUE(runImportCommand(bidder));
  const fs::path out = bidder.home().path() / "out";
  fs::create_directories(out);
  bidder.scripted().answerFolder(out.string());
  ASSERT_TRUE(runExportCommand(bidder));
  const fs::path exported = out / "1-一标段.XML";
  ASSERT_TRUE(fs::exists(exported));

  FakeHost fresh(false, {{"一标段", kTenderGuid}});
  fs::copy_file(tenderTables, fresh.database().file(), fs::copy_options::overwrite_existing);
  fresh.subProject(0).open();
  fresh.scripted().answerOpenFile(exported.string());
  auto report = runImportCommand(fresh);
  ASSERT_TRUE(report);
  EXPECT_EQ(fresh.scripted().messages(), std::vector<std::string>{"导入成功!"});

  for (TableId t : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
    SCOPED_TRACE(tableInfo(t).code);
    EXPECT_EQ(billOf(fresh.database().list(t)), billOf(bidder.database().list(t)));
    EXPECT_EQ(tenderRowsOf(fresh.database().list(t)), tenderRowsOf(bidder.database().list(t)));
  }
  for (TableId t : {TableId::QTXM, TableId::GCHZ}) {
    SCOPED_TRACE(tableInfo(t).code);
    EXPECT_EQ(summaryOf(fresh.database().list(t)), summaryOf(bidder.database().list(t)));
  }
  // Sporadic work is rebuilt from every file with fresh identities.
  EXPECT_EQ(render(fresh.database().list(TableId::LXXM), {&oounit::Name, &oounit::Price, &oounit::Total}),
            render(bidder.database().list(TableId::LXXM), {&oounit::Name, &oounit::Price, &oounit::Total}));
  EXPECT_EQ(render(fresh.database().basicInfo(), {&jbxx::UID, &jbxx::Variable, &jbxx::Content}),
            render(bidder.database().basicInfo(), {&jbxx::UID, &jbxx::Variable, &jbxx::Content}));

  EXPECT_EQ(report->declaredTotal, 111200);
  EXPECT_EQ(report->resultingTotal, 111200);
  for (const auto& account : report->tables) EXPECT_EQ(account.leftOut.size(), account.table == "JBXX" ? 2u : 0u)
      << account.table;
}

TEST(ImportRoundTrip, AnUnsetQuantityLeavesWithoutAFigureAndComesBackUnset) {
  const struct {
    const char* name;
    std::optional<double> quantity;  // none: never entered
    const char* written;
    const char* imported;
  } cases[] = {{"未填", std::nullopt, "", "N"}, {"为零", 0.0, "0", "0"}, {"负数", -2.5, "-2.5", "-2.5"},
               {"正数", 12.75, "12.75", "12.75"}};
  FakeHost bidder(false, {{"一标段", ""}});
  TDataList& bill = bidder.database().list(TableId::JZGC);
  bill.item(bill.add()).setText(fbfx::Type, "1");
  for (const auto& c : cases) {
    TDataItem& item = bill.item(bill.add());
    item.setText(fbfx::Type, "8");
    item.setText(fbfx::Name, c.name);
    if (c.quantity) item.setDouble(fbfx::Quantity, *c.quantity);
  }
  const fs::path out = bidder.home().path() / "out";
  fs::create_directories(out);
  bidder.scripted().answerFolder(out.string());
  ASSERT_TRUE(runExportCommand(bidder));

  const fs::path exported = out / "1-一标段.XML";
  const std::string xml = gbkToUtf8(readBytes(exported));
  EXPECT_EQ(xml.find("2147483648"), std::string::npos) << "the marker never reaches the file";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  for (const auto& c : cases) {
    const auto path = std::string("//ConstructList[@Name='") + c.name + "']";
    const auto row = doc.select_node(path.c_str()).node();
    ASSERT_TRUE(row) << c.name;
    EXPECT_STREQ(row.attribute("Quantity").value(), c.written) << c.name;
  }

  // The file back into a bid project of the same tender.
  FakeHost fresh(false, {{"一标段", bidder.context().prjAttri->ProjectGuid}});
  fresh.scripted().answerOpenFile(exported.string());
  ASSERT_TRUE(runImportCommand(fresh));
  std::vector<std::string> expected{"1||N"};
  for (const auto& c : cases) expected.push_back(std::string("8|") + c.name + "|" + c.imported);
  EXPECT_EQ(render(fresh.database().list(TableId::JZGC), {&fbfx::Type, &fbfx::Name, &fbfx::Quantity}), expected);
}

}  // namespace
}  // namespace varnok::test
