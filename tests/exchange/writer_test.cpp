// Writing the interface file of one sub-project from the host's rows.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>

#include "exchange_support.h"
#include "shell/encoding.h"

namespace varnok::test {
namespace {

// Runs one export into out.XML inside the home folder and returns its bytes; when no file was
// produced it returns an empty string, so failing exports compare as empty instead of breaking the
// read.
std::string exportWith(const ExchangeHome& home, FakeHolder& holder) {
  ExchangeLibrary library(home.path());
  const auto out = home.path() / "out.XML";
  library.exportL(&holder, out);
  return std::filesystem::exists(out) ? readBytes(out) : std::string();
}

// The written file declares GB2312, so the bytes are converted from GBK to UTF-8 before parsing; a
// parse failure is only a non-fatal expectation, and later lookups on the empty document then
// yield empty nodes.
pugi::xml_document parseGbk(const std::string& bytes) {
  pugi::xml_document doc;
  const std::string utf8 = gbkToUtf8(bytes);
  EXPECT_TRUE(doc.load_string(utf8.c_str()));
  return doc;
}

// Checks three things: the bytes match the golden fixture exactly, the declaration starts at
// offset zero, and the holder saw the expected order of table requests followed by per-item line
// requests.
TEST(ExchangeWriter, WritesTheGoldenDocument) {
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  const std::string written = exportWith(home, holder);
  // After a deliberate change of the format: VARNOK_UPDATE_GOLDEN=1, then review the diff.
  if (std::getenv("VARNOK_UPDATE_GOLDEN")) writeBytes(exchangeFixture("export_golden.xml"), written);
  EXPECT_EQ(written, readBytes(exchangeFixture("export_golden.xml")));
  // rfind with position 0 can only match at the start, so this is a starts-with test; any leading
  // byte-order mark would move the match and fail it.
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);  // no byte-order mark
  std::vector<std::string> tables, lines;
  // Calls ending in "(0)" are whole-table requests; every other call carries an item handle and
  // counts as a line request.
  for (const auto& call : holder.calls) (call.ends_with("(0)") ? tables : lines).push_back(call);
  EXPECT_EQ(tables, (std::vector<std::string>{"GetAttribute(0)", "GetJBXX(0)", "GetFLSZ(0)", "GetJZBF(0)", "GetJDBF(0)",
                                              "GetJSBF(0)", "GetCSXM(0)", "GetQTXM(0)", "GetLXXM(0)", "GetGCHZ(0)"}));
  // The lines of each item are asked for by the item's handle.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"GetJZBF_DEHL(1)", "GetJZBF_DEQF(1)", "GetJZBF_DEHL(2)", "GetJZBF_DEQF(2)"}));
  // 24 line requests in all, which matches the two requests per handle that the first four show.
  EXPECT_EQ(lines.size(), 2u * (6 + 3 + 3));
  // Each provider the holder hands out during the export must also be freed by it.
  EXPECT_EQ(holder.providersMade, holder.providersFreed);
  EXPECT_EQ(home.log(), "");
}

// The ini switch turns on the control-price variant of the export; without it, these rate and
// limit attributes are not expected.
TEST(ExchangeWriter, ControlPriceExportAddsTheRatesOutsideConstructionWorksAndKeepsThePriceLimits) {
  ExchangeHome home;
  home.writeIni("VARNOK.ini", "[清单控制价]\r\n是否导出清单控制价文件=1\r\n");
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  const auto doc = parseGbk(exportWith(home, holder));
  const auto list = doc.select_node("//ElectromechanicalList[@Code='500201001001']").node();
  std::string names;
  for (auto a = list.first_attribute(); a; a = a.next_attribute()) names += std::string(a.name()) + " ";
  // The lower limits exist nowhere else in the file: they go out beside the rates.
  EXPECT_EQ(names.substr(names.find("TechnicalTerm")),
            "TechnicalTerm BRate BEquipmentRate ArchitecturePriceUpper ArchitecturePriceLower EquipmentPriceLower "
            "EquipmentPriceUpper DEID RateClass ");
  EXPECT_STREQ(list.attribute("ArchitecturePriceLower").value(), "100");
  EXPECT_STREQ(list.attribute("BRate").value(), "125");
  EXPECT_STREQ(list.attribute("BEquipmentRate").value(), "60");
  const auto construct = doc.select_node("//ConstructList").node();
  EXPECT_STREQ(construct.attribute("LaborQuantity").value(), "125");
  // The rates are expected only on the electromechanical list, not on the construction list.
  EXPECT_FALSE(construct.attribute("BRate"));
}

// Renders an element tree by Name: "a(b,c),d".
std::string shape(pugi::xml_node parent) {
  std::string out;
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (!out.empty()) out += ',';
    out += c.attribute("Name").value();
    // Recursion renders each child's subtree in brackets. For example, r1 holding r2 and r3
    // followed by r4 gives "r1(r2,r3),r4".
    if (c.first_child()) out += "(" + shape(c) + ")";
  }
  return out;
}

// Each case turns a level sequence into GCHZ rows named r1, r2 and so on, with handles 1, 2 and so
// on, and fixes the tree the exporter must nest them into under CostTable.
TEST(ExchangeWriter, NestsLevelledTablesByLevel) {
  const struct {
    std::vector<int> levels;
    std::string tree;
  } cases[] = {
      {{1, 2, 2, 1}, "r1(r2,r3),r4"},
      {{1, 3, 2}, "r1(r2),r3"},         // no level-2 element to replace: starts again at the top
      {{1, 2, 3, 1, 2}, "r1(r2(r3)),r4(r5)"},
      {{2, 2, 5}, "r1,r2(r3)"},
      {{1, 2, 3, 2}, "r1(r2(r3),r4)"},
      {{3, 1, 1}, "r1,r2,r3"},           // the first level-1 row empties the stack and starts again
      {{}, ""},
  };
  for (const auto& c : cases) {
    ProviderData data;
    auto& table = data.tables["GCHZ"];
    table.columns = {{"Handle", 'i'}, {"Name", 't'}, {"Level", 'i'}};
    for (size_t i = 0; i < c.levels.size(); ++i)
      table.rows.push_back({std::to_string(i + 1), "r" + std::to_string(i + 1), std::to_string(c.levels[i])});
    ExchangeHome home;
    FakeHolder holder{data};
    const auto doc = parseGbk(exportWith(home, holder));
    // The level list is printed with a failure so that the failing case can be identified.
    EXPECT_EQ(shape(doc.child("Project").child("CostTable")), c.tree) << ::testing::PrintToString(c.levels);
  }
}

// An export into a folder that does not exist must write nothing, and must leave a log entry
// containing ": Build: " instead of throwing.
TEST(ExchangeWriter, FailuresAreOnlyLogged) {
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  ExchangeLibrary library(home.path());
  const auto out = home.path() / "missing-folder" / "out.XML";
  library.exportL(&holder, out);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_NE(home.log().find(": Build: "), std::string::npos);

  // An earlier file of the same name is removed first, also when writing then fails.
  writeBytes(home.path() / "old.XML", "old");
  // Even with a null holder, the export must delete an existing file at the target path.
  library.exportL(nullptr, home.path() / "old.XML");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "old.XML"));
}

// A round trip: the exported bytes are written to disk, staged as an import with the same holder,
// and read back through GetJZBF.
TEST(ExchangeWriter, WrittenFileImportsBack) {
  ExchangeHome home;
  FakeHolder holder{ProviderData::load(exchangeFixture("provider_rows.txt"))};
  writeBytes(home.path() / "back.xml", exportWith(home, holder));
  Staged s = stageFile(home, &holder, home.path() / "back.xml");
  exchange::MemRowSet rows({"Type", "Name", "Variable", "UID", "Quantity", "Remark"});
  // The test requires a return of 0 before reading the rows.
  ASSERT_EQ(s.exterior->GetJZBF(0, &rows), 0);
  EXPECT_EQ(render(rows, {"Type", "Name", "Variable", "Quantity", "Remark"}),
            (std::vector<std::string>{
                "1|建筑工程|HOST_VAR|0|",  // the title's own variable: a re-import finds the title
                "2|土方开挖工程|JZ_T2|0|",
                "8|土方开挖|QD_001|1200.5|O'Neil \"A\" <&>",
                "8|按编码匹配||1E15|",
                "10|挖掘机挖土|DE_001|12|",
                "4|无上级的四级标题|T4|0|",  // a title without its parent level keeps its kind
            }));
  std::vector<std::string> uids;
  // Row 0 is skipped, so only the UIDs of the five rows after it are compared.
  for (int r = 1; r < rows.RowCount(); ++r) uids.push_back(rows.text(r, "UID"));
  EXPECT_EQ(uids, (std::vector<std::string>{"{B0000000-0000-4000-8000-000000000002}",
                                            "{B0000000-0000-4000-8000-000000000003}",
                                            "{B0000000-0000-4000-8000-000000000004}",
                                            "{B0000000-0000-4000-8000-000000000005}",
                                            "{B0000000-0000-4000-8000-000000000006}"}));
}

}  // namespace
}  // namespace varnok::test
