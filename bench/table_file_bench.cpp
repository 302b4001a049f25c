// Saving and loading a large sub-project against plain writes and reads of the same bytes.
// Prints ratios measured in this run; absolute times depend on the machine.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/realistic_project.h"
#include "data/records.h"
#include "data/vn_database.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {

double seconds(const std::function<void()>& f, int repeat = 3) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current RSS
}

// A priced sub-project of `billItems` bill items over the four works, with the variety of a real one.
void fill(TVnDataBase& db, int billItems) { bench::RealisticProject({.bills = billItems}, 20260 + billItems).fill(db); }

void writeOnce(const fs::path& file, const std::vector<char>& bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    std::perror("write");
    std::exit(1);
  }
  ::close(fd);
}

std::vector<char> readOnce(const fs::path& file) {
  std::vector<char> bytes(fs::file_size(file));
  int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("read");
    std::exit(1);
  }
  ::close(fd);
  return bytes;
}

struct Result {
  double save, write, load, read;
  std::uintmax_t bytes;
  double peakRatio;   // peak resident memory while saving / file size
  double extraRatio;  // what the save added to the resident records / file size
};

Result measure(const fs::path& dir, int billItems) {
  const fs::path file = dir / ("bench" + std::to_string(billItems) + ".dat");
  fs::remove(file);
  Result r{};
  {
    TVnDataBase db(file);
    fill(db, billItems);
    resetPeak();
    const long before = statusKb("VmRSS:");
    db.saveAll();
    const long peak = statusKb("VmHWM:");
    r.bytes = fs::file_size(file);
    // Memory the save itself took beyond the records it writes, against the file size.
    r.peakRatio = static_cast<double>(peak) * 1024.0 / static_cast<double>(r.bytes);
    r.extraRatio = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(r.bytes);
    std::printf("  %d bill items: file %.1f MB, resident before save %.1f MB, peak during save %.1f MB\n",
                billItems, static_cast<double>(r.bytes) / 1e6, static_cast<double>(before) / 1024.0,
                static_cast<double>(peak) / 1024.0);
    r.save = seconds([&] { db.saveAll(); });
  }
  const auto bytes = readOnce(file);
  r.write = seconds([&] { writeOnce(dir / "plain.dat", bytes); });
  r.read = seconds([&] { readOnce(file); });
  r.load = seconds([&] {
    TVnDataBase db(file);
    db.loadAll();
  });
  fs::remove(file);
  fs::remove(dir / "plain.dat");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "varnok-bench";
  fs::create_directories(dir);
  std::printf("table file benchmark in %s (best of 3 runs each)\n", dir.c_str());
  const Result one = measure(dir, 10000);
  const Result two = measure(dir, 20000);
  std::printf("save all / one buffered write of the same bytes (10,000 items): %.2f  (target <= 2)\n",
              one.save / one.write);
  std::printf("load all / one read of the same bytes (10,000 items):           %.2f  (target <= 2)\n",
              one.load / one.read);
  std::printf("peak memory while saving / file size:                          %.2f  (target <= 3)\n", one.peakRatio);
  std::printf("  of which the save itself / file size:                        %.2f\n", one.extraRatio);
  std::printf("save time, 20,000 / 10,000 items:                              %.2f  (target <= 2.2)\n",
              two.save / one.save);
  std::printf("load time, 20,000 / 10,000 items:                              %.2f  (target <= 2.2)\n",
              two.load / one.load);
  fs::remove(dir);
  return 0;
}
