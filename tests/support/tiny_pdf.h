#pragma once
#include <string>
#include <vector>

namespace varnok::test {

// A small valid PDF of one page showing each line (ASCII) in Helvetica, optionally followed by an
// uncompressed stream of padding bytes of that size (so a test can make it as large as it needs).
std::string tinyPdf(const std::vector<std::string>& lines, std::size_t padding = 0);

}  // namespace varnok::test
