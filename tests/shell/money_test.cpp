#include "shell/money.h"

#include <gtest/gtest.h>

#include "shell/errors.h"

namespace varnok {
namespace {

struct AmountCase {
  const char* text;    // the amount as a report passes it
  const char* rmb;     // RMB of the number
  const char* rmb2;    // RMB2 of the text
};

TEST(Money, CapitalAmounts) {
  const AmountCase cases[] = {
      // The documented examples.
      {"12.30", "壹拾贰元叁角整", "壹拾贰元叁角"},
      {"1005", "壹仟零伍元整", "壹仟零伍元"},
      {"100.05", "壹佰元伍分", "壹佰元伍分"},
      {"10010", "壹万零壹拾元整", "壹万零壹拾元"},
      {"1000000", "壹佰万元整", "壹佰万元"},
      {"0.5", "伍角整", "伍角"},
      {"-3", "负叁元整", "负叁元"},
      // Zero and whatever prints as 0.00.
      {"0", "零", "零"},
      {"0.001", "零", "零"},
      {"-0.004", "零", "零"},
      // A whole empty group adds one 零 unless the text already starts with one.
      {"100000001", "壹亿零壹元整", "壹亿零壹元"},
      {"100010000", "壹亿零壹万元整", "壹亿零壹万元"},
      {"10000100", "壹仟万零壹佰元整", "壹仟万零壹佰元"},
      {"1000000000001", "壹兆零壹元整", "壹兆零壹元"},
      // Only the first 零分 and the first 零角 go.
      {"0.05", "伍分", "伍分"},
      {"0.1", "壹角整", "壹角"},
      {"10.5", "壹拾元伍角整", "壹拾元伍角"},
      {"20.07", "贰拾元柒分", "贰拾元柒分"},
      {"1.23", "壹元贰角叁分", "壹元贰角叁分"},
      {"-0.5", "负伍角整", "负伍角"},
      {"-1005.05", "负壹仟零伍元伍分", "负壹仟零伍元伍分"},
      // Two decimals rounding exact halves away from zero; 整 looks at value*100 rounded to even.
      {"0.125", "壹角叁分", "壹角叁分"},
      {"0.105", "壹角整", "壹角"},        // 0.10499999... prints 0.10, and 10.5 rounds to 10
      {"99999999.99", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分", "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      // Groups from the fifth on are dropped.
      {"10000000000000000", "整", ""},
      {"12345678901234568",
       "贰仟叁佰肆拾伍兆陆仟柒佰捌拾玖亿零壹佰贰拾叁万肆仟伍佰陆拾捌元整",
       "贰仟叁佰肆拾伍兆陆仟柒佰捌拾玖亿零壹佰贰拾叁万肆仟伍佰陆拾捌元"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RMB(std::stod(c.text)), c.rmb) << c.text;
    EXPECT_EQ(RMB2(c.text), c.rmb2) << c.text;
  }
}

TEST(Money, Rmb2TextHandling) {
  EXPECT_EQ(RMB2(""), "");
  EXPECT_EQ(RMB2(" 12.30 "), "壹拾贰元叁角");
  EXPECT_EQ(RMB2("+5"), "伍元");
  const char* bad[] = {" ", "abc", "1,5", "12元"};
  for (const char* t : bad) EXPECT_THROW(RMB2(t), ConvertError) << t;
}

TEST(Money, RoundTo) {
  struct Case {
    const char* value;
    const char* digits;
    const char* result;
  };
  const Case cases[] = {
      {"3.14159", "-2", "3.14"},
      {"2.5", "0", "2.00"},        // half to even
      {"3.5", "0", "4.00"},
      {"1.2", "-2", "1.20"},
      {"12345", "2", "12300.00"},
      {"12350", "2", "12400.00"},  // 123.5 goes to the even 124
      {"12250", "2", "12200.00"},
      {"-1.25", "-1", "-1.20"},
      {"3.14159", "-5", "3.14159"},
      {"3.14159", "-4", "3.1416"},
      {"0", "0", "0.00"},
      {"0.004", "-2", "0.00"},
      {"7", "-2", "7.00"},
      {"1e15", "0", "1E15.00"},    // the exponent form has no point
      {"1.5e15", "0", "1.5E15"},   // more than one character follows the point
  };
  for (const auto& c : cases) EXPECT_EQ(RoundTo(c.value, c.digits), c.result) << c.value << " " << c.digits;
  EXPECT_THROW(RoundTo("abc", "2"), ConvertError);
  EXPECT_THROW(RoundTo("1", "x"), ConvertError);
  EXPECT_THROW(RoundTo("1", "1.5"), ConvertError);
}

}  // namespace
}  // namespace varnok
