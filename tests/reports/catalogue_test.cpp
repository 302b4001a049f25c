// The data sets of the report classes, table by table, on small hand-made sub-projects.
#include <gtest/gtest.h>

#include "checks/check_rw.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "reports/report_catalogue.h"
#include "support/temp_dir.h"

namespace varnok::reports {
namespace {

namespace fs = std::filesystem;

// Each test fills the one sub-project data base db, then builds report classes over it by token.
struct Catalogue : testing::Test {
  test::TempDir dir;
  TVnDataBase db{dir / "sub.dat"};
  TReportFactory factory = TReportFactory::standard();
  // Holds only the class made by the latest build; each call to build replaces it.
  std::unique_ptr<TReportBase> report;

  // Builds the tables of the class behind token for the sub-project db.
  ReportData& build(const std::string& token, std::vector<const TVnDataBase*> all = {},
                    std::vector<std::string> names = {}) {
    // Makes the class for token and sets it up over db with the sub-project name 一标段. all and
    // names feed setProject for the multi-section classes. buildDataSets then fills the tables
    // that data() returns.
    report = factory.create(token);
    report->setup(dir / "x.fr3", &db, std::move(names), "一标段", nullptr);
    report->setProject(std::move(all), nullptr);
    report->buildDataSets();
    return report->data();
  }

  // Adds a bill row to table, setting its Type and Name texts; the row's position in the table
  // becomes the ID the reports show.
  TFBFXDataItem& item(TableId table, const std::string& type, const std::string& name = "") {
    auto& list = db.billItems(table);
    auto& it = list.billItem(list.add());
    it.setText(fbfx::Type, type);
    it.setText(fbfx::Name, name);
    return it;
  }
  // Adds a row to a summary list; the Variable text is what marks total and subtotal rows in the
  // tests below.
  TDataItem& summary(TableId table, const std::string& name, const std::string& variable = "") {
    auto& list = db.list(table);
    auto& it = list.item(list.add());
    it.setText(oounit::Name, name);
    it.setText(oounit::Variable, variable);
    return it;
  }
};

// A missing field records a failure and yields an empty string, so the later comparison fails too
// instead of reading a bad index.
std::string text(const DataTable& t, int row, const char* field) {
  const int f = t.fieldIndex(field);
  EXPECT_GE(f, 0) << field;
  return f < 0 ? std::string() : toText(t.get(row, f));
}
double number(const DataTable& t, int row, const char* field) {
  const int f = t.fieldIndex(field);
  EXPECT_GE(f, 0) << field;
  // Returns -1e300 for a missing field so that no expected value can match it.
  return f < 0 ? -1e300 : toNumber(t.get(row, f));
}
std::vector<std::string> fieldNames(const DataTable& t) {
  std::vector<std::string> out;
  for (const auto& f : t.fields()) out.push_back(f.name);
  return out;
}
// Looks up a data set by name and records a failure naming it when absent.
const DataTable& table(ReportData& d, const char* name) {
  const DataTable* t = d.find(name);
  EXPECT_NE(t, nullptr) << name;
  return *t;
}

TEST(RowKindLabel, TypesBecomeTheirLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "根"}, {"2", "部"}, {"6", "部"}, {"7", "暂"}, {"8", "清"}, {"9", "清费"},
      {"10", "定"}, {"11", "定费"}, {"12", "12"}, {"清", "清"}, {"", ""}, {"x1", "x1"}};
  // Numeric types map to fixed labels: 1 to 根, 2 through 6 to 部, 7 to 暂, 8 to 清, 9 to 清费, 10 to 定
  // and 11 to 定费. Other numbers, text types and the empty string come back unchanged.
  for (const auto& [type, label] : cases) EXPECT_EQ(rowKindLabel(type), label) << type;
}

TEST(BreakdownRound, MovesAwayFromZeroFirst) {
  // 1.00005 has no exact binary value, yet it rounds up to 1.0001, and the negative rounds to
  // -1.0001. A half is pushed away from zero on both signs.
  EXPECT_DOUBLE_EQ(breakdownRound(1.00005, 4), 1.0001);
  EXPECT_DOUBLE_EQ(breakdownRound(-1.00005, 4), -1.0001);
  EXPECT_DOUBLE_EQ(breakdownRound(2.1234561, 6), 2.123456);
  EXPECT_DOUBLE_EQ(breakdownRound(0, 4), 0);
}

TEST_F(Catalogue, EveryRegisteredCodeHasItsClass) {
  // Each entry registered in the factory must produce a class when its code is given to create.
  for (int i = 0; i < factory.count(); ++i) EXPECT_NE(factory.create(factory.get(i).code), nullptr) << factory.get(i).code;
}

// The empty sub-project: each form still prints its empty lines.
TEST_F(Catalogue, EmptySubProjectGivesTheBlankRowsOfEachClass) {
  // With no data, each class pads its main set to a fixed row count, with field holding value in
  // every row. For example, RCJ_DFS fills 15 rows marked 电, and the works tables fill 12 rows
  // labelled 清.
  const struct {
    const char* token;
    int rows;
    const char* field;
    const char* value;
  } cases[] = {{"JBXX", 21, "序号", ""},         {"GCHZ", 21, "项目名称", ""},   {"QTXM", 21, "项目名称", ""},
               {"LXXM", 21, "项目名称", ""},     {"RCJ_ZYCL", 21, "编码", ""},   {"RCJ_JGCL", 21, "编码", ""},
               {"ZBCLHZ", 21, "编码", ""},       {"FDJ", 21, "名称", ""},        {"SSL", 21, "名称", ""},
               {"SSLGX", 21, "名称", ""},        {"FL", 21, "费率名称", ""},     {"RCJ_DFS", 15, "特材", "电"},
               {"JXTB", 13, "机械名称", ""},     {"PHB", 11, "编码", ""},        {"JZGC", 12, "类别", "清"},
               {"JDGC", 12, "类别", "清"},       {"JSGC", 12, "类别", "清"},     {"CSXM", 12, "类别", "清"},
               {"GCHZ_SPECIAL_ALL", 12, "名称", ""}};
  for (const auto& c : cases) {
    const DataTable& t = table(build(c.token), "Dataset");
    ASSERT_EQ(t.rowCount(), c.rows) << c.token;
    for (int r = 0; r < t.rowCount(); ++r) EXPECT_EQ(text(t, r, c.field), c.value) << c.token << " row " << r;
  }
  // These four classes start from one 清 row and one 定 row, with detail and fee sets tied to them
  // through PID.
  for (const char* token : {"GCLQD", "GCLQDEX", "QDDE", "GCLQDFZ"}) {
    ReportData& d = build(token);
    const DataTable& main = table(d, "Dataset");
    ASSERT_EQ(main.rowCount(), 2) << token;
    EXPECT_EQ(text(main, 0, "类别"), "清");
    EXPECT_EQ(text(main, 1, "类别"), "定");
    const DataTable& lines = table(d, "frxDatasetDehl");
    const DataTable& fees = table(d, "frxDatasetDeqf");
    ASSERT_EQ(lines.rowCount(), 22) << token;
    ASSERT_EQ(fees.rowCount(), 2) << token;
    // Row 10 of the 22 detail rows still points at main row 0 and row 11 at main row 1, so the
    // padding splits the detail rows between the two main rows.
    EXPECT_EQ(number(lines, 10, "PID"), 0);
    EXPECT_EQ(number(lines, 11, "PID"), 1);
    EXPECT_EQ(number(fees, 1, "PID"), 1);
  }
}

// Every layout begins with UID and FlagLock. The detail and fee sets end with PID, the index of
// the main row they belong to.
TEST_F(Catalogue, LayoutsKeepTheirFieldOrder) {
  EXPECT_EQ(fieldNames(table(build("JBXX"), "Dataset")),
            (std::vector<std::string>{"UID", "FlagLock", "序号", "项目名称", "单位", "内容", "备注", "引用号", "必填项"}));
  EXPECT_EQ(fieldNames(table(build("LXXM"), "Dataset")),
            (std::vector<std::string>{"UID", "FlagLock", "序号", "项目名称", "单位", "备注", "合计", "引用号", "数量", "单价",
                                      "型号规格", "Level", "标段名称"}));
  EXPECT_EQ(fieldNames(table(build("QTXM"), "Dataset")).size(), 12u);
  EXPECT_EQ(fieldNames(table(build("RCJ_ZYCL"), "Dataset")),
            (std::vector<std::string>{"UID", "FlagLock", "序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价",
                                      "限价", "材料补差", "特材", "备注", "供应单价", "预算价", "供应条件", "人材机类别",
                                      "IsZBCL", "IsPSCLORSB"}));
  EXPECT_EQ(fieldNames(table(build("SSLGX"), "Dataset")),
            (std::vector<std::string>{"UID", "FlagLock", "序号", "名称", "单价组成", "单价"}));
  const auto main = fieldNames(table(build("JZGC"), "Dataset"));
  const std::vector<std::string> itemFields = {
      "UID", "FlagLock", "序号", "项目编码", "类别", "名称", "项目特征", "单位", "计算公式", "系数", "数量", "建安单价",
      "建安合价", "设备费单价", "设备费合价", "人工费", "材料费", "机械费", "其他费", "措施费", "管理费", "规费", "利润",
      "材料补差", "人工补差", "税金", "单价优惠", "备注", "变量", "主要清单", "单价组合", "定额ID", "取费类别",
      "主要技术条款编码", "ID", "类型"};
  EXPECT_EQ(main, itemFields);
  // The grouped list keeps the full JZGC column order and appends six columns after it.
  auto wide = itemFields;
  for (const char* f : {"特殊", "标段名称", "建安单价上限", "建安单价下限", "设备费单价上限", "设备费单价下限"}) wide.push_back(f);
  EXPECT_EQ(fieldNames(table(build("GCLQDFZ"), "Dataset")), wide);
  EXPECT_EQ(fieldNames(table(build("JZGC"), "frxDatasetDehl")),
            (std::vector<std::string>{"UID", "FlagLock", "序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价",
                                      "限价", "备注", "人材机类别", "PID"}));
  EXPECT_EQ(fieldNames(table(build("JZGC"), "frxDatasetDeqf")),
            (std::vector<std::string>{"UID", "FlagLock", "序号", "费率名称", "单位", "费率值", "金额", "备注", "PID"}));
  EXPECT_EQ(fieldNames(table(build("JXTB"), "frxDatasetPrice")),
            (std::vector<std::string>{"UID", "FlagLock", "编码", "单位", "限价"}));
  EXPECT_EQ(fieldNames(table(build("PHB"), "frxDatasetPrice")),
            (std::vector<std::string>{"UID", "FlagLock", "编码", "单位", "名称", "限价"}));
}

// The bill sets fbfx::Machine to 5 and fbfx::Material to 7, so the columns show which source each
// class reads.
TEST_F(Catalogue, MaterialAndMachineSwapOnlyInTheGroupedList) {
  auto& bill = item(TableId::JZGC, "8", "土方开挖");
  bill.setDouble(fbfx::Machine, 5);
  bill.setDouble(fbfx::Material, 7);
  for (const char* token : {"JZGC", "GCLQD", "JOINPSQD"}) {
    const DataTable& t = table(build(token), "Dataset");
    // JOINPSQD puts a section row first, so the bill is row 1 there.
    const int row = token == std::string("JOINPSQD") ? 1 : 0;
    // In these three classes the 材料费 column shows the value set through fbfx::Machine, and 机械费
    // shows the one set through fbfx::Material.
    EXPECT_EQ(number(t, row, "材料费"), 5) << token;
    EXPECT_EQ(number(t, row, "机械费"), 7) << token;
  }
  // GCLQDFZ reads the other way: 材料费 shows 7 and 机械费 shows 5.
  const DataTable& grouped = table(build("GCLQDFZ"), "Dataset");
  EXPECT_EQ(number(grouped, 0, "材料费"), 7);
  EXPECT_EQ(number(grouped, 0, "机械费"), 5);
}

TEST_F(Catalogue, ItemReportsLeaveNormsOutAndLabelTheRest) {
  item(TableId::JZGC, "1", "建筑工程");
  item(TableId::JZGC, "2", "土方工程");
  item(TableId::JZGC, "8", "土方开挖");
  item(TableId::JZGC, "10", "定额");
  item(TableId::JZGC, "清", "文字类别");
  item(TableId::JZGC, "X", "不打印");
  item(TableId::JZGC, "11", "定额取费");
  // A norm fee with a technical term is a line of the tender bill; a blank term is no term.
  item(TableId::JZGC, "11", "安全文明施工费").setText(fbfx::TechnicalTerm, "AQ-1");
  item(TableId::JZGC, "11", "空条款").setText(fbfx::TechnicalTerm, "  ");
  const DataTable& t = table(build("JZGC"), "Dataset");
  // Of nine rows, five print. The type 10 norm, the X row, and the two type 11 rows without a
  // usable technical term are left out.
  ASSERT_EQ(t.rowCount(), 5);
  const std::vector<std::string> labels = {"根", "部", "清", "清", "定费"};
  const std::vector<double> ids = {0, 1, 2, 4, 7};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(text(t, r, "类别"), labels[static_cast<size_t>(r)]);
    EXPECT_EQ(number(t, r, "ID"), ids[static_cast<size_t>(r)]);
  }
  EXPECT_EQ(text(t, 4, "名称"), "安全文明施工费");
  // 类型 repeats a numeric Type as a number; the bill of type 8 gives 8.
  EXPECT_EQ(number(t, 2, "类型"), 8);
  EXPECT_EQ(text(t, 3, "类型"), "");  // a text Type has no number

  // The twins fill no 类型.
  item(TableId::JDGC, "8", "设备安装");
  const DataTable& jd = table(build("JDGC"), "Dataset");
  ASSERT_EQ(jd.rowCount(), 1);
  EXPECT_EQ(text(jd, 0, "类别"), "清");
  EXPECT_EQ(text(jd, 0, "类型"), "");

  // The composition report shows every row; IDs continue across tables.
  const DataTable& all = table(build("GCLQD"), "Dataset");
  // GCLQD lists all nine JZGC rows plus the JDGC bill. The division keeps its raw type "2" while
  // the norm becomes 定, and the JDGC row's ID 9 follows JZGC's 0 to 8.
  ASSERT_EQ(all.rowCount(), 10);
  EXPECT_EQ(text(all, 1, "类别"), "2");
  EXPECT_EQ(text(all, 3, "类别"), "定");
  EXPECT_EQ(number(all, 9, "ID"), 9);
}

// Rows are added in this order: bill 0, norms 1 and 2, bill 3 and its norm 4, then bill 5 and its
// norms 6 and 7. Each norm belongs to the bill above it.
TEST_F(Catalogue, CompositionTextNamesTheNormsOfABill) {
  auto& bill = item(TableId::JDGC, "8", "水泵安装");
  bill.setDouble(fbfx::Total, 100);
  bill.setDouble(fbfx::EquipmentTotal, 50);
  auto norm = [&](int deid, double ratio, double total, double equipment) {
    auto& n = item(TableId::JDGC, "10", "定额");
    n.setInt(fbfx::DEID, deid);
    n.setDouble(fbfx::Ratio, ratio);
    n.setDouble(fbfx::Total, total);
    n.setDouble(fbfx::EquipmentTotal, equipment);
  };
  norm(101, 1, 10, 5);
  norm(102, 0.5, 10, 5);
  auto& second = item(TableId::JDGC, "8", "无设备费");  // zero equipment: collects nothing
  second.setDouble(fbfx::Total, 10);
  second.setText(fbfx::RateGroup, "原有");
  norm(103, 1, 10, 0);
  auto& third = item(TableId::JDGC, "9", "含无编号定额");
  third.setDouble(fbfx::Total, 10);
  third.setDouble(fbfx::EquipmentTotal, 10);
  norm(0, 2, 3, 4);
  norm(104, 1, 1, 0);
  const DataTable& t = table(build("GCLQD"), "Dataset");
  // A norm with ratio 1 shows as (id) and any other ratio adds *ratio, so norm 102 gives
  // (102)*0.5. Both norms have a nonzero equipment total, so the 设备费 part lists the same terms.
  EXPECT_EQ(text(t, 0, "单价组合"), "安装费：(101)+(102)*0.5\r\n设备费：(101)+(102)*0.5");
  EXPECT_EQ(text(t, 3, "单价组合"), "原有");
  // The norm without an id contributes its value times its ratio: 3×2=6 for 安装费 and 4×2=8 for 设备费.
  // Norm 104 has no equipment total, so it is missing from the 设备费 part. Id terms come before the
  // number.
  EXPECT_EQ(text(t, 5, "单价组合"), "安装费：(104)+6\r\n设备费：8");
}

// IDs run across tables: JZGC's norm 0, JDGC's norm 1, then CSXM's norm 2 and fee 3.
TEST_F(Catalogue, NormSheetsListEachNormOnce) {
  auto& a = item(TableId::JZGC, "10", "混凝土");
  a.setInt(fbfx::DEID, 7);
  a.normContents().add();
  auto& b = item(TableId::JDGC, "10", "混凝土");
  b.setInt(fbfx::DEID, 7);
  auto& c = item(TableId::CSXM, "10", "模板");
  c.setInt(fbfx::DEID, 8);
  item(TableId::CSXM, "11", "定额费");
  ReportData& d = build("GCLQDEX");
  const DataTable& t = table(d, "Dataset");
  // JDGC's norm repeats DEID 7 and drops out, and the type 11 row is not a norm, leaving IDs 0 and
  // 2.
  ASSERT_EQ(t.rowCount(), 2);
  EXPECT_EQ(number(t, 0, "ID"), 0);
  EXPECT_EQ(number(t, 1, "ID"), 2);
  EXPECT_EQ(text(t, 1, "名称"), "模板");
  // Only the first norm had a content line, so the single detail row points at main row 0.
  ASSERT_EQ(table(d, "frxDatasetDehl").rowCount(), 1);
  EXPECT_EQ(number(table(d, "frxDatasetDehl"), 0, "PID"), 0);
}

TEST_F(Catalogue, GroupedListNumbersFirstLevelDivisions) {
  item(TableId::JZGC, "1", "根");
  item(TableId::JZGC, "2", "甲");
  item(TableId::JZGC, "3", "甲下");
  item(TableId::JZGC, "8", "清单");
  item(TableId::JZGC, "2", "乙");
  item(TableId::JSGC, "2", "丙");
  const DataTable& t = table(build("GCLQDFZ"), "Dataset");
  ASSERT_EQ(t.rowCount(), 5);
  // Row 0 carries ID 1, so the 根 row is not listed. The group number rises at each type 2 row and
  // carries over into JSGC: 甲, 甲下 and 清单 are 1, 乙 is 2 and 丙 is 3.
  const std::vector<double> groups = {1, 1, 1, 2, 3};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(number(t, r, "特殊"), groups[static_cast<size_t>(r)]) << r;
  EXPECT_EQ(text(t, 0, "标段名称"), "一标段");
  EXPECT_EQ(number(t, 0, "ID"), 1);
}

TEST_F(Catalogue, CostBreakdownSortsResourcesUnderTheirFees) {
  auto& bill = item(TableId::JZGC, "8", "混凝土浇筑");
  auto fee = [&](const char* name, double total) {
    auto& f = bill.feeLines().item(bill.feeLines().add());
    f.setText(deqf::Name, name);
    f.setDouble(deqf::Total, total);
  };
  fee("人工费", 10);
  fee("材料费", 20);
  fee("机械费", 5);
  fee("其他直接费", 1);
  fee("措施费", 2);
  auto line = [&](const char* name, const char* type, const char* unit, double q, double price, double limited) {
    auto& l = bill.normContents().item(bill.normContents().add());
    l.setText(dehl::Name, name);
    l.setText(dehl::ResourceType, type);
    l.setText(dehl::Unit, unit);
    l.setDouble(dehl::Quantity, q);
    l.setDouble(dehl::Price, price);
    l.setDouble(dehl::LimitedPrice, limited);
  };
  line("工长", "1", "工时", 1.23456789, 10, 0);
  line("水泥", "2", "t", 2, 500, 400);
  line("其他材料费", "10", "%", 3, 0, 30);
  line("搅拌机", "4", "台时", 0.5, 100, 120);
  line("零星材料", "6", "%", 0, 0, 12.5);
  item(TableId::JZGC, "8", "没有明细");  // lacks both lines: left out
  ReportData& d = build("QDDE");
  const DataTable& t = table(d, "Dataset");
  ASSERT_EQ(t.rowCount(), 1);
  const DataTable& l = table(d, "frxDatasetDehl");
  const std::vector<std::string> names = {"直接费", "基本直接费", "人工费", "工长",  "材料费",
                                          "水泥",   "其他材料费", "机械费", "搅拌机", "其他直接费", "措施费"};
  // The five fee lines and four of the five resource lines become 11 rows. The basic fees each
  // head their resources, and 零星材料, whose quantity is zero, is not listed.
  ASSERT_EQ(l.rowCount(), static_cast<int>(names.size()));
  for (int r = 0; r < l.rowCount(); ++r) EXPECT_EQ(text(l, r, "材料名称"), names[static_cast<size_t>(r)]) << r;
  // 基本直接费 is 35, the sum 10+20+5 of 人工费, 材料费 and 机械费. 直接费's 37 equals that 35 plus the 2 of 措施费.
  EXPECT_EQ(number(l, 0, "限价"), 37);
  EXPECT_EQ(number(l, 1, "限价"), 35);
  EXPECT_EQ(number(l, 0, "FlagLock"), 13);
  // A quantity is rounded to six places: 1.23456789 becomes 1.234568. Its 限价 of 12.3457 is
  // quantity×price, 12.3456789, rounded to four places.
  EXPECT_EQ(number(l, 3, "数量"), 1.234568);
  EXPECT_EQ(number(l, 3, "限价"), 12.3457);
  EXPECT_EQ(number(l, 5, "单价"), 400);  // above the limit: the limit
  // The price becomes the limit 400, and 限价 is 2×400.
  EXPECT_EQ(number(l, 5, "限价"), 800);
  EXPECT_EQ(text(l, 6, "计量单位"), "%");
  // A percent line's 限价 is quantity×limit/100: 3×30/100=0.9.
  EXPECT_EQ(number(l, 6, "限价"), 0.9);
  EXPECT_EQ(number(l, 8, "单价"), 100);  // not above the limit: the price
  for (int r = 0; r < l.rowCount(); ++r) EXPECT_EQ(number(l, r, "PID"), 0);
}

TEST_F(Catalogue, SporadicWorkMakesRoomInEmptyGroups) {
  summary(TableId::LXXM, "人工");
  summary(TableId::LXXM, "材料小计", "YSST_LXGZ_CL");
  summary(TableId::LXXM, "材料");
  summary(TableId::LXXM, "水泥");
  summary(TableId::LXXM, "机械小计", "YSST_LXGZ_JX");
  summary(TableId::LXXM, "机械");
  const DataTable& t = table(build("LXXM"), "Dataset");
  // A group that has no members before the next row gets two blank rows. 人工 is followed directly
  // by 材料小计 and gets two. 材料 has 水泥 and gets none. 机械 ends the list and gets two.
  const std::vector<std::string> names = {"人工", "", "", "材料小计", "材料", "水泥", "机械小计", "机械", "", ""};
  ASSERT_EQ(t.rowCount(), static_cast<int>(names.size()));
  for (int r = 0; r < t.rowCount(); ++r) EXPECT_EQ(text(t, r, "项目名称"), names[static_cast<size_t>(r)]) << r;
  EXPECT_EQ(text(t, 0, "标段名称"), "一标段");
}

TEST_F(Catalogue, SummaryWithDivisionsFollowsEachWorksTotal) {
  summary(TableId::GCHZ, "建筑工程", "YSST_JZBF_HJ");
  summary(TableId::GCHZ, "其他项目", "YSST_QTXM_HJ");
  summary(TableId::GCHZ, "合计", "YSST_GCHZ_HJ");
  item(TableId::JZGC, "1", "建筑工程").setDouble(fbfx::Total, 300);
  item(TableId::JZGC, "2", "土方").setDouble(fbfx::Total, 100);
  item(TableId::JZGC, "8", "开挖");
  summary(TableId::QTXM, "暂列金额");
  const DataTable& t = table(build("GCZJFB"), "Dataset");
  // Each total row is followed by its works rows. After 建筑工程 come JZGC's root and division, but
  // not the type 8 bill, and after 其他项目 come the QTXM rows. 合计 closes the list.
  const std::vector<std::string> names = {"建筑工程", "建筑工程", "土方", "其他项目", "暂列金额", "合计"};
  ASSERT_EQ(t.rowCount(), static_cast<int>(names.size()));
  for (int r = 0; r < t.rowCount(); ++r) EXPECT_EQ(text(t, r, "项目名称"), names[static_cast<size_t>(r)]) << r;
  // The division row carries the reference JZBFFB and its own total of 100.
  EXPECT_EQ(text(t, 2, "引用号"), "JZBFFB");
  EXPECT_EQ(number(t, 2, "合计"), 100);
}

TEST_F(Catalogue, MultiSectionSummariesWalkEverySubProject) {
  TVnDataBase other(dir / "other.dat");
  summary(TableId::GCHZ, "建筑工程", "YSST_JZBF_HJ");
  summary(TableId::GCHZ, "合计", "YSST_GCHZ_HJ").setDouble(oounit::Total, 10);
  auto& o = other.list(TableId::GCHZ);
  o.item(o.add()).setText(oounit::Variable, "YSST_GCHZ_HJ");
  o.item(0).setDouble(oounit::Total, 20);
  // Both data bases go to setProject, paired in order with the section names.
  const DataTable& one = table(build("GCHZDBD", {&db, &other}, {"一标段", "二标段"}), "Dataset");
  ASSERT_EQ(one.rowCount(), 2);
  // The second row holds the second sub-project's grand total, 20, and names its section.
  EXPECT_EQ(number(one, 1, "合计"), 20);
  EXPECT_EQ(text(one, 1, "标段名称"), "二标段");
  const DataTable& all = table(build("GCQDHZDBD", {&db, &other}, {"一标段", "二标段"}), "Dataset");
  // The list-style summary walks the rows of both sub-projects and gives 3 rows, where GCHZDBD
  // gave 2.
  EXPECT_EQ(all.rowCount(), 3);
}

TEST_F(Catalogue, DivisionTotalsMergeByName) {
  auto div = [&](TableId t, const char* name, double total, double equipment) {
    auto& d = item(t, "2", name);
    d.setText(fbfx::Code, name == std::string("土方") ? "500101" : "500201");
    d.setDouble(fbfx::Total, total);
    d.setDouble(fbfx::EquipmentTotal, equipment);
  };
  div(TableId::JZGC, "土方", 100, 0);
  div(TableId::JDGC, "设备", 10, 5);
  div(TableId::JSGC, "土方", 1, 2);
  item(TableId::JZGC, "3", "不算");
  const DataTable& t = table(build("GCHZ_SPECIAL_ALL"), "Dataset");
  ASSERT_EQ(t.rowCount(), 2);
  EXPECT_EQ(text(t, 0, "名称"), "土方");
  // Divisions merge by name across JZGC, JDGC and JSGC. 建安合价 adds Total and EquipmentTotal over
  // each merged division: 土方 gives 100+0+1+2=103, and 设备 gives 10+5=15. The type 3 row is left
  // out.
  EXPECT_EQ(number(t, 0, "建安合价"), 103);
  EXPECT_EQ(text(t, 0, "类别"), "部");
  EXPECT_EQ(number(t, 1, "建安合价"), 15);
}

TEST_F(Catalogue, ReviewedItemsStandUnderTheirSections) {
  item(TableId::JZGC, "8", "甲").setBool(fbfx::Mainflag, true);
  item(TableId::JZGC, "10", "定额");
  item(TableId::JSGC, "清费", "乙");
  const DataTable& t = table(build("JOINPSQD"), "Dataset");
  // Each of the three works tables gets a section row even when it has no listed items, as the
  // JDGC row shows. The norm row is skipped.
  const std::vector<std::string> names = {"建筑工程", "甲", "机电设备及安装工程", "金属结构设备及安装工程", "乙"};
  ASSERT_EQ(t.rowCount(), static_cast<int>(names.size()));
  for (int r = 0; r < t.rowCount(); ++r) EXPECT_EQ(text(t, r, "名称"), names[static_cast<size_t>(r)]) << r;
  EXPECT_EQ(text(t, 0, "变量"), "JZGC");
  EXPECT_EQ(text(t, 3, "序号"), "三");
  EXPECT_EQ(text(t, 1, "主要清单"), "True");
}

TEST_F(Catalogue, ResourceClassesPickTheirListsAndColumns) {
  auto add = [&](TableId table, const char* name, bool mark) {
    auto& l = db.list(table);
    auto& it = l.item(l.add());
    it.setText(rcj::Name, name);
    it.setDouble(rcj::Price, 3);
    it.setDouble(rcj::SupplyPrice, 4);
    it.setBool(rcj::ResourceMark, mark);
  };
  add(TableId::CJHZ, "电", true);
  add(TableId::CJHZ, "水泥", false);
  add(TableId::JGCL, "钢筋", false);
  add(TableId::JGJX, "吊车", false);
  // RCJ_DFS keeps only the CJHZ row with ResourceMark set, so 水泥 from the same list is dropped.
  const DataTable& dfs = table(build("RCJ_DFS"), "Dataset");
  ASSERT_EQ(dfs.rowCount(), 1);
  EXPECT_EQ(text(dfs, 0, "材料名称"), "电");
  const DataTable& both = table(build("ZBCLHZ"), "Dataset");
  ASSERT_EQ(both.rowCount(), 2);
  EXPECT_EQ(text(both, 0, "单价"), "");  // owner materials: no price column
  EXPECT_EQ(number(both, 0, "供应单价"), 4);
  EXPECT_EQ(number(both, 1, "单价"), 3);  // owner machines: price, no supply price
  EXPECT_EQ(text(both, 1, "供应单价"), "");
}

// Mix materials find their names by matching Code against the CJHZ summary.
TEST_F(Catalogue, MixRatioMaterialsTakeNamesFromTheSummary) {
  auto& s = db.list(TableId::CJHZ);
  s.item(s.add()).setText(rcj::Code, "C01");
  s.item(0).setText(rcj::Name, "水泥42.5");
  auto& m = db.list(TableId::PHBCL);
  m.item(m.add()).setText(phbcl::Code, "C01");
  m.item(m.add()).setText(phbcl::Code, "C99");
  auto& p = db.list(TableId::PHB);
  p.item(p.add()).setDouble(phb::Admixture, 12);
  ReportData& d = build("PHB");
  EXPECT_EQ(number(table(d, "Dataset"), 0, "粉煤灰"), 12);
  const DataTable& price = table(d, "frxDatasetPrice");
  // Both PHBCL rows are listed; C99 has no matching summary row and gets an empty name.
  ASSERT_EQ(price.rowCount(), 2);
  EXPECT_EQ(text(price, 0, "名称"), "水泥42.5");
  EXPECT_EQ(text(price, 1, "名称"), "");
}

TEST(FallbackToken, NamesSelectTheirClassPerFolder) {
  const struct {
    const char* name;
    bool tender;
    const char* token;
  } cases[] = {{"表2-1 封面", true, "JBXX"},
               {"表2-2 填表说明", true, "JBXXEX"},
               {"表2-3 总说明", true, "JBXXEX"},
               {"表2-5 建筑工程分类分项工程量清单", true, "JZGC"},
               {"表2-11 招标人提供施工设施表", true, "RCJ_JGJX"},
               {"表3-2 投标总价", false, "JBXX"},
               {"表3-2 投标总价", true, ""},
               {"表3-9 工程量清单单价组合表", false, "GCLQD"},
               {"表3-10 电、风、水、砂石基础单价汇总表", false, "RCJ_CJHZ"},
               {"表3-11 混凝土（砂浆）配合比材料费表", false, "PHB"},
               {"表3-18 招标人供应材料价格汇总表", false, "ZBCLHZ"},
               {"表3-5 未知表格", false, ""},
               {"无空格名称", false, ""}};
  // The folder flag changes the answer for the same name: 表3-2 投标总价 maps to JBXX outside the
  // tender folder and to nothing inside it. Unknown names and names without a space give an empty
  // token.
  for (const auto& c : cases) EXPECT_EQ(fallbackToken(c.name, c.tender), c.token) << c.name;
}

}  // namespace
}  // namespace varnok::reports

namespace varnok::reports {
namespace {

TEST(CheckReport, ListsBasicInformationFirstThenEachSubProjectsTables) {
  test::TempDir dir;
  const fs::path rules = dir / "RuleSpecial" / "投标";
  fs::create_directories(rules);
  // The rules file sits under RuleSpecial/投标 in the folder given to setResults and defines rule TA
  // with its description.
  test::writeBytes(rules / "CheckConfig.XML", TCheckRW::write({{"TA", "单价不得为零", "", false, "甲"}}));
  auto finding = [](const char* type, int row, const char* code) {
    auto r = std::make_unique<TCheckResult>();
    r->CheckType = type;
    r->RowId = row;
    r->Code = code;
    r->Value = "0";
    return r;
  };
  TCheckResultStore store;
  CheckResultList project, sub;
  project.push_back({"JBXX", finding("TB", 1, "基本")});
  project.push_back({"JZBF", finding("TA", 9, "不列出")});
  sub.push_back({"JBXX", finding("TB", 2, "不列出")});
  sub.push_back({"JZBF", finding("TA", 3, "500101")});
  sub.push_back({"XYZ", finding("TA", 4, "未知表")});
  store.add("基本信息", std::move(project));
  store.add("一标段", std::move(sub));
  TCheckReport r;
  r.setResults(&store, dir.path(), false);
  r.buildDataSets();
  const DataTable& t = *r.data().find("Dataset");
  // Five findings give three rows. Row 1 takes its description from rule TA and its row number, 3,
  // from the sub-project's JZBF finding.
  ASSERT_EQ(t.rowCount(), 3);
  EXPECT_EQ(toText(t.get(0, t.fieldIndex("项目名称"))), "基本信息");
  EXPECT_EQ(toText(t.get(1, t.fieldIndex("项目名称"))), "一标段: 分类分项-建筑工程");
  EXPECT_EQ(toText(t.get(1, t.fieldIndex("检查描述"))), "单价不得为零");
  EXPECT_EQ(toNumber(t.get(1, t.fieldIndex("行号"))), 3);
  EXPECT_EQ(toText(t.get(2, t.fieldIndex("项目名称"))), "一标段");
}

}  // namespace
}  // namespace varnok::reports
