// Cost of running every rule of both default rule folders over one sub-project, against the
// cost of loading that sub-project, and how it grows when the rows double.
#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include "bench/realistic_project.h"
#include "shell/silent_ui.h"
#include "checks/check_manager.h"
#include "data/vn_database.h"
#include "shell/ui_port.h"

namespace fs = std::filesystem;
using namespace varnok;

namespace {

// Questions are declined, so a run never repairs or overwrites anything on its own.
class NoUi : public SilentUi {
 public:
  DialogResult askOkCancel(const std::string&, const std::string&) override { return DialogResult::Cancel; }
  DialogResult askYesNo(const std::string&, const std::string&) override { return DialogResult::No; }
  DialogResult askYesNoCancel(const std::string&, const std::string&) override { return DialogResult::Cancel; }
};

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

struct Measure {
  int rows;
  double load, check;
  size_t findings;
  // Where the fastest run's time goes: loading the working copy and reading the rules,
  // the rules and the calculation, anything written.
  double setUp = 0, rules = 0, writing = 0;
};

// With phases on, every stretch of more than 0.2 s between two progress reports is printed.
bool phases = false;

Measure measure(const fs::path& exeDir, const fs::path& work, int itemRows) {
  fs::remove_all(work);
  fs::create_directories(work);
  const auto file = work / "sub.dat";
  int rows = 0;
  {
    TVnDataBase db(file);
    bench::RealisticProject({.itemRows = itemRows}, 7).fill(db);
    db.saveAll();
    rows = db.list(TableId::JZGC).count() + db.list(TableId::JDGC).count() + db.list(TableId::JSGC).count() +
           db.list(TableId::CSXM).count();
  }
  const double load = bestOf(5, [&] {
    TVnDataBase db(file);
    db.loadAll();
  });
  NoUi ui;
  auto calc = TCalculatorManger::withStandardModules();
  TCheckManger manager(exeDir, work, false, ui, *calc);
  TVnDataBase open(file);
  open.loadAll();
  const SubProjectList subs{{"单项工程", file, &open}};
  size_t findings = 0;
  auto last = std::chrono::steady_clock::now();
  std::string lastText;
  double setUp = 0, ruleTime = 0, writing = 0;
  const ProgressFn progress = [&](int, int, const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> d = now - last;
    if (phases && d.count() > 0.2) fmt::print("  {:.2f} s after \"{}\" until \"{}\"\n", d.count(), lastText, text);
    // A stretch belongs to what its opening report announced.
    (lastText == "检查初始化..." ? setUp : lastText.rfind("正在保存", 0) == 0 ? writing : ruleTime) += d.count();
    last = now;
    lastText = text;
  };
  double bestRun = 1e300, bestSetUp = 0, bestRules = 0, bestWriting = 0;
  const double check = bestOf(5, [&] {
    findings = 0;
    const auto start = std::chrono::steady_clock::now();
    last = start;
    lastText.clear();
    setUp = ruleTime = writing = 0;
    for (int mode : {0, 1}) {
      if (!manager.Run(mode, nullptr, progress, nullptr, 0, subs)) throw std::runtime_error("rules missing");
      findings += manager.Results().size();
    }
    progress(0, 0, "");  // closes the last stretch
    // The breakdown shown is that of the fastest run, the one the ratio uses.
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    if (d.count() < bestRun) bestRun = d.count(), bestSetUp = setUp, bestRules = ruleTime, bestWriting = writing;
  });
  return {rows, load, check, findings, bestSetUp, bestRules, bestWriting};
}

}  // namespace

int main(int argc, char** argv) {
  phases = argc > 1 && std::string(argv[1]) == "--phases";
  const fs::path exeDir = argc > 1 + phases ? fs::path(argv[1 + phases]) : fs::path(VARNOK_BENCH_HOME);
  const fs::path work = fs::temp_directory_path() / "varnok-checks-bench";
  // 20,000 item rows over the four works: sections, bills and their norms.
  const Measure a = measure(exeDir, work, 20000);
  const Measure b = measure(exeDir, work, 2 * 20000);
  fs::remove_all(work);
  for (const auto& m : {a, b})
    fmt::print("{:6} item rows: load {:.3f} s, both rule folders {:.3f} s, ratio {:.2f} (target at most 3), {} findings\n",
               m.rows, m.load, m.check, m.check / m.load, m.findings);
  for (const auto& m : {a, b})
    fmt::print("{:6} item rows, where a run of both folders goes: set-up and working copy {:.3f} s, rules and "
               "calculation {:.3f} s, writing {:.3f} s\n",
               m.rows, m.setUp, m.rules, m.writing);
  fmt::print("doubling the rows: checks take {:.2f} times as long (target at most 2.2)\n", b.check / a.check);
  return 0;
}
