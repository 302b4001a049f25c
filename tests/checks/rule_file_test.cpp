/*
 * Tests reading and writing rule files and looking up checks in the standard registry. Rule files
 * are GB2312-encoded XML, where each element under the root gives one rule's attributes. TCheckRW
 * parses them into an ordered list, merging repeats, and writes them back in the same encoding.
 * The registry tests fix the order of registered CheckTypes and require create to match names
 * exactly, failing with a message that names the type.
 */
#include <gtest/gtest.h>

#include "checks/check_base.h"
#include "checks/check_rw.h"
#include "checks/row_checks.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

// Wraps the items in a Config root with a GB2312 declaration and converts the whole text to GBK
// bytes, as in a rule file on disk.
std::string gbDoc(const std::string& items) {
  return utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Config>" + items + "</Config>");
}

struct RuleView {
  std::string type, description, expression, name;
  bool must;
  bool operator==(const RuleView&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RuleView& r) {
  return os << "{" << r.type << "|" << r.description << "|" << r.expression << "|" << r.name << "|" << r.must << "}";
}

// A failed parse is recorded as a test failure and gives an empty list, so the comparison also
// fails without dereferencing null.
std::vector<RuleView> read(const std::string& bytes) {
  auto rw = TCheckRW::parse(bytes);
  EXPECT_NE(rw, nullptr);
  std::vector<RuleView> out;
  if (!rw) return out;
  for (int i = 0; i < rw->count(); ++i) {
    const auto* r = rw->item(i);
    out.push_back({r->CheckType, r->Description, r->Expression, r->Name, r->MustRepear});
  }
  return out;
}

TEST(RuleFile, ReadingRules) {
  struct Case {
    const char* what;
    std::string items;
    std::vector<RuleView> expected;
  };
  // The second element has no MustRepear and takes the first's 1. The repeated type matches after
  // trimming and ignoring case, keeps its first spelling and position, and takes the later values.
  // 2.5 reads as true though the rule before is false, so a non-zero number counts as true. A
  // first rule without MustRepear reads false.
  const std::vector<Case> cases{
      {"attributes in any case, any element name, GB2312 text",
       R"(<Item checktype="FBFXQDBMKZ" DESCRIPTION="清单编码为空" expression="" name="编码" mustrepear="1"/>)"
       R"(<Other CheckType="GCHZHJ"/>)",
       {{"FBFXQDBMKZ", "清单编码为空", "", "编码", true}, {"GCHZHJ", "", "", "", true}}},
      {"a repeated CheckType replaces the earlier rule in place",
       R"(<Item CheckType="FBFXQDBMKZ" Description="一" Name="A" MustRepear="1"/>)"
       R"(<Item CheckType="GCHZHJ" Description="二" Name="B" MustRepear="0"/>)"
       R"(<Item CheckType=" fbfxqdbmkz " Description="三" Expression="x" Name="C" MustRepear="False"/>)",
       {{"FBFXQDBMKZ", "三", "x", "C", false}, {"GCHZHJ", "二", "", "B", false}}},
      {"plain Expression rules are always appended",
       R"(<Item CheckType="Expression" Expression="[A]=1"/><Item CheckType="Expression" Expression="[B]=2"/>)",
       {{"Expression", "", "[A]=1", "", false}, {"Expression", "", "[B]=2", "", false}}},
      {"MustRepear carries over when missing or unreadable",
       R"(<Item CheckType="A" MustRepear="True"/><Item CheckType="B"/><Item CheckType="C" MustRepear="yes"/>)"
       R"(<Item CheckType="D" MustRepear="0"/><Item CheckType="E" MustRepear="2.5"/><Item CheckType="F" MustRepear="TRUE"/>)",
       {{"A", "", "", "", true},
        {"B", "", "", "", true},
        {"C", "", "", "", true},
        {"D", "", "", "", false},
        {"E", "", "", "", true},
        {"F", "", "", "", true}}},
      {"CheckType is kept as read, blanks included",
       R"(<Item CheckType=" Expression5"/>)",
       {{" Expression5", "", "", "", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(gbDoc(c.items)), c.expected);
  }
}

TEST(RuleFile, UnreadableDocumentsGiveNone) {
  // An unclosed element, empty input and a missing file all give null; an empty root gives an
  // empty list where out-of-range indexes give null.
  EXPECT_EQ(TCheckRW::parse("<Config><Item CheckType='A'></Config>"), nullptr);
  EXPECT_EQ(TCheckRW::parse(""), nullptr);
  EXPECT_EQ(TCheckRW::load("/nonexistent/CheckConfig.XML"), nullptr);
  auto rw = TCheckRW::parse("<Config/>");
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->count(), 0);
  EXPECT_EQ(rw->item(0), nullptr);
  EXPECT_EQ(rw->item(-1), nullptr);
}

TEST(RuleFile, WrittenFileReadsBack) {
  std::vector<TCheckConfigItem> rules{{"Expression1", "建筑工程合计", "[JZBF.JAHJ]=[JZBF.JAHJ~]", true, "建筑合计"},
                                      {"FBFXQDBMCF", "清单编码重复", "", false, "编码重复"}};
  test::TempDir dir;
  // write returns bytes that declare GB2312 and hold the text in GBK, which load reads back
  // unchanged.
  const auto bytes = TCheckRW::write(rules);
  EXPECT_NE(bytes.find("encoding=\"GB2312\""), std::string::npos);
  EXPECT_NE(bytes.find(utf8ToGbk("建筑工程合计")), std::string::npos);
  test::writeBytes(dir / "CheckConfig.XML", bytes);
  auto rw = TCheckRW::load(dir / "CheckConfig.XML");
  ASSERT_NE(rw, nullptr);
  ASSERT_EQ(rw->count(), 2);
  EXPECT_EQ(rw->item(0)->Expression, "[JZBF.JAHJ]=[JZBF.JAHJ~]");
  EXPECT_EQ(rw->item(0)->Name, "建筑合计");
  EXPECT_TRUE(rw->item(0)->MustRepear);
  EXPECT_FALSE(rw->item(1)->MustRepear);
}

TEST(CheckRegistry, BuiltInsInOrderThenNumberedExpressions) {
  const auto& pairs = TCheckFactory::standard().pairs();
  // The registry lists the built-ins, then Expression1 to Expression100, then one final type.
  ASSERT_EQ(pairs.size(), static_cast<size_t>(kBuiltInCheckCount + 100 + 1));
  const char* const expectedBuiltIns[] = {
      "JBXXTBZZJ", "FBFXFBMCCF", "FBFXFBMCKZ", "FBFXQDBMCD", "FBFXQDBMKZ", "FBFXQDBMCF", "FBFXQDMCKZ",
      "FBFXQDGCLISNULL", "FBFXQDGCLFZ", "FBFXQDJLDWISNULL", "FBFXDEBMKZ", "FBFXDEMCKZ", "FBFXDEDWKZ",
      "FBFXDEJADJFZ", "FBFXDESBFFZ", "FBFXDEXSKZ", "FBFXDEXSFZ", "FBFXDEGCLKZ", "FBFXDEGCLFZ", "FBFXQDJADJFZ",
      "FBFXQDSBFFZ", "RCJZYCLSLFZ", "RCJZYCLSLKZ", "RCJZYCLDJKZ", "RCJZYCLDJFZ", "RCJZYCLCLDJXYXJ",
      "RCJZYCLCLXJFZ", "FBSBFHJ", "FBJAFHJ", "FBSBFControl", "FBJAFControl", "FBFBSBFHJ", "FBFBJAFHJ", "GCHZHJ",
      "QTXMHJ", "LXXMHJ", "QDSBFHJ", "QDJAFHJ", "QDSBF", "QDJAF", "DESBFHJ", "DEJAFHJ", "DESBF", "DEJAF",
      "DEDJYH", "DESJ", "DELR", "DEGLF", "DECSF", "DEQFXYFJC", "Expression22", "FBFXQDSXX", "FBFXLXKZ",
      "FBFXQDSXX2", "FBFXDEJASBDJFZ", "FBFXQDGCLKZ", "FBFXQDGCLKZ_QF", "FBFXQDGCLKZ_FY", "FBFXQDGCLKZ_ZG",
      "FBFXQDJLDWISNULL", "FBFXQDJLDWISNULL_FY", "FBFXQDJLDWISNULL_QF", "FBFXQDJLDWISNULL_ZG", "FBFXQDJADJHJ",
      "XMZTJC", "CHECKGCYQX", "CHECKDSZZRX", "CHECKAQSGF"};
  for (int i = 0; i < kBuiltInCheckCount; ++i) EXPECT_EQ(pairs[static_cast<size_t>(i)].first, expectedBuiltIns[i]) << i;
  for (int n = 1; n <= 100; ++n)
    EXPECT_EQ(pairs[static_cast<size_t>(kBuiltInCheckCount + n - 1)].first, "Expression" + std::to_string(n));
  EXPECT_EQ(pairs.back().first, "FBFXQDXFH");
}

TEST(CheckRegistry, LookupIsExactAndNamesTheMissingType) {
  TCheckConfigItem rule;
  const auto& f = TCheckFactory::standard();
  EXPECT_NE(f.create("Expression7", rule, nullptr, nullptr, {}), nullptr);
  // Unlike the rule file, which merges types ignoring case and blanks, lookup is exact: a bare
  // Expression, a leading or trailing blank, lower case or a number past 100 all throw.
  for (const std::string name : {"Expression", " Expression5", "expression5", "FBFXQDBMKZ ", "Expression101"}) {
    try {
      f.create(name, rule, nullptr, nullptr, {});
      ADD_FAILURE() << name;
    } catch (const VarnokError& e) {
      EXPECT_EQ(std::string(e.what()), "CheckType [" + name + "] not exist.");
    }
  }
}

}  // namespace
}  // namespace varnok
