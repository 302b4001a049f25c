/*
 * Tests for the fixed-size byte records and the lists that hold them. Each record kind has a
 * layout of typed fields at fixed offsets within one byte buffer, and typed accessors read and
 * write through those fields; bill items also own two child lists. The tests pin record sizes, the
 * defaults of new records, GBK text storage and its length limits, raw field offsets, list editing
 * and copying, the one version control shared per kind for converting old records (used from
 * several threads), and the byte count a list reports.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "data/data_list.h"
#include "data/records.h"
#include "data/table_catalog.h"
#include "shell/numbers.h"

namespace varnok {
namespace {

TEST(Records, CatalogueSizesMatchTheLayouts) {
  // Expected record size per table, looked up through the table's record kind.
  const std::pair<TableId, std::uint32_t> sizes[] = {
      {TableId::JBXX, 1120}, {TableId::FLSZ, 664},   {TableId::GCHZ, 1152},  {TableId::QTXM, 1152},
      {TableId::LXXM, 1152}, {TableId::JZGC, 5536},  {TableId::JDGC, 5536},  {TableId::JSGC, 5536},
      {TableId::CSXM, 5536}, {TableId::ZYCL, 1024},  {TableId::CJHZ, 1024},  {TableId::JGCL, 1024},
      {TableId::JGJX, 1024}, {TableId::PHB, 560},    {TableId::PHBCL, 88},   {TableId::JXTB, 1008},
      {TableId::JXTBCL, 80}, {TableId::FDJ, 848},    {TableId::SDJ, 848},    {TableId::DDJ, 848},
      {TableId::SSL, 864},   {TableId::SSLGX, 2368}, {TableId::QTZYXM, 772},
  };
  for (auto [id, size] : sizes) EXPECT_EQ(layoutOf(tableInfo(id).kind).size, size) << tableInfo(id).code;
  // The two child-record kinds of bill items have sizes of their own.
  EXPECT_EQ(layoutOf(RecordKind::FeeLine).size, 864u);
  EXPECT_EQ(layoutOf(RecordKind::NormContent).size, 704u);
  EXPECT_EQ(tableByCode("SSLGX"), TableId::SSLGX);
  // Table codes are matched case-sensitively, so the lower-case code finds nothing.
  EXPECT_FALSE(tableByCode("jzgc"));
}

// Every kind: a new record is zero except for a fresh UID and the not-set value where marked.
TEST(Records, NewRecordsHoldTheirDefaults) {
  std::set<std::string> uids;
  // Every kind is reached by casting each integer below kRecordKindCount.
  for (int k = 0; k < kRecordKindCount; ++k) {
    auto list = createList(static_cast<RecordKind>(k));
    auto item = list->newItem();
    const auto& layout = item->layout();
    // Marks each byte that some field covers; every byte left unmarked is filler and must be zero.
    std::vector<bool> covered(layout.size, false);
    for (const auto& f : layout.fields) {
      for (auto i = f.offset; i < f.end(); ++i) covered[i] = true;
      SCOPED_TRACE(std::string(layout.name) + "." + std::string(f.name));
      switch (f.type) {
        // Fields flagged newNotSet start at the not-set value, all others at zero.
        case FieldType::Int32: EXPECT_EQ(item->getInt(f), f.newNotSet ? kNotSet : 0); break;
        case FieldType::Double: EXPECT_EQ(item->getDouble(f), f.newNotSet ? -2147483648.0 : 0.0); break;
        case FieldType::Bool: EXPECT_FALSE(item->getBool(f)); break;
        case FieldType::ShortString:
        case FieldType::Text: EXPECT_EQ(item->rawText(f), ""); break;
        case FieldType::Guid:
          // Each UID must be non-null; collecting them in a set shows no two kinds got the same
          // one.
          EXPECT_FALSE(item->getGuid(f).isNull());
          uids.insert(guidToString(item->getGuid(f)));
          break;
      }
    }
    for (std::uint32_t i = 0; i < layout.size; ++i) {
      if (!covered[i]) {
        EXPECT_EQ(item->data()[i], 0) << layout.name << " filler byte " << i;
      }
    }
  }
  EXPECT_EQ(uids.size(), static_cast<size_t>(kRecordKindCount - 1));  // the specialty item has no UID
}

TEST(Records, NewBillItemHasEveryNumberUnsetAndNoChildren) {
  TFBFXDataList list;
  auto& item = list.billItem(list.add());
  int doubles = 0;
  for (const auto& f : item.layout().fields)
    if (f.type == FieldType::Double) {
      EXPECT_EQ(item.getDouble(f), kNotSetDouble) << f.name;
      ++doubles;
    }
  // A bill item has 22 double fields, and each one starts unset.
  EXPECT_EQ(doubles, 22);
  EXPECT_EQ(item.getInt(fbfx::DEID), kNotSet);
  EXPECT_EQ(item.getInt(fbfx::RateClass), kNotSet);
  EXPECT_EQ(item.feeLines().count(), 0);
  EXPECT_EQ(item.normContents().count(), 0);
  EXPECT_EQ(item.getText(fbfx::Name), "");
}

TEST(Records, TextsAreStoredAsGbkAndCutAtCharacterBoundaries) {
  TFBFXDataList list;
  auto& item = list.item(list.add());
  item.setText(fbfx::Unit, "立方米");
  EXPECT_EQ(item.rawText(fbfx::Unit), "\xC1\xA2\xB7\xBD\xC3\xD7");
  // The field's first byte holds the text length: 6 bytes for three two-byte characters.
  EXPECT_EQ(item.data()[fbfx::Unit.offset], 6);
  EXPECT_EQ(item.getText(fbfx::Unit), "立方米");

  // str[20]: eleven two-byte characters do not fit; ten do. A cut never halves a character.
  item.setText(fbfx::Unit, "一二三四五六七八九十百");
  EXPECT_EQ(item.getText(fbfx::Unit), "一二三四五六七八九十");
  // The leading a takes one byte, so a and nine characters make 19 bytes; a tenth would need 21,
  // and a cut never splits a character.
  item.setText(fbfx::Unit, "a一二三四五六七八九十");
  EXPECT_EQ(item.getText(fbfx::Unit), "a一二三四五六七八九");
  EXPECT_EQ(item.rawText(fbfx::Unit).size(), 19u);

  // text[2048]: zero-terminated, at most 2047 bytes of text.
  std::string longName(3000, 'x');
  item.setText(fbfx::Name, longName);
  // 3000 bytes are cut to 2047, which leaves room for the terminating zero.
  EXPECT_EQ(item.getText(fbfx::Name).size(), 2047u);
  EXPECT_EQ(item.data()[fbfx::Name.offset + 2047], 0);

  // A length byte beyond the field is clamped rather than read past it.
  item.data()[fbfx::Unit.offset] = 200;
  // A stored length of 200 is clamped to the field's 20 bytes.
  EXPECT_EQ(item.rawText(fbfx::Unit).size(), 20u);
}

TEST(Records, NumbersAndFlagsSitAtTheirOffsets) {
  TRCJUnitDataList list;
  auto& item = list.item(list.add());
  item.setDouble(rcj::Price, 12.5);
  item.setBool(rcj::ResourceMark, true);
  item.setInt(rcj::Flaglock, 13);
  double price;
  // The price is read as raw bytes at offset 624, proving where setDouble wrote it.
  std::memcpy(&price, item.data() + 624, 8);
  EXPECT_EQ(price, 12.5);
  // The flag is a single byte set to 1 at offset 1018.
  EXPECT_EQ(item.data()[1018], 1);
  EXPECT_EQ(item.flaglock(), 13);
  // Accessors check the field's type, so reading a double field as an int throws.
  EXPECT_THROW(item.getInt(rcj::Price), std::logic_error);
}

TEST(Lists, AddInsertDeleteAndLookUp) {
  TOOUnitDataList list;
  EXPECT_EQ(list.add(), 0);
  EXPECT_EQ(list.add(), 1);
  list.item(0).setText(oounit::Name, "a");
  list.item(1).setText(oounit::Name, "c");
  // insert returns the new index and shifts c from 1 to 2.
  EXPECT_EQ(list.insert(1), 1);
  list.item(1).setText(oounit::Name, "b");
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(2).getText(oounit::Name), "c");
  // An item's index follows its position after an insert.
  EXPECT_EQ(list.item(2).index(), 2);
  EXPECT_EQ(list.indexOfRecord(list.item(1).data()), 1);
  const TDataItem* third = &list.item(2);
  list.remove(0);
  // A pointer to an item stays valid after an earlier item is removed, and indexOf finds it at its
  // new position 1.
  EXPECT_EQ(list.indexOf(third), 1);
  EXPECT_EQ(list.indexOfRecord(nullptr), -1);
  // Indexes past the end throw for both insert and remove.
  EXPECT_THROW(list.insert(5), std::out_of_range);
  EXPECT_THROW(list.remove(2), std::out_of_range);
  list.clear();
  EXPECT_EQ(list.count(), 0);
}

TEST(Lists, AssignCopiesRecordBytesButNotChildLists) {
  TFBFXDataList a;
  auto& item = a.billItem(a.add());
  item.setText(fbfx::Name, "土方开挖");
  item.setDouble(fbfx::Quantity, 3.5);
  // Byte 4476 lies in no field, yet assign must copy it too.
  item.data()[4476] = 0x5A;  // filler travels with the bytes
  item.feeLines().add();
  item.normContents().add();
  a.add();

  TFBFXDataList b;
  b.add();
  // assign replaces b's own item, so b ends up with exactly a's two records.
  b.assign(a);
  ASSERT_EQ(b.count(), 2);
  EXPECT_EQ(std::memcmp(b.item(0).data(), a.item(0).data(), fbfx::kSize), 0);
  // The child lists are not copied; the copy starts with none.
  EXPECT_EQ(b.billItem(0).feeLines().count(), 0);
  EXPECT_EQ(b.billItem(0).normContents().count(), 0);
  // Copied items belong to the list they were copied into.
  EXPECT_EQ(b.item(0).owner(), &b);

  TDEHLDataList other;
  // Assigning from a list of another kind throws.
  EXPECT_THROW(b.assign(other), std::logic_error);
}

// Every list of a kind uses the one control of that kind, and threads converting old records
// through it at once each get their own record right.
TEST(Lists, ShareOneVersionControlPerKindAcrossThreads) {
  TFBFXDataList a, b;
  EXPECT_EQ(&a.verControl(), &b.verControl());
  EXPECT_EQ(&a.billItem(a.add()).feeLines().verControl(), &b.billItem(b.add()).feeLines().verControl());

  const TVerControl& control = a.verControl();
  // The size of a version-0 record, which must be smaller than the current size for a conversion
  // to be needed.
  const std::uint32_t oldSize = control.storedRecordSize(0);
  ASSERT_LT(oldSize, control.recordSize());
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread uses its own buffers, so only the control itself is shared among the threads.
      std::vector<std::uint8_t> older(oldSize, 0), current(control.recordSize());
      for (int i = 0; i < 2000; ++i) {
        // A distinct quantity per thread and iteration makes a record converted with another
        // thread's data show up.
        const double quantity = t * 10000 + i;
        std::memcpy(older.data() + fbfx::Quantity.offset, &quantity, 8);
        control.convert(0, older.data(), current.data());
        double read;
        std::memcpy(&read, current.data() + fbfx::Quantity.offset, 8);
        double limit;
        std::memcpy(&limit, current.data() + fbfx::ArchitecturePriceUpper.offset, 8);
        // After conversion the quantity must be kept and ArchitecturePriceUpper must be -1.0; any
        // mismatch is counted per thread.
        wrong[static_cast<std::size_t>(t)] += read != quantity || limit != -1.0;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Lists, DataSizeCountsChildBlocks) {
  TFBFXDataList list;
  auto& item = list.billItem(list.add());
  item.feeLines().add();
  item.feeLines().add();
  item.normContents().add();
  list.add();
  // Each of the two bill items counts 5536 bytes plus 64 for each of its child lists, giving
  // 11328; two fee lines add 1728 and one norm content 704, for a total of 13760.
  EXPECT_EQ(list.dataSize(), 2 * (5536 + 64 + 64) + 2 * 864 + 704);
  TPHBCLDataList plain;
  plain.add();
  plain.add();
  // Records without children count only their own size: 2 × 88 = 176.
  EXPECT_EQ(plain.dataSize(), 176);
}

}  // namespace
}  // namespace varnok
