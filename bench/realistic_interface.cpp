// Writes the interface file of a generated project, for benchmarks driven from outside the
// program (bench/cli_flow.py):
//   realistic_interface --bills N [--seed S] [--bid] [--gbk] [--project NAME] [--tenderer NAME]
//                       [--bidder NAME] OUT.xml
// The same bills and seed give the same bill; --bid adds prices and the bidder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/realistic_project.h"
#include "shell/encoding.h"

int main(int argc, char** argv) {
  int bills = 0;
  std::uint64_t seed = 1;
  varnok::bench::RealisticProject::InterfaceOptions options;
  bool gbk = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bills" && i + 1 < argc) bills = std::atoi(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--project" && i + 1 < argc) options.projectName = argv[++i];
    else if (a == "--tenderer" && i + 1 < argc) options.tenderer = argv[++i];
    else if (a == "--bidder" && i + 1 < argc) options.bidder = argv[++i];
    else if (a == "--bid") options.bid = true;
    else if (a == "--gbk") gbk = true;
    else if (!a.empty() && a[0] != '-') out = a;
    else return std::fprintf(stderr, "unknown argument: %s\n", a.c_str()), 2;
  }
  if (bills <= 0 || out.empty())
    return std::fprintf(stderr, "usage: realistic_interface --bills N [--seed S] [--bid] [--gbk] [--project NAME] "
                                "[--tenderer NAME] [--bidder NAME] OUT.xml\n"),
           2;
  if (gbk) options.encoding = "GB2312";
  const varnok::bench::RealisticProject project({.bills = bills}, seed);
  const std::string xml = project.interfaceXml(options);
  std::ofstream file(out, std::ios::binary);
  file << (gbk ? varnok::utf8ToGbk(xml) : xml);
  file.close();
  if (!file) return std::fprintf(stderr, "cannot write %s\n", out.c_str()), 1;
  std::printf("%d bills, %d item rows, %ld lines, %zu bytes\n", project.billCount(), project.itemRows(),
              project.lineCount(), xml.size());
  return 0;
}
