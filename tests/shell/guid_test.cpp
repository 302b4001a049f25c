/*
 * Checks text conversion, parsing, generation and comparison of TGUID values. guidToString and
 * parseGuid must be inverses over the braced registry format, and stringToGuid is the form that
 * raises instead of returning an empty optional.
 */
#include "shell/guid.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/errors.h"

namespace varnok {
namespace {

// Builds a GUID from its 16 bytes in memory order.
TGUID guidOf(std::array<std::uint8_t, 16> bytes) {
  TGUID g;
  g.bytes = bytes;
  return g;
}

TEST(Guid, RegistryTextUsesTheWindowsByteLayout) {
  // The first four bytes and the next two pairs are little-endian, so 33 22 11 00 prints as
  // 00112233, while the last eight bytes print in order.
  const std::pair<TGUID, const char*> cases[] = {
      {guidOf({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}),
       "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
      {guidOf({0x01, 0, 0, 0, 0x02, 0, 0x03, 0, 0x04, 0x05, 0, 0, 0, 0, 0, 0x06}),
       "{00000001-0002-0003-0405-000000000006}"},
      {TGUID{}, "{00000000-0000-0000-0000-000000000000}"},
  };
  for (const auto& [guid, text] : cases) {
    EXPECT_EQ(guidToString(guid), text);
    EXPECT_EQ(parseGuid(text), guid) << text;
    EXPECT_EQ(stringToGuid(text), guid) << text;
  }
  // Lower-case digits are accepted on input, though output is upper-case.
  EXPECT_EQ(parseGuid("{00112233-4455-6677-8899-aabbccddeeff}"), cases[0].first);
  EXPECT_TRUE(TGUID{}.isNull());
  EXPECT_FALSE(cases[1].first.isNull());
}

TEST(Guid, BadTextsAreRejected) {
  const char* texts[] = {
      "",
      "00112233-4455-6677-8899-AABBCCDDEEFF",      // no braces
      "{00112233-4455-6677-8899-AABBCCDDEEFF",     // no closing brace
      "{00112233-4455-6677-8899-AABBCCDDEEF}",     // short
      "{00112233-4455-6677-8899-AABBCCDDEEFF0}",   // long
      "{0011223-34455-6677-8899-AABBCCDDEEFF}",    // hyphen moved
      "{00112233-4455-6677-8899-AABBCCDDEEGF}",    // not hexadecimal
      "{00112233 4455-6677-8899-AABBCCDDEEFF}",
      "{+0112233-4455-6677-8899-AABBCCDDEEFF}",
  };
  for (const char* t : texts) {
    EXPECT_FALSE(parseGuid(t).has_value()) << t;
    try {
      stringToGuid(t);
      ADD_FAILURE() << "no error for " << t;
    } catch (const VarnokError& e) {
      // The error message must contain the rejected text.
      EXPECT_NE(std::string(e.what()).find(t), std::string::npos) << e.what();
    }
  }
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    TGUID g = newGuid();
    auto text = guidToString(g);
    // In the braced text index 15 is the first digit of the third group and index 20 the first of
    // the fourth, which must be 8, 9, A or B.
    EXPECT_EQ(text[15], '4') << text;  // version nibble leads the third group
    EXPECT_NE(std::string_view("89AB").find(text[20]), std::string_view::npos) << text;
    EXPECT_EQ(parseGuid(text), g);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Guid, SameGuidComparesEveryByte) {
  TGUID a = newGuid();
  TGUID b = a;
  EXPECT_TRUE(sameGuid(a, b));
  for (std::size_t i = 0; i < 16; ++i) {
    TGUID c = a;
    // Flipping the low bit of each byte in turn must make the GUIDs differ.
    c.bytes[i] ^= 0x01;
    EXPECT_FALSE(sameGuid(a, c)) << "byte " << i;
  }
}

}  // namespace
}  // namespace varnok
