#pragma once
// Text metrics that make layout results predictable: ASCII 6 px, everything else 12 px,
// lines 12 px high.
#include "reports/layout.h"

namespace varnok::test {

class FixedMeasurer : public reports::TextMeasurer {
 public:
  double width(const reports::FontSpec&, std::string_view text) override {
    double w = 0;
    for (unsigned char c : text)
      if (c < 0x80) w += 6;
      else if ((c & 0xC0) != 0x80) w += 12;
    return w;
  }
  double lineHeight(const reports::FontSpec&) override { return 12; }
};

}  // namespace varnok::test
