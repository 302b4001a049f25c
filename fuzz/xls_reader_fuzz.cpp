// Any bytes as an .xls workbook (freexl takes only a path, so they go to a scratch file): listing
// its sheets and reading each must end in cells or a SpreadsheetError, within the limits' memory.
//
// The reader runs freexl in a child process, and freexl does fail on such bytes there (that is why
// it runs apart). What is fuzzed is this side: the child's sanitizer reports are silenced and do
// not count as findings; its ending does.
#include <fcntl.h>
#include <pthread.h>

#include <cstdint>
#include <memory>

#include "fuzz/scratch_input.h"
#include "fuzz/sheet_walk.h"
#include "spreadsheet/xls_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_FUZZ_ASAN 1
#endif
#endif
#ifdef VARNOK_FUZZ_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

void quietChild() {
#ifdef VARNOK_FUZZ_ASAN
  __sanitizer_set_death_callback(nullptr);  // the fuzzer's own: it would record the child's end
  static const int devNull = ::open("/dev/null", O_WRONLY);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(devNull)));
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  static const bool hooked = pthread_atfork(nullptr, nullptr, quietChild) == 0;
  (void)hooked;
  const fuzz::ScratchInput input("xls", "book.xls", data, size);
  fuzz::walkSheets([&] { return std::make_unique<XlsReader>(input.file(), fuzz::smallSheetLimits()); });
  return 0;
}
