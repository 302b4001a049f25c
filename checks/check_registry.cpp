#include "checks/check_base.h"
#include "checks/row_checks.h"

namespace varnok {

CheckCreator expressionCheckClass();
void registerReviewCheck(TCheckFactory& factory);

void registerBuiltInChecks(TCheckFactory& factory) {
  for (int position = 1; position <= kBuiltInCheckCount; ++position) {
    registerComputedChecks(factory, position);
    registerRowChecks(factory, position);
  }
  for (int n = 1; n <= 100; ++n) factory.Register("Expression" + std::to_string(n), expressionCheckClass());
  // Not one of the historic built-ins: it comes after them, so their order stays as it was.
  registerReviewCheck(factory);
}

}  // namespace varnok
