// Any text as an expression, as a rule's side and as an other-items quantity: the evaluator
// always ends with a finite value and never takes the stack down.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/calculator.h"
#include "expression/expression_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  static const TVariables vars = [] {
    TVariables v;
    v.AddVariable("JZBF", "JZBF.JAHJ", TGUID{}, nullptr, "1500.5");
    v.AddVariable("JZBF", "JZBF.SBHJ", TGUID{}, nullptr, "-3");
    v.AddVariable("GCHZ", "GCHZ.GCZZJ", TGUID{}, nullptr, "1.5E15");
    return v;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& t : {text, normaliseQuantity(text)}) {
    TExpressionParser p(&vars);
    p.Parse(t);
    if (!std::isfinite(p.value()) || p.value() > 99999999999999.9) std::abort();
  }
  return 0;
}
