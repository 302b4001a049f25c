// Staging an interface file through the built library, read back as the host reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "exchange/library/staging_db.h"
#include "exchange_support.h"
#include "shell/encoding.h"

namespace varnok::test {
namespace {

using exchange::I_Exterior;
using exchange::MemRowSet;

// A compact set of item columns for comparing item rows across the four sections.
const std::vector<std::string> kItemSummary{"Handle", "PHandle", "Type", "Name", "Variable", "DEID", "Mainflag"};
const std::vector<std::string> kLineFields{"Handle", "PHandle", "OrdCode", "Code", "Name", "Spe", "Unit",
                                           "Quantity", "Price", "LimitedPrice", "Remark", "ResourceType"};
const std::vector<std::string> kFeeFields{"Handle", "PHandle", "OrdCode", "Name", "Unit", "Rate", "Total",
                                          "Remark", "Formula", "FeeID"};

// Fetches with the given handle into a new set holding exactly these fields, and expects the call
// to answer 0.
MemRowSet fetch(I_Exterior* ex, FetchMethod method, std::int32_t handle, const std::vector<std::string>& fields) {
  MemRowSet rows(fields);
  EXPECT_EQ((ex->*method)(handle, &rows), 0);
  return rows;
}

std::vector<std::string> fetchRendered(I_Exterior* ex, FetchMethod method, std::int32_t handle,
                                       const std::vector<std::string>& fields) {
  return render(fetch(ex, method, handle, fields), fields);
}

// Registry form in upper case: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
bool canonicalGuid(const std::string& t) {
  // Requires 38 characters, braces at both ends, dashes at positions 9, 14, 19 and 24, and
  // upper-case hex everywhere else. Lower-case letters fail.
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? t[i] != '-' : !(std::isdigit(static_cast<unsigned char>(t[i])) || (t[i] >= 'A' && t[i] <= 'F')))
      return false;
  }
  return true;
}

// Host UIDs of the provider fixture read "{X0000000-0000-4000-8000-0000000000NN}" and are shown as
// "XNN"; anything else must be a fresh GUID.
std::vector<std::string> uids(const MemRowSet& rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    EXPECT_EQ(rows.kind(r, "UID"), exchange::FieldKind::Guid) << "row " << r;
    const std::string text = rows.text(r, "UID");
    if (!canonicalGuid(text)) out.push_back("bad:" + text);
    else if (text.substr(2, 33) == "0000000-0000-4000-8000-0000000000") out.push_back(text.substr(1, 1) + text.substr(35, 2));
    else out.push_back("new");
  }
  return out;
}

// Each encoding parameter gets a fresh home and a holder loaded with the same host rows.
class StagingTest : public ::testing::TestWithParam<const char*> {
 protected:
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
};

TEST_P(StagingTest, StagesEveryTableInConversionOrder) {
  Staged s = stageFile(home, &holder, exchangeFixture(GetParam()));
  I_Exterior* ex = s.exterior.get();

  auto jbxx = fetch(ex, &I_Exterior::GetJBXX, 0, stagedColumns("JBXX"));
  EXPECT_EQ(render(jbxx, {"Handle", "PHandle", "OrdCode", "Name", "Unit", "Content", "Remark", "Variable"}),
            (std::vector<std::string>{
                "1|0|1|工程名称||青龙河堤防加固工程||JBXX_GCSX_GCMC",
                "2|0|2|投标人||文件里的投标人||JBXX_TB_TBR",
                "3|0||||||",
                "4|0|4|合同编号||HT-2024-'07'||JBXX_GCSX_HTBH",
                "5|0|3|工程总价|元|1234567.89|含税|YSST_GCHZ_HJ",
                "6|0||预算软件锁号||SN-0042||YSSoftCode",
                "7|0||工程计价依据||水利工程工程量清单计价规范||Basis",
                "8|0||工程唯一编码||{6f9619ff-8b86-d011-b42d-00c04fc964ff}||GUID",
            }));
  // Matched rows keep the host's UID regardless of position: the fourth and fifth staged rows
  // carry the host's A04 and A03. Rows without a match get a new GUID.
  EXPECT_EQ(uids(jbxx), (std::vector<std::string>{"A01", "A02", "new", "A04", "A03", "new", "new", "new"}));

  // FLSZ continues at 9, right after JBXX's 8 rows, because one handle counter runs across all
  // tables.
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetFLSZ, 0,
                          {"Handle", "PHandle", "Code", "Name", "MeasuresFee", "IndirectFee", "ProfitFee", "TaxesFee", "Remark"}),
            (std::vector<std::string>{"9|0|01|土方工程|2.5|8|7|9|", "10|0|02|石方工程|~|~|7|10|不可解析"}));

  // The gaps in the item handles belong to line rows. Handles 14 to 17 sit under item 13, and 19
  // and 20 under item 18.
  auto jzbf = fetch(ex, &I_Exterior::GetJZBF, 0, stagedColumns("ITEM"));
  EXPECT_EQ(render(jzbf, kItemSummary), (std::vector<std::string>{
                                            "11|0|1|建筑工程|JZ_T1|0|False",
                                            "12|0|2|土方开挖工程|JZ_T2|0|False",
                                            "13|0|8|土方开挖|QD_001|7|True",
                                            "18|0|10|挖掘机挖土|DE_001|501|False",
                                            "21|0|8|按编码匹配||0|False",
                                            "22|0|8|新增清单|QD_NEW|0|False",
                                        }));
  EXPECT_EQ(uids(jzbf), (std::vector<std::string>{"new", "B02", "B03", "B05", "B04", "new"}));
  auto columns = stagedColumns("ITEM");
  columns.erase(columns.begin() + 2);  // UID checked above
  EXPECT_EQ(render(jzbf, columns)[2],
            "13|0|1.1|500101001001|8|土方开挖|FC-1|m3|1|A*B|1200.5|12.34|14814.17|~|~|2|3|4|5|6|7|8|9|10|11|12|13|14|"
            "O'Neil \"A\"|QD_001|True|G1|7|概算|21|22|23|24|25|26");

  // Resource and fee lines share the numbering in file order: handles 14, 16 and 17 are resources,
  // 15 is a fee.
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJZBF_DEHL, 13, kLineFields),
            (std::vector<std::string>{"14|13|1|R001|人工||工日|0.5|85.5|90|人工|1",
                                      "16|13|2|R002|柴油|0#|kg|2|0|0||2",
                                      "17|13||R999||||~|0|0||"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJZBF_DEQF, 13, kFeeFields),
            (std::vector<std::string>{"15|13|1|直接费|元|100|1234.5|r'q|A+B|3"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJZBF_DEHL, 18, kLineFields),
            (std::vector<std::string>{"19|18|2|R002|柴油|0#|kg|8|0|9.5||2"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJZBF_DEQF, 18, kFeeFields),
            (std::vector<std::string>{"20|18|2|定额费|元|3|~|||0"}));
  // Title items, the item matched by code and the new item have no resource lines.
  for (int h : {11, 12, 21, 22}) EXPECT_TRUE(fetchRendered(ex, &I_Exterior::GetJZBF_DEHL, h, kLineFields).empty());

  auto jdbf = fetch(ex, &I_Exterior::GetJDBF, 0, stagedColumns("ITEM"));
  EXPECT_EQ(render(jdbf, kItemSummary), (std::vector<std::string>{"23|0|1|机电设备安装工程|JD_T1|0|False",
                                                                  "24|0|8|水泵安装|QD_001|0|False",
                                                                  "29|0|10|水泵安装定额|DE_JD|501|False"}));
  EXPECT_EQ(uids(jdbf), (std::vector<std::string>{"new", "C03", "new"}));
  EXPECT_EQ(render(jdbf, columns)[1],
            "24|0|2.1|500201001001|8|水泵安装|离心泵|台|~||~|~|~|~|~|2|3|4|~|~|~|~|~|~|1.5|~|~|2.5||QD_001|False||0|"
            "安装|100|80|60|40|12.5|6.5");
  // The list lines of one entry follow whichever section names it.
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJDBF_DEHL, 24, kLineFields),
            (std::vector<std::string>{"25|24|1|R001|人工||工日|0.5|85.5|90|人工|1",
                                      "27|24|2|R002|柴油|0#|kg|2|0|0||2", "28|24||R999||||~|0|0||"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJDBF_DEQF, 24, kFeeFields),
            (std::vector<std::string>{"26|24|1|直接费|元|100|1234.5|r'q|A+B|3"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJDBF_DEHL, 29, kLineFields),
            (std::vector<std::string>{"30|29|2|R002|柴油|0#|kg|8|0|9.5||2"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJDBF_DEQF, 29, kFeeFields),
            (std::vector<std::string>{"31|29|2|定额费|元|3|~|||0"}));

  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJSBF, 0, {"Handle", "Type", "Name", "Labor", "Machine", "BRate"}),
            (std::vector<std::string>{"32|1|金属结构安装工程|~|~|~", "33|7|闸门安装|1|2|99"}));

  auto csxm = fetch(ex, &I_Exterior::GetCSXM, 0, stagedColumns("ITEM"));
  EXPECT_EQ(render(csxm, kItemSummary), (std::vector<std::string>{"34|0|1|措施项目|CS_T1|0|False",
                                                                  "35|0|8|施工导流|QD_CS|0|False",
                                                                  "37|0|10|围堰|DE_CS|900|False"}));
  EXPECT_EQ(uids(csxm), (std::vector<std::string>{"D01", "D02", "new"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetCSXM_DEQF, 35, kFeeFields),
            (std::vector<std::string>{"36|35|1|措施费|元|100|50000||F|1"}));
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetCSXM_DEHL, 37, kLineFields),
            (std::vector<std::string>{"38|37|3|R003|水泥|P.O42.5|t|1.25|400|0||2"}));

  // The staged tables name the level column iLevel, where the provider's tables use Level.
  auto qtxm = fetch(ex, &I_Exterior::GetQTXM, 0, stagedColumns("QTXM"));
  EXPECT_EQ(render(qtxm, {"Handle", "PHandle", "OrdCode", "Name", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "iLevel"}),
            (std::vector<std::string>{"39|0|1|暂列金额|项|1|20000|20000||YSST_QTXM_ZLJ|0",
                                      "40|0|1.1|防汛物资||约 2 批|~|~||QT_11|0",
                                      "41|0|2|预留金|||~|~||YSST_QTXM_YLJ|5"}));
  EXPECT_EQ(uids(qtxm), (std::vector<std::string>{"E01", "E02", "E03"}));

  auto lxxm = fetch(ex, &I_Exterior::GetLXXM, 0, stagedColumns("LXXM"));
  EXPECT_EQ(render(lxxm, {"Handle", "PHandle", "OrdCode", "Name", "Spe", "Unit", "Quantity", "Price", "Total", "Remark", "Variable", "iLevel"}),
            (std::vector<std::string>{
                "42|0|1|人工||||~|~||YSST_JRG_RG|0",
                "43|0|1.1|普工||工日|10|85|850||1|1",
                "44|0|2|材料||||~|~||ysst_jrg_cl|1",
                "45|0|2.1|水泥|P.O42.5|t|5|400|2000||2|-1",
                "46|0|3|机械||||~|~||YSST_JRG_JX|0",
                "47|0|3.1|挖掘机||台班|2|1200|2400||3|1",
                "48|0|4|其他||||~|~||OTHER|0",
                "49|0|4.1|无组||||~|~|||1",
            }));
  // None of the sporadic-work rows matches a host row, so all eight get new GUIDs.
  EXPECT_EQ(uids(lxxm), std::vector<std::string>(8, "new"));

  auto gchz = fetch(ex, &I_Exterior::GetGCHZ, 0, stagedColumns("GCHZ"));
  EXPECT_EQ(render(gchz, {"Handle", "PHandle", "OrdCode", "Code", "Name", "Unit", "Total", "Remark", "Variable", "iLevel"}),
            (std::vector<std::string>{"50|0|1|JZ|建筑工程|元|14814.17||YSST_GCHZ_JZ|1",
                                      "51|0|1.1|TF|土方工程||~||YSST_GCHZ_TF|1",
                                      "52|0|9||工程总价|元|1234567.89|合计|YSST_GCHZ_HJ|1"}));
  // The GCHZ rows match host rows whose letter is 9, so they show as 901, 902 and 904.
  EXPECT_EQ(uids(gchz), (std::vector<std::string>{"901", "902", "904"}));

  // Tables the reader never fills.
  for (FetchMethod m : {&I_Exterior::GetZYCL, &I_Exterior::GetCJHZ, &I_Exterior::GetJGCL, &I_Exterior::GetJGJX,
                        &I_Exterior::GetPHB, &I_Exterior::GetPHB_CL, &I_Exterior::GetJXTB, &I_Exterior::GetJXTB_CL,
                        &I_Exterior::GetFDJ, &I_Exterior::GetSDJ, &I_Exterior::GetDDJ, &I_Exterior::GetSSL,
                        &I_Exterior::GetSSLGX})
    EXPECT_EQ(fetch(ex, m, 0, {"Handle"}).RowCount(), 0);
  MemRowSet project({"Handle", "PHandle", "UID"});
  EXPECT_EQ(ex->GetProject(&project), 0);
  EXPECT_EQ(project.RowCount(), 0);

  // The reader asked the host for its rows with handle 0 and gave its provider back.
  EXPECT_EQ(holder.calls, (std::vector<std::string>{"GetJBXX(0)", "GetJZBF(0)", "GetJDBF(0)", "GetJSBF(0)",
                                                    "GetCSXM(0)", "GetQTXM(0)", "GetLXXM(0)", "GetGCHZ(0)"}));
  EXPECT_EQ(holder.providersMade, 1);
  EXPECT_EQ(holder.providersFreed, 1);
}

// Both files must stage into the same rows, since both parameters share one set of expectations.
INSTANTIATE_TEST_SUITE_P(BothEncodings, StagingTest, ::testing::Values("interface_gb2312.xml", "interface_utf8.xml"));

class StagedFileTest : public ::testing::Test {
 protected:
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
};

// Within every fetch, handles ascend and each PHandle is below its own Handle. Across all fetches
// the handles are exactly 1 to 52, matching the last GCHZ handle, with no gap or duplicate.
TEST_F(StagedFileTest, HandlesRunFromOneAcrossAllTablesAndComeBackInOrder) {
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"));
  I_Exterior* ex = s.exterior.get();
  std::vector<std::int32_t> handles;
  auto collect = [&](FetchMethod m, std::int32_t parent) {
    auto rows = fetch(ex, m, parent, {"Handle", "PHandle"});
    std::vector<std::int32_t> mine;
    for (int r = 0; r < rows.RowCount(); ++r) {
      mine.push_back(rows.integer(r, "Handle"));
      EXPECT_LT(rows.integer(r, "PHandle"), rows.integer(r, "Handle"));
    }
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
    handles.insert(handles.end(), mine.begin(), mine.end());
    return mine;
  };
  collect(&I_Exterior::GetJBXX, 0);
  collect(&I_Exterior::GetFLSZ, 0);
  const struct {
    FetchMethod items, resources, fees;
  } sections[] = {{&I_Exterior::GetJZBF, &I_Exterior::GetJZBF_DEHL, &I_Exterior::GetJZBF_DEQF},
                  {&I_Exterior::GetJDBF, &I_Exterior::GetJDBF_DEHL, &I_Exterior::GetJDBF_DEQF},
                  {&I_Exterior::GetJSBF, &I_Exterior::GetJSBF_DEHL, &I_Exterior::GetJSBF_DEQF},
                  {&I_Exterior::GetCSXM, &I_Exterior::GetCSXM_DEHL, &I_Exterior::GetCSXM_DEQF}};
  for (const auto& sec : sections)
    for (std::int32_t item : collect(sec.items, 0)) {
      collect(sec.resources, item);
      collect(sec.fees, item);
    }
  collect(&I_Exterior::GetQTXM, 0);
  collect(&I_Exterior::GetLXXM, 0);
  collect(&I_Exterior::GetGCHZ, 0);
  std::sort(handles.begin(), handles.end());
  std::vector<std::int32_t> expected(52);
  for (int i = 0; i < 52; ++i) expected[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(handles, expected);
}

TEST_F(StagedFileTest, FetchContract) {
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"));
  I_Exterior* ex = s.exterior.get();

  // GetJBXX ignores its handle.
  EXPECT_EQ(fetch(ex, &I_Exterior::GetJBXX, 12345, {"Handle"}).RowCount(), 8);

  // RECID, in any case, is the caller's own field and receives nothing.
  MemRowSet withRecid({"recId", "Name"});
  ASSERT_EQ(ex->GetJBXX(0, &withRecid), 0);
  ASSERT_EQ(withRecid.RowCount(), 8);
  EXPECT_EQ(withRecid.kind(0, "recId"), exchange::FieldKind::Null);
  EXPECT_EQ(gbkToUtf8(withRecid.text(0, "Name")), "工程名称");

  // Field names are matched without regard to case.
  MemRowSet lower({"handle", "variable"});
  ASSERT_EQ(ex->GetJBXX(0, &lower), 0);
  EXPECT_EQ(lower.text(0, "variable"), "JBXX_GCSX_GCMC");

  // A field the table lacks is refused before anything is appended.
  MemRowSet unknown({"Handle", "NoSuchColumn"});
  EXPECT_EQ(ex->GetJZBF(0, &unknown), exchange::kUnknownField);
  EXPECT_EQ(unknown.RowCount(), 0);

  MemRowSet closed({"Handle"});
  closed.setOpen(false);
  EXPECT_EQ(ex->GetJZBF(0, &closed), exchange::kRowsNotOpen);
  EXPECT_EQ(closed.RowCount(), 0);
  // A null row set is answered with the same code as a closed one.
  EXPECT_EQ(ex->GetJZBF(0, nullptr), exchange::kRowsNotOpen);

  // Reference counting and interface identity.
  void* same = nullptr;
  ASSERT_EQ(ex->QueryInterface(exchange::kIID_I_Exterior, &same), exchange::kOk);
  EXPECT_EQ(same, static_cast<void*>(ex));
  // Release answers 1 after the query's AddRef, so the Staged holder's reference is the only other
  // one.
  EXPECT_EQ(ex->Release(), 1u);
  // other starts out non-null, so the check below shows that the refused query writes null.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(ex->QueryInterface(exchange::kIID_IDataPush, &other), exchange::kNoInterface);
  EXPECT_EQ(other, nullptr);
}

TEST_F(StagedFileTest, StagedRowsLiveInMemoryUntilTheLastReferenceGoes) {
  // A file an earlier run left behind goes first; nothing is written in its place.
  writeBytes(home.stagingFile(), "left over from an earlier run, not a database");
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"));
  EXPECT_FALSE(std::filesystem::exists(home.stagingFile()));
  EXPECT_EQ(fetch(s.exterior.get(), &I_Exterior::GetJBXX, 0, {"Handle"}).RowCount(), 8);

  s.exterior->AddRef();
  // The extra reference is dropped again, and the rows stay readable through the remaining one.
  EXPECT_EQ(s.exterior->Release(), 1u);
  EXPECT_EQ(fetch(s.exterior.get(), &I_Exterior::GetJBXX, 0, {"Handle"}).RowCount(), 8);
  // Dropping the last reference ends the object. No staging file appears, and nothing is logged.
  s.exterior.reset();
  EXPECT_FALSE(std::filesystem::exists(home.stagingFile()));
  EXPECT_EQ(home.log(), "");
}

// A staging path that is a non-empty directory can be neither removed nor created. The import
// still stages in memory and logs nothing.
TEST_F(StagedFileTest, ABlockedStagingPathDoesNotStopTheImport) {
  std::filesystem::create_directories(home.stagingFile() / "blocked");
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"));
  EXPECT_EQ(fetch(s.exterior.get(), &I_Exterior::GetJBXX, 0, {"Handle"}).RowCount(), 8);
  EXPECT_EQ(home.log(), "");
}

TEST(StagingFile, AFileThatCannotBeCreatedIsLoggedWithItsTime) {
  TempDir dir;
  std::filesystem::create_directories(dir / "s.db" / "blocked");
  // Opened directly, the staging database fails to create its file, and every later statement
  // fails too. Both failures go to VARNOKLog.txt in the given directory, GBK-encoded.
  exlib::TDataBaseFile db(dir / "s.db", dir.path());
  EXPECT_FALSE(db.isOpen());
  EXPECT_FALSE(db.execute("Select 1"));
  const std::string log = gbkToUtf8(readBytes(dir / "VARNOKLog.txt"));
  EXPECT_NE(log.find(": CreateDB"), std::string::npos) << log;
  EXPECT_NE(log.find(": ExcuteSQL: "), std::string::npos) << log;
  // "yyyy-mm-dd hh:mm:ss: message"
  ASSERT_GT(log.size(), 21u);
  // A timestamp "yyyy-mm-dd hh:mm:ss" has its dashes at 4 and 7 and its colons at 13 and 16. It
  // takes 19 characters, so the message starts at index 19.
  for (size_t i : {4u, 7u}) EXPECT_EQ(log[i], '-');
  for (size_t i : {13u, 16u}) EXPECT_EQ(log[i], ':');
  EXPECT_EQ(log.substr(19, 10), ": CreateDB");
}

TEST_F(StagedFileTest, HasBRateTakesRatesFromTheBRateAttributesOutsideConstructionWorks) {
  home.writeIni("VARNOKDLL.ini", "[Set]\r\nHasBRate=1\r\n");
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"));
  I_Exterior* ex = s.exterior.get();
  const std::vector<std::string> f{"Name", "Labor", "Machine"};
  // With HasBRate set, the construction works keep their ordinary Labor and Machine values. The
  // other sections take them from the BRate attributes, for example 12.5 and 6.5 for the pump
  // installation instead of the 3 seen without the setting.
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJZBF, 0, f)[2], "土方开挖|3|4");
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJDBF, 0, f)[1], "水泵安装|12.5|6.5");
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetJSBF, 0, f)[1], "闸门安装|99|~");
  EXPECT_EQ(fetchRendered(ex, &I_Exterior::GetCSXM, 0, f)[1], "施工导流|~|~");
}

TEST_F(StagedFileTest, HasBRateIsReadWhenTheLibraryIsLoaded) {
  // Loaded without the setting, then set: this load keeps the old value, the next one sees it.
  {
    ExchangeLibrary first(home.path());
    home.writeIni("VARNOKDLL.ini", "[Set]\r\nHasBRate=1\r\n");
    InterfacePtr<I_Exterior> ex(first.exterior(&holder, exchangeFixture("interface_gb2312.xml"), "", "", false));
    // This library instance was loaded before the setting was written, so it still reports the
    // ordinary Labor value of 3.
    EXPECT_EQ(fetchRendered(ex.get(), &I_Exterior::GetJDBF, 0, {"Labor"})[1], "3");
  }
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"));
  EXPECT_EQ(fetchRendered(s.exterior.get(), &I_Exterior::GetJDBF, 0, {"Labor"})[1], "12.5");
}

struct RealNameCase {
  const char* name;
  bool realName;
  bool tenderMode;
  std::vector<std::string> bidderRows;  // JBXX rows with Variable JBXX_TB_TBR
};

class RealNameTest : public ::testing::TestWithParam<RealNameCase> {};

TEST_P(RealNameTest, BidderRow) {
  const auto& c = GetParam();
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  // The real-name setting lives in VARNOK.ini, separate from the library's own ini file.
  if (c.realName) home.writeIni("VARNOK.ini", "[实名制]\r\n是否实名制=1\r\n");
  Staged s = stageFile(home, &holder, exchangeFixture("interface_gb2312.xml"), c.tenderMode);
  const auto rows = fetch(s.exterior.get(), &I_Exterior::GetJBXX, 0, stagedColumns("JBXX"));
  std::vector<std::string> bidder;
  // Variable is left out because it is the column used to select the bidder rows.
  const auto rendered = render(rows, {"Handle", "UID", "OrdCode", "Name", "Unit", "Content", "Remark"});
  for (int r = 0; r < rows.RowCount(); ++r)
    if (rows.text(r, "Variable") == "JBXX_TB_TBR") bidder.push_back(rendered[static_cast<size_t>(r)]);
  EXPECT_EQ(bidder, c.bidderRows);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RealNameTest,
    ::testing::Values(
        RealNameCase{"off_bid", false, false, {"2|{A0000000-0000-4000-8000-000000000002}|2|投标人||文件里的投标人|"}},
        RealNameCase{"off_tender", false, true, {"2|{A0000000-0000-4000-8000-000000000002}|2|投标人||文件里的投标人|"}},
        RealNameCase{"on_bid", true, false,
                     {"8|{A0000000-0000-4000-8000-000000000002}||投标人||江河建设有限公司|主体投标人"}},
        RealNameCase{"on_tender", true, true, {}}),
    [](const auto& param) { return std::string(param.param.name); });

struct EncodingCase {
  const char* name;
  std::string bytes;  // an interface file whose first basic-information row is named 名称 or 水利
  std::string expectedName;
};

// head goes before the root element, so it can be a byte-order mark or an XML declaration.
std::string minimalFile(const std::string& head, const std::string& name) {
  return head + "<Project><AttributeTable><AttributeItem Area=\"3201\"/></AttributeTable>"
                "<BasicInforTable><BasicInforItem Name=\"" + name + "\" Variable=\"JBXX_GCSX_GCMC\"/></BasicInforTable>"
                "<ConstructionTable/></Project>";
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Whatever the file's encoding, the name reaches the host GBK-encoded.
TEST_P(EncodingTest, TextsArriveAsGbk) {
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  writeBytes(home.path() / "in.xml", GetParam().bytes);
  Staged s = stageFile(home, &holder, home.path() / "in.xml");
  const auto rows = fetch(s.exterior.get(), &I_Exterior::GetJBXX, 0, {"Name"});
  ASSERT_GE(rows.RowCount(), 1);
  EXPECT_EQ(rows.text(0, "Name"), utf8ToGbk(GetParam().expectedName));
}

INSTANTIATE_TEST_SUITE_P(
    Detection, EncodingTest,
    ::testing::Values(
        EncodingCase{"utf8_bom", minimalFile("\xEF\xBB\xBF", "名称"), "名称"},
        EncodingCase{"utf8_declared", minimalFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "名称"), "名称"},
        EncodingCase{"utf8_declared_lower", minimalFile("<?xml version='1.0' encoding='utf-8'?>", "名称"), "名称"},
        EncodingCase{"gb2312_declared", utf8ToGbk(minimalFile("<?xml version=\"1.0\" encoding=\"GB2312\"?>", "名称")), "名称"},
        EncodingCase{"undeclared_is_gb2312", utf8ToGbk(minimalFile("", "名称")), "名称"},
        EncodingCase{"gb2312_with_reference", utf8ToGbk(minimalFile("", "&#x6C34;利")), "水利"},
        EncodingCase{"utf8_with_reference", minimalFile("\xEF\xBB\xBF", "&#27700;利"), "水利"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace varnok::test

namespace varnok::test {
namespace {

// A construction item's characteristics and the main-item flag, as peers write them: the format's
// "FullCode" or the other sections' "Attr", integers or the words of a boolean.
TEST(PeerSpellings, BothSpellingsOfTheCharacteristicsAndTheMainFlagAreRead) {
  // When both FullCode and Attr are present, FullCode wins. Mainflag counts as true for "True" in
  // any case and for "1"; any other word, including non-ASCII, counts as false.
  const struct {
    const char* attributes;
    const char* staged;  // Attr|Mainflag
  } cases[] = {{"FullCode=\"FC\"", "FC|False"},
               {"Attr=\"AT\"", "AT|False"},
               {"FullCode=\"FC\" Attr=\"AT\"", "FC|False"},
               {"Mainflag=\"True\"", "|True"},
               {"Mainflag=\"TRUE\"", "|True"},
               {"Mainflag=\"False\"", "|False"},
               {"Mainflag=\"1\"", "|True"},
               {"Mainflag=\"0\"", "|False"},
               {"Mainflag=\"是\"", "|False"}};
  ExchangeHome home;
  FakeHolder holder{ProviderData{}};
  std::string items;
  for (const auto& c : cases) items += std::string("<ConstructList Type=\"8\" ") + c.attributes + "/>";
  writeBytes(home.path() / "in.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><AttributeTable><AttributeItem Area=\"3201\"/>"
             "</AttributeTable><BasicInforTable/><ConstructionTable><ConstrucTable><ConstrucTitle>" +
                 items + "</ConstrucTitle></ConstrucTable></ConstructionTable></Project>");
  Staged s = stageFile(home, &holder, home.path() / "in.xml");
  auto staged = fetchRendered(s.exterior.get(), &I_Exterior::GetJZBF, 0, {"Attr", "Mainflag"});
  // The staged rows include one extra row ahead of the items, the enclosing title, so case i is
  // compared with row i + 1.
  ASSERT_EQ(staged.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(staged[i + 1], cases[i].staged) << cases[i].attributes;
}

}  // namespace
}  // namespace varnok::test
