#pragma once
// Points where a crash test may kill the program: every write and rename of the shared file
// helpers passes one. With VARNOK_KILL_AT=N in the environment the Nth point reached raises
// SIGKILL on the process; with VARNOK_FAULT_TRACE=FILE each point appends "N label" to FILE, so a
// test can count a command's points and pick among them. Without either, a point costs one test.
namespace varnok {

void faultPoint(const char* label);

}  // namespace varnok
