/*
 * Drives MainFrame through FrameCommand runs, with a ScriptedUi for dialogs and scripted
 * MainFrameServices for the password prompt, PDF viewer, check window and menu messages. The tests
 * cover creating, saving, closing and reopening a project package, refusing wrong passwords,
 * foreign files and mismatched versions, importing and exporting bid packages, opening a bid
 * package and a tender document, the busy flag, and commands that need an open project. The
 * fixture helpers start the frame in tender or bid mode, fill the required basic-information rows,
 * and produce a saved and closed tender package for later tests. Status texts and recorded menu
 * messages are checked after each step.
 */
#include "window/main_frame.h"

#include <gtest/gtest.h>

#include <deque>

#include "package/archive.h"
#include "package/attribute_file.h"
#include "package/working_folder.h"
#include "session_test_support.h"
#include "shell/archive_passwords.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUi::Kind;

class MainFrameTest : public SessionTest {
 protected:
  // Each prompt takes the front answer, and nullopt stands for a cancelled prompt. An unscripted
  // prompt fails the test and is treated as cancelled.
  std::deque<std::optional<std::string>> passwords;  // answers of the password prompt
  // Only kMenuMessage is recorded, with its two parameters.
  std::vector<std::string> menu;                     // "500:1,0" and the like
  std::vector<fs::path> shownPdfs;
  std::vector<TCheckWindowModel*> shownChecks;
  std::unique_ptr<MainFrame> mf;

  MainFrameServices services() {
    MainFrameServices s;
    // Accepts the new-project form with fixed values. "pw" is the password later answered when the
    // package is opened again.
    s.newProjectAttributes = [](TPrjAttri& a) {
      a.ProjectName = "引水工程";
      a.CompanyName = "建设单位";
      a.ProjectPassword = "pw";
      a.ListLockPassword = "lock";
      return true;
    };
    s.askPassword = [this]() -> std::optional<std::string> {
      EXPECT_FALSE(passwords.empty()) << "password prompt not scripted";
      if (passwords.empty()) return std::nullopt;
      auto p = passwords.front();
      passwords.pop_front();
      return p;
    };
    s.showPdf = [this](const fs::path& pdf) { shownPdfs.push_back(pdf); };
    s.showChecks = [this](TCheckWindowModel& view) { shownChecks.push_back(&view); };
    s.menuMessage = [this](int m, int wp, int lp) {
      if (m == kMenuMessage) menu.push_back("500:" + std::to_string(wp) + "," + std::to_string(lp));
    };
    return s;
  }
  MainFrame& start(bool tender) {
    install(tender);
    mf = std::make_unique<MainFrame>(ctx, ui, services());
    // create runs before show, and show must report success.
    mf->create();
    EXPECT_TRUE(mf->show());
    return *mf;
  }

  // Basic-information rows of the open window by field name.
  std::string infoCell(int row, std::string_view field) {
    // Reads the row's cell in the column that the binding maps the field name to.
    auto* c = mf->child();
    return c->grid("DataViewjbxx").cell(row, c->bindingOf("DataViewjbxx")->fieldPosition(field));
  }
  void setInfoCell(int row, std::string_view field, const std::string& text) {
    auto* c = mf->child();
    c->grid("DataViewjbxx").setCell(row, c->bindingOf("DataViewjbxx")->fieldPosition(field), text);
  }
  // Fills the mode's required rows; the first gets `first`, which names it by its reference.
  std::string fillRequiredInfo(const std::string& first) {
    std::string reference;
    const std::string side = mf->child()->tender() ? "招标" : "投标";
    for (int r = 0; r < mf->child()->grid("DataViewjbxx").rowCount(); ++r) {
      // Skips rows that are not required on this window's side and rows that already have content.
      if (infoCell(r, "必填项") != side || !infoCell(r, "内容").empty()) continue;
      setInfoCell(r, "内容", reference.empty() ? first : "x");
      // Only the first row filled sets the reference, so later rows get "x".
      if (reference.empty()) reference = infoCell(r, "引用号");
    }
    return reference;
  }
  std::string infoContent(const std::string& reference) {
    for (int r = 0; r < mf->child()->grid("DataViewjbxx").rowCount(); ++r)
      if (infoCell(r, "引用号") == reference) return infoCell(r, "内容");
    // An unmatched reference yields a text no row holds, so comparisons with it fail visibly.
    return "(no row)";
  }

  // A new tender project saved as a package in the tender folder and closed again; the reference
  // of the basic-information row that holds "保存的内容".
  fs::path savedPackage(std::string* reference = nullptr) {
    start(true);
    mf->run(FrameCommand::New);
    EXPECT_NE(mf->child(), nullptr);
    const std::string ref = fillRequiredInfo("保存的内容");
    if (reference) *reference = ref;
    const fs::path package = ctx.folders.tenderFilesDir / "引水工程.QX";
    ui.answerSaveFile(package.string());
    mf->run(FrameCommand::Save);
    // Answers No to the save question that closing asks.
    ui.answerYesNoCancel(DialogResult::No);
    mf->run(FrameCommand::Close);
    EXPECT_EQ(mf->child(), nullptr);
    // Clears the recorded dialogs and menu messages so each test starts with only its own.
    ui.clear();
    menu.clear();
    return package;
  }
  void setProgramVersion(const std::string& version) {
    // VersionNo in Version.ini is the program version the open check compares with the package's.
    IniFile ini(ctx.folders.exeDir / "Version.ini");
    ini.writeString("SoftVersion", "VersionNo", version);
    ini.save();
  }
};

TEST_F(MainFrameTest, NewTenderProjectSavesClosesAndOpensAgainIntact) {
  start(true);
  // With no project, the menu message is 0,0. After New it becomes 1,0, and it returns to 0,0 on
  // Close.
  EXPECT_EQ(menu, std::vector<std::string>{"500:0,0"});
  mf->run(FrameCommand::New);
  ASSERT_NE(mf->child(), nullptr);
  EXPECT_EQ(menu.back(), "500:1,0");
  // New already sets the status path to the tender folder, the project name and .QX.
  EXPECT_EQ(mf->statusPath(), (ctx.folders.tenderFilesDir / "引水工程.QX").string());
  EXPECT_EQ(mf->statusMode(), "当前状态：【招标】");
  const std::string reference = fillRequiredInfo("保存的内容");
  ASSERT_FALSE(reference.empty());

  const fs::path package = home.path() / "elsewhere.QX";
  ui.answerSaveFile(package.string());
  mf->run(FrameCommand::Save);
  const auto saveDialogs = ui.events(Kind::ChooseSaveFile);
  ASSERT_EQ(saveDialogs.size(), 1u);
  EXPECT_EQ(saveDialogs[0].caption, "QX文件(*.QX)|*.QX");
  EXPECT_EQ(saveDialogs[0].dir, ctx.folders.tenderFilesDir.string());
  // The save dialog suggests the window's file name with .QX, in the tender folder.
  EXPECT_EQ(saveDialogs[0].name, mf->child()->fileName() + ".QX");
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].rfind("工程保存成功！耗时:", 0), 0u) << ui.messages()[0];
  EXPECT_TRUE(fs::is_regular_file(package));
  // The temporary package in the project folder is removed after saving.
  EXPECT_FALSE(fs::exists(ctx.folders.projectDir / TfrmChild::kPackageTempName));

  ui.answerYesNoCancel(DialogResult::No);
  mf->run(FrameCommand::Close);
  EXPECT_EQ(mf->child(), nullptr);
  // Closing drops the project attributes.
  EXPECT_FALSE(ctx.prjAttri.has_value());
  EXPECT_EQ(menu.back(), "500:0,0");

  ui.clear();
  ui.answerOpenFile(package.string());
  passwords.push_back("pw");
  mf->run(FrameCommand::Open);
  ASSERT_NE(mf->child(), nullptr) << ::testing::PrintToString(ui.messages());
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(ui.events(Kind::ChooseOpenFile)[0].caption, "QX文件（*.zbs;*.QX）|*.zbs;*.QX");
  EXPECT_EQ(menu.back(), "500:1,0");
  EXPECT_EQ(mf->statusPath(), package.string());
  // After opening, the file name comes from the opened package, not from the project name.
  EXPECT_EQ(mf->child()->fileName(), "elsewhere");
  EXPECT_EQ(ctx.prjAttri->ProjectName, "引水工程");
  EXPECT_EQ(ctx.prjAttri->CompanyName, "建设单位");
  EXPECT_EQ(ctx.prjAttri->ListLockPassword, "lock");
  // Basis comes back as "2018" although newProjectAttributes never set it.
  EXPECT_EQ(ctx.prjAttri->Basis, "2018");
  EXPECT_EQ(infoContent(reference), "保存的内容");
  // The scratch folder is removed once the open finishes.
  EXPECT_FALSE(fs::exists(ctx.folders.scratchDir));

  // A second project is refused while this one is open.
  ui.clear();
  mf->run(FrameCommand::Open);
  mf->run(FrameCommand::New);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"只能对一个工程进行操作！", "只能对一个工程进行操作！"}));
}

TEST_F(MainFrameTest, OpenRefusesWrongPasswordCancelAndForeignFiles) {
  const fs::path package = savedPackage();

  ui.answerOpenFile(package.string());
  passwords.push_back("wrong");
  // A wrong password shows a message, opens nothing and leaves no attributes or working files
  // behind.
  mf->run(FrameCommand::Open);
  EXPECT_EQ(mf->child(), nullptr);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"请输入正确的密码！"});
  EXPECT_FALSE(ctx.prjAttri.has_value());
  EXPECT_FALSE(fs::exists(ctx.folders.scratchDir));
  // Nothing of the refused project stays readable in the working folder.
  EXPECT_TRUE(fs::is_empty(ctx.folders.workDir));

  ui.clear();
  ui.answerOpenFile(package.string());
  passwords.push_back(std::nullopt);  // prompt cancelled
  mf->run(FrameCommand::Open);
  EXPECT_EQ(mf->child(), nullptr);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_TRUE(fs::is_empty(ctx.folders.workDir));

  ui.clear();
  const fs::path other = home.path() / "note.txt";
  writeBytes(other, "x");
  ui.answerOpenFile(other.string());
  mf->run(FrameCommand::Open);
  // A file that is not a package gets its own refusal message.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"不能打开此文件！"});

  // A package of another program: its project file does not say "sl".
  ui.clear();
  const fs::path foreignDir = home.path() / "foreign";
  fs::create_directories(foreignDir);
  writeBytes(foreignDir / "ATemp.xml", "<?xml version=\"1.0\"?><bus prjtype=\"other\"/>");
  const fs::path foreign = home.path() / "foreign.QX";
  ASSERT_TRUE(packWorkingFolder(foreignDir, foreign, "", true, ctx.settings).ok);
  // The open starts from an empty working folder.
  clearFolder(ctx.folders.workDir);
  ui.answerOpenFile(foreign.string());
  mf->run(FrameCommand::Open);
  EXPECT_EQ(mf->child(), nullptr);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"不能打开此文件，可能是文件版本与制作软件不匹配！"});
  // The status path shows the refused file, and no menu message is sent.
  EXPECT_EQ(mf->statusPath(), foreign.string());
  EXPECT_TRUE(menu.empty());
}

TEST_F(MainFrameTest, VersionCheckRefusesWarnsOrPassesQuietly) {
  const fs::path package = savedPackage();  // made with version 1.0.0.1
  struct Case {
    const char* programVersion;
    const char* message;  // empty: none
    bool opens;
  };
  // The package was saved with 1.0.0.1. A program with the same first three parts warns if it is
  // older and is silent if it is newer. A different third part, or a version with three parts, is
  // refused.
  const Case cases[] = {
      {"1.0.0.0", "当前版本不一致,但可以兼容使用，建议更新", true},          // older program, same first three
      {"1.0.0.7", "", true},                                              // newer program
      {"1.0.1.1", "主程序版本与文件版本不一致，请下载相应的程序打开此文件", false},  // third part differs
      {"1.0.0", "主程序版本与文件版本不一致，请下载相应的程序打开此文件", false},    // three parts only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.programVersion);
    setProgramVersion(c.programVersion);
    ui.clear();
    ui.answerOpenFile(package.string());
    // A password is queued only for cases that open. A refused version must stop before the
    // prompt, since an unscripted prompt fails the test.
    if (c.opens) passwords.push_back("pw");
    mf->run(FrameCommand::Open);
    EXPECT_EQ(mf->child() != nullptr, c.opens);
    const std::string expected = c.message;
    EXPECT_EQ(ui.messages(), expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    if (!ui.messages().empty()) {
      // The version message is an info dialog with this caption.
      EXPECT_EQ(ui.events(Kind::Info)[0].caption, "文件版本提示");
    }
    if (mf->child()) {
      ui.answerYesNoCancel(DialogResult::No);
      mf->run(FrameCommand::Close);
      ASSERT_EQ(mf->child(), nullptr);
    }
  }
}

TEST_F(MainFrameTest, ImportAndExportPackage) {
  const fs::path package = savedPackage();

  // A file left in the working folder (say by a crash) does not join the imported project.
  fs::create_directories(ctx.folders.workDir);
  writeBytes(ctx.folders.workDir / "招标说明.pdf", "stale");
  ui.answerOpenFile(package.string());
  passwords.push_back("pw");
  mf->run(FrameCommand::ImportPackage);
  ASSERT_NE(mf->child(), nullptr) << ::testing::PrintToString(ui.messages());
  // The stale file is removed from the working folder before the package is unpacked.
  EXPECT_FALSE(fs::exists(ctx.folders.workDir / "招标说明.pdf"));
  const auto dialogs = ui.events(Kind::ChooseOpenFile);
  EXPECT_EQ(dialogs[0].caption, "(*.QX)|*.QX");
  // Import opens its dialog in the bid folder and filters on .QX.
  EXPECT_EQ(dialogs[0].dir, ctx.folders.bidFilesDir.string());
  EXPECT_EQ(menu.back(), "500:1,1");  // the bid profile in either mode
  EXPECT_EQ(mf->statusPath(), package.string());

  ui.clear();
  mf->run(FrameCommand::ImportPackage);
  // A second import is refused while a project is open.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"请关闭当前工程后，再导入标书"});

  // Set so the test can see that the export clears it.
  ctx.prjAttri->GeneratingMark = "generated";
  ui.clear();
  const fs::path exported = ctx.folders.bidFilesDir / "导出";
  ui.answerSaveFile(exported.string());
  mf->run(FrameCommand::ExportPackage);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"导出标书成功！"});
  // The chosen name has no extension, and .QX is appended.
  EXPECT_TRUE(fs::is_regular_file(exported.string() + ".QX"));
  EXPECT_TRUE(ctx.prjAttri->GeneratingMark.empty());
  EXPECT_FALSE(fs::exists(ctx.folders.projectDir / TfrmChild::kPackageTempName));

  // An existing file is overwritten only on Yes.
  ui.clear();
  writeBytes(exported.string() + ".QX", "old");
  ui.answerSaveFile(exported.string() + ".QX");
  ui.answerYesNo(DialogResult::No);
  mf->run(FrameCommand::ExportPackage);
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"文件已存在，要覆盖吗？"});
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(readBytes(exported.string() + ".QX"), "old");
  ui.answerSaveFile(exported.string() + ".QX");
  ui.answerYesNo(DialogResult::Yes);
  mf->run(FrameCommand::ExportPackage);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"导出标书成功！"});
  EXPECT_NE(readBytes(exported.string() + ".QX"), "old");

  // A package that cannot be made ends the export after its message, before any file dialog.
  ui.clear();
  // A directory placed where the temporary package goes makes packing fail. The failure message is
  // shown and no save dialog opens.
  fs::create_directories(ctx.folders.projectDir / TfrmChild::kPackageTempName / "in-the-way");
  mf->run(FrameCommand::ExportPackage);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"压缩文件失败"});
  EXPECT_TRUE(ui.events(Kind::ChooseSaveFile).empty());
}

TEST_F(MainFrameTest, BidOpenKeepsACopyAndRefreshesTheDescriptorFromTheTender) {
  install(false);
  // A bid package whose installation had recorded its tender at intake.
  IniFile version(ctx.folders.exeDir / "Version.ini");
  // The ZBFileInfo entries describe the tender this bid installation was built from.
  version.writeString("ZBFileInfo", "Version", "3");
  version.writeString("ZBFileInfo", "ProjectID", "ID-9");
  version.writeString("ZBFileInfo", "ProjectName", "招标项目");
  version.save();
  mf = std::make_unique<MainFrame>(ctx, ui, services());
  mf->create();
  ASSERT_TRUE(mf->show());
  // The bid window is opened directly to fill and write its working folder, which is then packed
  // by hand.
  w = TfrmChild::open(ctx, ui, {attributes("投标工程"), "", true}, false, {}, {});
  ASSERT_NE(w, nullptr);
  ctx.prjAttri->ProjectPassword = "pw";
  fillRequired();
  w->writeWorkingFolder();
  // The stamp a bid save records, in the form of the pricing software's five parts.
  TPrjAttri stamped = *ctx.prjAttri;
  stamped.MachineStamp = "CODE;b;c;d;e";
  // The working folder's attribute file is overwritten with the stamped copy before packing.
  writeAttributeFile(ctx.folders.workDir / kAttributeFileName, stamped);
  const fs::path package = home.path() / "投标工程.QX";
  ASSERT_TRUE(packWorkingFolder(ctx.folders.workDir, package, "", false, ctx.settings).ok);
  w.reset();
  ctx.prjAttri.reset();
  clearFolder(ctx.folders.projectDir);
  fs::remove(ctx.folders.exeDir / "Version.ini");
  // The bundled Version.ini is restored before the open. The checks below expect ID-9 in it again
  // afterwards, together with the program's VersionNo 1.0.0.1.
  fs::copy_file(bundledInstallation() / "Version.ini", ctx.folders.exeDir / "Version.ini");

  ui.answerOpenFile(package.string());
  passwords.push_back("pw");
  mf->run(FrameCommand::Open);
  ASSERT_NE(mf->child(), nullptr) << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(ui.events(Kind::ChooseOpenFile)[0].caption, "QX文件（*.tbs;*.QX）|*.tbs;*.QX");
  EXPECT_EQ(menu.back(), "500:1,1");
  // The code is the first semicolon-separated part of the stamp.
  EXPECT_EQ(ctx.prjAttri->PricingSoftwareCode, "CODE");
  // Opening a bid package keeps a copy of it in the bid folder.
  EXPECT_TRUE(fs::is_regular_file(ctx.folders.bidFilesDir / "投标工程.QX"));
  const std::string busConf = readBytes(ctx.folders.exeDir / "BusConf.xml");
  EXPECT_NE(busConf.find("prjid=\"ID-9\""), std::string::npos) << busConf;
  EXPECT_NE(busConf.find("prjversion=\"3\""), std::string::npos) << busConf;
  const IniFile installed(ctx.folders.exeDir / "Version.ini");
  EXPECT_EQ(installed.readString("ZBFileInfo", "ProjectID"), "ID-9");
  EXPECT_EQ(installed.readString("SoftVersion", "VersionNo"), "1.0.0.1");
  EXPECT_EQ(mf->statusMode(), "当前状态：【投标】");
}

TEST_F(MainFrameTest, TenderDocumentOpensThePackageItNamesAndRemembersItsPdf) {
  const fs::path package = savedPackage();
  const fs::path pdf = home.path() / "doc.pdf";
  writeBytes(pdf, "%PDF-1.4");
  // The descriptor names the package and the PDF; a name leading out of the folder names nothing.
  const auto document = [&](const std::string& packageName, const std::string& file) {
    const fs::path busConf = home.path() / "BusConf.xml";
    writeBytes(busConf, "<?xml version=\"1.0\"?><bus><files count=\"2\"><file name=\"" + packageName +
                            "\" type=\".QX\"/><file name=\"doc.pdf\" type=\".pdf\"/></files></bus>");
    ZipWriteOptions options;
    // Tender documents are zipped with a password derived from the installation folder.
    options.password = documentPassword(ctx.folders.exeDir);
    const fs::path zbs = home.path() / file;
    EXPECT_TRUE(packFiles(zbs, {{busConf, "BusConf.xml"}, {package, "引水工程.QX"}, {pdf, "doc.pdf"}}, options).ok);
    return zbs;
  };

  // A package name leading out of the folder opens nothing and shows no message.
  ui.answerOpenFile(document("../引水工程.QX", "bad.zbs").string());
  mf->run(FrameCommand::Open);
  EXPECT_EQ(mf->child(), nullptr);
  EXPECT_TRUE(ui.messages().empty());

  ui.answerOpenFile(document("引水工程.QX", "good.zbs").string());
  passwords.push_back("pw");
  mf->run(FrameCommand::Open);
  ASSERT_NE(mf->child(), nullptr) << ::testing::PrintToString(ui.messages());
  // The document is unpacked into this folder of the project folder, and the status path points at
  // the extracted package.
  const fs::path folder = ctx.folders.projectDir / "招标文件";
  EXPECT_EQ(mf->currentDocumentPdf(), folder / "doc.pdf");
  EXPECT_EQ(mf->statusPath(), (folder / "引水工程.QX").string());
  EXPECT_EQ(menu.back(), "500:1,0");

  // Browsing shows that PDF; closing the project forgets it.
  mf->run(FrameCommand::BrowsePdf);
  EXPECT_EQ(shownPdfs, std::vector<fs::path>{folder / "doc.pdf"});
  ui.clear();
  ui.answerYesNoCancel(DialogResult::No);
  mf->run(FrameCommand::Close);
  // After Close, the remembered PDF is gone, so browsing reports it missing.
  mf->run(FrameCommand::BrowsePdf);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"PDF文件不存在！"});
  EXPECT_TRUE(mf->currentDocumentPdf().empty());
}

TEST_F(MainFrameTest, BusyFlagBlocksCommandsAndClosing) {
  start(true);
  mf->run(FrameCommand::New);
  ASSERT_NE(mf->child(), nullptr);
  ui.clear();
  ctx.busy = true;
  // While busy, every command is ignored without any dialog, the project stays open, and closing
  // the frame is refused.
  for (auto c : {FrameCommand::New, FrameCommand::Open, FrameCommand::Save, FrameCommand::Close, FrameCommand::Exit,
                 FrameCommand::CalculationCheck, FrameCommand::NormativeCheck,
                 FrameCommand::EvaluationSettings, FrameCommand::InterfaceExport, FrameCommand::Burn,
                 FrameCommand::BatchPrint})
    mf->run(c);
  EXPECT_TRUE(ui.events().empty()) << ::testing::PrintToString(ui.events());
  EXPECT_NE(mf->child(), nullptr);
  EXPECT_FALSE(mf->closeFrame());
  ctx.busy = false;
  // Closing the program asks the project window first; Cancel keeps both open.
  ui.answerYesNoCancel(DialogResult::Cancel);
  EXPECT_FALSE(mf->closeFrame());
  EXPECT_NE(mf->child(), nullptr);
  // The question names the window's caption.
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"是否保存 [" + mf->child()->caption() + "] 工程？"});
  ui.answerYesNoCancel(DialogResult::No);
  EXPECT_TRUE(mf->closeFrame());
  EXPECT_EQ(mf->child(), nullptr);
}

TEST_F(MainFrameTest, CommandsWithoutProjectOrPreconditionSayWhy) {
  start(true);
  struct Case {
    FrameCommand command;
    const char* message;  // empty: nothing is shown
  };
  // Each command is tried with no project open. Some explain why with a message, and the others do
  // nothing.
  const Case withoutProject[] = {
      {FrameCommand::CalculationCheck, "请首先打开工程项目，才能进行检查!"},
      {FrameCommand::NormativeCheck, "请首先打开工程项目，才能进行检查!"},
      {FrameCommand::EvaluationSettings, "请首先打开工程项目，才能进行详细评审设置"},
      {FrameCommand::BrowsePdf, "PDF文件不存在！"},
      {FrameCommand::Save, ""},
      {FrameCommand::ExportPackage, ""},
      {FrameCommand::TabSettings, ""},
      {FrameCommand::Burn, ""},
  };
  for (const auto& c : withoutProject) {
    ui.clear();
    mf->run(c.command);
    const std::string m = c.message;
    EXPECT_EQ(ui.messages(), m.empty() ? std::vector<std::string>{} : std::vector<std::string>{m}) << m;
  }

  mf->run(FrameCommand::New);
  ASSERT_NE(mf->child(), nullptr);
  ui.clear();
  mf->run(FrameCommand::TabSettings);
  mf->run(FrameCommand::Burn);
  // In a newly created tender project, both commands are refused for their preconditions. Exactly
  // one of the two messages is shown as a warning with this caption.
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"不处于二次开发状态下，不能进行列设置！", "请检查是否已经生成标书！"}));
  ASSERT_EQ(ui.events(Kind::Warning).size(), 1u);
  EXPECT_EQ(ui.events(Kind::Warning)[0].caption, "警告");

  // The checks show the busy window around the check view, which opens bound to the project
  // window in the command's mode; the frame keeps one view and re-opens it for the other mode.
  ui.clear();
  mf->run(FrameCommand::NormativeCheck);
  const auto busy = ui.events(Kind::BusyShow);
  ASSERT_FALSE(busy.empty());
  EXPECT_EQ(busy[0].text, "初始化相应配置...");
  // The busy window starts with this text and the number 100, takes at least two steps, and is
  // hidden again afterwards.
  EXPECT_EQ(busy[0].number, 100);
  EXPECT_GE(ui.events(Kind::BusyStep).size(), 2u);
  EXPECT_FALSE(ui.busyVisible());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  ASSERT_EQ(shownChecks.size(), 1u);
  EXPECT_EQ(shownChecks[0]->caption(), "规范性检查");
  EXPECT_FALSE(shownChecks[0]->rules().empty());
  shownChecks[0]->run();
  EXPECT_TRUE(shownChecks[0]->hasRun());
  mf->run(FrameCommand::CalculationCheck);
  ASSERT_EQ(shownChecks.size(), 2u);
  // The second check reuses the same view object. It is re-opened for the other mode, and its run
  // state starts fresh.
  EXPECT_EQ(shownChecks[1], shownChecks[0]);
  EXPECT_EQ(shownChecks[1]->caption(), "计算性检查");
  EXPECT_FALSE(shownChecks[1]->hasRun());
}

TEST_F(MainFrameTest, ToolbarImportsReachTheProjectWindowsCommands) {
  start(true);
  mf->run(FrameCommand::InterfaceImport);  // no project window: nothing happens
  EXPECT_TRUE(ui.events(Kind::ChooseOpenFile).empty());

  mf->run(FrameCommand::New);
  ASSERT_NE(mf->child(), nullptr);
  ui.clear();
  // The file does not exist. The dialog still opens with the import filter, and then the
  // missing-file message is shown.
  ui.answerOpenFile((home / "missing.招标清单").string());
  mf->run(FrameCommand::InterfaceImport);
  const auto asked = ui.events(Kind::ChooseOpenFile);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "招标文件(*.招标清单)|*.招标清单");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"文件不存在,不能导入!"});

  // The specialty details are a bid-side import: a tender window asks nothing.
  ui.clear();
  mf->run(FrameCommand::SpecialtyImport);
  EXPECT_TRUE(ui.events().empty());
}

}  // namespace
}  // namespace varnok::test
