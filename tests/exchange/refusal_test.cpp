// Interface files the library refuses, and how the refusal reaches the host.
#include <gtest/gtest.h>

#include "exchange_support.h"
#include "shell/encoding.h"

namespace varnok::test {
namespace {

// Area 3201 is the region a default ExchangeHome accepts; the other_region and regions cases show
// that 1100, or no Area, is refused.
const char* kAttributes = "<AttributeTable><AttributeItem Area=\"3201\"/></AttributeTable>";
const char* kBasic = "<BasicInforTable/>";
const char* kConstruction = "<ConstructionTable/>";
// A list item with one resource line. Its presence makes the file require both ResourceTable and
// ResourceSumTable.
const char* kListWithResource =
    "<ListTable><ListItem Variant=\"Q\"><ListResourceItem Code=\"R1\" Quantity=\"1\"/></ListItem></ListTable>";

std::string project(const std::string& inner) { return "<Project>" + inner + "</Project>"; }

struct RefusalCase {
  const char* name;
  std::string file;
  std::string message;
  bool importRefused;  // shown as a prompt by the host rather than as a failure
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Region refusals throw EImportException, and their message is compared exactly. Other refusals
// throw VarnokError and must begin with the message. Both kinds are logged with ": Union: " in
// front of the message.
TEST_P(RefusalTest, RefusesWithAClearMessage) {
  const auto& c = GetParam();
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  writeBytes(home.path() / "in.xml", c.file);
  ExchangeLibrary library(home.path());
  try {
    InterfacePtr<exchange::I_Exterior> ex(library.exterior(&holder, home.path() / "in.xml", "", "", false));
    FAIL() << "accepted";
  } catch (const EImportException& e) {
    EXPECT_TRUE(c.importRefused);
    EXPECT_EQ(std::string(e.what()), c.message);
  } catch (const VarnokError& e) {
    EXPECT_FALSE(c.importRefused);
    // Only the leading part of the text is compared, as long as the expected message.
    EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
  }
  EXPECT_NE(home.log().find(": Union: " + c.message), std::string::npos) << home.log();
  // Even when the file is refused, every provider the library took from the holder has been given
  // back.
  EXPECT_EQ(holder.providersMade, holder.providersFreed);
}

// Each file lacks one more piece than the case after it. An empty file reports the missing
// basic-information table, not invalid XML.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    ::testing::Values(
        RefusalCase{"no_basic_information", project(std::string(kAttributes) + kConstruction),
                    "接口文件缺少BasicInforTable节点，无法导入！", false},
        RefusalCase{"no_construction_table", project(std::string(kAttributes) + kBasic),
                    "接口文件缺少ConstructionTable节点，无法导入！", false},
        RefusalCase{"resource_lines_without_catalogue",
                    project(std::string(kAttributes) + kBasic + kConstruction + kListWithResource),
                    "接口文件缺少ResourceTable节点，无法导入！", false},
        RefusalCase{"catalogue_table_without_sum_table",
                    project(std::string(kAttributes) + kBasic + kConstruction + kListWithResource +
                            "<ResourceTable/>"),
                    "接口文件缺少ResourceSumTable节点，无法导入！", false},
        RefusalCase{"no_attribute_table", project(std::string(kBasic) + kConstruction), "节点丢失，无法导入！", false},
        RefusalCase{"empty_attribute_table", project(std::string("<AttributeTable/>") + kBasic + kConstruction),
                    "节点丢失，无法导入！", false},
        RefusalCase{"other_region",
                    project(std::string("<AttributeTable><AttributeItem Area=\"1100\"/></AttributeTable>") + kBasic +
                            kConstruction),
                    "请使用对应地区的文件导入！", true},
        RefusalCase{"region_missing_in_file",
                    project(std::string("<AttributeTable><AttributeItem/></AttributeTable>") + kBasic + kConstruction),
                    "请使用对应地区的文件导入！", true},
        RefusalCase{"not_xml", "<Project><BasicInforTable></Project>", "接口文件不是有效的XML", false},
        RefusalCase{"empty_file", "", "接口文件缺少BasicInforTable节点，无法导入！", false}),
    [](const auto& param) { return std::string(param.param.name); });

// The resource catalogue is only required when a list item has resource lines. A list item holding
// only a rate item is accepted.
TEST(Refusal, ResourceLinesWithoutCatalogueAreFineWhenNoLineExists) {
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  writeBytes(home.path() / "in.xml",
             project(std::string(kAttributes) + kBasic + kConstruction +
                     "<ListTable><ListItem Variant=\"Q\"><ListRateItem Name=\"F\"/></ListItem></ListTable>"));
  ExchangeLibrary library(home.path());
  InterfacePtr<exchange::I_Exterior> ex(library.exterior(&holder, home.path() / "in.xml", "", "", false));
  EXPECT_TRUE(ex);
}

TEST(Refusal, RegionsCompareAsExactTextsAndMayBothBeEmpty) {
  const struct {
    const char* configured;
    const char* inFile;
    bool accepted;
  } cases[] = {{"", "", true}, {"3201", "3201", true}, {"3201", " 3201", false}, {"", "3201", false}};
  for (const auto& c : cases) {
    ExchangeHome home(c.configured);
    FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
    writeBytes(home.path() / "in.xml",
               project(std::string("<AttributeTable><AttributeItem Area=\"") + c.inFile + "\"/></AttributeTable>" +
                       kBasic + kConstruction));
    ExchangeLibrary library(home.path());
    bool accepted = true;
    try {
      InterfacePtr<exchange::I_Exterior> ex(library.exterior(&holder, home.path() / "in.xml", "", "", false));
    } catch (const EImportException&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << "configured '" << c.configured << "', file '" << c.inFile << "'";
  }
}

// Without a holder there are no host rows to match, yet the file's six JZBF items still stage.
TEST(Refusal, ImportWithoutProviderStillStagesWithFreshUids) {
  ExchangeHome home;
  ExchangeLibrary library(home.path());
  InterfacePtr<exchange::I_Exterior> ex(library.exterior(nullptr, exchangeFixture("interface_utf8.xml"), "", "", false));
  exchange::MemRowSet rows({"UID", "Variable"});
  ASSERT_EQ(ex->GetJZBF(0, &rows), 0);
  EXPECT_EQ(rows.RowCount(), 6);
}

}  // namespace
}  // namespace varnok::test
