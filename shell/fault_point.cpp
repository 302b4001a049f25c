/*
 * Reads the two environment variables once into a function-static plan. Each faultPoint call bumps
 * a shared atomic counter, appends "count label" to the trace file when one is set, and kills the
 * process when the count equals killAt.
 */
#include "shell/fault_point.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnok {
namespace {

struct FaultPlan {
  // Zero or a non-number from atol never matches, since counts start at 1.
  long killAt = 0;
  const char* trace = nullptr;
  std::atomic<long> reached{0};
  FaultPlan() {
    if (const char* at = std::getenv("VARNOK_KILL_AT"); at && *at) killAt = std::atol(at);
    if (const char* t = std::getenv("VARNOK_FAULT_TRACE"); t && *t) trace = t;
  }
  bool active() const { return killAt > 0 || trace; }
};

FaultPlan& plan() {
  static FaultPlan p;
  return p;
}

}  // namespace

void faultPoint(const char* label) {
  FaultPlan& p = plan();
  if (!p.active()) return;
  // The atomic increment gives each point its own number, even across threads.
  const long n = ++p.reached;
  if (p.trace) {
    char line[256];
    const int len = std::snprintf(line, sizeof line, "%ld %s\n", n, label);
    const int fd = ::open(p.trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (len > 0 && ::write(fd, line, static_cast<std::size_t>(len)) < 0) {
        // A trace that cannot be written only makes the count short; the test then says so.
      }
      ::close(fd);
    }
  }
  // With VARNOK_KILL_AT=3, the third point writes its trace line first and then dies, so the trace
  // ends with the fatal point.
  if (n == p.killAt) ::raise(SIGKILL);
}

}  // namespace varnok
