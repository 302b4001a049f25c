#pragma once
// Number and date formats with the masks report templates use.
#include <string>
#include <string_view>
#include <vector>

#include "reports/template_model.h"
#include "reports/value.h"

namespace varnok::reports {

// FormatFloat masks: sections "pos;neg;zero", digits 0 and #, ',' thousands, '.', E+/E-,
// quoted literals. Halves round away from zero.
std::string formatFloat(std::string_view mask, double value, char decimalSeparator = '.');
// Format with %[-][width][.prec](d|u|e|f|g|n|m|s|x) specifiers taking args in order; %% is '%'.
std::string formatPrintf(std::string_view mask, const std::vector<Value>& args, char decimalSeparator = '.');
// FormatDateTime masks: yyyy yy mm m dd d hh h nn n ss s zzz, am/pm, quoted literals.
std::string formatDateTime(std::string_view mask, double days);
// A value through a memo's display format; hideZeros blanks numeric zero.
std::string formatValue(const Value& v, const DisplayFormat& format, bool hideZeros);

}  // namespace varnok::reports
