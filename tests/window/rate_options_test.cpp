/*
 * Checks the rate-option helpers against a rate grid that is set up the way the project window
 * sets it up, with rows taken from the installation's rate template. A comma rule decides which
 * choices an option line offers. fillRateOptions fills three choice lists and writes fee rates
 * from sections keyed by each row's rate ID. applyProjectNature and applyConstructionArea copy
 * measure and tax rates from the bundled option file. The three project choices are written to a
 * working folder and read back.
 */
#include "window/rate_options.h"

#include <gtest/gtest.h>

#include "data/data_list.h"
#include "support/temp_dir.h"
#include "window/column_config.h"
#include "window/grid_template.h"
#include "window_test_support.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// The rate grid bound as the window binds it, with the installation's rate template loaded.
struct RateGrid {
  test::ScriptedUi ui;
  EditMode mode;
  // Members initialise in declaration order, so ui, mode and list already exist when binding is
  // built from them.
  std::unique_ptr<GridModel> grid = createGrid(*findGrid("DataViewflsz"));
  std::unique_ptr<TDataList> list = createList(RecordKind::Rate);
  std::unique_ptr<TDataControl> binding = createBinding(BindingKind::Rate, list.get(), ui, mode);
  RateColumns columns;

  RateGrid() {
    binding->Bind(*grid, test::bundledGridColumns());
    TDataControl* b = binding.get();
    // applyColumns takes a span of bindings; a one-element span over the local pointer passes just
    // this binding.
    applyColumns(*grid, std::span(&b, 1), test::bundledGridColumns(), ColumnMode::Tender);
    // This is read after Bind and applyColumns because the positions come from the binding once
    // its columns are set.
    columns = rateColumns(*binding);
    loadGridTemplate(*grid, test::bundledInstallation() / kTemplateFolder / "费率设置.FL");
  }
  const std::string& cell(int row, int column) const { return grid->cell(row, column); }
};

TEST(RateOptions, ChoicesEndAtTheLastComma) {
  struct Case {
    const char* value;
    std::vector<std::string> choices;
  };
  // An item counts only when a comma follows it. So "甲,乙" gives just 甲, a lone "甲" gives nothing,
  // and "," gives one empty choice.
  const Case cases[] = {
      {"甲,乙,", {"甲", "乙"}},
      {"甲,乙", {"甲"}},
      {"甲,乙,丙", {"甲", "乙"}},
      {"甲", {}},
      {"", {}},
      {",", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(rateOptionChoices(c.value), c.choices) << c.value;
}

TEST(RateOptions, FillOffersTheChoicesOnceAndSetsTheFeeColumnsOfTheRatesItNames) {
  RateGrid r;
  ASSERT_GE(r.columns.rateId, 0);
  ASSERT_GE(r.columns.management, 0);
  ASSERT_EQ(r.grid->rowCount(), 10);
  TempDir home;
  // By the comma rule, 工程性质 offers only 枢纽工程, while 工程类别 offers both sizes. Fee sections are keyed
  // by rate ID, and the checks below show the mapping: row 0 takes key 1 (8.5 and 1.2), row 1
  // takes key 2 (profit 7), and row 9 takes key 10 (75).
  test::writeBytes(home / kRateOptionFile,
                   utf8ToGbk("[FlszItems]\r\n工程性质=枢纽工程,引水工程\r\n工程类别=大型,中型,\r\n计税施工地区=市区,\r\n"
                             "[管理费]\r\n1=8.5\r\n10=75\r\n[规费]\r\n1=1.2\r\n[利润]\r\n2=7\r\n"));
  // Rates the file does not name keep their own values: a row without a key, and rows imported
  // from an interface file, which have no 费率ID at all.
  r.grid->setCell(0, r.columns.profit, "4.5");
  r.grid->setCell(1, r.columns.management, "99");
  r.grid->setCell(2, r.columns.rateId, "");
  r.grid->setCell(2, r.columns.management, "6.5");
  RateChoiceLists boxes;
  // This stale entry must be replaced by the fill, not extended.
  boxes.natures = {"已有"};
  // Running the fill a second time shows it neither repeats nor accumulates choices.
  for (int pass = 0; pass < 2; ++pass) {
    fillRateOptions(boxes, *r.grid, r.columns, home / kRateOptionFile);
    EXPECT_EQ(boxes.natures, (std::vector<std::string>{"枢纽工程"}));
    EXPECT_EQ(boxes.categories, (std::vector<std::string>{"大型", "中型"}));
    EXPECT_EQ(boxes.areas, (std::vector<std::string>{"市区"}));
  }
  EXPECT_EQ(r.cell(0, r.columns.management), "8.5");
  EXPECT_EQ(r.cell(0, r.columns.fees), "1.2");
  EXPECT_EQ(r.cell(0, r.columns.profit), "4.5");
  EXPECT_EQ(r.cell(1, r.columns.management), "99");
  EXPECT_EQ(r.cell(1, r.columns.profit), "7");
  EXPECT_EQ(r.cell(2, r.columns.management), "6.5");
  EXPECT_EQ(r.cell(9, r.columns.management), "75");
  // The fill must not leave the grid in its update state.
  EXPECT_FALSE(r.grid->updating());
}

TEST(RateOptions, AMissingOptionFileChangesNothing) {
  RateGrid r;
  r.grid->setCell(0, r.columns.management, "5");
  RateChoiceLists boxes;
  TempDir home;
  fillRateOptions(boxes, *r.grid, r.columns, home / kRateOptionFile);
  EXPECT_TRUE(boxes.natures.empty() && boxes.categories.empty() && boxes.areas.empty());
  // With no file, the hand-set cell keeps its value and all three lists stay empty.
  EXPECT_EQ(r.cell(0, r.columns.management), "5");
}

TEST(RateOptions, NatureAndAreaFillTheirColumnsFromTheBundledFile) {
  RateGrid r;
  const IniFile options(test::bundledInstallation() / kRateOptionFile);
  ASSERT_TRUE(options.exists());
  const auto lists = readRateChoiceLists(options);
  ASSERT_FALSE(lists.natures.empty());
  ASSERT_FALSE(lists.categories.empty());
  ASSERT_FALSE(lists.areas.empty());
  // Every choice has its sections, for every rate ID of the template.
  for (const auto& nature : lists.natures)
    for (int row = 0; row < r.grid->rowCount(); ++row) {
      const auto id = r.cell(row, r.columns.rateId);
      // Each nature needs an upper and a lower section, named by appending (上) and (下) to it.
      EXPECT_TRUE(options.hasKey(nature + "(上)", id) && options.hasKey(nature + "(下)", id)) << nature << " " << id;
    }
  for (const auto& area : lists.areas)
    for (int row = 0; row < r.grid->rowCount(); ++row) EXPECT_TRUE(options.hasKey(area, r.cell(row, r.columns.rateId)));

  // 枢纽工程 fills both measure columns but not tax, which stays blank until an area is applied.
  applyProjectNature(*r.grid, r.columns, options, "枢纽工程");
  EXPECT_EQ(r.cell(0, r.columns.measuresUpper), "7.5");
  EXPECT_EQ(r.cell(0, r.columns.measuresLower), "6.0");
  EXPECT_EQ(r.cell(9, r.columns.measuresUpper), "8.5");
  EXPECT_EQ(r.cell(0, r.columns.tax), "");
  applyConstructionArea(*r.grid, r.columns, options, "市区");
  EXPECT_EQ(r.cell(0, r.columns.tax), "9");
  // An empty text triggers nothing; one the file does not know leaves the rates as they are.
  applyProjectNature(*r.grid, r.columns, options, "");
  applyConstructionArea(*r.grid, r.columns, options, "");
  EXPECT_EQ(r.cell(0, r.columns.measuresUpper), "7.5");
  EXPECT_EQ(r.cell(0, r.columns.tax), "9");
  applyConstructionArea(*r.grid, r.columns, options, "外地");
  EXPECT_EQ(r.cell(0, r.columns.tax), "9");
}

TEST(RateOptions, TheProjectChoicesRoundTripThroughFlszIni) {
  TempDir work;
  // An empty folder reads back an empty nature rather than failing.
  EXPECT_EQ(readRateChoices(work.path()).nature, "");
  writeRateChoices(work.path(), {"引水工程", "中型", "县城镇"});
  const auto back = readRateChoices(work.path());
  EXPECT_EQ(back.nature, "引水工程");
  EXPECT_EQ(back.category, "中型");
  EXPECT_EQ(back.area, "县城镇");
  // The file is stored in GBK, so it is decoded before searching; the area is stored under the key
  // 施工地区.
  const auto text = gbkToUtf8(test::readBytes(work / kRateChoicesFile));
  EXPECT_NE(text.find("[费率设置]"), std::string::npos) << text;
  EXPECT_NE(text.find("施工地区=县城镇"), std::string::npos) << text;
}

}  // namespace
}  // namespace varnok
