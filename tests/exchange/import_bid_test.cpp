// Bid-mode import through the built library into a sub-project that a tender import filled: the
// tender's rows stay and take the bidder's prices and lines, the bidder's own rows land after the
// row before them.
#include <gtest/gtest.h>

#include "data/records.h"
#include "exchange/import_support.h"
#include "exchange/interface_commands.h"
#include "fake_host.h"

namespace varnok::test {
namespace {

using LeftOut = std::vector<std::pair<std::string, int>>;

class BidImport : public ::testing::Test {
 protected:
  FakeHost host{true};
  TVnDataBase& db() { return host.database(); }

  void SetUp() override {
    addInfo(db(), "JBXX_GCSX_GCMC", "", 1);
    addInfo(db(), "JBXX_ZB_ZBR", "", 1);
    addInfo(db(), "JBXX_TB_TBR", "", 4);
    addInfo(db(), "YSST_GCHZ_HJ", "", 1);
    host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "青龙河.招标清单").string());
    ASSERT_TRUE(runImportCommand(host));
    host.setTender(false);
    host.scripted().clear();
    host.recorder().calls.clear();
    // The bid side's own entries on rows the tender locked.
    db().basicInfo().item(0).setInt(jbxx::Flaglock, 9);
  }

  std::optional<ExchangeReport> importBid(const std::string& from = "", const std::string& to = "") {
    host.scripted().answerOpenFile(deliveredFile(host, "import_bid.xml", "青龙河.组价文件", from, to).string());
    return runImportCommand(host);
  }
  TFBFXDataItem& item(TableId table, int i) { return db().billItems(table).billItem(i); }
  static void addLine(TFBFXDataItem& item, const std::string& code) {
    item.normContents().item(item.normContents().add()).setText(dehl::Code, code);
    item.feeLines().item(item.feeLines().add()).setText(deqf::Name, code);
  }
};

TEST_F(BidImport, KeepsTheTenderBillAndTakesTheBiddersPricesAndRows) {
  const auto tenderUids = render(db().list(TableId::JZGC), {&fbfx::UID});
  auto report = importBid();
  ASSERT_TRUE(report);
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"导入成功!"});

  const TDataList& bill = db().list(TableId::JZGC);
  EXPECT_EQ(render(bill, {&fbfx::Type, &fbfx::Name, &fbfx::Rate, &fbfx::Total, &fbfx::Flaglock}),
            (std::vector<std::string>{
                "1|建筑工程|0|37350|9", "2|土方工程|0|37350|9", "8|土方开挖|13|13000|9",
                // The norm and the bidder's extra item follow the item before them, from the bid side.
                "10|挖掘机挖土|1300|13000|13", "8|土方外运|6|600|13", "8|土方回填|8.5|4250|9",
                // A provisional sum and a norm fee with a technical term keep the tender's amounts.
                "7|暂估工程|20000|20000|9", "11|安全文明施工费|300|300|9"}));
  // The tender's rows are the same rows, not copies.
  const auto uids = render(bill, {&fbfx::UID});
  EXPECT_EQ((std::vector<std::string>{uids[0], uids[1], uids[2], uids[5], uids[6], uids[7]}), tenderUids);

  // A found bill item takes the cost breakdown and the limits, keeps the tender's quantity.
  EXPECT_EQ(render(bill, {&fbfx::Attr, &fbfx::Fomulas, &fbfx::Quantity, &fbfx::Labor, &fbfx::Machine,
                          &fbfx::Material, &fbfx::Profit, &fbfx::ArchitecturePriceUpper,
                          &fbfx::ArchitecturePriceLower, &fbfx::DEID, &fbfx::RateClass})[2],
            "FC-1|20*50|1000|2.5|3.5|4.5|0.8|15|10|77|0");
  // An inserted row takes everything from the file.
  EXPECT_EQ(render(bill, {&fbfx::OrdCode, &fbfx::Code, &fbfx::Unit, &fbfx::Fomulas, &fbfx::Quantity,
                          &fbfx::Variable})[4],
            "1.1a|500101009001|m3|100|100|QD_X");

  EXPECT_EQ(render(item(TableId::JZGC, 2).normContents(),
                   {&dehl::Code, &dehl::Name, &dehl::Unit, &dehl::Quantity, &dehl::Price, &dehl::LimitedPrice,
                    &dehl::Remark, &dehl::ResourceType, &dehl::Flaglock}),
            std::vector<std::string>{"R001|人工|工日|0.6|86|90|投标|1|13"});
  EXPECT_EQ(render(item(TableId::JZGC, 2).feeLines(), {&deqf::OrdCode, &deqf::Name, &deqf::Rate, &deqf::Total,
                                                       &deqf::Formula, &deqf::FeeID, &deqf::Flaglock}),
            (std::vector<std::string>{"1|直接费|100|1300|A|1|13", "2|利润|7|91|B|2|13"}));
  EXPECT_EQ(render(item(TableId::JZGC, 3).normContents(), {&dehl::Code, &dehl::Quantity, &dehl::LimitedPrice}),
            std::vector<std::string>{"R002|8|7.5"});
  EXPECT_EQ(render(item(TableId::JZGC, 4).normContents(), {&dehl::Code, &dehl::Quantity}),
            std::vector<std::string>{"R002|1.5"});

  EXPECT_EQ(render(db().list(TableId::CSXM), {&fbfx::Type, &fbfx::Name, &fbfx::Total, &fbfx::Flaglock}),
            (std::vector<std::string>{"1|措施项目|0|9", "8|施工导流|48000|9", "10|围堰|0|13"}));
  EXPECT_EQ(render(db().list(TableId::JDGC), {&fbfx::Name, &fbfx::Rate, &fbfx::Total})[1], "水泵安装|1500|3000");

  EXPECT_EQ(render(db().list(TableId::QTXM), {&oounit::Name, &oounit::Quantity, &oounit::Price, &oounit::Total,
                                              &oounit::Flaglock}),
            (std::vector<std::string>{"暂列金额|1|20000|20000|9", "预留金|1|3000|3000|9",
                                      "总承包服务费|1|800|800|13"}));
  EXPECT_EQ(render(db().list(TableId::LXXM), {&oounit::Name, &oounit::Price, &oounit::Total, &oounit::Flaglock}),
            (std::vector<std::string>{"人工|0|0|13", "普工|90|900|13"}));
  EXPECT_EQ(render(db().list(TableId::GCHZ), {&oounit::Name, &oounit::Total, &oounit::Flaglock}),
            (std::vector<std::string>{"建筑工程|37350|9", "工程总价|111200|9"}));

  // A bid import keeps the delivered tender file and the sub-project's bill identity.
  EXPECT_EQ(readBytes(host.workDir() / "ZB.xml"), readBytes(host.home().path() / "delivered" / "青龙河.招标清单"));
  EXPECT_EQ(host.subProject(0).billGuid(), "{11111111-2222-4333-8444-555555555555}");

  EXPECT_EQ(report->table("JZGC").staged, 8);
  EXPECT_EQ(report->table("JZGC").applied, 8);
  EXPECT_EQ(report->table("JZGC.DEHL").staged, 3);
  EXPECT_EQ(report->table("JZGC.ZMQF").applied, 2);
  EXPECT_EQ(report->declaredTotal, 111200);
  EXPECT_EQ(report->resultingTotal, 111200);
}

TEST_F(BidImport, LinesAreReplacedAsAWhole) {
  addLine(item(TableId::JZGC, 2), "OLD1");
  addLine(item(TableId::JZGC, 2), "OLD2");
  addLine(item(TableId::JZGC, 3), "OLD3");  // 土方回填: the file gives it no lines
  ASSERT_TRUE(importBid());
  EXPECT_EQ(render(item(TableId::JZGC, 2).normContents(), {&dehl::Code}), std::vector<std::string>{"R001"});
  EXPECT_EQ(item(TableId::JZGC, 2).feeLines().count(), 2);
  EXPECT_EQ(item(TableId::JZGC, 5).getText(fbfx::Name), "土方回填");
  EXPECT_EQ(item(TableId::JZGC, 5).normContents().count(), 0);
  EXPECT_EQ(item(TableId::JZGC, 5).feeLines().count(), 0);
}

TEST_F(BidImport, NormsOfAnEarlierBidImportAreReplacedNotDoubled) {
  ASSERT_TRUE(importBid());
  const auto first = render(db().list(TableId::JZGC), {&fbfx::Type, &fbfx::Name, &fbfx::Rate});
  host.scripted().clear();
  ASSERT_TRUE(importBid("Rate=\"8.5\"", "Rate=\"9\""));
  auto expected = first;
  expected[5] = "8|土方回填|9";
  EXPECT_EQ(render(db().list(TableId::JZGC), {&fbfx::Type, &fbfx::Name, &fbfx::Rate}), expected);
}

TEST_F(BidImport, BasicInformationOfTheBidSide) {
  auto report = importBid();
  ASSERT_TRUE(report);
  std::vector<std::string> contents;
  for (int i = 0; i < db().basicInfo().count(); ++i) contents.push_back(db().basicInfo().item(i).getText(jbxx::Content));
  // The tenderer's row is the tender's; the bidder's name and total come in on locked rows.
  EXPECT_EQ(contents, (std::vector<std::string>{"青龙河堤防加固工程（投标）", "青龙河管理处", "江河建设有限公司", "111200"}));
  const TableAccount& jbxx = report->table("JBXX");
  EXPECT_EQ(jbxx.staged, 7);
  EXPECT_EQ(jbxx.applied, 4);
  EXPECT_EQ(jbxx.leftOut, (LeftOut{{left_out::kOwnership, 1}, {left_out::kTenderOnly, 2}}));
  // Basis and identity are the tender's to set.
  EXPECT_EQ(host.context().prjAttri->Basis, "水利工程工程量清单计价规范2017");
}

TEST_F(BidImport, ReportTellsWhenTheTotalsDiffer) {
  // A summary row neither side may overwrite keeps its amount.
  TDataList& summary = db().list(TableId::GCHZ);
  summary.item(1).setInt(oounit::Flaglock, 4);
  auto report = importBid();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->declaredTotal, 111200);
  EXPECT_EQ(report->resultingTotal, 110650);  // the tender's amount, neither cleared nor overwritten
  EXPECT_TRUE(report->totalsDiffer());
  EXPECT_EQ(report->table("GCHZ").leftOut, (LeftOut{{left_out::kOwnership, 1}}));
  const std::string text = report->text();
  EXPECT_NE(text.find("注意：两个总价不一致！"), std::string::npos) << text;
  EXPECT_NE(text.find("GCHZ：读入 2 行，采用 1 行，未采用 1 行\n  编辑权限不允许覆盖：1 行"), std::string::npos) << text;
}

}  // namespace
}  // namespace varnok::test
