// diff-tender, carry-forward: tender addenda against an earlier bill and a priced bid.
#include <fmt/format.h>

#include "addenda/carry_forward.h"
#include "addenda/comparison_report.h"
#include "cli_registry.h"
#include "scratch_folder.h"

namespace varnok::cli {
namespace {

namespace fs = std::filesystem;

// Option values live in slots from env.keep() and env.keepFlag(), so the callbacks can still read
// them through these pointers after this registration lambda returns.
const RegisterCommands kAddendaCommands([](CLI::App& app, CliEnv& env) {
  auto* diff = app.add_subcommand("diff-tender", "compare two tender bills (interface file, tender file or project package)");
  auto* oldFile = &env.keep();
  auto* newFile = &env.keep();
  auto* bid = &env.keep();
  auto* asJson = &env.keepFlag();
  auto* force = &env.keepFlag();
  diff->add_option("OLD", *oldFile, "the earlier tender bill")->required();
  diff->add_option("NEW", *newFile, "the addendum's tender bill")->required();
  diff->add_option("--bid", *bid, "the priced bid project (.QX or project folder): show what the changes do to it");
  diff->add_flag("--json", *asJson, "JSON output");
  diff->add_flag("--force", *force, "compare bills of different tenders");
  diff->callback([oldFile, newFile, bid, asJson, force] {
    ScratchFolder scratch;
    // Each bill is unpacked into its own subfolder of the one scratch folder, so two archives
    // never overwrite each other's files.
    const TenderBill before = readTenderBill(fs::absolute(*oldFile), scratch.path() / "old");
    const TenderBill after = readTenderBill(fs::absolute(*newFile), scratch.path() / "new");
    BillComparison cmp;
    // Without --force, comparing bills of different tenders raises DifferentTenderError; it is
    // rethrown with a hint naming the flag.
    try {
      cmp = compareTenderBills(before, after, *force);
    } catch (const DifferentTenderError& e) {
      throw VarnokError(std::string(e.what()) + "（确认要对比时加 --force）");
    }
    std::optional<TenderBill> priced;
    std::optional<BidImpact> impact;
    // The bid is read and weighed only when --bid is given; otherwise shown stays null and the
    // report leaves the bid out.
    if (!bid->empty()) {
      priced = readTenderBill(fs::absolute(*bid), scratch.path() / "bid");
      impact = bidImpact(cmp, *priced);
    }
    const BidImpact* shown = impact ? &*impact : nullptr;
    fmt::print("{}", *asJson ? comparisonJson(cmp, shown) : comparisonText(cmp, shown));
  });

  auto* carry = app.add_subcommand("carry-forward", "make a new bid project from the addendum's tender file, keeping the prices that still hold");
  auto* project = &env.keep();
  auto* tender = &env.keep();
  auto* out = &env.keep();
  carry->add_option("PROJECT", *project, "the priced bid project (.QX or project folder); never changed")->required();
  carry->add_option("NEWTENDER", *tender, "the new tender file (or its project package)")->required();
  carry->add_option("--out", *out, "the new project package (.QX)")->required();
  // env is captured by reference for its settings; the summary text is printed followed directly
  // by the absolute output path.
  carry->callback([&env, project, tender, out] {
    ScratchFolder scratch;
    const auto result = carryForward(fs::absolute(*project), fs::absolute(*tender), fs::absolute(*out), scratch.path(),
                                     env.context().settings);
    fmt::print("{}{}\n", carryForwardText(result), fs::absolute(*out).string());
  });
});

}  // namespace
}  // namespace varnok::cli
