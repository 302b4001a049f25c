#pragma once
#include <string>
#include <string_view>

namespace varnok {

// Report functions for bid letters and summary sheets. Their output is compared character by
// character with what reviewers expect, so the quirks of the classic conversion are kept.

// Amount in Chinese capital numerals; "整" is appended when the hundredths digit is 0.
std::string RMB(double amount);
// As RMB for a number given as text, without "整"; an empty text gives an empty result.
// Raises ConvertError for a text that is not a number.
std::string RMB2(std::string_view text);
// Rounds valueText to the power of ten digitText (-2 = hundredths, 2 = hundreds), halves to even,
// and prints it in the general form with at least two decimals ("12300.00", "1.20", "3.14159" kept
// whole when more digits survive). Raises ConvertError.
std::string RoundTo(std::string_view valueText, std::string_view digitText);

}  // namespace varnok
