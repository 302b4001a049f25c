/*
 * Builds the addenda fixture on disk: a priced bid project folder, a tender folder derived from it
 * with one change of each kind, both packed with packWorkingFolder, and the tender package wrapped
 * in a zip payload inside a packed tender file. The constructor must run makeBid before
 * makeAddendum, because the addendum starts as a copy of the bid folder.
 */
#include "tests/addenda/bid_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "data/project_xml.h"
#include "package/tender_file.h"
#include "package/working_folder.h"
#include "shell/folders.h"
#include "shell/numbers.h"
#include "tests/checks/sample_project.h"
#include "tests/package/tender_support.h"

namespace varnok::addenda_test {

namespace fs = std::filesystem;

// "50010" followed by n padded to seven digits, so code(7) gives "500100000007"; twelve characters
// and the terminator fit in the buffer.
std::string code(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "50010%07d", n);
  return text;
}

// Returns the first matching row, or -1; makeAddendum passes the result straight to billItem, so
// the codes it asks for must exist.
int rowOf(const TFBFXDataList& list, const std::string& wanted) {
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i).getText(fbfx::Code) == wanted) return i;
  return -1;
}

bool isBill(const TDataItem& item) { return item.getText(fbfx::Type) == "8"; }

// A priced bid project of 25 building bills in two sections, each bill with two norms.
void makeBid(const fs::path& folder) {
  sample::writeProjectFolder(folder, "河堤加固工程", 25, {}, kBillGuid, [](TVnDataBase& db) {
    TDataItem& bidder = db.basicInfo().item(db.basicInfo().add());
    bidder.setText(jbxx::Variable, "JBXX_TB_TBR");
    bidder.setText(jbxx::Content, "某水电建设公司");
  });
}

// The addendum's tender bill: the bid's bill without prices or norms, with one change of each kind.
void makeAddendum(const fs::path& bid, const fs::path& folder) {
  ASSERT_TRUE(copyFolderTree(bid, folder));
  TVnDataBase db(folder / "a.dat");
  db.loadAll();
  auto& list = db.billItems(TableId::JZGC);
  // Bills 2, 3 and 4 carry a quantity change, a unit change and an attribute change respectively.
  list.billItem(rowOf(list, code(2))).setDouble(fbfx::Quantity, 99);
  list.billItem(rowOf(list, code(3))).setText(fbfx::Unit, "t");
  list.billItem(rowOf(list, code(4))).setText(fbfx::Attr, "压实度0.98");
  auto items = list.takeItems();
  std::vector<std::unique_ptr<TDataItem>> kept;
  std::unique_ptr<TDataItem> moved;
  for (auto& item : items) {
    const std::string c = item->getText(fbfx::Code);
    const std::string type = item->getText(fbfx::Type);
    // Rows of type 10 or 11 are dropped, and dropping bill 5 makes the deletion.
    if (type == "10" || type == "11" || c == code(5)) continue;
    // Bill 6 is held back and put in again right after the "建筑分部2" row, which moves it into the
    // second section.
    if (c == code(6)) {
      moved = std::move(item);
      continue;
    }
    if (type == "8")
      for (const FieldDef* f : {&fbfx::Rate, &fbfx::Total, &fbfx::Labor, &fbfx::Material, &fbfx::Machine})
        item->setDouble(*f, 0);
    const bool secondSection = item->getText(fbfx::Name) == "建筑分部2";
    kept.push_back(std::move(item));
    if (secondSection) kept.push_back(std::move(moved));
    // The added bill, code 99, goes in right after bill 7.
    if (c == code(7)) {
      auto added = list.newItem();
      sample::zero(*added);
      added->setText(fbfx::Type, "8");
      added->setText(fbfx::Code, code(99));
      added->setText(fbfx::Name, "施工围堰");
      added->setText(fbfx::Unit, "m3");
      added->setDouble(fbfx::Quantity, 800);
      kept.push_back(std::move(added));
    }
  }
  for (auto& item : kept) list.append(std::move(item));
  db.list(TableId::FLSZ).clear();
  db.list(TableId::ZYCL).clear();
  db.saveAll();
}

std::string tenderFileAround(const fs::path& package) {
  const std::string payload =
      test::makeArchive("zip", {{"Configuration.xml", test::configurationXml("工程.QX")}, {"工程.QX", test::readBytes(package)}});
  return buildPackedTenderFile(3, payload);
}

Fixture::Fixture() {
  makeBid(dir / "bid");
  makeAddendum(dir / "bid", dir / "tender");
  // The two folders are packed alike except for the last flag: false for the bid, true for the
  // tender.
  EXPECT_TRUE(packWorkingFolder(dir / "bid", bidPackage, "", false, Settings{}).ok);
  EXPECT_TRUE(packWorkingFolder(dir / "tender", dir / "tender.QX", "", true, Settings{}).ok);
  test::writeBytes(tenderFile, tenderFileAround(dir / "tender.QX"));
}

}  // namespace varnok::addenda_test
