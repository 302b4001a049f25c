#pragma once
// How a spreadsheet shows a number: dates and times by the cell's number format, every other
// number in its general decimal form (12.5, never 12.500000).
#include <string>
#include <string_view>

namespace varnok {

// The format code of a built-in number format id that shows a date or a time; empty for others.
std::string_view builtinDateFormat(int numFmtId);
// Whether a custom format code shows a date or time (letters y, m, d, h, s outside quotes,
// escapes and brackets, or an elapsed-time bracket such as [h]).
bool isDateFormatCode(std::string_view code);
// The text a date-time serial shows under a date format code (first section only). Serials are
// days since 1899-12-30 (1904 system: since 1904-01-01) with the 1900 leap-year quirk kept.
std::string formatSerialDate(double serial, std::string_view code, bool date1904 = false);
// The general form of a number as the cell shows it.
std::string formatCellNumber(double value);
// Whether a number's text is already its general form ("1250.5", "-0.000012", "42"): no sign
// but a minus, no zeros the form drops, at most 15 significant digits, at least 0.00001 and
// below 1E15. Such a text is shown as written without being parsed and formatted again.
bool isGeneralForm(std::string_view text);

}  // namespace varnok
