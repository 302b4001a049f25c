/*
 * Tests the table file format through TVnDataBase and TFileIO against byte images built with
 * table_bytes.h, not with the program's writer. A file is a 28-byte header, holding a
 * length-prefixed signature, two version fields, a counter at byte 20 that each table write raises
 * by one and the entry count at byte 24. Then come 64-byte directory entries with name, version,
 * offset and size, and then the blocks. The cases cover upgrades of old record versions, whole and
 * single-table saves that must give identical bytes, duplicate entries, rebased child offsets in
 * bill-item blocks, malformed files refused with specific messages, and foreign files left
 * untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "data/records.h"
#include "data/vn_database.h"
#include "shell/numbers.h"
#include "support/temp_dir.h"
#include "table_bytes.h"

namespace varnok {
namespace {

using test::billBlock;
using test::Block;
using test::Bytes;
using test::readBytes;
using test::tableFile;
using test::TempDir;
using test::writeBytes;

// Reads the header counter at byte 20 in host byte order, as the builder stored it; the string
// must hold at least 24 bytes.
std::int32_t counterOf(const std::string& file) {
  std::int32_t c;
  std::memcpy(&c, file.data() + 20, 4);
  return c;
}

// Lists entry names in directory order. Each 64-byte entry after the 28-byte header starts with a
// length byte and then the name. The count at byte 24 is taken as given, so this is only for files
// the test knows are well formed.
std::vector<std::string> directoryNames(const std::string& file) {
  std::int32_t n;
  std::memcpy(&n, file.data() + 24, 4);
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    const char* e = file.data() + 28 + 64 * i;
    names.emplace_back(e + 1, static_cast<unsigned char>(e[0]));
  }
  return names;
}

TEST(TableFile, EmptyFileIsTheBareHeader) {
  TempDir dir;
  // The sub folder does not exist yet; createEmptyFile makes it along with the file.
  TFileIO::createEmptyFile(dir / "sub" / "a.dat");
  // The same 28 bytes that tableFile({}) lays out: the signature after its length byte, 1 at byte
  // 16, 0 at byte 18, counter 1 at byte 20 and zero entries at byte 24.
  std::string expected("\x05QXVnB\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 28);
  EXPECT_EQ(readBytes(dir / "sub" / "a.dat"), expected);
}

// A file written by hand from the layouts, with old versions of the bill-item, resource,
// summary-line and machine-shift records and a version unknown to the program.
TEST(TableFile, HandWrittenFileReadsWithUpgrades) {
  // A version-0 bill record is 5504 bytes, while the version-1 record used further down is 5536.
  // The price-limit fields absent here must read as -1 after the upgrade.
  Bytes bill(5504);  // version 0: no price limits
  bill.at<std::int32_t>(16, 9);
  bill.str(20, "1.1");
  bill.str(51, "500101001001");
  bill.str(82, "8");
  bill.text(103, "\xCD\xC1\xB7\xBD\xBF\xAA\xCD\xDA");  // 土方开挖
  bill.at<double>(4488, 120.5);
  bill.at<double>(4496, 33.25);
  bill.b[4973] = 1;
  bill.at<std::int32_t>(5236, 2);
  bill.at<double>(5496, 7.0);
  bill.b[4476] = 'F';  // filler is not carried by an upgrade
  Bytes fee(864);
  fee.str(51, "fee");
  fee.at<double>(328, 0.05);
  Bytes norm(704);
  norm.str(51, "N01");
  norm.at<double>(616, 2.0);

  Bytes res0(1016);  // resource version 0
  res0.str(51, "R0");
  res0.at<double>(624, 4.5);
  res0.b[1015] = 1;  // review item existed already
  Bytes res1(1024);  // resource version 1: byte 1018 was filler
  res1.str(51, "R1");
  // The two flags this version added are set and must read true. Byte 1018 is set as well, yet
  // ResourceMark must stay false, because that byte was filler in version 1.
  res1.b[1016] = 1;
  res1.b[1017] = 1;
  res1.b[1018] = 1;

  Bytes line(1144);  // summary line version 0: no Level
  line.str(51, "\xBA\xCF\xBC\xC6");  // 合计
  line.at<double>(328, 99.0);
  line.str(888, "C1");

  // After the upgrade, the fields this version lacks read as -1 (checked below).
  Bytes shift(976);  // machine shift version 0
  shift.str(51, "J1");
  shift.at<double>(968, 3.0);

  // Stored under version 7, which the program does not know.
  Bytes rate(664);
  rate.str(20, "7");
  rate.at<std::int32_t>(368, 4);

  // With six blocks, the directory ends at 28 + 64 × 6 = 412, where the first block, the bill
  // items, starts. billBlock needs that position to write absolute child offsets.
  const std::int64_t headerAndDir = 28 + 64 * 6;
  // Two bill items: the first has two fee lines and one norm, the second has empty child lists,
  // whose entries still take 64 bytes each.
  std::string billBytes = billBlock(headerAndDir, {{bill.b, {fee.b, fee.b}, {norm.b}}, {bill.b, {}, {}}});
  std::string file = tableFile({{"JZGC", 0, billBytes},
                                {"ZYCL", 0, res0.b},
                                {"CJHZ", 1, res1.b},
                                {"GCHZ", 0, line.b},
                                {"JXTB", 0, shift.b},
                                {"FLSZ", 7, rate.b}});
  TempDir dir;
  writeBytes(dir / "t.dat", file);
  TVnDataBase db(dir / "t.dat");
  // JBXX has no block in this file and reads as empty (checked at the end).
  db.loadAll();

  auto& jzgc = db.billItems(TableId::JZGC);
  ASSERT_EQ(jzgc.count(), 2);
  const auto& b = jzgc.billItem(0);
  EXPECT_EQ(b.flaglock(), 9);
  EXPECT_EQ(b.getText(fbfx::OrdCode), "1.1");
  EXPECT_EQ(b.getText(fbfx::Code), "500101001001");
  EXPECT_EQ(b.getText(fbfx::Type), "8");
  EXPECT_EQ(b.getText(fbfx::Name), "土方开挖");
  EXPECT_EQ(b.getDouble(fbfx::Quantity), 120.5);
  EXPECT_EQ(b.getDouble(fbfx::Rate), 33.25);
  EXPECT_TRUE(b.getBool(fbfx::Mainflag));
  EXPECT_EQ(b.getInt(fbfx::RateClass), 2);
  EXPECT_EQ(b.getDouble(fbfx::LaborReserve), 7.0);
  for (const auto& f : {fbfx::ArchitecturePriceUpper, fbfx::ArchitecturePriceLower, fbfx::EquipmentPriceUpper,
                        fbfx::EquipmentPriceLower})
    EXPECT_EQ(b.getDouble(f), -1.0) << f.name;
  // The 'F' written at this byte is gone, since the upgrade does not carry filler.
  EXPECT_EQ(b.data()[4476], 0);
  ASSERT_EQ(b.feeLines().count(), 2);
  EXPECT_EQ(b.feeLines().item(1).getText(deqf::Name), "fee");
  EXPECT_EQ(b.feeLines().item(1).getDouble(deqf::Rate), 0.05);
  ASSERT_EQ(b.normContents().count(), 1);
  EXPECT_EQ(b.normContents().item(0).getDouble(dehl::Quantity), 2.0);
  EXPECT_EQ(jzgc.billItem(1).feeLines().count(), 0);

  const auto& r0 = db.list(TableId::ZYCL).item(0);
  EXPECT_EQ(r0.getText(rcj::Code), "R0");
  EXPECT_EQ(r0.getDouble(rcj::Price), 4.5);
  EXPECT_TRUE(r0.getBool(rcj::ReviewItem));
  EXPECT_FALSE(r0.getBool(rcj::IsZBCL));
  EXPECT_FALSE(r0.getBool(rcj::IsPSCLORSB));
  EXPECT_FALSE(r0.getBool(rcj::ResourceMark));
  const auto& r1 = db.list(TableId::CJHZ).item(0);
  EXPECT_TRUE(r1.getBool(rcj::IsZBCL));
  EXPECT_TRUE(r1.getBool(rcj::IsPSCLORSB));
  EXPECT_FALSE(r1.getBool(rcj::ResourceMark));

  const auto& l = db.list(TableId::GCHZ).item(0);
  EXPECT_EQ(l.getText(oounit::Name), "合计");
  EXPECT_EQ(l.getDouble(oounit::Total), 99.0);
  EXPECT_EQ(l.getText(oounit::Code), "C1");
  EXPECT_EQ(l.getInt(oounit::Level), -1);

  const auto& s = db.list(TableId::JXTB).item(0);
  EXPECT_EQ(s.getDouble(jxtb::PriceNumber), 3.0);
  EXPECT_EQ(s.getDouble(jxtb::Depreciation), -1.0);
  EXPECT_EQ(s.getDouble(jxtb::Service), -1.0);
  EXPECT_EQ(s.getDouble(jxtb::Installation), -1.0);
  EXPECT_EQ(s.getInt(jxtb::Mark), -1);

  // Version 7 is unknown and reads as version 0, which for rates is the current layout.
  EXPECT_EQ(db.list(TableId::FLSZ).item(0).getInt(flsz::RateId), 4);
  EXPECT_EQ(db.list(TableId::JBXX).count(), 0);
}

TEST(TableFile, UnknownVersionReadsAsVersionZero) {
  Bytes shift(976);
  shift.str(51, "J7");
  TempDir dir;
  // A second entry with a negative version and no bytes must not keep readTable from finding JXTB.
  writeBytes(dir / "t.dat", tableFile({{"JXTB", 7, shift.b}, {"JDGC", -3, ""}}));
  TConstructDataList list;
  TFileIO(dir / "t.dat").readTable("JXTB", list);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.item(0).getText(jxtb::Code), "J7");
  // Mark reads as -1, exactly as for the version-0 shift record in the test above.
  EXPECT_EQ(list.item(0).getInt(jxtb::Mark), -1);
}

// Gives JBXX one record and JZGC three bill items, where item i has i fee lines and one norm, plus
// one record each in QTZYXM and CSXM. Every other table stays empty.
void fill(TVnDataBase& db) {
  auto& jbxx = db.basicInfo();
  jbxx.item(jbxx.add()).setText(jbxx::Name, "工程名称");
  auto& jz = db.billItems(TableId::JZGC);
  for (int i = 0; i < 3; ++i) {
    auto& b = jz.billItem(jz.add());
    b.setText(fbfx::Name, "清单" + std::to_string(i));
    for (int f = 0; f < i; ++f) b.feeLines().add();
    b.normContents().add();
  }
  db.list(TableId::QTZYXM).add();
  db.list(TableId::CSXM).add();
}

TEST(TableFile, SaveAllEqualsTwentyThreeWritesAndReadsBack) {
  TempDir dir;
  // An existing file with a foreign block, tables in another order and a duplicate-free mix.
  Bytes foreign(10);
  foreign.text(0, "keep-this!");
  Bytes rate(664);
  rate.str(20, "old");
  // Starts with counter 40, an empty CSXM block, a foreign XTRA block and FLSZ. These entries must
  // keep their places, and XTRA's bytes must survive the rewrite.
  writeBytes(dir / "a.dat", tableFile({{"CSXM", 1, ""}, {"XTRA", 3, foreign.b}, {"FLSZ", 0, rate.b}}, 40));
  // b.dat starts from the same bytes, so the two ways of saving can be compared byte for byte.
  writeBytes(dir / "b.dat", readBytes(dir / "a.dat"));

  TVnDataBase a(dir / "a.dat");
  fill(a);
  std::vector<std::tuple<int, int, std::string>> calls;
  // The callback gets the position, the total and a message for each table written.
  a.saveAll([&](int pos, int max, const std::string& text) { calls.emplace_back(pos, max, text); });

  TVnDataBase b(dir / "b.dat");
  fill(b);
  // Same content, written the slow way (UIDs differ, so copy a's records into b first).
  for (const auto& t : tableCatalog()) {
    b.list(t.id).assign(a.list(t.id));
    if (t.kind == RecordKind::BillItem)
      for (int i = 0; i < a.list(t.id).count(); ++i) {
        b.billItems(t.id).billItem(i).feeLines().assign(a.billItems(t.id).billItem(i).feeLines());
        b.billItems(t.id).billItem(i).normContents().assign(a.billItems(t.id).billItem(i).normContents());
      }
  }
  // One saveOne per catalogue table must produce exactly the bytes saveAll produced.
  for (const auto& t : tableCatalog()) b.saveOne(b.list(t.id));

  const std::string fa = readBytes(dir / "a.dat");
  EXPECT_EQ(fa, readBytes(dir / "b.dat"));
  // 40 from the starting file plus one per table written.
  EXPECT_EQ(counterOf(fa), 40 + 23);
  auto names = directoryNames(fa);
  // 23 catalogue tables plus the foreign XTRA. CSXM and FLSZ reuse their entries, so 21 entries
  // are new.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names[0], "CSXM");
  EXPECT_EQ(names[1], "XTRA");
  EXPECT_EQ(names[2], "FLSZ");
  EXPECT_EQ(names[3], "JBXX");
  EXPECT_EQ(names[23], "QTZYXM");
  EXPECT_NE(fa.find("keep-this!"), std::string::npos);

  // Positions run 1 to 23, each with a total of 23.
  ASSERT_EQ(calls.size(), 23u);
  for (int i = 0; i < 23; ++i) {
    EXPECT_EQ(std::get<0>(calls[static_cast<size_t>(i)]), i + 1);
    EXPECT_EQ(std::get<1>(calls[static_cast<size_t>(i)]), 23);
  }
  EXPECT_EQ(std::get<2>(calls[0]), "正在保存基本信息数据...");
  EXPECT_EQ(std::get<2>(calls[19]), "正在保存电电价数据...");
  EXPECT_EQ(std::get<2>(calls[22]), "正在保存其他主要项目数据...");

  TVnDataBase c(dir / "a.dat");
  c.loadAll();
  for (const auto& t : tableCatalog()) {
    ASSERT_EQ(c.list(t.id).count(), a.list(t.id).count()) << t.code;
    for (int i = 0; i < a.list(t.id).count(); ++i)
      EXPECT_EQ(std::memcmp(c.list(t.id).item(i).data(), a.list(t.id).item(i).data(), a.list(t.id).item(i).size()), 0);
  }
  // The third bill item got two fee lines in fill, and they must survive the round trip.
  ASSERT_EQ(c.billItems(TableId::JZGC).billItem(2).feeLines().count(), 2);
  EXPECT_EQ(c.billItems(TableId::JZGC).billItem(2).getText(fbfx::Name), "清单2");
}

TEST(TableFile, MissingTableReadsEmptyAndIsAppendedOnWrite) {
  TempDir dir;
  TVnDataBase db(dir / "t.dat");
  // No file exists yet; loadAll still succeeds and every table is empty.
  db.loadAll();
  EXPECT_EQ(db.list(TableId::SSL).count(), 0);
  db.list(TableId::SSL).add();
  db.saveOne(db.list(TableId::SSL));
  // Saving the same table again reuses its entry but still raises the counter: 1 for the new file
  // plus three writes gives 4.
  db.saveOne(db.list(TableId::SSL));
  db.list(TableId::PHB).add();
  db.saveOne(db.list(TableId::PHB));
  const std::string f = readBytes(dir / "t.dat");
  EXPECT_EQ(counterOf(f), 4);
  EXPECT_EQ(directoryNames(f), (std::vector<std::string>{"SSL", "PHB"}));
  // Header, two entries and the two blocks with nothing more, so the repeated SSL write left no
  // old copy behind.
  EXPECT_EQ(f.size(), 28u + 2 * 64 + 864 + 560);
}

// A damaged or foreign file with two entries of one table: read as one list, written back once.
TEST(TableFile, TwoEntriesOfOneTableAreReadTogetherAndWrittenOnce) {
  TempDir dir;
  {
    TVnDataBase db(dir / "one.dat");
    db.list(TableId::SSL).add();
    db.saveOne(db.list(TableId::SSL));
  }
  const std::string one = readBytes(dir / "one.dat");
  std::int32_t version;
  std::int64_t offset, size;
  // Reads the version, offset and size of the first entry, 28, 32 and 40 bytes into it, to lift
  // out SSL's record bytes.
  std::memcpy(&version, one.data() + 28 + 28, 4);
  std::memcpy(&offset, one.data() + 28 + 32, 8);
  std::memcpy(&size, one.data() + 28 + 40, 8);
  const std::string record = one.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
  // Two SSL entries with the same record, separated by an empty JBXX.
  writeBytes(dir / "two.dat", tableFile({{"SSL", version, record}, {"JBXX", 0, std::string()}, {"SSL", version, record}}));

  // Alternates saveOne and saveAll on one file. Every round must still read two SSL records, so
  // the entries are merged on read and no save drops a record.
  for (const bool all : {false, true, false}) {
    TVnDataBase db(dir / "two.dat");
    db.loadAll();
    ASSERT_EQ(db.list(TableId::SSL).count(), 2);
    if (all)
      db.saveAll();
    else
      db.saveOne(db.list(TableId::SSL));
  }
  const auto names = directoryNames(readBytes(dir / "two.dat"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "SSL"), 1) << names.size();
  // The merged SSL entry stays where the first one was.
  EXPECT_EQ(names.front(), "SSL");
}

// Writing an earlier table moves the bill-item block behind it; its records must still read.
TEST(TableFile, MovedBillItemBlockStillReads) {
  TempDir dir;
  {
    TVnDataBase db(dir / "t.dat");
    fill(db);
    db.saveAll();
    for (int i = 0; i < 5; ++i) db.basicInfo().add();
    // The grown JBXX block no longer fits where it was.
    db.saveOne(db.basicInfo());
  }
  const std::string f = readBytes(dir / "t.dat");
  TVnDataBase db(dir / "t.dat");
  db.loadAll();
  auto& jz = db.billItems(TableId::JZGC);
  ASSERT_EQ(jz.count(), 3);
  EXPECT_EQ(jz.billItem(2).getText(fbfx::Name), "清单2");
  EXPECT_EQ(jz.billItem(2).feeLines().count(), 2);
  // The child entries were rebased: each offset is the position right after its entry.
  std::int64_t blockOffset;
  // Entry 5 is read as the bill-item block's entry; its offset field sits 32 bytes into the entry.
  std::memcpy(&blockOffset, f.data() + 28 + 64 * 5 + 32, 8);
  std::int64_t childOffset;
  // A version-1 bill record is 5536 bytes and is followed by its first child entry. For a block at
  // offset X, that entry starts at X + 5536, and its data must start at X + 5536 + 64.
  std::memcpy(&childOffset, f.data() + blockOffset + 5536 + 32, 8);
  EXPECT_EQ(childOffset, blockOffset + 5536 + 64);
}

// One malformed case: a label for the trace, the file bytes, and a fragment the error text must
// contain.
struct BadFile {
  const char* what;
  std::string bytes;
  const char* message;  // a part of the error text
};

// Builds a bare header, patches the entry count to 1 and appends one entry with no block bytes, so
// only its offset and size decide the outcome. The 92 used below is 28 + 64, the end of that one
// entry.
std::string withEntry(std::int64_t offset, std::int64_t size, const char* name = "JBXX", std::int32_t version = 0) {
  std::string f = tableFile({});
  f[24] = 1;
  f += test::dirEntry(name, version, offset, size).b;
  return f;
}

TEST(TableFile, MalformedFilesAreRefusedWithClearErrors) {
  // One JBXX block of 1120 zero bytes; most variants below change a single header field.
  std::string good = tableFile({{"JBXX", 0, std::string(1120, '\0')}});
  std::string wrongLetters = good;
  // Byte 3 lies inside the signature, after its length byte.
  wrongLetters[3] = 'x';
  std::string major = good;
  major[16] = 2;
  std::string minor = good;
  minor[18] = 1;
  std::string negCount = good;
  std::memcpy(negCount.data() + 24, "\xFF\xFF\xFF\xFF", 4);
  std::string hugeCount = good;
  // A count so large that the directory would run past the end of the file.
  std::memcpy(hugeCount.data() + 24, "\xFF\xFF\xFF\x7F", 4);
  Bytes billRec(5536);
  // A version-1 bill record followed by only 30 bytes, too few for the 64-byte child entry after
  // it.
  std::string truncatedChild = tableFile({{"JZGC", 1, billRec.b + std::string(30, '\0')}});
  // The child entry claims 864 bytes, but nothing follows it in the block.
  std::string childTooBig = tableFile({{"JZGC", 1, billRec.b + test::dirEntry("ZMQF", 0, 0, 864).b}});
  // 100 bytes are present, which is not a whole number of 864-byte fee records.
  std::string childOddSize =
      tableFile({{"JZGC", 1, billRec.b + test::dirEntry("ZMQF", 0, 0, 100).b + std::string(100, '\0')}});
  std::string childNegative = tableFile({{"JZGC", 1, billRec.b + test::dirEntry("ZMQF", 0, 0, -864).b}});

  const BadFile cases[] = {
      {"empty", "", "文件标示不对！"},
      {"three bytes", "\x05QX", "文件标示不对！"},
      {"wrong letters", wrongLetters, "文件标示不对！"},
      {"major version", major, "文件大版本号不对！"},
      {"minor version", minor, "文件小版本号不对！"},
      {"short header", good.substr(0, 22), "文件头不完整"},
      {"negative count", negCount, "目录项数"},
      {"directory beyond end", hugeCount, "超出文件末尾"},
      {"block beyond end", withEntry(92, 1120), "超出文件末尾"},
      {"negative offset", withEntry(-1, 1120), "位置无效"},
      {"negative size", withEntry(92, -1120), "位置无效"},
      {"offset overflow", withEntry(INT64_MAX, INT64_MAX), "超出文件末尾"},
      {"not a multiple", tableFile({{"JBXX", 0, std::string(1000, '\0')}}), "整数倍"},
      {"bill record cut", tableFile({{"JZGC", 1, std::string(5000, '\0')}}), "不完整"},
      {"child entry cut", truncatedChild, "缺少子表目录"},
      {"child beyond block", childTooBig, "子表大小"},
      {"child odd size", childOddSize, "子表大小"},
      {"child negative", childNegative, "子表大小"},
  };
  TempDir dir;
  // Every case reuses one file name and must throw a TableFileError whose text contains the
  // fragment.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(dir / "bad.dat", c.bytes);
    TVnDataBase db(dir / "bad.dat");
    try {
      db.loadAll();
      ADD_FAILURE() << "no error";
    } catch (const TableFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(TableFile, ForeignOrBrokenFileIsNeverOverwritten) {
  TempDir dir;
  // Bytes of a file in some other format, which saveAll must refuse before writing anything.
  const std::string foreign = "PK\x03\x04 not a table file at all";
  writeBytes(dir / "x.dat", foreign);
  TVnDataBase db(dir / "x.dat");
  db.basicInfo().add();
  EXPECT_THROW(db.saveAll(), TableFileError);
  EXPECT_EQ(readBytes(dir / "x.dat"), foreign);

  // A block that must be carried over but lies beyond the end stops the write; nothing is lost.
  const std::string broken = withEntry(5000, 64, "XTRA");
  writeBytes(dir / "y.dat", broken);
  TVnDataBase y(dir / "y.dat");
  EXPECT_THROW(y.saveAll(), TableFileError);
  EXPECT_EQ(readBytes(dir / "y.dat"), broken);
  // Only .dat files are left, so the failed save removed any temporary file it made.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().extension(), ".dat") << "temporary file left behind: " << e.path();
}

TEST(TableFile, MissingFileRaisesTheSystemError) {
  TempDir dir;
  TJBXXDataList list;
  try {
    // readTable on a missing file throws TableFileError naming the file, while loadAll through
    // TVnDataBase reads a missing file as empty tables.
    TFileIO(dir / "none.dat").readTable("JBXX", list);
    ADD_FAILURE();
  } catch (const TableFileError& e) {
    EXPECT_NE(std::string(e.what()).find("none.dat"), std::string::npos);
  }
}

}  // namespace
}  // namespace varnok
