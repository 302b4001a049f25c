#pragma once
#include <optional>
#include <string>
#include <variant>

#include "shell/errors.h"

namespace varnok::reports {

// A date and time as the template language counts it: days since 1899-12-30, time as fraction.
struct DateTimeValue {
  double days = 0;
  bool operator==(const DateTimeValue&) const = default;
};

// The values expressions and data sets work with. monostate is Null (an empty field).
using Value = std::variant<std::monostate, double, std::string, bool, DateTimeValue>;

// An expression that cannot be parsed or evaluated; the message is shown to the template author.
class ExpressionError : public VarnokError {
 public:
  using VarnokError::VarnokError;
};

bool isNull(const Value& v);
// Text as a memo shows a value without display format: numbers in the general 15-digit form,
// True/False, dates as yyyy-mm-dd (with hh:nn:ss when there is a time).
std::string toText(const Value& v);
// Numbers from numbers, numeric texts (blank text is 0), booleans (-1/0) and dates.
// Raises ExpressionError for any other text.
double toNumber(const Value& v);
std::optional<double> tryNumber(const Value& v);
bool toBool(const Value& v);

// Days since 1899-12-30 for a civil date and back.
double encodeDate(int year, int month, int day);
void decodeDate(double days, int& year, int& month, int& day);

}  // namespace varnok::reports
