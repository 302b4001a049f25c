/*
 * Checks how an edit-right code, parsed from a cell's text, decides whether a row may be edited
 * and what deleting it does. Each code is checked on the tender and bid sides, inside and outside
 * design mode. It also checks which code a new row gets on each side.
 */
#include <gtest/gtest.h>

#include "window/edit_rights.h"

namespace varnok {
namespace {

// One expected outcome per cell text. Example: "6" lets the tender side edit but not the bid side,
// and outside design mode a delete removes a tender row but clears a bid row.
struct RightCase {
  const char* cell;
  bool editTender, editBid;              // outside design mode
  DeleteAction delTender, delBid;        // outside design mode
  DeleteAction delDesignTender, delDesignBid;
};

constexpr auto R = DeleteAction::Remove;
constexpr auto C = DeleteAction::Clear;
constexpr auto K = DeleteAction::Keep;

// " 6 " must behave like "6", so surrounding spaces do not change the parsed code. "21", "-1", ""
// and "abc" cover codes out of range or unreadable.
const RightCase kCases[] = {
    {"0", false, false, K, K, R, R},   {"1", true, false, K, K, R, R},    {"2", false, true, K, K, R, R},
    {"3", true, true, K, K, R, R},     {"5", true, true, K, K, R, R},     {"6", true, false, R, C, R, C},
    {"7", true, true, R, C, R, C},     {"8", true, true, R, C, R, C},     {"9", false, false, R, C, R, C},
    {"10", true, true, R, C, R, C},    {"11", true, true, K, R, K, R},    {"20", true, true, K, R, K, R},
    {"21", true, true, R, R, R, R},    {"-1", true, true, R, R, R, R},    {"", false, false, R, R, R, R},
    {"abc", false, false, R, R, R, R}, {" 6 ", true, false, R, C, R, C},
};

TEST(EditRights, TableOfCodes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("code '") + c.cell + "'");
    const auto code = parseEditRight(c.cell);
    // The pair passed is {tender side, design mode}, matching the case fields' order and their
    // comments.
    EXPECT_EQ(mayEditRow(code, {true, false}), c.editTender);
    EXPECT_EQ(mayEditRow(code, {false, false}), c.editBid);
    // In design mode every code in the table may be edited, whichever side is asking.
    EXPECT_TRUE(mayEditRow(code, {true, true}));
    EXPECT_TRUE(mayEditRow(code, {false, true}));
    EXPECT_EQ(deleteActionFor(code, {true, false}), c.delTender);
    EXPECT_EQ(deleteActionFor(code, {false, false}), c.delBid);
    EXPECT_EQ(deleteActionFor(code, {true, true}), c.delDesignTender);
    EXPECT_EQ(deleteActionFor(code, {false, true}), c.delDesignBid);
  }
}

TEST(EditRights, NewRowsTakeTheirSidesCode) {
  EXPECT_EQ(newRowEditRight({true, false}), 6);
  EXPECT_EQ(newRowEditRight({false, false}), 11);
  EXPECT_EQ(newRowEditRight({true, true}), 6);
}

}  // namespace
}  // namespace varnok
