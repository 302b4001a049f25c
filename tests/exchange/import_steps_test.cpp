// The import's steps over staged rows served without the library: the rules for tables an
// interface file never fills, rows the library never produces, and the accounting.
#include <gtest/gtest.h>

#include "data/records.h"
#include "exchange/import_run.h"
#include "fake_host.h"
#include "import_fake_exterior.h"
#include "shell/numbers.h"

namespace varnok::test {
namespace {

using LeftOut = std::vector<std::pair<std::string, int>>;

// Exercises the import's steps against a fake exterior that serves staged rows by table name: each
// test fills exterior.tables, calls run for a tender or a bid, then reads back the database lists
// and the per-table report. Database, exterior, options and scripted interface persist across the
// runs of one test, while run starts each pass with an empty report. Rows placed beforehand by add
// carry a GUID and an ownership value, which mayOverwrite judges against the importing side.
// guidOf(1) yields a last group of ten zeros followed by 11, and that group keeps twelve digits
// for n from 0 to 89.
TGUID guidOf(int n) { return stringToGuid("{00000000-0000-4000-8000-" + std::string(10, '0') + std::to_string(10 + n) + "}"); }

class ImportSteps : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after dir because members initialise in declaration order and the database file lives
  // inside that folder.
  TVnDataBase db{dir / "s.dat"};
  FakeExterior exterior;
  ScriptedUi ui;
  ExchangeReport report;
  ImportOptions options;

  // The report is reset so a second run in the same test never adds to the first run's counts.
  void run(bool tender) {
    options.tender = tender;
    report = ExchangeReport{};
    TImport(db, exterior, options, ui, report).run();
  }
  // Writes the identity into the layout's first field and the ownership value into its second; the
  // tests read these back as UID and Flaglock.
  TDataItem& add(TableId table, int uid, int flaglock) {
    TDataList& list = db.list(table);
    TDataItem& item = list.item(list.add());
    item.setGuid(item.layout().fields[0], guidOf(uid));
    item.setInt(item.layout().fields[1], flaglock);
    return item;
  }
  std::string uidOf(const TDataItem& item) { return guidToString(item.uid()); }
};

// Origins -1 and 3 yield to either side, 1, 11, 13 and 20 to a tender only, 2, 6, 9 and 10 to a
// bid only, and 0, 4, 5, 21 and kNotSet to neither.
TEST(ImportOwnership, WhichSideMayOverwriteWhichOrigin) {
  struct Case {
    std::int32_t origin;
    bool tender, bid;
  };
  for (const Case& c : {Case{-1, true, true}, Case{3, true, true}, Case{1, true, false}, Case{11, true, false},
                        Case{13, true, false}, Case{20, true, false}, Case{2, false, true}, Case{6, false, true},
                        Case{9, false, true}, Case{10, false, true}, Case{0, false, false}, Case{4, false, false},
                        Case{5, false, false}, Case{21, false, false}, Case{kNotSet, false, false}}) {
    EXPECT_EQ(mayOverwrite(c.origin, true), c.tender) << c.origin;
    EXPECT_EQ(mayOverwrite(c.origin, false), c.bid) << c.origin;
  }
}

// Rows are staged under JZBF but accounted under JZGC. The third row lacks a UID, so on either
// side the table stops there: staged counts all 4, applied the 2 before the gap, and the 2 rows
// from the gap on are left out.
TEST_F(ImportSteps, RowWithoutIdentityEndsItsTableAndTheReportSaysSo) {
  for (bool tender : {true, false}) {
    SCOPED_TRACE(tender);
    db.list(TableId::JZGC).clear();
    exterior.tables["JZBF"] = {
        {{"UID", G(guidOf(1))}, {"Type", T("1")}, {"Name", T("建筑工程")}},
        {{"UID", G(guidOf(2))}, {"Type", T("8")}, {"Name", T("土方开挖")}},
        {{"Type", T("8")}, {"Name", T("无标识")}},
        {{"UID", G(guidOf(3))}, {"Type", T("8")}, {"Name", T("土方回填")}},
    };
    run(tender);
    EXPECT_EQ(render(db.list(TableId::JZGC), {&fbfx::Name}), (std::vector<std::string>{"建筑工程", "土方开挖"}));
    EXPECT_EQ(report.table("JZGC").staged, 4);
    EXPECT_EQ(report.table("JZGC").applied, 2);
    EXPECT_EQ(report.table("JZGC").leftOut, (LeftOut{{left_out::kEmptyUid, 2}}));
    EXPECT_NE(report.text().find("遇到唯一标识为空的行，本表自此行起未导入：2 行"), std::string::npos) << report.text();
  }
}

// Each field is cut to its width and counted once: OrdCode from 40 to 30, Name from 3000 to 2047,
// Unit's twelve two-byte characters to the ten that fit in 20 bytes, and Remark untouched, so
// textsCut is 3.
TEST_F(ImportSteps, TextsAreCutToTheirFieldsAndCounted) {
  const std::string longName(3000, 'n');
  exterior.tables["CSXM"] = {{{"UID", G(guidOf(1))},
                              {"Type", T("8")},
                              {"OrdCode", T(std::string(40, '1'))},
                              {"Name", T(longName)},
                              {"Unit", T("立方米立方米立方米立方米")},  // 24 bytes, room for 20
                              {"Remark", T("短")}}};
  run(true);
  const TDataItem& item = db.list(TableId::CSXM).item(0);
  EXPECT_EQ(item.getText(fbfx::OrdCode), std::string(30, '1'));
  EXPECT_EQ(item.getText(fbfx::Name), longName.substr(0, 2047));
  EXPECT_EQ(item.getText(fbfx::Unit), "立方米立方米立方米立");
  EXPECT_EQ(item.getText(fbfx::Remark), "短");
  EXPECT_EQ(report.table("CSXM").textsCut, 3);
  EXPECT_NE(report.text().find("文字超出字段长度被截断：3 处"), std::string::npos);
}

// Bid run: a new row goes in after the row before it in the file, and the file's first row goes to
// the top. Known rows keep their place and level (甲 stays 0 though the file says 7), 乙 stays
// although the file lacks it, and the ownership-4 row keeps its total 77 and is the one ownership
// left-out; new rows get ownership 13.
TEST_F(ImportSteps, TreeRowsUnknownToTheSubProjectFollowTheRowBeforeThem) {
  add(TableId::GCHZ, 1, 9).setText(oounit::Name, "甲");
  add(TableId::GCHZ, 2, 9).setText(oounit::Name, "乙");
  add(TableId::GCHZ, 3, 4).setText(oounit::Name, "锁定");
  db.list(TableId::GCHZ).item(2).setDouble(oounit::Total, 77);
  exterior.tables["GCHZ"] = {
      {{"UID", G(guidOf(5))}, {"Name", T("新在最前")}, {"Total", N(5)}, {"iLevel", I(1)}},
      {{"UID", G(guidOf(1))}, {"Name", T("甲")}, {"Total", N(1)}, {"iLevel", I(7)}},
      {{"UID", G(guidOf(6))}, {"Name", T("新在甲后")}, {"Code", T("X")}, {"Total", N(6)}, {"iLevel", I(2)}},
      {{"UID", G(guidOf(3))}, {"Name", T("锁定")}, {"Total", N(3)}},
      {{"UID", G(guidOf(7))}, {"Name", T("新在锁定后")}, {"Total", N(7)}},
  };
  run(false);
  EXPECT_EQ(render(db.list(TableId::GCHZ), {&oounit::Name, &oounit::Code, &oounit::Total, &oounit::Level,
                                            &oounit::Flaglock}),
            (std::vector<std::string>{"新在最前||5|1|13", "甲||1|0|9", "新在甲后|X|6|2|13", "乙||0|0|9",
                                      "锁定||77|0|4", "新在锁定后||7|0|13"}));
  EXPECT_EQ(report.table("GCHZ").leftOut, (LeftOut{{left_out::kOwnership, 1}}));
}

// Bid run: the new row with variable ysst_qtxm_ylj takes its name but no quantity, price or total,
// the plain new row takes all three, the existing row the file does not name loses its quantity 2,
// and the locked row keeps 3 and 30. New rows come first in the list.
TEST_F(ImportSteps, OtherItemsOfABid) {
  add(TableId::QTXM, 1, 9).setText(oounit::Quantity, "2");
  add(TableId::QTXM, 2, 4).setText(oounit::Quantity, "3");  // locked: keeps its amounts
  db.list(TableId::QTXM).item(1).setDouble(oounit::Price, 30);
  exterior.tables["QTXM"] = {
      {{"UID", G(guidOf(5))}, {"Name", T("预留金")}, {"Variable", T("ysst_qtxm_ylj")}, {"Quantity", T("1")},
       {"Price", N(10)}, {"Total", N(10)}},
      {{"UID", G(guidOf(6))}, {"Name", T("计日工")}, {"Quantity", T("4")}, {"Price", N(5)}, {"Total", N(20)}},
  };
  run(false);
  EXPECT_EQ(render(db.list(TableId::QTXM), {&oounit::Name, &oounit::Quantity, &oounit::Price, &oounit::Total}),
            (std::vector<std::string>{"预留金||0|0", "计日工|4|5|20", "||0|0", "|3|30|N"}));
}

// Tender run: the prior ZYCL row is removed and the file's rows keep their texts but not
// quantities or prices, so 5, 400, 420 and 3 all read 0. The JGCL row alone keeps its supply price
// 300, the ZYCL row alone gets IsPSCLORSB, every row takes ownership 9, and the ZYCL row keeps the
// file's UID.
TEST_F(ImportSteps, ResourcesOfATender) {
  add(TableId::ZYCL, 9, 9);  // cleared first
  exterior.tables["ZYCL"] = {{{"UID", G(guidOf(1))}, {"OrdCode", T("1")}, {"Code", T("C1")}, {"Name", T("水泥")},
                              {"Spe", T("P.O42.5")}, {"Unit", T("t")}, {"Quantity", N(5)}, {"Price", N(400)},
                              {"LimitedPrice", N(420)}, {"MaterialsBC", N(3)}, {"TC", T("是")}, {"Remark", T("r")}}};
  exterior.tables["JGCL"] = {{{"UID", G(guidOf(2))}, {"Code", T("C2")}, {"Quantity", N(5)}, {"SupplyPrice", N(300)},
                              {"YSPrice", N(310)}, {"SupplyCondition", T("到场")}, {"TC", T("t")}, {"Remark", T("j")}}};
  exterior.tables["JGJX"] = {{{"UID", G(guidOf(3))}, {"Code", T("C3")}, {"Quantity", N(5)}, {"Price", N(9)},
                              {"Remark", T("m")}}};
  run(true);
  const auto fields = {&rcj::Code, &rcj::Name, &rcj::Spe, &rcj::Quantity, &rcj::Price, &rcj::LimitedPrice,
                       &rcj::MaterialsBC, &rcj::SupplyPrice, &rcj::YSPrice, &rcj::SupplyCondition, &rcj::TC,
                       &rcj::Remark, &rcj::IsPSCLORSB, &rcj::Flaglock};
  EXPECT_EQ(render(db.list(TableId::ZYCL), fields), std::vector<std::string>{"C1|水泥|P.O42.5|0|0|0|0|0|0||是|r|1|9"});
  EXPECT_EQ(render(db.list(TableId::JGCL), fields), std::vector<std::string>{"C2|||0|0|0|0|300|0|到场|t|j|0|9"});
  EXPECT_EQ(render(db.list(TableId::JGJX), fields), std::vector<std::string>{"C3|||0|0|0|0|0|0|||m|0|9"});
  EXPECT_EQ(uidOf(db.list(TableId::ZYCL).item(0)), guidToString(guidOf(1)));
}

// Bid run: known rows take the file's amounts but not its code, and lose amounts the file omits
// (supply price 8 turns 0); a ZYCL row absent from the file stays with its amounts cleared, and a
// new ZYCL row is appended with ownership 13. JGCL takes no new rows, so UID 9 is left out as
// unknown, and its known row moves from ownership 9 to 13 while the JGJX row stays 9.
TEST_F(ImportSteps, ResourcesOfABid) {
  add(TableId::ZYCL, 1, 9).setDouble(rcj::SupplyPrice, 8);
  add(TableId::ZYCL, 2, 9).setDouble(rcj::Price, 50);  // not in the file: its amounts go
  add(TableId::JGCL, 3, 9).setDouble(rcj::Price, 60);
  add(TableId::JGJX, 4, 9).setDouble(rcj::Price, 70);
  exterior.tables["ZYCL"] = {
      {{"UID", G(guidOf(1))}, {"Code", T("A")}, {"Quantity", N(5)}, {"Price", N(400)}, {"LimitedPrice", N(420)},
       {"MaterialsBC", N(3)}},
      {{"UID", G(guidOf(8))}, {"Code", T("NEW")}, {"Name", T("新材料")}, {"Quantity", N(1)}, {"Price", N(2)},
       {"TC", T("x")}}};
  exterior.tables["JGCL"] = {{{"UID", G(guidOf(3))}, {"Quantity", N(6)}, {"YSPrice", N(61)}},
                             {{"UID", G(guidOf(9))}, {"Quantity", N(1)}}};
  exterior.tables["JGJX"] = {{{"UID", G(guidOf(4))}, {"Quantity", N(7)}, {"Price", N(71)}, {"LimitedPrice", N(72)}}};
  run(false);
  const auto fields = {&rcj::Code, &rcj::Quantity, &rcj::Price, &rcj::LimitedPrice, &rcj::MaterialsBC,
                       &rcj::SupplyPrice, &rcj::YSPrice, &rcj::TC, &rcj::Flaglock};
  EXPECT_EQ(render(db.list(TableId::ZYCL), fields),
            (std::vector<std::string>{"|5|400|420|3|0|0||9", "|0|0|0|N|N|N||9", "NEW|1|2|0|0|0|0|x|13"}));
  EXPECT_EQ(render(db.list(TableId::JGCL), fields), std::vector<std::string>{"|6|0|0|0|N|61||13"});
  EXPECT_EQ(render(db.list(TableId::JGJX), fields), std::vector<std::string>{"|7|71|72|N|N|N||9"});
  EXPECT_EQ(report.table("JGCL").leftOut, (LeftOut{{left_out::kUnknownUid, 1}}));
}

// A tender takes only shifts whose Mark is 1 and leaves J2 out; the bid that follows on the same
// database keeps J1 with ownership 9 and adds J2 with 13.
TEST_F(ImportSteps, MachineShifts) {
  exterior.tables["JXTB"] = {
      {{"UID", G(guidOf(1))}, {"Code", T("J1")}, {"Depreciation", N(1.5)}, {"Mark", I(1)}},
      {{"UID", G(guidOf(2))}, {"Code", T("J2")}, {"Service", N(2.5)}, {"Mark", I(0)}},
  };
  const auto fields = {&jxtb::Code, &jxtb::Depreciation, &jxtb::Service, &jxtb::Mark, &jxtb::Flaglock};
  run(true);
  EXPECT_EQ(render(db.list(TableId::JXTB), fields), std::vector<std::string>{"J1|1.5|0|1|9"});
  EXPECT_EQ(report.table("JXTB").leftOut, (LeftOut{{left_out::kUnmarkedShift, 1}}));
  run(false);
  EXPECT_EQ(render(db.list(TableId::JXTB), fields), (std::vector<std::string>{"J1|1.5|0|1|9", "J2|0|2.5|0|13"}));
}

// A bid replaces the prior CJHZ and FLSZ rows with the file's single rows, with ownership 13 on
// CJHZ, DDJ and FLSZ, 11 on PHB and none rendered on PHB_CL; the tender run after it empties all
// seven tables and counts the PHB row as bid-only.
TEST_F(ImportSteps, TablesABidAppendsTo) {
  add(TableId::CJHZ, 9, 9);
  add(TableId::FLSZ, 9, 9);
  exterior.tables["CJHZ"] = {{{"UID", G(guidOf(1))}, {"Code", T("R1")}, {"Price", N(3)}, {"ResourceType", I(2)},
                              {"ResourceMark", B(true)}}};
  exterior.tables["PHB"] = {{{"UID", G(guidOf(2))}, {"Code", T("P1")}, {"Cement", N(300)}}};
  exterior.tables["PHB_CL"] = {{{"UID", G(guidOf(3))}, {"Code", T("M1")}, {"LimitedPrice", N(4)}}};
  exterior.tables["JXTB_CL"] = {{{"UID", G(guidOf(4))}, {"Code", T("M2")}, {"Unit", T("kg")}}};
  exterior.tables["DDJ"] = {{{"UID", G(guidOf(5))}, {"Code", T("D1")}, {"Total", N(0.8)}}};
  exterior.tables["SSLGX"] = {{{"UID", G(guidOf(6))}, {"Code", T("S1")}, {"Fomulas", T("A+B")}, {"Price", N(12)}}};
  exterior.tables["FLSZ"] = {{{"UID", G(guidOf(7))}, {"Code", T("01")}, {"ProfitFee", N(7)}}};

  run(false);
  EXPECT_EQ(render(db.list(TableId::CJHZ), {&rcj::Code, &rcj::Price, &rcj::ResourceType, &rcj::ResourceMark,
                                            &rcj::Flaglock}),
            std::vector<std::string>{"R1|3|2|1|13"});
  EXPECT_EQ(render(db.list(TableId::PHB), {&phb::Code, &phb::Cement, &phb::Sand, &phb::Flaglock}),
            std::vector<std::string>{"P1|300|0|11"});
  EXPECT_EQ(render(db.list(TableId::PHBCL), {&phbcl::Code, &phbcl::LimitedPrice, &phbcl::Flaglock}),
            std::vector<std::string>{"M1|4|N"});
  EXPECT_EQ(render(db.list(TableId::JXTBCL), {&jxtbcl::Code, &jxtbcl::Unit}), std::vector<std::string>{"M2|kg"});
  EXPECT_EQ(render(db.list(TableId::DDJ), {&fsd::Code, &fsd::Total, &fsd::Flaglock}),
            std::vector<std::string>{"D1|0.8|13"});
  EXPECT_EQ(render(db.list(TableId::SSLGX), {&sslgx::Code, &sslgx::Fomulas, &sslgx::Price}),
            std::vector<std::string>{"S1|A+B|12"});
  EXPECT_EQ(render(db.list(TableId::FLSZ), {&flsz::Code, &flsz::ProfitFee, &flsz::Flaglock}),
            std::vector<std::string>{"01|7|13"});
  EXPECT_EQ(uidOf(db.list(TableId::PHB).item(0)), guidToString(guidOf(2)));

  run(true);
  for (TableId t : {TableId::CJHZ, TableId::PHB, TableId::PHBCL, TableId::JXTBCL, TableId::DDJ, TableId::SSLGX,
                    TableId::FLSZ})
    EXPECT_EQ(db.list(t).count(), 0) << tableInfo(t).code;
  EXPECT_EQ(report.table("PHB").leftOut, (LeftOut{{left_out::kBidOnly, 1}}));
}

// With nothing staged, a tender run still fetches all 22 tables once each, under the file's names
// and in step order, and sets neither a declared nor a resulting total.
TEST_F(ImportSteps, FetchesEveryTableOnceInStepOrder) {
  run(true);
  EXPECT_EQ(exterior.asked,
            (std::vector<std::string>{"JBXX(0)", "JZBF(0)", "JDBF(0)", "JSBF(0)", "CSXM(0)", "QTXM(0)", "LXXM(0)",
                                      "GCHZ(0)", "ZYCL(0)", "CJHZ(0)", "JGCL(0)", "JGJX(0)", "PHB(0)", "PHB_CL(0)",
                                      "JXTB(0)", "JXTB_CL(0)", "FDJ(0)", "SDJ(0)", "DDJ(0)", "SSL(0)", "SSLGX(0)",
                                      "FLSZ(0)"}));
  // The bill tables are always accounted for; tables without rows stay out of the report.
  std::vector<std::string> tables;
  for (const auto& t : report.tables) tables.push_back(t.table);
  EXPECT_EQ(tables, (std::vector<std::string>{"JBXX", "JZGC", "JDGC", "JSGC", "CSXM"}));
  EXPECT_FALSE(report.declaredTotal);
  EXPECT_FALSE(report.resultingTotal);
}

}  // namespace
}  // namespace varnok::test
