/*
 * Runs a shell command with its standard error merged into the captured output. Also forks a child
 * that exits at once and waits for it, giving the id of a process known to have ended.
 */
#include "support/shell_run.h"

#include <sys/wait.h>
#include <unistd.h>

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
  // A command ended by a signal has no exit code, so -1 stands for it.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

int finishedProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return static_cast<int>(pid);
}

}  // namespace varnok::test
