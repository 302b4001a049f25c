// Rendering tests run headless: Qt must use the offscreen platform, set before Qt starts.
#include <cstdlib>

namespace {
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();
}  // namespace

// fontconfig, loaded by Qt, keeps its configuration until the process ends; that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
