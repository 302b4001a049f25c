// Commands killed (SIGKILL) at their writes and renames: the next command undoes what the killed one
// began, so the installation as a whole holds its old state (or, killed after its commit, its new
// one), says which files it put back and clears the leftovers. The points are picked from each
// command's own count with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "cli_installation.h"
#include "shell/safe_file.h"
#include "shell/write_journal.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Installation;
using Files = std::map<std::string, std::string>;  // path under the installation -> bytes

// What a killed command leaves beside its files, and the exchange's staging database.
bool leftover(const std::string& name) {
  return (name.size() > 4 && (name.ends_with(".tmp") || name.ends_with(".part"))) || name.starts_with("IOTemp.mdb");
}

// Every file of the installation but the program's log, Qt's runtime folder and the journal.
Files filesOf(const fs::path& home) {
  Files out;
  for (fs::recursive_directory_iterator it(home), end; it != end; ++it) {
    const std::string rel = it->path().lexically_relative(home).string();
    if (it.depth() == 0 && (rel == "run" || rel == WriteJournal::journalFolder(home).filename().string())) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && rel != "Log.txt" && !leftover(it->path().filename().string()))
      out[rel] = test::readBytes(it->path());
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

// A table file's records as dump-tables prints them: free space left by an in-place write (a
// rolled-back one too) is no part of the state.
class TableDumps {
 public:
  TableDumps(const Installation& inst, fs::path scratch) : inst_(inst), scratch_(std::move(scratch)) {}
  const std::string& of(const std::string& bytes) {
    auto [it, fresh] = dumps_.try_emplace(bytes);
    if (fresh) {
      const fs::path file = scratch_ / "dump.dat";
      test::writeBytes(file, bytes);
      const auto r = inst_.cli("dump-tables '" + file.string() + "'");
      it->second = r.status == 0 ? r.out : "unreadable: " + r.out;
    }
    return it->second;
  }

 private:
  const Installation& inst_;
  fs::path scratch_;
  std::map<std::string, std::string> dumps_;
};

// Which files of now are not as in state. alt is a second run to the same state: a file the two
// runs wrote differently carries a time or a new identity and need only have the same size.
std::vector<std::string> differences(const Files& now, const Files& state, const Files* alt, TableDumps& dumps) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : state)
    if (!now.contains(path)) out.push_back(path + " (missing)");
  for (const auto& [path, bytes] : now) {
    const auto it = state.find(path);
    if (it == state.end()) {
      out.push_back(path + " (not there before)");
      continue;
    }
    if (bytes == it->second) continue;
    const auto other = alt ? alt->find(path) : state.end();
    if (alt && other != alt->end() && (bytes == other->second || (other->second != it->second && bytes.size() == it->second.size())))
      continue;
    if (path.ends_with(".dat") && dumps.of(bytes) == dumps.of(it->second)) continue;
    out.push_back(path);
  }
  return out;
}

struct Scenario {
  const char* name;
  std::string command;
  int kills;  // how many of its points are tried
};

TEST(CrashCli, AKilledCommandIsUndoneAsAWholeAndTheNextCommandSaysWhatItPutBackAndCleared) {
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
  // A document that a new generation replaces (its ".bak" beside it while it runs).
  inst.ok("generate");
  // What the save below writes differs from what is there.
  inst.ok("set-basic-info JBXX_ZB_ZBR 青龙河管理处");
  const std::string workbook = (fs::path(VARNOK_FIXTURES) / "spreadsheet" / "bill.xlsx").string();

  const Scenario scenarios[] = {
      // Commands with few points first, so that their unused kills go to those with many.
      {"repair", "--answer yes check --mode 0 --repair", 7},
      {"import", "import-interface '" + bill.string() + "' --subproject 1 --tender", 8},
      {"spreadsheet",
       "import-spreadsheet '" + workbook +
           "' --subproject 1 --page jzgc --bills --map 项目编码=A,类别=B,项目名称=C,项目特征=D,单位=E,数量=F,备注=G",
       6},
      {"generate", "generate", 6},
      {"save", "save --as '" + package + "'", 14},
      {"pack", "pack '" + inst.work().string() + "' '" + packed + "'", 10},
  };

  const test::TempDir snapshot;
  ASSERT_TRUE(copyFolderTree(home, snapshot.path()));
  const Files before = filesOf(home);
  const fs::path trace = snapshot.path().parent_path() / (snapshot.path().filename().string() + ".trace");
  const test::TempDir scratch;
  TableDumps dumps(inst, scratch.path());
  std::mt19937 pick(20261214);
  int killed = 0;
  std::size_t spare = 0;  // kills a command with fewer points than its share passes on to the next
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Two runs to the end: the command's points and its new state.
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
    ASSERT_FALSE(differences(after[0], before, nullptr, dumps).empty()) << "the command changes nothing";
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
      const Files raw = filesOf(home);
      const auto left = leftovers(home);
      const auto next = inst.ok("info");
      const Files now = filesOf(home);

      // The next command names every file it put back, and every leftover it removed.
      std::set<std::string> paths;
      for (const auto& f : {raw, now})
        for (const auto& [path, bytes] : f) paths.insert(path);
      for (const auto& path : paths) {
        const auto a = raw.find(path), b = now.find(path);
        const bool changed = (a == raw.end()) != (b == now.end()) || (a != raw.end() && a->second != b->second);
        if (changed) {
          EXPECT_TRUE(next.has(kInterruptedWritesUndone + path)) << next.out;
        }
      }
      for (const auto& l : left) EXPECT_TRUE(next.has(kAbandonedPartRemoved + l)) << next.out;
      EXPECT_EQ(next.has(kAbandonedPartRemoved), !left.empty()) << next.out;
      EXPECT_TRUE(leftovers(home).empty());
      EXPECT_FALSE(fs::exists(WriteJournal::journalFolder(home)));

      // The installation as a whole: its old state or its new one.
      const auto fromOld = differences(now, before, nullptr, dumps);
      const auto fromNew = differences(now, after[0], &after[1], dumps);
      EXPECT_TRUE(fromOld.empty() || fromNew.empty())
          << "not the old state: " << ::testing::PrintToString(fromOld)
          << "\nnot the new state: " << ::testing::PrintToString(fromNew);
    }
  }
  EXPECT_GE(killed, 50);
}

}  // namespace
}  // namespace varnok
