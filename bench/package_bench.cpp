// Packs and unpacks a 200 MB working folder of table files with the program's archive code and,
// on the same data in the same run, with zip -6 and unzip. Prints the ratios (ours / theirs);
// absolute times depend on the machine. The data lives in a temporary folder removed at the end.
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/realistic_project.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "package/archive.h"
#include "package/working_folder.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {

// Runs f repeat times and keeps the shortest steady-clock time, so one slow run on a shared
// machine does not count; with repeat 0 or less f never runs and the result stays 1e300.
double seconds(const std::function<void()>& f, int repeat) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void shell(const std::string& command) {
  // Any nonzero status from std::system, including a shell that could not start, ends the whole
  // benchmark with exit code 1, so no ratio is printed from a failed zip or unzip.
  const int status = std::system(command.c_str());
  if (status != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// One priced sub-project table file of about `megabytes`, generated with the variety of a real one;
// `bytesPerBill` comes from a probe, since a bill's size depends on its norms and lines.
void writeTableFile(const fs::path& file, int megabytes, int seed, double bytesPerBill) {
  TVnDataBase db(file);
  // Bills needed for the size, truncated: 25 MB at 5000 bytes per bill gives 25 * 1048576 / 5000 =
  // 5242.88, so 5242 bills; at least one bill is always written.
  const int bills = std::max(1, static_cast<int>(megabytes * 1048576.0 / bytesPerBill));
  bench::RealisticProject({.bills = bills}, static_cast<std::uint64_t>(seed)).fill(db);
  db.saveAll();
}

double probeBytesPerBill(const fs::path& dir) {
  const fs::path file = dir / "probe.dat";
  constexpr int kBills = 400;
  {
    TVnDataBase db(file);
    bench::RealisticProject({.bills = kBills}, 1).fill(db);
    db.saveAll();
  }
  // The file's fixed overhead is spread over the 400 bills too, so larger files come out slightly
  // below their target size.
  const double bytes = static_cast<double>(fs::file_size(file)) / kBills;
  fs::remove(file);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Both arguments go through atoi, so text that is not a number reads as 0.
  const int totalMb = argc > 1 ? std::atoi(argv[1]) : 200;
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 2;
  char pattern[] = "/tmp/varnok-package-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const fs::path work = dir / "Temp";
  fs::create_directories(work);

  const int files = 8;
  std::string sprjXml;
  const double bytesPerBill = probeBytesPerBill(dir);
  // Each file gets totalMb / files by integer division and its own seed: 200 gives 25 MB each,
  // while 100 gives 12 each and 96 MB in all.
  for (int i = 0; i < files; ++i) {
    const std::string name = "sprj" + std::to_string(i) + ".dat";
    writeTableFile(work / name, totalMb / files, i + 1, bytesPerBill);
    // Each table file is listed in ATemp.xml under its own braced index as guid, with the file
    // name as both name and file name.
    sprjXml += "<sprj sprjguid=\"{" + std::to_string(i) + "}\" qdguid=\"\" sprjname=\"" + name + "\" sprjfilename=\"" +
               name + "\"/>";
  }
  {
    std::FILE* f = std::fopen((work / "ATemp.xml").c_str(), "wb");
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bus prjtype=\"sl\"><sprjs>" + sprjXml + "</sprjs></bus>\n";
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
  }
  // Every regular file in the folder counts, ATemp.xml included; this total is the numerator of
  // both compression ratios.
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(work))
    if (e.is_regular_file()) bytes += e.file_size();

  const fs::path ours = dir / "ours.QX";
  const fs::path theirs = dir / "theirs.zip";
  const double packOurs = seconds(
      [&] {
        const auto r = packWorkingFolder(work, ours, "", false, Settings{});
        if (!r.ok) {
          std::fprintf(stderr, "pack failed: %s\n", r.error.c_str());
          std::exit(1);
        }
      },
      repeat);
  const double packZip = seconds(
      [&] {
        // The old archive is removed first, since zip given an existing archive updates it instead
        // of building a fresh one.
        fs::remove(theirs);
        shell("cd '" + work.string() + "' && zip -6 -q -r '" + theirs.string() + "' .");
      },
      repeat);
  const double unpackOurs = seconds(
      [&] {
        // Each repeat unpacks into an emptied folder, so no run finds the previous run's files in
        // place.
        fs::remove_all(dir / "out1");
        if (!unpackPackage(ours, dir / "out1", "")) std::exit(1);
      },
      repeat);
  const double unpackZip = seconds(
      [&] {
        fs::remove_all(dir / "out2");
        shell("unzip -q -o '" + theirs.string() + "' -d '" + (dir / "out2").string() + "'");
      },
      repeat);

  std::printf("working folder: %.1f MB in %d table files\n", static_cast<double>(bytes) / 1e6, files);
  std::printf("archive size:   ours %.1f MB, zip -6 %.1f MB\n", static_cast<double>(fs::file_size(ours)) / 1e6,
              static_cast<double>(fs::file_size(theirs)) / 1e6);
  std::printf("compression: working folder / archive, ours %.1f, zip -6 %.1f\n",
              static_cast<double>(bytes) / static_cast<double>(fs::file_size(ours)),
              static_cast<double>(bytes) / static_cast<double>(fs::file_size(theirs)));
  std::printf("pack:   ours %.3f s, zip -6 %.3f s, ratio %.2f\n", packOurs, packZip, packOurs / packZip);
  std::printf("unpack: ours %.3f s, unzip  %.3f s, ratio %.2f\n", unpackOurs, unpackZip, unpackOurs / unpackZip);
  // The error_code overload keeps a failed cleanup from throwing after the results are printed.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
