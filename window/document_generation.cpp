/*
 * Runs the 生成标书 command end to end. It checks the preconditions, asks where to save, and marks the
 * project attributes as generating. The package is then packed on a worker thread while the report
 * PDF is assembled on the calling thread, and both are archived into the document with a progress
 * callback. Success shows a message and a preflight report; failure relabels the document and
 * reports why. The GenerationServices hooks can replace the assembly, the check decision and the
 * preflight, and the outcome records how far it got.
 */
#include "window/document_generation.h"

#include <fmt/format.h>

#include <exception>
#include <future>

#include "calc/calculator.h"
#include "checks/check_manager.h"
#include "checks/check_session.h"
#include "data/records.h"
#include "package/document_build.h"
#include "shell/archive_passwords.h"
#include "shell/folders.h"
#include "shell/dialog_rules.h"
#include "shell/guid.h"
#include "shell/safe_file.h"
#include "shell/write_journal.h"
#include "window/project_session.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

// Runs CheckBeforeGeneration over all sub-projects, with the current one's database open, or none
// when no sub-project is current (index below 0).
bool standardCheckDecision(AppContext& ctx, UiPort& ui, TfrmChild& window) {
  auto calculator = TCalculatorManger::withStandardModules();
  TCheckManger manager(ctx.folders.exeDir, ctx.folders.workDir, ctx.setInfo.IsTender, ui, *calculator);
  const int current = window.currentSubProject();
  TVnDataBase* open = current < 0 ? nullptr : &window.subProject(current).database();
  return CheckBeforeGeneration(manager, ui, ctx.setInfo.IsTender, ctx.settings, open,
                               subProjectListOf(window.subProjects()), &window);
}

// The first failing rule stops: required info, fee choices only in tender mode, the mode's
// instructions PDF under BZSM, the bid appendix under TBHFL in bid mode only, then the check
// decision under MustFix, from the hook when one is set.
bool preconditionsHold(AppContext& ctx, UiPort& ui, TfrmChild& window, const GenerationServices& services) {
  const bool tender = ctx.setInfo.IsTender;
  if (!window.CheckRequiredInfo()) return false;
  if (tender && !window.CheckFeeChoices()) return false;
  const fs::path& projectDir = ctx.folders.projectDir;
  if (ctx.settings.BZSM) {
    if (tender && !isRegularFile(projectDir / "招标说明.pdf")) {
      ui.info("请导入招标说明再生成标书！", "提示");
      return false;
    }
    if (!tender && !isRegularFile(projectDir / "投标说明.pdf")) {
      ui.info("请导入投标说明再生成标书！", "提示");
      return false;
    }
  }
  if (ctx.settings.TBHFL && !tender && !isRegularFile(projectDir / "投标函附录.pdf")) {
    ui.info("请导入投标函附录再生成标书！", "提示");
    return false;
  }
  if (ctx.settings.MustFix) {
    const bool pass = services.checkBeforeGeneration ? services.checkBeforeGeneration(window)
                                                     : standardCheckDecision(ctx, ui, window);
    if (!pass) return false;
  }
  return true;
}

// One row per basic-information item; the lock flag becomes decimal text, so flag 1 gives "1".
std::vector<BasicInfoRow> basicInfoRows(TfrmChild& window) {
  std::vector<BasicInfoRow> rows;
  const auto& list = window.projectXml().basicInfo();
  for (int i = 0; i < list.count(); ++i) {
    const auto& item = list.item(i);
    rows.push_back({item.getText(jbxx::Variable), item.getText(jbxx::Content),
                    std::to_string(item.getInt(jbxx::Flaglock))});
  }
  return rows;
}

// What the worker made of the package: packed into ProjectDir, then moved beside the document.
struct PackageOutcome {
  PackageResult packing;
  bool present = false;      // the packing left its package where it should be
  std::string moveFailure;   // why it could not go beside the document
};

// Moves the package only when packing reported ok and the file exists. A move exception becomes
// text, so the worker never throws; a packing failure is left for window.packed to report.
PackageOutcome makePackage(const TfrmChild::PendingPackage& pending, const fs::path& destination) {
  PackageOutcome out;
  out.packing = pending.pack();
  out.present = out.packing.ok && isRegularFile(pending.package);
  if (!out.present) return out;
  try {
    moveFileSafely(pending.package, destination);
  } catch (const std::exception& e) {
    out.moveFailure = e.what();
  }
  return out;
}

// The package, the document PDF, then the archive. The failure text is empty when the user has
// already been told (the save's and the assembly's own messages).
bool produce(AppContext& ctx, UiPort& ui, TfrmChild& window, const GenerationServices& services,
             GenerationOutcome& out) {
  const bool tender = ctx.setInfo.IsTender;
  const auto pending = window.beginSave();
  // A save that did not start ends with no failure text.
  if (!pending) return false;
  // The package is packed on a worker while the reports render here: from now on both sides only
  // read what the save wrote, and only this thread speaks to the user. The future waits for the
  // worker however this function is left.
  auto making = std::async(std::launch::async, makePackage, *pending, out.package);

  std::exception_ptr assemblyError;
  std::vector<TSPrjData*> subProjects;
  for (auto& s : window.subProjects()) subProjects.push_back(s.get());
  out.document = out.package;
  // For example, "p.QX" becomes "p.zbs" in tender mode.
  out.document.replace_extension(tender ? ".zbs" : ".tbs");
  if (services.assemble) {
    try {
      ui.busySetTitle("正在生成标书PDF...");
      out.pdf = services.assemble(ctx, ui, window, subProjects, window.projectXml(), out.document);
    } catch (...) {
      assemblyError = std::current_exception();
    }
  }

  // A package that was not made is what the user hears about, as when it was made first.
  const PackageOutcome made = making.get();
  // Here window.packed reports a packing failure itself; a missing package also ends without text.
  if (!window.packed(made.packing) || !made.present) return false;
  if (!made.moveFailure.empty()) {
    out.failure = made.moveFailure;
    return false;
  }
  for (const fs::path& p : removeAbandonedParts(out.document)) ui.info(kAbandonedPartRemoved + p.filename().string(), "提示");
  if (!services.assemble) {
    out.failure = kAssemblyUnavailable;
    return false;
  }
  // This reaches generateDocument, which turns any std::exception into the failure text.
  if (assemblyError) std::rethrow_exception(assemblyError);
  // An empty path means the assembly has already told the user.
  if (out.pdf.empty()) return false;

  DocumentBuild build;
  build.exeDir = ctx.folders.exeDir;
  build.projectDir = ctx.folders.projectDir;
  build.workDir = ctx.folders.workDir;
  build.tender = tender;
  build.projectName = window.attributes().ProjectName;
  build.companyName = window.attributes().CompanyName;
  build.package = out.package;
  build.document = out.document;
  build.pdf = out.pdf;
  build.basicInfo = basicInfoRows(window);
  build.password = documentPassword(ctx.folders.exeDir);
  ui.busySetTitle("正在压缩标书文件...");
  int shown = 0;
  // The bar steps 5 when percent enters a new tens band: 9 then 12 steps once, and 12 then 35 also
  // steps only once.
  const auto result = buildDocument(build, [&](int percent) {
    // The busy bar moves with the archive rather than by the clock alone.
    if (percent / 10 != shown / 10) ui.busyStep(5);
    shown = percent;
    ui.processEvents();
  });
  if (!result.ok) out.failure = result.message;
  return result.ok;
}

}  // namespace

// For example, tender "X" gives "X[临时文件]" and bid label "G" gives "[非正式投标文件]G".
std::string failedDocumentLabel(bool tender, const std::string& label) {
  return tender ? label + "[临时文件]" : "[非正式投标文件]" + label;
}

GenerationOutcome generateDocument(AppContext& ctx, UiPort& ui, TfrmChild& window, const GenerationServices& services) {
  GenerationOutcome out;
  if (!preconditionsHold(ctx, ui, window, services)) return out;

  const bool tender = ctx.setInfo.IsTender;
  TPrjAttri& attri = window.attributes();
  std::string name = window.GetProjectName();
  if (name.empty()) name = attri.ProjectName;
  const std::string extension = tender ? "zbs" : "tbs";
  // A tender is labelled by its project name, a bid by a fresh GUID.
  const std::string label = tender ? name : guidToString(newGuid());

  const fs::path folder = tender ? ctx.folders.tenderFilesDir : ctx.folders.bidFilesDir;
  std::error_code ec;
  // The error code keeps a failed create from throwing; the dialog still opens at folder.
  fs::create_directories(folder, ec);
  const std::string chosen =
      trimmedText(ui.chooseSaveFile("生成标书", fmt::format("{0}文件(*.{0})|*.{0}", extension), folder.string(),
                                    fmt::format("{}.{}", window.fileName(), extension)));
  // A cancelled or blank choice returns with started still false.
  if (chosen.empty()) return out;

  out.started = true;
  // For example, "D:/x/p.tbs" gives the package path "D:/x/p.QX".
  out.package = fs::path(chosen).replace_extension(".QX");
  attri.DocumentLabel = label;
  if (tender && attri.ProjectGuid.empty()) attri.ProjectGuid = guidToString(newGuid());
  // The mark stays set only while producing; it is cleared on both paths below.
  attri.GeneratingMark = "True";

  ui.busyShow("正在生成标书...", 100);
  bool ok = false;
  try {
    ok = produce(ctx, ui, window, services, out);
  } catch (const std::exception& e) {
    out.failure = e.what();
  }
  ui.busyClose();

  if (ok) {
    out.produced = true;
    ui.info(kGenerationSucceeded, "提示");
    try {
      // A throwing preflight becomes one failed point named 预检, so a report is still shown.
      out.preflight = services.preflight ? services.preflight(out.document) : preflightDocument(ctx, out.document);
    } catch (const std::exception& e) {
      PreflightReport failed;
      failed.points.push_back({"预检", false, {e.what()}});
      out.preflight = failed;
    }
    // A hook answering std::nullopt shows nothing.
    if (out.preflight) ui.info(preflightText(*out.preflight), kPreflightCaption);
  } else {
    attri.DocumentLabel = failedDocumentLabel(tender, label);
    // Archive failures are shown as they are and other failures with a prefix; an empty failure
    // means the user was already told or cancelled.
    if (out.failure.rfind(kArchiveFailedMessage, 0) == 0)
      ui.info(out.failure, "提示");
    else if (!out.failure.empty())
      ui.info("标书未生成：" + out.failure, "提示");
  }
  attri.GeneratingMark.clear();
  return out;
}

}  // namespace varnok
