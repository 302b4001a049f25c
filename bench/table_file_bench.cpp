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

void addRows(TDataList& list, int n, const FieldDef& name, const FieldDef& number) {
  for (int i = 0; i < n; ++i) {
    auto& item = list.item(list.add());
    item.setText(name, "材料名称" + std::to_string(i));
    item.setDouble(number, i * 1.25);
  }
}

void fill(TVnDataBase& db, int billItems) {
  const std::pair<TableId, double> shares[] = {
      {TableId::JZGC, 0.7}, {TableId::JDGC, 0.15}, {TableId::JSGC, 0.1}, {TableId::CSXM, 0.05}};
  for (auto [id, share] : shares) {
    auto& list = db.billItems(id);
    const int n = static_cast<int>(billItems * share);
    for (int i = 0; i < n; ++i) {
      auto& b = list.billItem(list.add());
      b.setText(fbfx::Code, "5001010010" + std::to_string(i % 100));
      b.setText(fbfx::Name, "土方开挖 第" + std::to_string(i) + "项");
      b.setText(fbfx::Attr, "土类级别：三类土；挖土深度：2米以内");
      b.setDouble(fbfx::Quantity, i * 0.5);
      b.setDouble(fbfx::Rate, 12.34);
      for (int f = 0; f < 5; ++f) {
        auto& fee = b.feeLines().item(b.feeLines().add());
        fee.setText(deqf::Name, "管理费");
        fee.setDouble(deqf::Rate, 0.05 * f);
      }
      for (int k = 0; k < 10; ++k) {
        auto& norm = b.normContents().item(b.normContents().add());
        norm.setText(dehl::Name, "人工");
        norm.setDouble(dehl::Quantity, k * 1.5);
      }
    }
  }
  for (int i = 0; i < 40; ++i) db.basicInfo().item(db.basicInfo().add()).setText(jbxx::Name, "项目名称");
  addRows(db.list(TableId::ZYCL), 1000, rcj::Name, rcj::Price);
  addRows(db.list(TableId::CJHZ), 2000, rcj::Name, rcj::Price);
  addRows(db.list(TableId::JXTB), 500, jxtb::Name, jxtb::Total);
  addRows(db.list(TableId::PHB), 300, phb::Remark, phb::Price);
  addRows(db.list(TableId::QTXM), 50, oounit::Name, oounit::Total);
}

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
