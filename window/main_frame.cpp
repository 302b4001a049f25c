/*
 * Carries out the program's top-level commands (new, open, import, save, export, checks, printing,
 * document generation) against one project window and the shared AppContext. run is the entry for
 * menu commands: it drops a window that closed itself, ignores commands blocked while busy,
 * dispatches the command and turns a thrown error into a message. Opening runs openPackage (copy
 * into scratch, unpack into the working folder, check the project XML) and then openUnpacked
 * (version, attribute file, password, window); a refusal there resets prjAttri and empties the
 * working folder. Hooks in services_ supply dialogs and outside actions and are skipped when
 * unset.
 */
#include "window/main_frame.h"

#include <pugixml.hpp>

#include <algorithm>

#include "data/project_xml.h"
#include "exchange/interface_commands.h"
#include "package/attribute_file.h"
#include "package/bus_conf.h"
#include "package/working_folder.h"
#include "shell/archive_passwords.h"
#include "shell/errors.h"
#include "shell/folders.h"
#include "shell/ini_file.h"
#include "window/table_commands.h"

namespace varnok {
namespace fs = std::filesystem;
namespace {

constexpr const char* kPackageFilter = "(*.QX)|*.QX";
constexpr const char* kVersionFile = "Version.ini";
constexpr const char* kTenderInfoSection = "ZBFileInfo";

bool isFile(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// A copy that can be overwritten and deleted later, whatever the original's marks.
void copyWritable(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

bool isProjectXmlOfThisProgram(const fs::path& file) {
  pugi::xml_document doc;
  // A file that does not parse, or whose root lacks prjtype, reads as not this program's.
  return doc.load_file(file.c_str()) && std::string_view(doc.document_element().attribute("prjtype").value()) == "sl";
}

}  // namespace

MainFrame::MainFrame(AppContext& context, UiPort& ui, MainFrameServices services)
    : ctx_(context), ui_(ui), services_(std::move(services)) {}

MainFrame::~MainFrame() = default;

fs::path MainFrame::documentFolder() const {
  return tender() ? ctx_.folders.tenderFilesDir : ctx_.folders.bidFilesDir;
}

void MainFrame::send(int message, int wParam, int lParam) {
  if (services_.menuMessage) services_.menuMessage(message, wParam, lParam);
}

// The callbacks capture this, so the window must not call them after the frame is gone; the second
// flag of designModeChanged is ignored.
MainFrameLink MainFrame::link() {
  MainFrameLink l;
  l.currentFileNameChanged = [this](const std::string& name) { currentFileName_ = name; };
  l.projectClosed = [this] {
    documentPdf_.clear();
    tenderFile_.clear();
  };
  l.designModeChanged = [this](bool on, bool) { designMode_ = on; };
  l.message = [this](int message, int wParam, int lParam) { send(message, wParam, lParam); };
  return l;
}

// Notices a window that closed itself and forgets it, its check views and the project attributes.
void MainFrame::dropClosedWindow() {
  if (child_ && child_->closed()) {
    checks_.reset();
    child_.reset();
    ctx_.prjAttri.reset();
  }
}

FrameState MainFrame::state() const {
  FrameState s;
  s.busy = ctx_.busy;
  s.projectWindowOpen = child() != nullptr;
  s.designMode = designMode_;
  s.generatedDocuments = generated_;
  s.currentDocumentPdf = documentPdf_;
  return s;
}

void MainFrame::create() {
  generated_ = 0;
  send(kMenuMessage, 0, tender() ? 0 : 1);
  // Only bid mode looks for a package to open at start; show opens it.
  if (!tender()) autoOpen_ = autoOpenPackage(ctx_.folders.tenderFilesDir, ctx_.folders.bidFilesDir);
}

// Returns true when there was nothing to open; an open that throws counts as failed, and busy is
// cleared either way.
bool MainFrame::show() {
  bool opened = true;
  if (autoOpen_) {
    try {
      opened = openPackage(*autoOpen_);
    } catch (const std::exception&) {
      opened = false;
    }
  }
  ctx_.busy = false;
  return opened;
}

void MainFrame::run(FrameCommand command) {
  dropClosedWindow();
  // A blocked command is dropped without a message.
  if (ctx_.busy && blockedWhileBusy(command)) return;
  try {
    using C = FrameCommand;
    switch (command) {
      case C::New: return newProject();
      case C::Open: return open();
      case C::Save: return save();
      case C::Close: return closeProject();
      case C::ImportPackage: return importPackage();
      case C::ExportPackage: return exportPackage();
      case C::InterfaceExport: return exportInterfaceFolder();
      case C::CalculationCheck: return check(true);
      case C::NormativeCheck: return check(false);
      case C::BatchPrint: return batchPrint();
      case C::EvaluationSettings: return evaluationSettings();
      case C::TabSettings: return tabSettings();
      case C::GenerateDocument: return generateDocument();
      case C::Burn: return burn();
      case C::BrowsePdf: return browsePdf();
      case C::NavigationPanel: return toggleNavigationPanel();
      case C::InterfaceImport:
        if (auto* w = child()) importInterfaceData(*w);
        return;
      case C::SpecialtyImport:
        if (auto* w = child()) importSpecialtyPdf(*w);
        return;
      case C::Exit: closeFrame(); return;
      default: return;  // the GUI's own (window arrangement, help, menu and column dialogs)
    }
  } catch (const VarnokError& e) {
    ui_.info(e.what(), "提示");
  } catch (const std::exception&) {
    // Exceptions not derived from std::exception leave run.
    ui_.info(kUnexpectedErrorMessage, "提示");
  }
  // Reached only after a caught error, since every case above returns; for a command that
  // succeeds, a closed window is dropped at the start of the next run.
  dropClosedWindow();
}

void MainFrame::freshProjectDir() {
  // The project folder is emptied and prepare is called again, so nothing of the previous project
  // stays.
  clearFolder(ctx_.folders.projectDir);
  ctx_.folders.prepare();
}

void MainFrame::newProject() {
  if (!frameCommandMayRun(FrameCommand::New, state(), ui_)) return;
  freshProjectDir();
  TPrjAttri attri;
  ctx_.prjAttri = attri;
  if (tender()) {
    // In tender mode the attributes come from a dialog; a missing hook or a cancel leaves no
    // project.
    if (!services_.newProjectAttributes || !services_.newProjectAttributes(attri)) {
      ctx_.prjAttri.reset();
      return;
    }
    if (openWindow(attri, "", true)) {
      send(kMenuMessage, 1, 0);
      statusPath_ = (ctx_.folders.tenderFilesDir / packageFileName(attri.ProjectName)).string();
    }
    return;
  }
  TenderIntake intake(ctx_.folders, ui_);
  tenderFile_.clear();
  const bool confirmed = services_.tenderIntake && services_.tenderIntake(intake, attri);
  // There is no package when the intake is cancelled or gives no path.
  const auto package = confirmed ? intake.packagePath() : std::nullopt;
  if (!package) {
    ctx_.prjAttri.reset();
    return;
  }
  // prjAttri takes the intake's attributes only now, and openPackage passes them on to
  // openUnpacked.
  ctx_.prjAttri = attri;
  openPackage(*package, true);
}

std::optional<fs::path> MainFrame::unpackDocument(const fs::path& document, const fs::path& folder) {
  // Works on a writable copy inside a folder that is wiped first, unpacked with the installation's
  // document password; BusConf.xml then names the delivered PDF and package. The PDF is recorded
  // even when the package is missing, and nullopt means the unpack failed or the package is not
  // there.
  deleteFolderTree(folder);
  fs::create_directories(folder);
  const fs::path copy = folder / document.filename();
  copyWritable(document, copy);
  if (!unpackPackage(copy, folder, documentPassword(ctx_.folders.exeDir))) return std::nullopt;
  const auto files = deliveredFiles(folder / kBusConfName);
  if (!files.pdf.empty()) documentPdf_ = folder / files.pdf;
  if (files.package.empty() || !isFile(folder / files.package)) return std::nullopt;
  return folder / files.package;
}

void MainFrame::open() {
  if (!frameCommandMayRun(FrameCommand::Open, state(), ui_)) return;
  const fs::path folder = documentFolder();
  fs::create_directories(folder);
  const std::string chosen = ui_.chooseOpenFile("打开", openFilter(tender()), folder.string());
  if (chosen.empty()) return;
  const fs::path file(chosen);
  // A fresh attribute set is made before the folder is cleared; each path that opens nothing
  // resets it.
  ctx_.prjAttri = TPrjAttri{};
  freshProjectDir();

  std::optional<fs::path> package;
  bool fromTenderFile = false;
  switch (openKind(file, tender())) {
    case OpenKind::TenderDocument:
      package = unpackDocument(file, ctx_.folders.projectDir / "招标文件");
      break;
    case OpenKind::BidDocument:
      package = unpackDocument(file, ctx_.folders.projectDir / "投标文件");
      break;
    case OpenKind::TenderFile: {
      const auto opened = openTenderFile(ctx_.folders, ui_, file);
      tenderFile_ = ctx_.folders.projectDir / "投标文件" / file.filename();
      fromTenderFile = true;
      // Without its package stream the file still goes on, and the project check refuses it.
      package = opened.packagePath.value_or(ctx_.folders.projectDir / "投标文件" / (file.stem().string() + ".QX"));
      break;
    }
    case OpenKind::Package:
      package = file;
      break;
    case OpenKind::Unsupported:
      ui_.info(kCannotOpenMessage, "提示");
      break;
  }
  // openKind is asked again: a plain package goes through openProjectPackage, which also refreshes
  // BusConf.xml in bid mode, while an unpacked document or a tender file goes straight to
  // openPackage.
  if (package && openKind(file, tender()) == OpenKind::Package) {
    openProjectPackage(*package);
  } else if (package) {
    openPackage(*package, fromTenderFile);
  } else {
    ctx_.prjAttri.reset();
    deleteFolderTree(ctx_.folders.scratchDir);
    statusPath_.clear();
  }
}

bool MainFrame::openProjectPackage(const fs::path& package) {
  if (!openPackage(package, false) || !child()) return false;
  if (!tender()) refreshBusConfFromPackage();
  return true;
}

bool MainFrame::openPackage(const fs::path& package, bool fromTenderFile) {
  const auto& f = ctx_.folders;
  // Removes the scratch folder on every exit, an exception included; it refers to ctx_'s folder,
  // which outlives the call.
  struct DropScratch {
    const fs::path& dir;
    ~DropScratch() { deleteFolderTree(dir); }
  } dropScratch{f.scratchDir};
  statusPath_ = package.string();
  // Cleared first so that copies from an earlier open do not linger.
  deleteFolderTree(f.scratchDir);
  fs::create_directories(f.scratchDir);
  fs::create_directories(f.workDir);
  // A package that cannot be copied or unpacked leaves no project file, which the check below
  // reports.
  if (isFile(package)) {
    const fs::path copy = f.scratchDir / package.filename();
    copyWritable(package, copy);
    // Project packages unpack without a password, unlike delivered documents.
    unpackPackage(copy, f.workDir, "");
  }
  // The description PDFs the package holds are copied up to the project folder, replacing earlier
  // ones.
  for (const char* name : {"招标说明.pdf", "投标说明.pdf", "投标函附录.pdf"})
    if (isFile(f.workDir / name)) fs::copy_file(f.workDir / name, f.projectDir / name, fs::copy_options::overwrite_existing);
  if (!isProjectXmlOfThisProgram(f.workDir / kProjectXmlName)) {
    ui_.info("不能打开此文件，可能是文件版本与制作软件不匹配！", "提示");
    ctx_.prjAttri.reset();
    clearFolder(f.workDir);
    return false;
  }
  // prjAttri holds the attributes the caller set (a fresh set from open, the intake's from
  // newProject); without any, a default set is used.
  return openUnpacked(ctx_.prjAttri.value_or(TPrjAttri{}), package, fromTenderFile, false);
}

bool MainFrame::versionAccepted() {
  const auto program = readVersionRecord(ctx_.folders.exeDir);
  const auto packaged = readVersionRecord(ctx_.folders.workDir);
  const auto match = compareVersions(program, packaged);
  // An identical version opens silently; otherwise the dialog is shown, and only a compatible
  // version goes on.
  if (match == VersionMatch::Same) return true;
  const auto text = versionDialogText(program, packaged, match);
  if (services_.showVersion)
    services_.showVersion(text);
  else
    ui_.info(text.link, text.caption);
  return match == VersionMatch::Compatible;
}

bool MainFrame::acceptAttributeFile(TPrjAttri& attri) {
  // The file is read into a copy, so attri stays unchanged on every refusal.
  TPrjAttri stored = attri;
  if (!readAttributeFile(ctx_.folders.workDir / kAttributeFileName, stored)) return false;
  // A missing hook or a cancelled prompt refuses without a message; the password must match
  // exactly.
  const auto typed = services_.askPassword ? services_.askPassword() : std::nullopt;
  if (!typed) return false;
  if (*typed != stored.ProjectPassword) {
    ui_.info("请输入正确的密码！", "提示");
    return false;
  }
  if (!tender()) {
    // The stamp of a bid carries five ";"-separated parts, the pricing software's code first.
    const std::string& stamp = stored.MachineStamp;
    // Four ';' make five parts: "A;B;C;D;E" gives code A, while "A;B" gives an empty code.
    const bool fiveParts = std::count(stamp.begin(), stamp.end(), ';') == 4;
    stored.PricingSoftwareCode = fiveParts ? stamp.substr(0, stamp.find(';')) : std::string();
  }
  readInfoIni(ctx_.folders.workDir, stored);
  attri = std::move(stored);
  return true;
}

bool MainFrame::openWindow(const TPrjAttri& attri, const std::string& fileName, bool isNew) {
  // Copied so that moving them into the window leaves services_ with its hooks for the next one.
  auto hooks = services_.sessionHooks;
  // Check views of the previous window are dropped before the new one opens.
  checks_.reset();
  child_ = TfrmChild::open(ctx_, ui_, {attri, fileName, isNew}, designMode_, link(), std::move(hooks));
  if (!child_) ctx_.prjAttri.reset();
  return child_ != nullptr;
}

// Steps 8 and 9 of Open on an unpacked working folder; alwaysBid sends the bid profile in either mode.
bool MainFrame::openUnpacked(TPrjAttri attri, const fs::path& package, bool fromTenderFile, bool alwaysBid) {
  // The checks run in this order and stop at the first failure: version, presence of the attribute
  // file, password.
  const auto& f = ctx_.folders;
  // A project that did not open leaves nothing behind: its files would otherwise go into the
  // next imported package, and a refused password must not leave the project readable.
  const auto refuse = [&f, this] {
    ctx_.prjAttri.reset();
    clearFolder(f.workDir);
    return false;
  };
  if (!versionAccepted() || !isFile(f.workDir / kAttributeFileName) || !acceptAttributeFile(attri)) return refuse();
  const std::string base = package.stem().string();
  if (!openWindow(attri, base, false)) return refuse();
  // A tender project ends here; import passes alwaysBid and goes on to the bid steps and menu
  // message.
  if (tender() && !alwaysBid) {
    send(kMenuMessage, 1, 0);
    return true;
  }
  if (!tender() && !fromTenderFile) {
    const fs::path kept = f.bidFilesDir / (base + ".QX");
    std::error_code ec;
    // A bid opened from elsewhere keeps a copy, named after the package, in the bid folder;
    // opening that very file skips copying it onto itself.
    if (!fs::exists(kept, ec) || !fs::equivalent(kept, package, ec)) {
      fs::create_directories(f.bidFilesDir);
      copyWritable(package, kept);
    }
  }
  send(kMenuMessage, 1, 1);
  return true;
}

// The tender a bid package was made from is recorded in the package's Version.ini (the intake
// wrote it into the installation's, which every save packs): BusConf.xml takes it over, and the
// installation's Version.ini records it again without giving up its own version numbers.
void MainFrame::refreshBusConfFromPackage() {
  const IniFile packaged(ctx_.folders.workDir / kVersionFile);
  // A package without ZBFileInfo changes nothing; otherwise only these three keys are rewritten in
  // the installation's Version.ini.
  if (!packaged.hasSection(kTenderInfoSection)) return;
  const std::string version = packaged.readString(kTenderInfoSection, "Version");
  const std::string id = packaged.readString(kTenderInfoSection, "ProjectID");
  const std::string name = packaged.readString(kTenderInfoSection, "ProjectName");
  writeBusConfIdentity(ctx_.folders.exeDir, version, id, name);
  IniFile installed(ctx_.folders.exeDir / kVersionFile);
  installed.writeString(kTenderInfoSection, "Version", version);
  installed.writeString(kTenderInfoSection, "ProjectID", id);
  installed.writeString(kTenderInfoSection, "ProjectName", name);
  installed.save();
}

void MainFrame::importPackage() {
  if (!frameCommandMayRun(FrameCommand::ImportPackage, state(), ui_)) return;
  const std::string chosen = ui_.chooseOpenFile("导入标书", kPackageFilter, ctx_.folders.bidFilesDir.string());
  // The status path is set even when the choice is empty.
  statusPath_ = chosen;
  if (chosen.empty()) return;
  // No project is open: whatever the working folder still holds is not part of this package.
  clearFolder(ctx_.folders.workDir);
  fs::create_directories(ctx_.folders.workDir);
  // The unpack result is not checked; a failed unpack leaves no attribute file, which openUnpacked
  // then refuses.
  unpackPackage(chosen, ctx_.folders.workDir, "");
  if (!ctx_.prjAttri) ctx_.prjAttri = TPrjAttri{};
  openUnpacked(*ctx_.prjAttri, chosen, false, true);
}

void MainFrame::save() {
  if (!frameCommandMayRun(FrameCommand::Save, state(), ui_)) return;
  const fs::path folder = documentFolder();
  fs::create_directories(folder);
  // The suggested name is the window's file name plus .QX; blanks around the choice are trimmed.
  const std::string chosen =
      trimmedText(ui_.chooseSaveFile("保存", "QX文件(*.QX)|*.QX", folder.string(), child_->fileName() + ".QX"));
  if (chosen.empty()) return;
  // Timing starts after the dialog and covers the working-folder save and the copy.
  const auto started = std::chrono::steady_clock::now();
  if (!child_->saveWorkingFolder()) return;
  // The packed project is expected under kPackageTempName; when it is missing, the save ends
  // without a message.
  const fs::path packed = ctx_.folders.projectDir / TfrmChild::kPackageTempName;
  if (!isFile(packed)) return;
  fs::copy_file(packed, chosen, fs::copy_options::overwrite_existing);
  fs::remove(packed);
  statusPath_ = chosen;
  if (services_.projectSaved) services_.projectSaved();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ui_.info(saveDoneMessage(elapsed.count()), "提示");
}

void MainFrame::closeProject() {
  if (!frameCommandMayRun(FrameCommand::Close, state(), ui_)) return;
  // The user may refuse the close; the drop then keeps the window, because it is not closed.
  child_->close();
  dropClosedWindow();
}

void MainFrame::exportPackage() {
  if (!frameCommandMayRun(FrameCommand::ExportPackage, state(), ui_)) return;
  child_->attributes().GeneratingMark.clear();
  // The working folder is saved before the file dialog, so it stays saved even when the dialog is
  // cancelled.
  if (!child_->saveWorkingFolder()) return;
  fs::create_directories(ctx_.folders.bidFilesDir);
  std::string chosen = ui_.chooseSaveFile("导出标书", "*.QX|*.QX", ctx_.folders.bidFilesDir.string(), "");
  if (chosen.empty()) return;
  fs::path target(chosen);
  // An extension is added only when there is none: "bid" becomes bid.QX, while "bid.zip" stays.
  if (!target.has_extension()) target += ".QX";
  std::error_code ec;
  if (fs::exists(target, ec) && ui_.askYesNo("文件已存在，要覆盖吗？", "提示") != DialogResult::Yes) return;
  const fs::path packed = ctx_.folders.projectDir / TfrmChild::kPackageTempName;
  fs::copy_file(packed, target, fs::copy_options::overwrite_existing);
  fs::remove(packed);
  ui_.info("导出标书成功！", "提示");
}

void MainFrame::exportInterfaceFolder() {
  if (!frameCommandMayRun(FrameCommand::InterfaceExport, state(), ui_)) return;
  runExportTenderListsCommand(*child_);
}

void MainFrame::check(bool calculation) {
  if (!frameCommandMayRun(calculation ? FrameCommand::CalculationCheck : FrameCommand::NormativeCheck, state(), ui_))
    return;
  ui_.busyShow("初始化相应配置...", 100);
  // Closes the busy dialog on every exit, including a throw from the checks.
  struct CloseBusy {
    UiPort& ui;
    ~CloseBusy() { ui.busyClose(); }
  } closeBusy{ui_};
  ui_.busyStep(1);
  ui_.busyStep(1);
  // There is one ProjectChecks per window: openWindow and dropClosedWindow reset it.
  if (!checks_) checks_ = std::make_unique<ProjectChecks>(ctx_, ui_);
  // showChecks runs only when open returned a view.
  if (auto* view = checks_->open(*child_, calculation); view && services_.showChecks) services_.showChecks(*view);
}

void MainFrame::batchPrint() {
  if (!frameCommandMayRun(FrameCommand::BatchPrint, state(), ui_)) return;
  child_->CommitGrids(true, {});
  if (services_.batchPrint) services_.batchPrint(*child_, generated_);
}

void MainFrame::printReport(const std::string& report, bool tenderSet) {
  // Called outside run, so it drops a closed window itself and does nothing without one.
  dropClosedWindow();
  if (!child_) return;
  child_->CommitGrids(true, {});
  if (services_.printReport)
    services_.printReport(*child_, report, tenderSet, reportMenuOutputMode(ctx_.settings.ShowReportPDF));
}

void MainFrame::evaluationSettings() {
  if (!frameCommandMayRun(FrameCommand::EvaluationSettings, state(), ui_)) return;
  // A negative current sub-project index is passed as 0.
  runEvaluationSettings(*child_, child_->subProjects(), std::max(child_->currentSubProject(), 0),
                        services_.evaluationDialog);
}

void MainFrame::tabSettings() {
  if (!frameCommandMayRun(FrameCommand::TabSettings, state(), ui_)) return;
  // The window configuration is reapplied only when the hook returns true.
  if (services_.tabSettings && services_.tabSettings(*child_)) child_->applyWindowConfiguration();
}

void MainFrame::generateDocument() {
  if (!frameCommandMayRun(FrameCommand::GenerateDocument, state(), ui_)) return;
  // Qualified with varnok:: because the member function has the same name.
  const auto out = varnok::generateDocument(ctx_, ui_, *child_, {services_.assembleDocument, {}, {}});
  // The assembly's PDF is the current document PDF even when the archive failed afterwards.
  if (!out.pdf.empty()) documentPdf_ = out.pdf;
  // A started generation counts toward generated_, which state reports, and points the status path
  // at its package.
  if (out.started) {
    statusPath_ = out.package.string();
    ++generated_;
  }
}

void MainFrame::burn() {
  if (!frameCommandMayRun(FrameCommand::Burn, state(), ui_)) return;
  child_->CommitGrids(true, {});
  if (services_.burn) services_.burn(*child_);
}

void MainFrame::browsePdf() {
  if (!frameCommandMayRun(FrameCommand::BrowsePdf, state(), ui_)) return;
  if (services_.showPdf) services_.showPdf(documentPdf_);
}

void MainFrame::toggleNavigationPanel() {
  if (!frameCommandMayRun(FrameCommand::NavigationPanel, state(), ui_)) return;
  child_->setNavigationPanelVisible(!child_->navigationPanelVisible());
}

bool MainFrame::closeFrame() {
  // A busy program cannot close; the Exit command ignores this result.
  if (!mayCloseFrame(ctx_.busy)) return false;
  // The window's close query first: unsaved work is saved or given up by the user, and Cancel
  // keeps the program running.
  if (child() && !child_->close()) return false;
  // After the window has closed, everything the project left in the project folder is cleared.
  checks_.reset();
  child_.reset();
  ctx_.prjAttri.reset();
  clearFolder(ctx_.folders.projectDir);
  return true;
}

}  // namespace varnok
