#pragma once
// Small helpers the checks share. Texts of the records are compared on their stored GBK bytes,
// which keeps the row loops free of code-page conversion.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/text_util.h"

namespace varnok {

class TDataItem;

enum class RowKind { None, Root, Section, Provisional, Bill, BillFee, Norm, NormFee };

// The kind a bill item's Type text stands for (1 root, 2-6 section, 7 provisional, 8 bill,
// 9 bill fee, 10 norm, 11 norm fee); None for anything else.
RowKind rowKindOf(std::string_view typeText);
RowKind rowKind(const TDataItem& billItem);
// The label shown for a kind: 根 部 暂 清 清费 定 定费, empty for None.
std::string_view rowKindLabel(RowKind kind);

// Upper case of the single-byte letters of a GBK text; double-byte characters stay as they are
// (their trail bytes may look like ASCII letters).
std::string foldCaseGbk(std::string_view gbk);
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// The leading run of digits and points of a unit text as a whole number; 1 when there is no
// such run, when it holds a point, or when it is 0 ("100m3" is 100, "m3" and "10.5t" are 1).
double unitFactor(std::string_view unit);

// Whether a text is a decimal number, and its value (0 when it is not one).
bool isNumber(std::string_view text);
double numberOrZero(std::string_view text);

// An amount in whole fen as the documents print it with two decimals (999.994 is 99999).
std::int64_t wholeFen(double amount);

}  // namespace varnok
