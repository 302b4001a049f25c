#pragma once
#include <string>
#include <string_view>

namespace varnok::test {

struct ShellRun {
  int status = -1;  // exit status; -1 when the command did not exit normally
  std::string out;  // standard output and standard error together
  bool has(std::string_view part) const { return out.find(part) != std::string::npos; }
};

// Runs a command line through the shell and collects what it prints.
ShellRun runShell(const std::string& command);

// The id of a process that has run and ended, for files such a process left behind.
int finishedProcessId();

}  // namespace varnok::test
