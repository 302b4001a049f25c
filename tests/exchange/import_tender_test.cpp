// Tender-mode import of an interface file through the built library: the bill is built from the
// file, prices only as the settings ask, and the accounting says what stayed out.
#include <gtest/gtest.h>

#include "data/records.h"
#include "exchange/import_support.h"
#include "exchange/interface_commands.h"
#include "fake_host.h"

namespace varnok::test {
namespace {

// Runs tender-mode imports through a fake host and the built library, feeding an interface-file
// fixture through a scripted open-file answer and reading back the bill lists, the project
// attributes and the returned report. The import helper demands exactly one success message per
// run and clears the script, so a test can import several times in one host, each later import
// replacing the bill of the one before. Settings and ini files written into the host's home change
// what the next import takes, and a basic-information row must exist beforehand for the file's
// JBXX rows to be taken.
class TenderImport : public ::testing::Test {
 protected:
  FakeHost host{true};
  TVnDataBase& db() { return host.database(); }

  // Copies the fixture under a tender-list name and answers the open-file dialog with it; a run
  // that does not end in the single success message fails here.
  std::optional<ExchangeReport> import(const std::string& fixture = "import_tender.xml") {
    host.scripted().answerOpenFile(deliveredFile(host, fixture, "青龙河.招标清单").string());
    auto report = runImportCommand(host);
    EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"导入成功!"});
    host.scripted().clear();
    return report;
  }
  // Returns the first row with that name; a missing name throws, failing the test instead of
  // reading a bad reference.
  const TDataItem& billItem(TableId table, const std::string& name) {
    const TDataList& list = db().list(table);
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i).getText(fbfx::Name) == name) return list.item(i);
    throw std::runtime_error("no bill item " + name);
  }
};

TEST_F(TenderImport, BuildsTheBillFromTheFileWithoutNorms) {
  // Without a basic-information row none of the file's JBXX rows would be taken, as the last test
  // in this suite shows.
  addInfo(db(), "JBXX_GCSX_GCMC", "", 1);
  auto report = import();
  ASSERT_TRUE(report);
  const auto outline = {&fbfx::Type, &fbfx::OrdCode, &fbfx::Name, &fbfx::Flaglock};
  EXPECT_EQ(render(db().list(TableId::JZGC), outline),
            (std::vector<std::string>{"1|一|建筑工程|9", "2|1|土方工程|9", "8|1.1|土方开挖|9", "8|1.2|土方回填|9",
                                      "7|1.3|暂估工程|9", "11|1.4|安全文明施工费|9"}));
  EXPECT_EQ(render(db().list(TableId::CSXM), outline),
            (std::vector<std::string>{"1|四|措施项目|9", "8|4.1|施工导流|9"}));
  EXPECT_EQ(render(db().list(TableId::JDGC), outline),
            (std::vector<std::string>{"1|二|机电设备安装工程|9", "8|2.1|水泵安装|9"}));
  EXPECT_EQ(db().list(TableId::JSGC).count(), 0);

  // What a tender row takes: the bill's texts, quantity, labour and machine; no lines, no
  // characteristics, every other cost figure 0.
  const auto& qd = static_cast<const TFBFXDataItem&>(billItem(TableId::JZGC, "土方开挖"));
  EXPECT_EQ(render(db().list(TableId::JZGC), {&fbfx::Code, &fbfx::Unit, &fbfx::Fomulas, &fbfx::Quantity,
                                              &fbfx::Remark, &fbfx::Variable, &fbfx::TechnicalTerm, &fbfx::Mainflag,
                                              &fbfx::Attr, &fbfx::Labor, &fbfx::Machine, &fbfx::Material,
                                              &fbfx::Profit, &fbfx::Ratio, &fbfx::DEID, &fbfx::RateClass,
                                              &fbfx::RateGroup})[2],
            "500101001001|m3|20*50|1000|含运输|QD_1||1||3|4|0|0|0|0|0|");
  EXPECT_EQ(qd.normContents().count(), 0);
  EXPECT_EQ(qd.feeLines().count(), 0);
  EXPECT_FALSE(billItem(TableId::JZGC, "土方回填").getBool(fbfx::Mainflag));
  EXPECT_EQ(billItem(TableId::JZGC, "安全文明施工费").getText(fbfx::TechnicalTerm), "AQ-1");

  EXPECT_EQ(render(db().list(TableId::QTXM),
                   {&oounit::Name, &oounit::Quantity, &oounit::Price, &oounit::Total, &oounit::Level, &oounit::Flaglock}),
            (std::vector<std::string>{"暂列金额||0|0|1|9", "预留金|1|3000|3000|1|9"}));
  EXPECT_EQ(render(db().list(TableId::LXXM), {&oounit::Name, &oounit::Unit, &oounit::Quantity, &oounit::Price,
                                              &oounit::Total, &oounit::Level, &oounit::Flaglock}),
            (std::vector<std::string>{"人工|||0|0|1|9", "普工|工日|10|85|850|2|9"}));
  // The grand total 110650 is also what the report declares and recomputes at the end.
  EXPECT_EQ(render(db().list(TableId::GCHZ), {&oounit::Code, &oounit::Name, &oounit::Total, &oounit::Variable}),
            (std::vector<std::string>{"JZ|建筑工程|36800|YSST_JZBF_HJ", "|工程总价|110650|YSST_GCHZ_HJ"}));
  EXPECT_EQ(db().list(TableId::FLSZ).count(), 0);

  // The file's attribute rows set the project's pricing basis and identity.
  EXPECT_EQ(host.context().prjAttri->Basis, "水利工程工程量清单计价规范2017");
  EXPECT_EQ(host.context().prjAttri->ProjectGuid, "{11111111-2222-4333-8444-555555555555}");

  using LeftOut = std::vector<std::pair<std::string, int>>;
  const TableAccount& jzgc = report->table("JZGC");
  // Seven staged and six applied: the difference is the single norm row a tender never takes.
  EXPECT_EQ(jzgc.staged, 7);
  EXPECT_EQ(jzgc.applied, 6);
  EXPECT_EQ(jzgc.leftOut, (LeftOut{{left_out::kNormInTender, 1}}));
  EXPECT_EQ(report->table("CSXM").leftOut, (LeftOut{{left_out::kNormInTender, 1}}));
  EXPECT_EQ(report->table("FLSZ").leftOut, (LeftOut{{left_out::kBidOnly, 1}}));
  EXPECT_EQ(report->table("GCHZ").applied, 2);
  EXPECT_EQ(report->table("JZGC").textsCut, 0);
  EXPECT_EQ(report->declaredTotal, 110650);
  EXPECT_EQ(report->resultingTotal, 110650);
  EXPECT_FALSE(report->totalsDiffer());
  // Tables the file does not carry say nothing.
  for (const auto& t : report->tables) EXPECT_NE(t.table, "ZYCL");
}

// Each case sets the three settings and imports again into the same host. Unit prices bring 土方开挖
// its rate 12.5 and total 12500 (12.5 × quantity 1000); limits and control prices fill only the
// bounds, and with both on the limits win. The provisional sum keeps 20000 and its bounds in every
// case, and the technical-term row keeps 300 unless limits or control prices are asked.
TEST_F(TenderImport, UnitPricesAsTheSettingsAsk) {
  struct Case {
    const char* name;
    bool unitPrice, limits, control;
    std::vector<std::string> rows;  // bill item, provisional sum, norm fee with technical term
  };
  const Case cases[] = {
      {"nothing", false, false, false,
       {"土方开挖|0|0|0|0|0|0", "暂估工程|20000|20000|21|19|0|0", "安全文明施工费|300|300|0|0|0|0"}},
      {"unit_prices", true, false, false,
       {"土方开挖|12.5|12500|15|10|2|1", "暂估工程|20000|20000|21|19|0|0", "安全文明施工费|300|300|0|0|0|0"}},
      {"price_limits", false, true, false,
       {"土方开挖|0|0|15|10|2|1", "暂估工程|20000|20000|21|19|0|0", "安全文明施工费|0|0|31|29|0|0"}},
      {"control_prices", false, false, true,
       {"土方开挖|0|0|14|0|3|0", "暂估工程|20000|20000|21|19|0|0", "安全文明施工费|0|0|0|0|0|0"}},
      {"limits_before_control", false, true, true,
       {"土方开挖|0|0|15|10|2|1", "暂估工程|20000|20000|21|19|0|0", "安全文明施工费|0|0|31|29|0|0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.context().settings.IsImportQDUnitPrice = c.unitPrice;
    host.context().settings.NeedZBImportSXX = c.limits;
    host.context().settings.NeedZBImportBDJ = c.control;
    import();
    const auto rows = render(db().list(TableId::JZGC), {&fbfx::Name, &fbfx::Rate, &fbfx::Total,
                                                        &fbfx::ArchitecturePriceUpper, &fbfx::ArchitecturePriceLower,
                                                        &fbfx::EquipmentPriceUpper, &fbfx::EquipmentPriceLower});
    ASSERT_EQ(rows.size(), 6u);
    // Rows 2, 4 and 5 are the bill item, the provisional sum and the technical-term fee; rows 0, 1
    // and 3 are not compared.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 3), std::vector<std::string>{c.rows[0]});
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 4, rows.end()),
              (std::vector<std::string>{c.rows[1], c.rows[2]}));
  }
}

// The second import reads HasBRate=1 from the library's ini in the home folder and then takes the
// electromechanical labour and machine rates from the B-rate attributes, 12.5 and 6.5 instead of 3
// and 4.
TEST_F(TenderImport, ElectromechanicalRatesFromTheBRateAttributesWhenTheLibrarySaysSo) {
  import();
  EXPECT_EQ(render(db().list(TableId::JDGC), {&fbfx::Labor, &fbfx::Machine})[1], "3|4");
  host.home().writeIni("VARNOKDLL.ini", "[Set]\r\nHasBRate=1\r\n");
  import();
  EXPECT_EQ(render(db().list(TableId::JDGC), {&fbfx::Labor, &fbfx::Machine})[1], "12.5|6.5");
  // Construction works are never read that way.
  EXPECT_EQ(render(db().list(TableId::JZGC), {&fbfx::Labor, &fbfx::Machine})[2], "3|4");
}

// A hand edit to row 3, its ownership set to 6, and a hand-added row are all undone: the re-import
// reproduces the first render, UIDs included.
TEST_F(TenderImport, SecondImportRebuildsTheBill) {
  import();
  TDataList& list = db().list(TableId::JZGC);
  const auto fields = {&fbfx::UID, &fbfx::Name, &fbfx::Rate, &fbfx::Flaglock};
  const auto first = render(list, fields);
  list.item(3).setText(fbfx::Name, "改过的");
  list.item(3).setInt(fbfx::Flaglock, 6);
  list.item(list.add()).setText(fbfx::Name, "手工加的");
  import();
  // The same rows again, under the identities the library took over from the first import.
  EXPECT_EQ(render(list, fields), first);
}

// Each case uses its own host so its Config.ini LockHang value is read fresh. The name and
// tenderer rows take the file's contents and the old bidder name is cleared, while the bid-side
// quality row is emptied unless LockHang is 1. Either way 6 rows are staged, 5 applied and one is
// an ownership left-out.
TEST_F(TenderImport, BasicInformationByOwnershipAndLockHang) {
  struct Case {
    bool lockHang;
    std::vector<std::string> contents;
  };
  for (const Case& c : {Case{false, {"青龙河堤防加固工程", "青龙河管理处", "", ""}},
                        Case{true, {"青龙河堤防加固工程", "青龙河管理处", "优良", ""}}}) {
    SCOPED_TRACE(c.lockHang);
    FakeHost fresh(true);
    fresh.home().writeIni("Config.ini", std::string("[Other]\r\nArea=3201\r\nLockHang=") + (c.lockHang ? "1" : "0"));
    TVnDataBase& database = fresh.database();
    addInfo(database, "JBXX_GCSX_GCMC", "旧名称", 1);
    addInfo(database, "JBXX_ZB_ZBR", "", 11);
    addInfo(database, "JBXX_TB_ZLMB", "优良", 9);  // a bid-side row: the tender may not overwrite it
    addInfo(database, "JBXX_TB_TBR", "旧投标人", 3);
    fresh.scripted().answerOpenFile(deliveredFile(fresh, "import_tender.xml", "a.招标清单").string());
    auto report = runImportCommand(fresh);
    ASSERT_TRUE(report);
    std::vector<std::string> contents;
    for (int i = 0; i < database.basicInfo().count(); ++i)
      contents.push_back(database.basicInfo().item(i).getText(jbxx::Content));
    EXPECT_EQ(contents, c.contents);

    const TableAccount& jbxx = report->tables.at(0);
    EXPECT_EQ(jbxx.table, "JBXX");
    EXPECT_EQ(jbxx.staged, 6);   // three rows of the file, three attribute rows
    EXPECT_EQ(jbxx.applied, 5);  // two contents, the pricing-tool code, the basis and the identity
    EXPECT_EQ(jbxx.leftOut, (std::vector<std::pair<std::string, int>>{{left_out::kOwnership, 1}}));
  }
}

// With the DesHelper plugin linked into the home folder, the pricing-tool code lands in the
// project attributes decrypted.
TEST_F(TenderImport, PricingToolCodeIsDecrypted) {
  std::filesystem::create_symlink(std::filesystem::path(VARNOK_TEST_PLUGINS) / "DesHelper.so",
                                  host.home().path() / "DesHelper.so");
  addInfo(db(), "JBXX_GCSX_GCMC", "", 1);
  import();
  EXPECT_EQ(host.context().prjAttri->PricingSoftwareCode, "plain:7-NS");
}

// No basic-information row exists beforehand, so every staged JBXX row is left out as kNoBasicInfo
// and the basis keeps TPrjAttri's default.
TEST_F(TenderImport, WithoutBasicInformationNothingOfItIsTaken) {
  const auto report = import();
  const TableAccount& jbxx = report->tables.at(0);
  EXPECT_EQ(jbxx.applied, 0);
  EXPECT_EQ(jbxx.leftOut, (std::vector<std::pair<std::string, int>>{{left_out::kNoBasicInfo, jbxx.staged}}));
  EXPECT_EQ(host.context().prjAttri->Basis, TPrjAttri{}.Basis);
}

}  // namespace
}  // namespace varnok::test
