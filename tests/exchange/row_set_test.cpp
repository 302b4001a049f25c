// The host's row set: what the exchange library fills while fetching and what the import reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exchange/row_set.h"

namespace varnok::test {
namespace {

using exchange::FieldKind;
using exchange::MemRowSet;

// Builds the string from the pointer and the length, so embedded NULs survive. A null pointer gets
// a marker that differs from empty text.
std::string valueText(const MemRowSet& rows, int row, int field) {
  const auto v = rows.Value(row, field);
  return v.text ? std::string(v.text, static_cast<size_t>(v.length)) : "<null pointer>";
}

TEST(MemRowSet, SettersNeedAnAppendedRowAndAKnownField) {
  MemRowSet rows({"Name"});
  // Before Append there is no pending row, so setters and Post answer kRowSetNoRow.
  EXPECT_EQ(rows.SetText(0, "a", 1), exchange::kRowSetNoRow);
  EXPECT_EQ(rows.SetNull(0), exchange::kRowSetNoRow);
  EXPECT_EQ(rows.Post(), exchange::kRowSetNoRow);
  ASSERT_EQ(rows.Append(), 0);
  // In a one-field set, 1 and -1 are both out of range.
  EXPECT_EQ(rows.SetNumber(1, 1), exchange::kRowSetBadField);
  EXPECT_EQ(rows.SetInteger(-1, 1), exchange::kRowSetBadField);
  EXPECT_EQ(rows.SetText(0, "a", 1), 0);
  EXPECT_EQ(rows.Post(), 0);
  EXPECT_EQ(rows.Post(), exchange::kRowSetNoRow) << "each Post needs its own Append";
  EXPECT_EQ(rows.RowCount(), 1);
  // Field lookup ignores case but needs the whole name; a null name finds nothing.
  EXPECT_EQ(rows.FindField("NAME"), 0);
  EXPECT_EQ(rows.FindField("Nam"), -1);
  EXPECT_EQ(rows.FindField(nullptr), -1);
  // Reading a row past the end gives Null instead of failing.
  EXPECT_EQ(rows.Value(1, 0).kind, FieldKind::Null) << "no such row";
}

TEST(MemRowSet, EveryKindReadsBackFromManyRows) {
  // Enough rows that the storage grows many times while earlier rows are already posted.
  MemRowSet rows({"Text", "Number", "Integer", "Flag", "UID", "Empty"});
  constexpr int kRows = 3000;
  for (int r = 0; r < kRows; ++r) {
    ASSERT_EQ(rows.Append(), 0);
    // Texts vary from 0 to 39 trailing x's, so consecutive rows have different lengths.
    const std::string text = "行" + std::to_string(r) + std::string(static_cast<size_t>(r % 40), 'x');
    rows.SetText(0, text.data(), static_cast<std::int32_t>(text.size()));
    rows.SetNumber(1, r * 0.5);
    rows.SetInteger(2, -r);
    rows.SetBoolean(3, r % 2 == 1);
    exchange::ExGuid g{};
    // The row number's low byte goes into the first GUID byte and its high byte into the last,
    // because 3000 needs two bytes.
    g.bytes[0] = static_cast<std::uint8_t>(r);
    g.bytes[15] = static_cast<std::uint8_t>(r >> 8);
    rows.SetGuid(4, g);
    ASSERT_EQ(rows.Post(), 0);
  }
  ASSERT_EQ(rows.RowCount(), kRows);
  // Every seventh row is checked, which samples rows written before and after the storage grew.
  for (int r = 0; r < kRows; r += 7) {
    const std::string text = "行" + std::to_string(r) + std::string(static_cast<size_t>(r % 40), 'x');
    EXPECT_EQ(valueText(rows, r, 0), text);
    EXPECT_EQ(rows.Value(r, 0).text[text.size()], '\0') << "texts end in a NUL";
    // The lower-case name finds the "Text" field because lookup ignores case.
    EXPECT_EQ(rows.text(r, "text"), text);
    EXPECT_EQ(rows.Value(r, 1).number, r * 0.5);
    EXPECT_EQ(rows.Value(r, 2).integer, -r);
    EXPECT_EQ(rows.Value(r, 3).boolean, r % 2 == 1);
    const auto g = rows.Value(r, 4).guid;
    EXPECT_EQ(g.bytes[0], static_cast<std::uint8_t>(r));
    EXPECT_EQ(g.bytes[15], static_cast<std::uint8_t>(r >> 8));
    EXPECT_EQ(rows.Value(r, 5).kind, FieldKind::Null);
    // A never-set field reads as Null, yet its text pointer is an empty string, not null.
    EXPECT_STREQ(rows.Value(r, 5).text, "");
  }
}

// The last setter called on a field decides its kind and value. An Append before Post discards the
// pending row entirely.
TEST(MemRowSet, LastSetCountsAndAnUnpostedRowIsDropped) {
  MemRowSet rows({"A", "B"});
  rows.Append();
  rows.SetText(0, "first", 5);
  rows.SetNumber(0, 2.5);  // the text goes
  rows.SetNumber(1, 1);
  rows.SetText(1, "ab\0cd", 5);  // the number goes; the NUL inside stays
  rows.SetText(1, nullptr, 3);   // an empty text, not null
  rows.Append();                 // drops the row above
  rows.SetText(0, "kept", 4);
  rows.Post();
  rows.Append();
  rows.SetText(0, "dropped", 7);
  rows.Append();
  rows.SetText(1, "ab\0cd", 5);
  rows.Post();

  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(valueText(rows, 0, 0), "kept");
  EXPECT_EQ(rows.Value(0, 1).kind, FieldKind::Null);
  EXPECT_EQ(rows.Value(1, 0).kind, FieldKind::Null) << "nothing of the dropped row remains";
  // The length passed to SetText is kept, so the NUL in the middle and the text after it are
  // stored.
  EXPECT_EQ(valueText(rows, 1, 1), std::string("ab\0cd", 5));

  rows.Append();
  rows.SetNumber(0, 2.5);
  rows.SetText(0, "gone", 4);
  rows.SetNumber(0, 7);
  rows.SetText(1, nullptr, 3);
  rows.Post();
  // Text followed by a number leaves a Number of 7. A null pointer with a length of 3 leaves an
  // empty Text.
  EXPECT_EQ(rows.Value(2, 0).kind, FieldKind::Number);
  EXPECT_EQ(rows.Value(2, 0).number, 7);
  EXPECT_EQ(rows.Value(2, 1).kind, FieldKind::Text);
  EXPECT_EQ(valueText(rows, 2, 1), "");
}

TEST(MemRowSet, TextTakenFromItsOwnRowsAndCopies) {
  MemRowSet rows({"Name"});
  rows.Append();
  const std::string longText(200, 'q');
  rows.SetText(0, longText.data(), 200);
  rows.Post();
  // Copying a posted value back in while the storage grows under it.
  for (int i = 0; i < 50; ++i) {
    rows.Append();
    const auto v = rows.Value(i, 0);
    // v.text points into the set's own storage, which the next rows can move. The check after the
    // loop shows the value was taken intact every time, ending with 200 q's in row 50.
    rows.SetText(0, v.text, v.length);
    rows.Post();
  }
  EXPECT_EQ(rows.text(50, "Name"), longText);

  // The copy keeps its own rows. Clearing and refilling the original leaves the copy's 51 rows
  // unchanged.
  MemRowSet copy = rows;
  rows.clear();
  EXPECT_EQ(rows.RowCount(), 0);
  EXPECT_EQ(copy.RowCount(), 51);
  EXPECT_EQ(copy.text(25, "Name"), longText);
  rows.Append();
  rows.SetText(0, "x", 1);
  rows.Post();
  EXPECT_EQ(rows.text(0, "Name"), "x");
  EXPECT_EQ(copy.text(0, "Name"), longText);
}

TEST(MemRowSet, ReadersConvertTheWayTheImportTakesValues) {
  MemRowSet rows({"Value"});
  // Appends a row, runs set on it, posts it and returns the new row's index.
  const auto add = [&](auto set) {
    rows.Append();
    set();
    rows.Post();
    return rows.RowCount() - 1;
  };
  const int text = add([&] { rows.SetText(0, " 12.5", 5); });
  const int truth = add([&] { rows.SetText(0, "TRUE", 4); });
  const int half = add([&] { rows.SetNumber(0, 2.5); });
  const int flag = add([&] { rows.SetBoolean(0, true); });
  const int guid = add([&] { rows.SetText(0, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", 38); });
  const int null = add([&] { rows.SetNull(0); });

  // The number reader accepts the leading space in " 12.5". The integer reader gives 0 because the
  // text is not an integer.
  EXPECT_EQ(rows.number(text, "Value"), 12.5);
  EXPECT_EQ(rows.integer(text, "Value"), 0) << "not an integer";
  EXPECT_TRUE(rows.boolean(truth, "Value"));
  EXPECT_EQ(rows.integer(half, "Value"), 2) << "half to even";
  EXPECT_EQ(rows.text(half, "Value"), "2.5");
  // Booleans read as text come out as "True", and as numbers they come out as 1.
  EXPECT_EQ(rows.text(flag, "Value"), "True");
  EXPECT_EQ(rows.number(flag, "Value"), 1);
  const auto g = rows.guid(guid, "Value");
  ASSERT_TRUE(g.has_value());
  // The first group, 6F9619FF, is stored low byte first, so byte 0 is FF and byte 3 is 6F.
  EXPECT_EQ(g->bytes[0], 0xFF) << "Data1 little-endian";
  EXPECT_EQ(g->bytes[3], 0x6F);
  EXPECT_FALSE(rows.guid(text, "Value").has_value());
  EXPECT_EQ(rows.kind(null, "Value"), FieldKind::Null);
  EXPECT_EQ(rows.text(null, "Value"), "");
  EXPECT_EQ(rows.number(null, "Value"), 0);
  // An unknown field reads as Null, and an unknown row reads as empty text.
  EXPECT_EQ(rows.kind(text, "Other"), FieldKind::Null) << "unknown field";
  EXPECT_EQ(rows.text(99, "Value"), "") << "unknown row";
}

}  // namespace
}  // namespace varnok::test
