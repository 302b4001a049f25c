// Commands killed (SIGKILL) at their writes and renames: the files they replace are each whole,
// their old selves or their new ones, and the next command names and clears what the killed one
// left behind. The points are picked from each command's own count with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "cli_installation.h"
#include "shell/safe_file.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Installation;
using Files = std::map<std::string, std::string>;  // path under the installation -> bytes

bool leftover(const std::string& name) {
  return name.size() > 4 && (name.ends_with(".tmp") || name.ends_with(".part"));
}

// The files a command may replace: the working folder and the folders packages go to.
Files filesOf(const fs::path& home) {
  Files out;
  for (const char* dir : {"我的工程", "out", "招标文件"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home / dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && !leftover(it->path().filename().string()))
        out[it->path().lexically_relative(home).string()] = test::readBytes(it->path());
  }
  return out;
}

std::vector<std::string> leftovers(const fs::path& home) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (e.is_regular_file() && leftover(e.path().filename().string()))
      out.push_back(e.path().lexically_relative(home).string());
  return out;
}

void restore(const fs::path& snapshot, const fs::path& home) {
  for (const auto& e : fs::directory_iterator(home)) fs::remove_all(e.path());
  ASSERT_TRUE(copyFolderTree(snapshot, home));
}

int pointsOf(const std::string& trace) {
  return static_cast<int>(std::count(trace.begin(), trace.end(), '\n'));
}

struct Scenario {
  const char* name;
  std::string command;
  int kills;  // how many of its points are tried
};

TEST(CrashCli, KilledCommandsLeaveEveryFileWholeAndTheNextCommandClearsTheirLeftovers) {
  const Installation inst("tender");
  const fs::path home = inst.home();
  inst.ok("new --name 青龙河工程 --company 青龙河管理处 --password p1 --lock-password p2");
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    inst.ok(std::string("set-basic-info ") + row + " 已填");
  inst.ok("set-basic-info JBXX_ZB_YQXFY 1000");
  inst.ok("set-basic-info JBXX_ZB_AQFL 2");
  const fs::path bill = test::delivered(inst, "import_tender.xml", "青龙河.招标清单");
  inst.ok("import-interface '" + bill.string() + "' --subproject 1 --tender");
  fs::create_directories(home / "out");
  const std::string package = (home / "out" / "青龙河.QX").string();
  inst.ok("save --as '" + package + "'");
  const std::string packed = (home / "out" / "工作.QX").string();
  inst.ok("pack '" + inst.work().string() + "' '" + packed + "'");
  // What the save below writes differs from what is there.
  inst.ok("set-basic-info JBXX_ZB_ZBR 青龙河管理处");

  const Scenario scenarios[] = {
      // Commands with few points first, so that their unused kills go to the save and the pack.
      {"repair", "--answer yes check --mode 0 --repair", 10},
      {"import", "import-interface '" + bill.string() + "' --subproject 1 --tender", 12},
      {"save", "save --as '" + package + "'", 18},
      {"pack", "pack '" + inst.work().string() + "' '" + packed + "'", 14},
  };

  const test::TempDir snapshot;
  ASSERT_TRUE(copyFolderTree(home, snapshot.path()));
  const Files before = filesOf(home);
  const fs::path trace = snapshot.path().parent_path() / (snapshot.path().filename().string() + ".trace");
  std::mt19937 pick(20261214);
  int killed = 0;
  std::size_t spare = 0;  // kills a command with fewer points than its share passes on to the next
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Two runs to the end: the command's points, and its new files (those that differ between
    // the runs carry a time or a new identity and are only required to be whole).
    Files after[2];
    int points = 0;
    for (auto& a : after) {
      restore(snapshot.path(), home);
      fs::remove(trace);
      const auto r = inst.cli(s.command, "VARNOK_FAULT_TRACE='" + trace.string() + "'");
      ASSERT_EQ(r.status, 0) << r.out;
      points = pointsOf(test::readBytes(trace));
      a = filesOf(home);
    }
    ASSERT_GT(points, 0);
    std::vector<int> chosen(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) chosen[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(chosen.begin(), chosen.end(), pick);
    const std::size_t share = static_cast<std::size_t>(s.kills) + spare;
    chosen.resize(std::min(chosen.size(), share));
    spare = share - chosen.size();
    std::sort(chosen.begin(), chosen.end());

    for (int n : chosen) {
      SCOPED_TRACE("killed at point " + std::to_string(n) + " of " + std::to_string(points));
      restore(snapshot.path(), home);
      const auto r = inst.cli(s.command, "VARNOK_KILL_AT=" + std::to_string(n));
      EXPECT_TRUE(r.status == -1 || r.status == 128 + 9) << r.status << "\n" << r.out;
      ++killed;
      for (const auto& [path, bytes] : filesOf(home)) {
        auto was = [&](const Files& f) {
          const auto it = f.find(path);
          return it != f.end() && it->second == bytes;
        };
        const auto a0 = after[0].find(path), a1 = after[1].find(path);
        const bool varies = a0 != after[0].end() && a1 != after[1].end() && a0->second != a1->second;
        if (was(before) || was(after[0]) || was(after[1]) || (varies && bytes.size() == a0->second.size())) continue;
        // A file the command writes more than once may be caught between its writes: it must
        // still be whole, a table file that reads and an XML file that ends.
        if (path.ends_with(".dat")) {
          const auto dump = inst.cli("dump-tables '" + (home / path).string() + "'");
          EXPECT_EQ(dump.status, 0) << path << " does not read:\n" << dump.out;
        } else if (path.ends_with(".xml")) {
          const auto end = bytes.find_last_not_of(" \r\n");
          EXPECT_TRUE(bytes.starts_with("<?xml") && end != std::string::npos && bytes[end] == '>') << path << " is cut";
        } else {
          ADD_FAILURE() << path << " is neither its old nor its new self";
        }
      }
      const auto left = leftovers(home);
      const auto next = inst.ok("info");
      for (const auto& l : left) EXPECT_TRUE(next.has(kAbandonedPartRemoved + l)) << next.out;
      EXPECT_EQ(next.has(kAbandonedPartRemoved), !left.empty()) << next.out;
      EXPECT_TRUE(leftovers(home).empty());
    }
  }
  EXPECT_GE(killed, 50);
}

}  // namespace
}  // namespace varnok
