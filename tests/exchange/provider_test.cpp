// The host's data provider: the rows the exchange library reads from a sub-project.
#include <gtest/gtest.h>

#include "data/records.h"
#include "exchange/data_provider.h"
#include "exchange/exchange_library.h"
#include "exchange/row_set.h"
#include "shell/encoding.h"
#include "support/temp_dir.h"

namespace varnok::test {
namespace {

using exchange::IDataProvider;
using exchange::IRowSet;
using exchange::MemRowSet;

// The project GUID carried by the fixture's ProviderProject. The attribute and project-info tests
// expect it back whenever the holder is created with an empty GUID text.
constexpr const char* kProjectGuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

// A row set that also records the fields in the order they are set.
class OrderedRows final : public IRowSet {
 public:
  // Every IRowSet call is forwarded to the wrapped MemRowSet, so the stored values are exactly
  // what a plain MemRowSet would hold. Only the setters do more: they also add an entry to order.
  explicit OrderedRows(std::vector<std::string> fields) : rows(std::move(fields)) {}
  virtual ~OrderedRows() = default;

  // Holds the values. Tests read them back through its helpers, such as integer and text.
  MemRowSet rows;
  // Gets one field name per setter call whose index is in range, in call order. A call the wrapped
  // set refused is still listed, because note records the field without looking at the status.
  std::vector<std::string> order;

  bool IsOpen() const override { return rows.IsOpen(); }
  std::int32_t FieldCount() const override { return rows.FieldCount(); }
  const char* FieldName(std::int32_t f) const override { return rows.FieldName(f); }
  std::int32_t FindField(const char* name) const override { return rows.FindField(name); }
  std::int32_t RowCount() const override { return rows.RowCount(); }
  std::int32_t Append() override { return rows.Append(); }
  // The wrapped setter runs first, as the argument to note, and its status is passed back
  // unchanged. Recording therefore never changes what the provider sees.
  std::int32_t SetNull(std::int32_t f) override { return note(f, rows.SetNull(f)); }
  std::int32_t SetText(std::int32_t f, const char* t, std::int32_t n) override { return note(f, rows.SetText(f, t, n)); }
  std::int32_t SetNumber(std::int32_t f, double v) override { return note(f, rows.SetNumber(f, v)); }
  std::int32_t SetInteger(std::int32_t f, std::int32_t v) override { return note(f, rows.SetInteger(f, v)); }
  std::int32_t SetBoolean(std::int32_t f, bool v) override { return note(f, rows.SetBoolean(f, v)); }
  std::int32_t SetGuid(std::int32_t f, const exchange::ExGuid& v) override { return note(f, rows.SetGuid(f, v)); }
  std::int32_t Post() override { return rows.Post(); }
  exchange::FieldValue Value(std::int32_t r, std::int32_t f) const override { return rows.Value(r, f); }

 private:
  // An out-of-range index is skipped because FieldName has no name to give for it. An in-range
  // index is recorded even when status reports a failure.
  std::int32_t note(std::int32_t f, std::int32_t status) {
    if (f >= 0 && f < rows.FieldCount()) order.emplace_back(rows.FieldName(f));
    return status;
  }
};

// Each test gets its own temporary directory, a database file inside it, and a project. The
// project supplies the name, the basis and the GUID that GetAttribute and GetProjInfo report.
struct ProviderFixture : ::testing::Test {
  TempDir dir;
  // Members initialize in declaration order, so dir exists before the database path is built from
  // it.
  TVnDataBase db{dir / "sub.dat"};
  ProviderProject project{"示例工程", "水利工程工程量清单计价规范", kProjectGuid};

  // Creates a TDataPush holder over db and project, asks it for its provider and returns that
  // provider. A non-empty guidText replaces the project GUID in the Guid attribute row and in
  // GetProjInfo.
  InterfacePtr<IDataProvider> provider(const std::string& guidText = "") {
    InterfacePtr<exchange::IDataPush> holder(TDataPush::create(db, guidText, project));
    IDataProvider* p = nullptr;
    // EXPECT is used rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void. If GetProvider fails, p stays null.
    EXPECT_EQ(holder->GetProvider(&p), 0);
    return InterfacePtr<IDataProvider>(p);
  }
  // Appends a fresh record to the list of table id and returns it. The n-th record added to a
  // table is served with Handle n, as the first test checks with handles 1 and 2.
  TDataItem& add(TableId id) {
    TDataList& list = db.list(id);
    return list.item(list.add());
  }
  // Creates a basic-information record with only Variable and Content set, which are the two
  // fields the attribute and project-info calls read.
  TDataItem& addInfo(const std::string& variable, const std::string& content) {
    TDataItem& item = add(TableId::JBXX);
    item.setText(jbxx::Variable, variable);
    item.setText(jbxx::Content, content);
    return item;
  }
};

using RowMethod = std::int32_t (IDataProvider::*)(std::int32_t, IRowSet*);

// One provider fetch method, the table it reads and the columns it must set, listed in the order
// the provider sets them.
struct MethodCase {
  const char* name;
  RowMethod method;
  TableId table;
  std::vector<std::string> columns;
};

// The column list shared by the four sections JZBF, JDBF, JSBF and CSXM. Its last two columns,
// BRate and BEquipmentRate, are filled from the upper price limits.
const std::vector<std::string> kItemColumns{
    "Handle", "UID", "OrdCode", "Code", "Type", "Name", "Attr", "Unit", "Ratio", "Fomulas", "Quantity", "Rate",
    "ArchitecturePriceUpper", "ArchitecturePriceLower", "Total", "EquipmentRate", "EquipmentPriceUpper",
    "EquipmentPriceLower", "EquipmentTotal", "RateClass", "Labor", "Machine", "Material", "Other", "Measures",
    "Overhead", "Fees", "Profit", "LaborReserve", "Materialreserve", "Taxes", "RatePrivilege", "Remark",
    "Variable", "Mainflag", "RateGroup", "DEID", "TechnicalTerm", "BRate", "BEquipmentRate"};
const std::vector<std::string> kResourceColumns{"Handle", "UID", "OrdCode", "Code", "Name", "Spe", "Unit",
                                                "Quantity", "Price", "LimitedPrice", "MaterialsBC", "TC", "Remark"};
const std::vector<std::string> kUtilityColumns{"Handle", "UID", "Code", "Name", "Unit", "Fomulas", "Total", "Remark"};

// Takes a by value so that the shared list is copied, then appends more. For example, CJHZ gets
// the 13 resource columns plus ResourceType and ResourceMark, 15 in all.
std::vector<std::string> plus(std::vector<std::string> a, std::initializer_list<const char*> more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// A function-local static, built on the first call and shared by the two tests that loop over
// every row method.
const std::vector<MethodCase>& rowMethods() {
  static const std::vector<MethodCase> cases{
      {"GetJBXX", &IDataProvider::GetJBXX, TableId::JBXX,
       {"Handle", "UID", "OrdCode", "Name", "Unit", "Content", "Remark", "Variable"}},
      {"GetJZBF", &IDataProvider::GetJZBF, TableId::JZGC, kItemColumns},
      {"GetJDBF", &IDataProvider::GetJDBF, TableId::JDGC, kItemColumns},
      {"GetJSBF", &IDataProvider::GetJSBF, TableId::JSGC, kItemColumns},
      {"GetCSXM", &IDataProvider::GetCSXM, TableId::CSXM, kItemColumns},
      {"GetQTXM", &IDataProvider::GetQTXM, TableId::QTXM,
       {"Handle", "UID", "OrdCode", "Name", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "Level"}},
      {"GetLXXM", &IDataProvider::GetLXXM, TableId::LXXM,
       {"Handle", "UID", "OrdCode", "Name", "Spe", "Unit", "Quantity", "Price", "Total", "Remark", "Variable",
        "Level"}},
      {"GetGCHZ", &IDataProvider::GetGCHZ, TableId::GCHZ,
       {"Handle", "UID", "OrdCode", "Code", "Name", "Unit", "Total", "Remark", "Variable", "Level"}},
      {"GetZYCL", &IDataProvider::GetZYCL, TableId::ZYCL, kResourceColumns},
      {"GetCJHZ", &IDataProvider::GetCJHZ, TableId::CJHZ, plus(kResourceColumns, {"ResourceType", "ResourceMark"})},
      {"GetJGCL", &IDataProvider::GetJGCL, TableId::JGCL,
       {"Handle", "UID", "OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "SupplyPrice", "YSPrice",
        "SupplyCondition", "TC", "Remark"}},
      {"GetJGJX", &IDataProvider::GetJGJX, TableId::JGJX,
       {"Handle", "UID", "OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price", "LimitedPrice", "Remark"}},
      {"GetPHB", &IDataProvider::GetPHB, TableId::PHB,
       {"Handle", "UID", "OrdCode", "Code", "ConcreteStrength", "CementStrength", "Grading", "WaterCementRatio",
        "Cement", "Sand", "Pebble", "Water", "Admixture", "Additive", "Price", "ConcreteBC", "Remark"}},
      {"GetJXTB", &IDataProvider::GetJXTB, TableId::JXTB,
       {"Handle", "UID", "OrdCode", "Code", "Name", "Spe", "FirstKindCost", "Labour", "Gasoline", "Diesel",
        "Electricity", "Wind", "Water", "Coal", "Firewood", "SecondKindCost", "Total", "MachineBC", "Remark",
        "Depreciation", "Service", "Installation", "Mark"}},
      {"GetFDJ", &IDataProvider::GetFDJ, TableId::FDJ, kUtilityColumns},
      {"GetSDJ", &IDataProvider::GetSDJ, TableId::SDJ, kUtilityColumns},
      {"GetDDJ", &IDataProvider::GetDDJ, TableId::DDJ, kUtilityColumns},
      {"GetSSL", &IDataProvider::GetSSL, TableId::SSL,
       {"Handle", "UID", "Code", "Name", "Unit", "Fomulas", "Price", "Ratio", "Total", "Remark"}},
      {"GetSSLGX", &IDataProvider::GetSSLGX, TableId::SSLGX, {"Handle", "UID", "Code", "Name", "Fomulas", "Price"}},
      {"GetFLSZ", &IDataProvider::GetFLSZ, TableId::FLSZ,
       {"Handle", "UID", "Code", "Name", "MeasuresFee", "IndirectFee", "ProfitFee", "TaxesFee", "Remark"}},
  };
  return cases;
}

// The per-item line fetchers (DEHL and DEQF) of the four sections. Their handle argument selects
// an item instead of being ignored.
const RowMethod kLineMethods[] = {&IDataProvider::GetJZBF_DEHL, &IDataProvider::GetJZBF_DEQF,
                                  &IDataProvider::GetJDBF_DEHL, &IDataProvider::GetJDBF_DEQF,
                                  &IDataProvider::GetJSBF_DEHL, &IDataProvider::GetJSBF_DEQF,
                                  &IDataProvider::GetCSXM_DEHL, &IDataProvider::GetCSXM_DEQF};

// Each table gets two records, so every method must set its whole column list twice, in the same
// order each time.
TEST_F(ProviderFixture, EachRowMethodSetsItsColumnsInOrderForEveryItem) {
  for (const auto& c : rowMethods()) {
    add(c.table);
    add(c.table);
  }
  auto p = provider();
  for (const auto& c : rowMethods()) {
    SCOPED_TRACE(c.name);
    OrderedRows rows(c.columns);
    EXPECT_EQ(((*p).*c.method)(7, &rows), 0);  // the handle filters nothing
    ASSERT_EQ(rows.RowCount(), 2);
    auto expected = c.columns;
    // Expected is the column list once per record. For GetJBXX that is its 8 names followed by the
    // same 8 again, 16 entries in all.
    expected.insert(expected.end(), c.columns.begin(), c.columns.end());
    EXPECT_EQ(rows.order, expected);
    // Handles count from 1 within each table, in the order the records were added.
    EXPECT_EQ(rows.rows.integer(0, "Handle"), 1);
    EXPECT_EQ(rows.rows.integer(1, "Handle"), 2);
    // The UID column carries the record's own GUID, rendered as text.
    EXPECT_EQ(rows.rows.text(1, "UID"), guidToString(db.list(c.table).item(1).uid()));
  }
}

// A closed row set and a null pointer both get -1, and nothing is appended. This holds for every
// row method, every line method and GetAttribute.
TEST_F(ProviderFixture, ClosedOrMissingRowSetsAnswerMinusOneAndGetNothing) {
  for (const auto& c : rowMethods()) add(c.table);
  auto p = provider();
  std::vector<RowMethod> all;
  for (const auto& c : rowMethods()) all.push_back(c.method);
  all.insert(all.end(), std::begin(kLineMethods), std::end(kLineMethods));
  for (const RowMethod m : all) {
    // The item columns are used for every method because the closed set is refused before any
    // field is looked up.
    MemRowSet closed(kItemColumns);
    closed.setOpen(false);
    EXPECT_EQ(((*p).*m)(0, &closed), -1);
    EXPECT_EQ(closed.RowCount(), 0);
    EXPECT_EQ(((*p).*m)(0, nullptr), -1);
  }
  MemRowSet closed({"Handle", "Content", "Variable"});
  closed.setOpen(false);
  EXPECT_EQ(p->GetAttribute(&closed), -1);
  EXPECT_EQ(closed.RowCount(), 0);
  EXPECT_EQ(p->GetAttribute(nullptr), -1);
}

TEST_F(ProviderFixture, LineMethodsServeTheLinesOfTheItemWithThatHandle) {
  const struct {
    TableId table;
    RowMethod resources, fees;
  } sections[] = {{TableId::JZGC, &IDataProvider::GetJZBF_DEHL, &IDataProvider::GetJZBF_DEQF},
                  {TableId::JDGC, &IDataProvider::GetJDBF_DEHL, &IDataProvider::GetJDBF_DEQF},
                  {TableId::JSGC, &IDataProvider::GetJSBF_DEHL, &IDataProvider::GetJSBF_DEQF},
                  {TableId::CSXM, &IDataProvider::GetCSXM_DEHL, &IDataProvider::GetCSXM_DEQF}};
  for (const auto& sec : sections) {
    SCOPED_TRACE(tableInfo(sec.table).code);
    add(sec.table);  // handle 1: no lines
    auto& item = static_cast<TFBFXDataItem&>(add(sec.table));  // handle 2
    // Handle 2 gets two resource lines, with codes R1 and R2, and one fee line.
    for (const char* code : {"R1", "R2"}) item.normContents().item(item.normContents().add()).setText(dehl::Code, code);
    TDataItem& fee = item.feeLines().item(item.feeLines().add());
    fee.setText(deqf::Name, "利润");
    fee.setInt(deqf::FeeID, 7);
    // The provider is made after the lines exist. Each section gets a fresh provider, made inside
    // the loop.
    auto p = provider();
    const struct {
      std::int32_t handle;
      std::vector<std::string> resources, fees;
    } cases[] = {{1, {}, {}}, {2, {"1|2|R1", "2|2|R2"}, {"1|2|利润|7"}}, {3, {}, {}}, {0, {}, {}}, {-1, {}, {}}};
    for (const auto& c : cases) {
      MemRowSet resources({"Handle", "PHandle", "UID", "OrdCode", "Code", "Name", "Spe", "Unit", "Quantity", "Price",
                           "LimitedPrice", "Remark", "ResourceType"});
      MemRowSet fees({"Handle", "PHandle", "UID", "OrdCode", "Name", "Unit", "Rate", "Total", "Remark", "Formula",
                      "FeeID"});
      EXPECT_EQ(((*p).*sec.resources)(c.handle, &resources), 0);
      EXPECT_EQ(((*p).*sec.fees)(c.handle, &fees), 0);
      std::vector<std::string> r, f;
      for (int i = 0; i < resources.RowCount(); ++i)
        r.push_back(resources.text(i, "Handle") + "|" + resources.text(i, "PHandle") + "|" + resources.text(i, "Code"));
      for (int i = 0; i < fees.RowCount(); ++i)
        f.push_back(fees.text(i, "Handle") + "|" + fees.text(i, "PHandle") + "|" + gbkToUtf8(fees.text(i, "Name")) +
                    "|" + fees.text(i, "FeeID"));
      EXPECT_EQ(r, c.resources) << c.handle;
      EXPECT_EQ(f, c.fees) << c.handle;
    }
  }
}

// A non-empty holder GUID is written as the Guid row's content. An empty one falls back to the
// project's GUID.
TEST_F(ProviderFixture, TheAttributeGuidIsTheSubProjectsBillWhenItHasOne) {
  const std::string bill = "{A7D02C6D-A037-49E7-879F-80B1F3E9AC1F}";
  for (const auto& [holderGuid, written] :
       {std::pair<std::string, std::string>{bill, bill}, {"", project.guid}}) {
    MemRowSet rows({"Handle", "Content", "Variable"});
    ASSERT_EQ(provider(holderGuid)->GetAttribute(&rows), 0);
    // The JBXX table is empty here, so only the Basis and Guid rows are produced.
    ASSERT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.text(1, "Variable"), "Guid");
    EXPECT_EQ(rows.text(1, "Content"), written);
  }
}

TEST_F(ProviderFixture, AMissingFieldPostsThePartialRowAndAnswers1001) {
  add(TableId::JBXX).setText(jbxx::OrdCode, "1");
  add(TableId::JBXX).setText(jbxx::OrdCode, "2");
  MemRowSet rows({"Handle", "UID", "OrdCode", "Unit"});  // no Name: each row stops there
  // The provider sets columns in its own order and stops a row at Name, the first column the set
  // lacks. It posts that partial row and carries on with the next record, so both rows arrive
  // before 1001 is returned.
  EXPECT_EQ(provider()->GetJBXX(0, &rows), 1001);
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(rows.text(1, "OrdCode"), "2");
  // Unit follows Name in GetJBXX's order, so it is never set and stays Null.
  EXPECT_EQ(rows.kind(1, "Unit"), exchange::FieldKind::Null);
}

TEST_F(ProviderFixture, ItemRowsCarryTheRecordValuesAndTheControlPriceFromTheUpperLimits) {
  TDataItem& item = add(TableId::JDGC);
  item.setText(fbfx::Name, "水轮机安装");
  item.setText(fbfx::Type, "8");
  item.setDouble(fbfx::Labor, 3);
  item.setDouble(fbfx::ArchitecturePriceUpper, 125);
  item.setDouble(fbfx::EquipmentPriceUpper, 60);
  item.setBool(fbfx::Mainflag, true);
  item.setInt(fbfx::DEID, 42);
  MemRowSet rows(kItemColumns);
  ASSERT_EQ(provider()->GetJDBF(0, &rows), 0);
  EXPECT_EQ(gbkToUtf8(rows.text(0, "Name")), "水轮机安装");
  EXPECT_EQ(rows.text(0, "Type"), "8");
  EXPECT_EQ(rows.number(0, "Labor"), 3);
  // BRate is filled from ArchitecturePriceUpper (125), and BEquipmentRate from EquipmentPriceUpper
  // (60).
  EXPECT_EQ(rows.number(0, "BRate"), 125);
  EXPECT_EQ(rows.number(0, "BEquipmentRate"), 60);
  EXPECT_EQ(rows.kind(0, "Mainflag"), exchange::FieldKind::Boolean);
  EXPECT_TRUE(rows.boolean(0, "Mainflag"));
  EXPECT_EQ(rows.integer(0, "DEID"), 42);
  EXPECT_EQ(rows.text(0, "UID"), guidToString(item.uid()));
  // UIDs go out in braced GUID text form.
  EXPECT_EQ(rows.text(0, "UID").front(), '{');
}

TEST_F(ProviderFixture, UnsetNumbersGoOutAsNullAndRealOnesAsTheyAre) {
  TDataItem& item = add(TableId::JZGC);  // a new record: its numbers start unset
  item.setDouble(fbfx::Rate, 0);
  item.setDouble(fbfx::Total, -2147483647.5);
  item.setInt(fbfx::DEID, -1);
  MemRowSet rows(kItemColumns);
  ASSERT_EQ(provider()->GetJZBF(0, &rows), 0);
  const struct {
    const char* column;
    exchange::FieldKind kind;
    double value;
  } cases[] = {{"Quantity", exchange::FieldKind::Null, 0},
               {"BRate", exchange::FieldKind::Null, 0},
               {"Rate", exchange::FieldKind::Number, 0},
               {"Total", exchange::FieldKind::Number, -2147483647.5},
               {"RateClass", exchange::FieldKind::Null, 0},
               {"DEID", exchange::FieldKind::Integer, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(rows.kind(0, c.column), c.kind) << c.column;
    EXPECT_EQ(rows.number(0, c.column), c.value) << c.column;
  }
  // Handle is always sent as an integer, even on a record that is otherwise almost unset.
  EXPECT_EQ(rows.kind(0, "Handle"), exchange::FieldKind::Integer);
}

// For this table, the record's Code field is sent in the Spe column. The quantity text is passed
// through as text.
TEST_F(ProviderFixture, SporadicWorkHandsTheCodeFieldOutAsSpecification) {
  TDataItem& item = add(TableId::LXXM);
  item.setText(oounit::Code, "32.5级");
  item.setText(oounit::Quantity, "10");
  item.setInt(oounit::Level, 2);
  MemRowSet rows({"Handle", "UID", "OrdCode", "Name", "Spe", "Unit", "Quantity", "Price", "Total", "Remark",
                  "Variable", "Level"});
  ASSERT_EQ(provider()->GetLXXM(0, &rows), 0);
  EXPECT_EQ(gbkToUtf8(rows.text(0, "Spe")), "32.5级");
  EXPECT_EQ(rows.text(0, "Quantity"), "10");
  EXPECT_EQ(rows.integer(0, "Level"), 2);
}

// Basis and Guid both take the handle one past the last record. With 0 records both are 1; with 2
// records both are 3.
TEST_F(ProviderFixture, AttributeRowsEndWithBasisAndGuid) {
  const struct {
    int items;
    std::vector<std::string> rendered;  // Handle|Variable|Content
  } cases[] = {
      {0, {"1|Basis|水利工程工程量清单计价规范", std::string("1|Guid|") + kProjectGuid}},
      {2,
       {"1|JBXX_GCSX_GCMC|工程0", "2|JBXX_GCSX_GCMC|工程1", "3|Basis|水利工程工程量清单计价规范",
        std::string("3|Guid|") + kProjectGuid}},
  };
  for (const auto& c : cases) {
    // The fixture's database lives for the whole test, so each case clears the table left by the
    // previous one.
    db.list(TableId::JBXX).clear();
    for (int i = 0; i < c.items; ++i) addInfo("JBXX_GCSX_GCMC", "工程" + std::to_string(i));
    MemRowSet rows({"Handle", "UID", "Content", "Variable"});
    ASSERT_EQ(provider()->GetAttribute(&rows), 0);
    std::vector<std::string> rendered;
    for (int r = 0; r < rows.RowCount(); ++r)
      rendered.push_back(rows.text(r, "Handle") + "|" + rows.text(r, "Variable") + "|" +
                         gbkToUtf8(rows.text(r, "Content")));
    EXPECT_EQ(rendered, c.rendered);
  }
}

// The GUID comes from the holder when one is given; otherwise a new non-null GUID is made on every
// call. The contract number comes only from the JBXX_GCSX_HTBH row, and it is empty once JBXX is
// cleared.
TEST_F(ProviderFixture, ProjectInfoTakesTheHolderGuidOrMakesOne) {
  addInfo("JBXX_GCSX_GCMC", "不是合同号");
  addInfo("JBXX_GCSX_HTBH", "HT-2024-001");
  const std::string bill = "{A7D02C6D-A037-49E7-879F-80B1F3E9AC1F}";
  exchange::TProjInfo info;
  ASSERT_EQ(provider(bill)->GetProjInfo(&info), 0);
  // The raw GUID bytes are converted through TGUID to text so they can be compared with the braced
  // string.
  EXPECT_EQ(guidToString(TGUID{std::to_array(info.guid.bytes)}), bill);

  auto p = provider("");
  ASSERT_EQ(p->GetProjInfo(&info), 0);
  const TGUID first{std::to_array(info.guid.bytes)};
  EXPECT_FALSE(first.isNull());
  EXPECT_EQ(std::string(info.contractNumber), "HT-2024-001");
  EXPECT_EQ(gbkToUtf8(info.name), "示例工程");
  EXPECT_EQ(gbkToUtf8(info.basis), "水利工程工程量清单计价规范");
  ASSERT_EQ(p->GetProjInfo(&info), 0);
  EXPECT_NE(TGUID{std::to_array(info.guid.bytes)}, first);

  db.list(TableId::JBXX).clear();
  ASSERT_EQ(p->GetProjInfo(&info), 0);
  EXPECT_EQ(std::string(info.contractNumber), "");
  EXPECT_EQ(p->GetProjInfo(nullptr), -1);
}

TEST_F(ProviderFixture, ObjectsAnswerTheirInterfacesAndCountReferences) {
  auto* holder = TDataPush::create(db, "", project);
  void* object = nullptr;
  // A successful query returns the holder's own IDataPush pointer and adds a reference. A refused
  // query sets object to null.
  EXPECT_EQ(holder->QueryInterface(exchange::kIID_IDataPush, &object), exchange::kOk);
  EXPECT_EQ(object, static_cast<exchange::IDataPush*>(holder));
  EXPECT_EQ(holder->QueryInterface(exchange::kIID_IDataProvider, &object), exchange::kNoInterface);
  EXPECT_EQ(object, nullptr);
  // The holder answers 1 here, so before the query it held one reference, the one from its
  // creation.
  EXPECT_EQ(holder->Release(), 1u);  // the query's reference

  IDataProvider* p = nullptr;
  ASSERT_EQ(holder->GetProvider(&p), 0);
  EXPECT_EQ(holder->Release(), 0u);  // the provider lives on without its holder
  EXPECT_EQ(p->QueryInterface(exchange::kIID_IUnknown, &object), exchange::kOk);
  EXPECT_EQ(p->QueryInterface(exchange::kIID_I_Exterior, &object), exchange::kNoInterface);
  // The count of 3 is made up of the reference GetProvider handed out, the one added by the
  // IUnknown query, and this AddRef. The refused I_Exterior query added none.
  EXPECT_EQ(p->AddRef(), 3u);
  MemRowSet rows({"Handle", "Content", "Variable"});
  EXPECT_EQ(p->GetAttribute(&rows), 0);
  // The three releases undo AddRef, the IUnknown query and GetProvider, in that order, ending at
  // 0.
  EXPECT_EQ(p->Release(), 2u);
  EXPECT_EQ(p->Release(), 1u);
  EXPECT_EQ(p->Release(), 0u);
}

}  // namespace
}  // namespace varnok::test
