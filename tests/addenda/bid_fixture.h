#pragma once
// A priced bid project and an addendum to it with one change of each kind, as files.
#include <filesystem>
#include <string>

#include "data/vn_database.h"
#include "tests/support/temp_dir.h"

namespace varnok::addenda_test {

inline constexpr const char* kBillGuid = "{8E5D3B1A-0000-4000-8000-0000000000B1}";

// The bill code of the n-th building bill of the bid.
std::string code(int n);
// The row of the bill with this code, -1 when none.
int rowOf(const TFBFXDataList& list, const std::string& wanted);
bool isBill(const TDataItem& item);
// A priced bid project of 25 building bills in two sections, each bill with two norms.
void makeBid(const std::filesystem::path& folder);
// The addendum's tender bill: the bid's bill without prices or norms, with one change of each
// kind: code(2) quantity, code(3) unit, code(4) characteristics, code(5) removed, code(6) moved,
// code(99) added after code(7).
void makeAddendum(const std::filesystem::path& bid, const std::filesystem::path& folder);
// A packed tender file holding the package.
std::string tenderFileAround(const std::filesystem::path& package);

// The bid as a folder and a package, the addendum as a tender file.
struct Fixture {
  test::TempDir dir;
  std::filesystem::path bidPackage = dir / "投标.QX";
  std::filesystem::path tenderFile = dir / "补遗.招标文件";
  std::filesystem::path out = dir / "out" / "新投标.QX";
  Fixture();
};

}  // namespace varnok::addenda_test
