#include "support/shell_run.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace varnok::test {

ShellRun runShell(const std::string& command) {
  ShellRun r;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace varnok::test
