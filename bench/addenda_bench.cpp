// Comparing two tender bills against reading them: the comparison should cost at most twice the
// reading of both files, and grow linearly with the bill.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "addenda/bill_compare.h"
#include "bench/realistic_project.h"
#include "data/vn_database.h"

namespace fs = std::filesystem;
using namespace varnok;

namespace {

template <typename F>
double bestOf(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count());
  }
  return best;
}

// An interface file of a generated bill of `items` bills under its sections; `changed` makes every
// 100th bill differ in one way or another, drops some and adds some, as an addendum does.
void writeInterfaceFile(const fs::path& file, int items, bool changed) {
  const bench::RealisticProject project({.bills = items}, 11);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project>\n"
                    "<AttributeTable><AttributeItem GUID=\"{5A1E0000-0000-4000-8000-00000000B111}\"/></AttributeTable>\n"
                    "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\">\n";
  int i = 0;
  for (const auto& works : project.works())
    for (const auto& section : works.sections) {
      xml += fmt::format("<ConstrucTitle Name=\"{}\">\n", section.name);
      for (const auto& bill : section.bills) {
        const int kind = changed && i % 100 == 7 ? (i / 100) % 5 : -1;
        ++i;
        if (kind == 0) continue;  // removed
        std::string features = bill.features;
        for (auto& c : features)
          if (c == '\n') c = ' ';
        xml += fmt::format(
            "<ConstructList Type=\"8\" Code=\"{}\" Name=\"{}\" FullCode=\"{}\" Unit=\"{}\" Quantity=\"{}\" "
            "Variable=\"QD{}\"/>\n",
            bill.code, bill.name, kind == 1 ? features + "；新增特征" : features, kind == 2 ? "t" : bill.unit,
            kind == 3 ? bill.quantity + 1 : bill.quantity, bill.number);
        if (kind == 4)
          xml += fmt::format("<ConstructList Type=\"8\" Code=\"5009{:08d}\" Name=\"新增{}\" Unit=\"m3\" Quantity=\"5\" Variable=\"NEW{}\"/>\n",
                             i, bill.name, i);
      }
      xml += "</ConstrucTitle>\n";
    }
  xml += "</ConstrucTitle></ConstrucTable></ConstructionTable>\n</Project>\n";
  std::ofstream(file, std::ios::binary) << xml;
}

// A generated priced sub-project of `bills` bills, as a project folder.
void writeProjectFolder(const fs::path& folder, int bills) {
  fs::create_directories(folder);
  std::ofstream(folder / "ATemp.xml")
      << "<bus><sprjs><sprj sprjguid=\"{00000000-0000-4000-8000-000000000001}\" qdguid=\"{5A1E0000-0000-4000-8000-00000000B111}\" "
         "sprjname=\"一\" sprjfilename=\"a.dat\"/></sprjs></bus>";
  TVnDataBase db(folder / "a.dat");
  bench::RealisticProject({.bills = bills}, 12).fill(db);
  db.saveAll();
}

struct Measure {
  double read, compare;
  size_t rows;
};

template <typename Read>
Measure measure(Read read) {
  TenderBill a = read(0), b;  // once first, so the files are in the cache for every timed read
  const double r = bestOf(3, [&] {
    a = read(0);
    b = read(1);
  });
  size_t rows = 0;
  const double c = bestOf(7, [&] {
    const auto cmp = compareTenderBills(a, b, false);
    rows = a.itemCount() + b.itemCount();
  });
  return {r, c, rows};
}

void report(const char* what, const Measure& small, const Measure& large) {
  fmt::print("{}: {} rows: read both {:.3f} s, compare {:.3f} s, compare/read {:.2f}\n", what, small.rows, small.read,
             small.compare, small.compare / small.read);
  fmt::print("{}: {} rows: read both {:.3f} s, compare {:.3f} s, compare/read {:.2f} (target at most 2)\n", what,
             large.rows, large.read, large.compare, large.compare / large.read);
  fmt::print("{}: twice the rows costs the comparison {:.2f}× (linear: 2); {:.2f} µs a row, then {:.2f} µs\n", what,
             large.compare / small.compare, 1e6 * small.compare / static_cast<double>(small.rows),
             1e6 * large.compare / static_cast<double>(large.rows));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "varnok-addenda-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path scratch = dir / "scratch";
  Measure xml[2], folder[2];
  const int sizes[2] = {10000, 20000};
  for (int s = 0; s < 2; ++s) {
    const int n = sizes[s];
    writeInterfaceFile(dir / fmt::format("old{}.xml", n), n, false);
    writeInterfaceFile(dir / fmt::format("new{}.xml", n), n, true);
    xml[s] = measure([&](int i) { return readTenderBill(dir / fmt::format("{}{}.xml", i ? "new" : "old", n), scratch); });
    writeProjectFolder(dir / fmt::format("p{}", n), n);
    // The second bill is the same file: comparing identical bills is the comparison's worst case
    // for pairing, since every row pairs.
    folder[s] = measure([&](int) { return readTenderBill(dir / fmt::format("p{}", n), scratch); });
  }
  report("interface files", xml[0], xml[1]);
  report("project folders", folder[0], folder[1]);
  fs::remove_all(dir);
  return 0;
}
