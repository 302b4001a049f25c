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

#include "data/records.h"
#include "data/vn_database.h"
#include "package/archive.h"
#include "package/working_folder.h"

using namespace varnok;
namespace fs = std::filesystem;

namespace {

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
  const int status = std::system(command.c_str());
  if (status != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// One sub-project table file of about `megabytes`, filled with bill items as a priced bill has them.
void writeTableFile(const fs::path& file, int megabytes, int seed) {
  TVnDataBase db(file);
  auto& items = db.billItems(TableId::JZGC);
  const int count = megabytes * 1024 * 1024 / static_cast<int>(fbfx::kSize);
  for (int i = 0; i < count; ++i) {
    auto& item = items.item(items.add());
    item.setText(fbfx::OrdCode, std::to_string(seed * 100000 + i));
    item.setText(fbfx::Code, "5001010010" + std::to_string(i % 97));
    item.setText(fbfx::Name, "土方开挖 第" + std::to_string(i % 1000) + "段 运距" + std::to_string(i % 13) + "km");
    item.setText(fbfx::Unit, i % 3 ? "m3" : "t");
    item.setDouble(fbfx::Quantity, 1000.0 + (i * 7919 % 100000) / 100.0);
    item.setDouble(fbfx::Ratio, 1.0 + (i % 50) / 1000.0);
  }
  db.saveAll();
}

}  // namespace

int main(int argc, char** argv) {
  const int totalMb = argc > 1 ? std::atoi(argv[1]) : 200;
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 2;
  char pattern[] = "/tmp/varnok-package-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const fs::path work = dir / "Temp";
  fs::create_directories(work);

  const int files = 8;
  std::string sprjXml;
  for (int i = 0; i < files; ++i) {
    const std::string name = "sprj" + std::to_string(i) + ".dat";
    writeTableFile(work / name, totalMb / files, i);
    sprjXml += "<sprj sprjguid=\"{" + std::to_string(i) + "}\" qdguid=\"\" sprjname=\"" + name + "\" sprjfilename=\"" +
               name + "\"/>";
  }
  {
    std::FILE* f = std::fopen((work / "ATemp.xml").c_str(), "wb");
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bus prjtype=\"sl\"><sprjs>" + sprjXml + "</sprjs></bus>\n";
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
  }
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
        fs::remove(theirs);
        shell("cd '" + work.string() + "' && zip -6 -q -r '" + theirs.string() + "' .");
      },
      repeat);
  const double unpackOurs = seconds(
      [&] {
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
  std::printf("pack:   ours %.3f s, zip -6 %.3f s, ratio %.2f\n", packOurs, packZip, packOurs / packZip);
  std::printf("unpack: ours %.3f s, unzip  %.3f s, ratio %.2f\n", unpackOurs, unpackZip, unpackOurs / unpackZip);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
