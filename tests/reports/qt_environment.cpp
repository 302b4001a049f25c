// Rendering tests run headless: Qt must use the offscreen platform, set before Qt starts.
#include <cstdlib>

namespace {
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();
}  // namespace
