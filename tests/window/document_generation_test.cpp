// 生成标书: preconditions, names and labels, BusConf.xml in the document, and the faults that
// must leave the previous document whole.
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "package/attribute_file.h"
#include "package/bus_conf.h"
#include "package/working_folder.h"
#include "package/zip_reader.h"
#include "session_test_support.h"
#include "shell/archive_passwords.h"
#include "shell/errors.h"
#include "shell/safe_file.h"
#include "support/shell_run.h"
#include "support/tiny_pdf.h"
#include "tests/checks/sample_project.h"
#include "window/document_generation.h"
#include "window/document_preflight.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUi::Kind;

// The fixture adds the generation services and helpers that open a tender or a bid project, pick
// where the document is saved, and read entries back from the archive.
class Generation : public SessionTest {
 protected:
  // Counts the calls of assemble, so a test can show that a cancelled dialog never reaches
  // assembly.
  int assemblies = 0;
  // Extra size for the written PDF; the disk-full case uses it to make the archive outgrow a file
  // size limit.
  std::size_t pdfPadding = 0;
  // Runs right after the PDF is written. A test uses it to change the environment between assembly
  // and archiving.
  std::function<void()> afterAssembly;
  fs::path lastDocumentPath;
  // Paths handed to preflight. It stays empty when a run stops before its end.
  std::vector<fs::path> preflighted;
  // The PDF text. "Total 1234.50" matches the total that bidDocument declares, so the preflight
  // amount check finds it.
  std::vector<std::string> pdfLines = {"Document", "Total 1234.50"};

  // Stands in for the report assembly: a real one-page PDF in ProjectDir named after the document.
  GenerationServices services() {
    GenerationServices s;
    // Writes a one-page PDF into projectDir named after the document with a .PDF extension; for
    // example, a document ending in 引水工程.tbs gives projectDir/引水工程.PDF. It also checks that every
    // sub-project of the window was passed in.
    s.assemble = [this](AppContext& c, UiPort&, IChildD&, const std::vector<TSPrjData*>& subs, TVnXmlDataBase&,
                        const fs::path& document) {
      ++assemblies;
      lastDocumentPath = document;
      EXPECT_EQ(subs.size(), w->subProjects().size());
      fs::path pdf = c.folders.projectDir / document.filename();
      pdf.replace_extension(".PDF");
      writeBytes(pdf, tinyPdf(pdfLines, pdfPadding));
      if (afterAssembly) afterAssembly();
      return pdf;
    };
    // Records the path only and returns no report.
    s.preflight = [this](const fs::path& document) -> std::optional<PreflightReport> {
      preflighted.push_back(document);
      return std::nullopt;
    };
    return s;
  }

  // Opens a new tender project and fills the tender rows that BusConf.xml is later expected to
  // publish. It also places ZB.xml and a bill file in workDir; the first test shows ZB.xml enters
  // the document as <project>.xml and the bill keeps its folder.
  TfrmChild& tenderProject() {
    auto& s = openNew(true, "引水工程");
    fillRequired();
    setBasicInfo("JBXX_ZB_YQXFY", "1000");
    setBasicInfo("JBXX_ZB_AQFL", "2");
    setBasicInfo("JBXX_ZB_ZBDL", "代理公司");
    writeBytes(ctx.folders.workDir / "ZB.xml", "<tender/>");
    writeBytes(ctx.folders.workDir / "招标清单" / "一.招标清单", "bill");
    return s;
  }
  // The bidder row set here is the one later expected as TB_Prj_Tbr.
  TfrmChild& bidProject() {
    auto& s = openNew(false, "引水工程");
    fillRequired();
    setBasicInfo("JBXX_TB_TBR", "投标公司");
    return s;
  }
  // A tender document goes into tenderFilesDir with .zbs, and a bid into bidFilesDir with .tbs;
  // for example, documentIn(false) is bidFilesDir/引水工程.tbs.
  fs::path documentIn(bool tender, const std::string& base = "引水工程") {
    return (tender ? ctx.folders.tenderFilesDir : ctx.folders.bidFilesDir) / (base + (tender ? ".zbs" : ".tbs"));
  }
  // The save-dialog answer is queued before the run, because the dialog is shown during
  // generateDocument.
  GenerationOutcome generate(const fs::path& answer) {
    ui.answerSaveFile(answer.string());
    return generateDocument(ctx, ui, *w, services());
  }
  // Reads an entry with the installation's document password. A missing entry fails the test and
  // gives an empty string.
  std::string entry(const fs::path& archive, const std::string& name) {
    const ZipReader reader(archive);
    const int i = reader.find(name);
    EXPECT_GE(i, 0) << name;
    return i < 0 ? std::string() : reader.read(i, documentPassword(ctx.folders.exeDir));
  }
  // The names are sorted so comparisons do not depend on the order inside the archive.
  std::vector<std::string> entryNames(const fs::path& archive) {
    std::vector<std::string> out;
    const ZipReader reader(archive);
    for (const auto& e : reader.entries()) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
  }
  // "token=value" of every node of the document's projectinfo.
  std::vector<std::string> published(const std::string& busConf, const char* group) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(busConf.c_str()));
    std::vector<std::string> out;
    // Walks projectinfo/<group>/node; an absent group yields nothing.
    for (auto n : doc.document_element().child("projectinfo").child(group).children("node"))
      out.push_back(std::string(n.attribute("token").value()) + "=" + n.attribute("value").value());
    return out;
  }
};

TEST_F(Generation, TenderDocumentCarriesPackagePdfDescriptorAndInterfaceData) {
  auto& s = tenderProject();
  const auto out = generate(documentIn(true));
  // Streaming out.failure puts the reason into the test output when nothing was produced.
  ASSERT_TRUE(out.produced) << out.failure;
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"生成标书成功！"});

  const auto dialogs = ui.events(Kind::ChooseSaveFile);
  ASSERT_EQ(dialogs.size(), 1u);
  // The dialog carries the filter caption and the mode's folder, and proposes the window's file
  // name plus the extension.
  EXPECT_EQ(dialogs[0].caption, "zbs文件(*.zbs)|*.zbs");
  EXPECT_EQ(dialogs[0].dir, ctx.folders.tenderFilesDir.string());
  EXPECT_EQ(dialogs[0].name, s.fileName() + ".zbs");

  // The package lies beside the document, named after the project with .QX, and the ATemp.vip
  // temporary is gone from projectDir.
  EXPECT_EQ(out.package, ctx.folders.tenderFilesDir / "引水工程.QX");
  EXPECT_EQ(out.document, documentIn(true));
  EXPECT_EQ(lastDocumentPath, documentIn(true));
  EXPECT_EQ(preflighted, std::vector<fs::path>{documentIn(true)});
  EXPECT_TRUE(fs::exists(out.package));
  EXPECT_FALSE(fs::exists(ctx.folders.projectDir / "ATemp.vip"));
  // Five entries: the descriptor, the PDF, the package, the interface data renamed from ZB.xml,
  // and the bill kept under its folder.
  EXPECT_EQ(entryNames(out.document), (std::vector<std::string>{"BusConf.xml", "引水工程.PDF", "引水工程.QX",
                                                                 "引水工程.xml", "招标清单/一.招标清单"}));
  EXPECT_EQ(entry(out.document, "引水工程.xml"), "<tender/>");
  // The package inside the document is byte for byte the one left beside it.
  EXPECT_EQ(entry(out.document, "引水工程.QX"), readBytes(out.package));

  const std::string busConf = entry(out.document, "BusConf.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(busConf.c_str()));
  const auto root = doc.document_element();
  EXPECT_STREQ(root.attribute("prjname").value(), "引水工程");
  EXPECT_STREQ(root.attribute("companyname").value(), "建设单位");
  // The count is 3 because only the package, the PDF and the interface data are listed; the bill
  // is archived but not listed.
  EXPECT_STREQ(root.child("files").attribute("count").value(), "3");
  std::vector<std::string> files;
  for (auto f : root.child("files").children("file"))
    files.push_back(std::string(f.attribute("name").value()) + "|" + f.attribute("type").value() + "|" +
                    f.attribute("description").value());
  EXPECT_EQ(files, (std::vector<std::string>{"引水工程.QX|.QX|", "引水工程.PDF|.pdf|", "引水工程.xml|.xml|招标标准接口数据"}));
  // Tender rows (FlagLock 1) with a token are published; the bidder's rows are not.
  const auto nodes = published(busConf, "zbinfo");
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "ZB_Prj_Zbdl=代理公司"), nodes.end());
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "ZB_Prj_ProjectName=引水工程"), nodes.end());
  // rfind(prefix, 0) is a starts-with test: no tender node may begin with TB_.
  for (const auto& n : nodes) EXPECT_EQ(n.rfind("TB_", 0), std::string::npos) << n;
  EXPECT_TRUE(root.child("projectinfo").child("tbinfo").empty());
  // deliveredFiles reads BusConf.xml in exeDir, so generation also leaves its descriptor there.
  const auto delivered = deliveredFiles(ctx.folders.exeDir / "BusConf.xml");
  EXPECT_EQ(delivered.package, "引水工程.QX");
  EXPECT_EQ(delivered.pdf, "引水工程.PDF");

  const auto& a = s.attributes();
  EXPECT_EQ(a.DocumentLabel, "引水工程");
  EXPECT_FALSE(a.ProjectGuid.empty());
  EXPECT_TRUE(a.GeneratingMark.empty());
  // The package inside was saved while the document was being made, under its label.
  TPrjAttri packaged;
  // The package is opened with an empty password.
  ASSERT_TRUE(unpackPackage(out.package, home / "unpacked", ""));
  ASSERT_TRUE(readAttributeFile(home / "unpacked" / "ATemp.arr", packaged));
  EXPECT_EQ(packaged.DocumentLabel, "引水工程");
  EXPECT_EQ(packaged.GeneratingMark, "True");
}

TEST_F(Generation, EveryBidDocumentGetsANewGuidLabelAndPublishesOnlyBidRows) {
  auto& s = bidProject();
  const auto first = generate(documentIn(false));
  ASSERT_TRUE(first.produced) << first.failure;
  // The label is read after each run, because every bid run replaces it.
  const std::string label1 = s.attributes().DocumentLabel;
  const auto second = generate(documentIn(false));
  ASSERT_TRUE(second.produced) << second.failure;
  const std::string label2 = s.attributes().DocumentLabel;
  EXPECT_TRUE(parseGuid(label1).has_value()) << label1;
  EXPECT_TRUE(parseGuid(label2).has_value()) << label2;
  // The two runs give different labels, so a bid label is fresh each time rather than taken from
  // the project.
  EXPECT_NE(label1, label2);
  EXPECT_EQ(ui.events(Kind::ChooseSaveFile).at(0).caption, "tbs文件(*.tbs)|*.tbs");

  // A bid document has no interface-data entry, hence the file count of 2 checked below.
  EXPECT_EQ(entryNames(second.document), (std::vector<std::string>{"BusConf.xml", "引水工程.PDF", "引水工程.QX"}));
  const std::string busConf = entry(second.document, "BusConf.xml");
  const auto nodes = published(busConf, "tbinfo");
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "TB_Prj_Tbr=投标公司"), nodes.end());
  for (const auto& n : nodes) EXPECT_EQ(n.rfind("ZB_", 0), std::string::npos) << n;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(busConf.c_str()));
  EXPECT_STREQ(doc.document_element().child("files").attribute("count").value(), "2");
  // One projectinfo only, however often the installation's BusConf.xml was written.
  int infos = 0;
  // Counts every projectinfo child of the root, not only the first.
  for ([[maybe_unused]] auto n : doc.document_element().children("projectinfo")) ++infos;
  EXPECT_EQ(infos, 1);
}

// bzsm and tbhfl become the BZSM and TBHFL settings. present names a file written into projectDir,
// and message is the only message expected.
struct PreconditionCase {
  const char* name;
  bool tender;
  bool bzsm, tbhfl;
  const char* present;  // the description file put into ProjectDir, or nullptr
  const char* message;
};
class Preconditions : public Generation, public ::testing::WithParamInterface<PreconditionCase> {};

TEST_P(Preconditions, StopBeforeTheSaveDialog) {
  const auto& c = GetParam();
  // The returned window is not needed; the call only opens and fills the project.
  c.tender ? tenderProject() : bidProject();
  ctx.settings.BZSM = c.bzsm;
  ctx.settings.TBHFL = c.tbhfl;
  // In both bid cases the file placed is a different description from the one the message asks
  // for, so having some other PDF does not satisfy the check.
  if (c.present) writeBytes(ctx.folders.projectDir / c.present, "%PDF");
  // Clearing the ui leaves only this run's messages and dialogs to check.
  ui.clear();
  const auto out = generateDocument(ctx, ui, *w, services());
  EXPECT_FALSE(out.started);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
  EXPECT_TRUE(ui.events(Kind::ChooseSaveFile).empty());
}

// The last argument names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(Generation, Preconditions,
                         ::testing::Values(PreconditionCase{"TenderDescription", true, true, false, nullptr, "请导入招标说明再生成标书！"},
                                           PreconditionCase{"BidDescription", false, true, false, "招标说明.pdf", "请导入投标说明再生成标书！"},
                                           PreconditionCase{"BidLetterAppendix", false, false, true, "投标说明.pdf", "请导入投标函附录再生成标书！"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Generation, TheCheckDecisionGatesGenerationWhenTheSettingsAskForIt) {
  bidProject();
  // MustFix makes generation ask checkBeforeGeneration first; the loop tries a refusal and a pass.
  ctx.settings.MustFix = true;
  for (const bool pass : {false, true}) {
    ui.clear();
    int asked = 0;
    auto s = services();
    s.checkBeforeGeneration = [&](TfrmChild&) {
      ++asked;
      return pass;
    };
    // The dialog is answered only on a pass, because after a refusal it is never shown.
    if (pass) ui.answerSaveFile(documentIn(false).string());
    const auto out = generateDocument(ctx, ui, *w, s);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(out.produced, pass);
    EXPECT_EQ(ui.events(Kind::ChooseSaveFile).size(), pass ? 1u : 0u);
    // A refusal ends the command silently: the checks have said everything.
    EXPECT_EQ(ui.messages().empty(), !pass);
  }
}

TEST_F(Generation, CancelledSaveDialogChangesNothing) {
  auto& s = tenderProject();
  // An empty answer is a cancelled dialog: nothing starts, assemble is not called, the label stays
  // empty and no message is shown.
  ui.answerSaveFile("");
  const auto out = generateDocument(ctx, ui, *w, services());
  EXPECT_FALSE(out.started);
  EXPECT_EQ(assemblies, 0);
  EXPECT_TRUE(s.attributes().DocumentLabel.empty());
  EXPECT_TRUE(ui.messages().empty());
}

// A process killed while writing the document left its partial archive beside it: the next run
// removes it and says so; a partial file of a process that still runs is not touched.
TEST_F(Generation, PartialArchiveOfAKilledRunIsRemovedAndNamed) {
  tenderProject();
  const fs::path document = documentIn(true);
  fs::create_directories(document.parent_path());
  const std::string abandoned = document.filename().string() + "." + std::to_string(finishedProcessId()) + ".part";
  // Process id 1 is init on Unix and is always alive, so this part belongs to a running process
  // and must stay.
  const std::string running = document.filename().string() + ".1.part";
  writeBytes(document.parent_path() / abandoned, "half an archive");
  writeBytes(document.parent_path() / running, "being written");
  const auto out = generate(document);
  ASSERT_TRUE(out.produced) << out.failure;
  EXPECT_FALSE(fs::exists(document.parent_path() / abandoned));
  EXPECT_TRUE(fs::exists(document.parent_path() / running));
  const auto m = ui.messages();
  // The message is kAbandonedPartRemoved followed by the removed file's name.
  EXPECT_NE(std::find(m.begin(), m.end(), std::string(kAbandonedPartRemoved) + abandoned), m.end())
      << ::testing::PrintToString(m);
}

// The package cannot be made (a folder stands where it is packed): the save's message is the one
// the user gets, whether the PDF assembled meanwhile came out or not, and the previous document and
// package stay as they were.
TEST_F(Generation, APackageThatCannotBeMadeIsTheOneMessageAndKeepsThePreviousFiles) {
  auto& s = tenderProject();
  const fs::path document = documentIn(true);
  const fs::path package = fs::path(document).replace_extension(".QX");
  fs::create_directories(document.parent_path());
  writeBytes(document, "the previous document");
  writeBytes(package, "the previous package");
  // A non-empty folder at projectDir/kPackageTempName blocks the package from being written.
  fs::create_directories(ctx.folders.projectDir / TfrmChild::kPackageTempName / "in-the-way");
  // The packing failure must be the one message, whether or not assembly also failed.
  for (const bool assemblyFails : {false, true}) {
    SCOPED_TRACE(assemblyFails ? "the assembly failed too" : "the PDF was assembled");
    auto svc = services();
    if (assemblyFails)
      svc.assemble = [inner = svc.assemble](AppContext& c, UiPort& u, IChildD& window, const std::vector<TSPrjData*>& subs,
                                            TVnXmlDataBase& x, const fs::path& d) -> fs::path {
        inner(c, u, window, subs, x, d);
        throw VarnokError("报表组装出错");
      };
    ui.clear();
    ui.answerSaveFile(document.string());
    const auto out = generateDocument(ctx, ui, *w, svc);
    EXPECT_TRUE(out.started);
    EXPECT_FALSE(out.produced);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"压缩文件失败"});
    EXPECT_EQ(readBytes(document), "the previous document");
    EXPECT_EQ(readBytes(package), "the previous package");
    // The label keeps the project name with the marker that the tender fault cases expect too, and
    // GeneratingMark is cleared.
    EXPECT_EQ(s.attributes().DocumentLabel, "引水工程[临时文件]");
    EXPECT_TRUE(s.attributes().GeneratingMark.empty());
    // Preflight is not reached after a failure.
    EXPECT_TRUE(preflighted.empty());
    // Only the two earlier files remain beside the document: no .part, no backup and no new
    // archive.
    for (const auto& e : fs::directory_iterator(document.parent_path()))
      EXPECT_TRUE(e.path() == document || e.path() == package) << e.path();
  }
}

// Faults: each leaves the previous document of the same name whole, the package in place, the
// label marked as failed, and says what happened.
struct FaultCase {
  // plant changes the fixture or the services before the run; messageHas must appear in the single
  // message shown.
  const char* name;
  bool tender;
  void (*plant)(Generation&, GenerationServices&);
  const char* messageHas;
};
// The using declarations make these protected members public, so the plant lambdas, which receive
// a Generation&, can reach them through static_cast<Faults&>.
class Faults : public Generation, public ::testing::WithParamInterface<FaultCase> {
 public:
  using Generation::afterAssembly;
  using Generation::ctx;
  using Generation::pdfPadding;
};

TEST_P(Faults, KeepThePreviousDocumentAndMarkTheLabel) {
  const auto& c = GetParam();
  auto& s = c.tender ? tenderProject() : bidProject();
  const fs::path document = documentIn(c.tender);
  fs::create_directories(document.parent_path());
  writeBytes(document, "the previous document");
  auto svc = services();
  c.plant(*this, svc);
  ui.clear();
  ui.answerSaveFile(document.string());
  const auto out = generateDocument(ctx, ui, *w, svc);
  // A plant may have lowered the file size limit. It is lifted right after the run, before the
  // assertions read and unpack files, which would otherwise be cut short too.
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &unlimited);

  EXPECT_TRUE(out.started);
  EXPECT_FALSE(out.produced);
  EXPECT_EQ(readBytes(document), "the previous document");
  EXPECT_FALSE(fs::exists(fs::path(document.string() + ".bak")));
  // The package beside the document must still unpack after the fault.
  EXPECT_TRUE(unpackPackage(out.package, home / "check", ""));
  const auto label = s.attributes().DocumentLabel;
  // A failed tender keeps the project name with a marker suffix; a failed bid label starts with
  // its own marker prefix, followed by a brace.
  if (c.tender)
    EXPECT_EQ(label, "引水工程[临时文件]");
  else
    EXPECT_EQ(label.rfind("[非正式投标文件]{", 0), 0u) << label;
  EXPECT_TRUE(s.attributes().GeneratingMark.empty());
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find(c.messageHas), std::string::npos) << ui.messages()[0];
  // No .part file is left behind after a fault.
  for (const auto& e : fs::directory_iterator(document.parent_path()))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Generation, Faults,
    ::testing::Values(
        FaultCase{"MissingPrjInfoConf", true,
                  [](Generation& g, GenerationServices&) {
                    // Removes the PrjInfoConf.xml that the installation provides in exeDir.
                    fs::remove(static_cast<Faults&>(g).ctx.folders.exeDir / "PrjInfoConf.xml");
                  },
                  "PrjInfoConf.xml"},
        FaultCase{"DamagedBusConf", false,
                  [](Generation& g, GenerationServices&) {
                    // The unclosed tags make the file unparsable, so generation must report it as
                    // damaged.
                    writeBytes(static_cast<Faults&>(g).ctx.folders.exeDir / "BusConf.xml", "<bus><files></bus");
                  },
                  "BusConf.xml已损坏"},
        FaultCase{"DiskFullDuringTheArchive", false,
                  [](Generation& g, GenerationServices&) {
                    // The PDF does not fit, compressed, into what the file size limit leaves.
                    auto& f = static_cast<Faults&>(g);
                    // The PDF is padded by 400 KiB while the limit is 200 KiB, so compressing it
                    // cannot fit. The limit is set only after assembly, so writing the PDF itself
                    // is not cut.
                    f.pdfPadding = 400 * 1024;
                    // With SIGXFSZ ignored, a write past the limit fails with an error instead of
                    // killing the test process. The hard limit stays infinite so the limit can be
                    // raised again after the run.
                    f.afterAssembly = [] {
                      ::signal(SIGXFSZ, SIG_IGN);
                      const rlimit limit{200 * 1024, RLIM_INFINITY};
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                    };
                  },
                  "压缩失败！"},
        FaultCase{"NoReportAssembly", true, [](Generation&, GenerationServices& svc) { svc.assemble = nullptr; },
                  "报表组装不可用"}),
    [](const auto& p) { return std::string(p.param.name); });


// The look at a finished bid document: whole and consistent passes; a total the PDF does not
// print fails with the figures; a wrong password or a damaged file is a failed point.
class Preflight : public Generation {
 protected:
  // Finds or adds the GCHZ row YSST_GCHZ_HJ and sets its total to 1234.5, then declares "1234.50",
  // which matches the default PDF text. The loop keeps the last matching row.
  fs::path bidDocument() {
    auto& s = openNew(false, "引水工程");
    auto& summary = s.subProject(0).database().list(TableId::GCHZ);
    int row = -1;
    for (int i = 0; i < summary.count(); ++i)
      if (summary.item(i).rawText(oounit::Variable) == "YSST_GCHZ_HJ") row = i;
    if (row < 0) {
      row = summary.add();
      summary.item(row).setText(oounit::Variable, "YSST_GCHZ_HJ");
    }
    summary.item(row).setDouble(oounit::Total, 1234.5);
    s.RefreshGrids();
    fillRequired();
    setBasicInfo("JBXX_TB_TBR", "投标公司");
    setBasicInfo("YSST_GCHZ_HJ", "1234.50");
    const auto out = generate(documentIn(false));
    EXPECT_TRUE(out.produced) << out.failure << ::testing::PrintToString(ui.messages());
    return out.document;
  }
  // Turns off the project checks, so a passing report has the four points seen below instead of
  // five.
  static PreflightOptions noChecks() {
    PreflightOptions o;
    o.runChecks = false;
    return o;
  }
};

TEST_F(Preflight, ConsistentBidDocumentPassesAndIsLeftAsItWas) {
  const fs::path document = bidDocument();
  const std::string before = readBytes(document);
  const auto report = preflightDocument(ctx, document, noChecks());
  EXPECT_TRUE(report.passed()) << preflightText(report);
  ASSERT_EQ(report.points.size(), 4u);
  EXPECT_NE(preflightText(report).find("合计 1234.50，PDF中有此金额"), std::string::npos) << preflightText(report);
  // Preflight leaves the document's bytes unchanged.
  EXPECT_EQ(readBytes(document), before);
  EXPECT_NE(preflightJson(report).find("\"passed\":true"), std::string::npos);
}

// A priced bid of the shared sample whose bill figures agree throughout, declaring the given
// total (its own when none is given); ownRowTotal puts a declared-total row into the sub-project's
// own basic information, as a project saved before that information moved into the project kept.
struct PricedBid {
  fs::path document;
  double total = 0;
};

class PricedPreflight : public Preflight {
 protected:
  // Clears every table except JBXX, fills the sub-project from the shared sample, and declares
  // either the given total or the sample's own. The PDF prints the sample total with two decimals,
  // so only the declared figure can disagree.
  PricedBid pricedBid(std::optional<double> declared = std::nullopt, const std::string& ownRowTotal = "") {
    auto& s = openNew(false, "引水工程");
    TVnDataBase& db = s.subProject(0).database();
    for (const auto& t : tableCatalog())
      if (t.id != TableId::JBXX) db.list(t.id).clear();
    PricedBid bid;
    bid.total = sample::fillSubProject(db, 30);
    // The extra row goes into the sub-project's own basic information, not the project's.
    if (!ownRowTotal.empty()) {
      auto& own = db.basicInfo();
      const int row = own.add();
      own.item(row).setText(jbxx::Variable, "YSST_GCHZ_HJ");
      own.item(row).setText(jbxx::Content, ownRowTotal);
    }
    s.RefreshGrids();
    fillRequired();
    setBasicInfo("JBXX_TB_TBR", "投标公司");
    setBasicInfo("YSST_GCHZ_HJ", formatGeneral(declared.value_or(bid.total)));
    pdfLines = {"Document", fmt::format("Total {:.2f}", bid.total)};
    const auto out = generate(documentIn(false));
    EXPECT_TRUE(out.produced) << out.failure << ::testing::PrintToString(ui.messages());
    bid.document = out.document;
    return bid;
  }
};

// A priced bid whose figures agree throughout: every point passes, the checks of the packaged
// project included.
TEST_F(PricedPreflight, CleanPricedBidPassesEveryPointWithItsChecks) {
  const PricedBid bid = pricedBid();
  // With the default options the checks run, which adds a fifth point.
  const auto report = preflightDocument(ctx, bid.document);
  const std::string text = preflightText(report);
  EXPECT_TRUE(report.passed()) << text;
  ASSERT_EQ(report.points.size(), 5u) << text;
  EXPECT_EQ(report.points.back().name, "工程检查通过");
  EXPECT_NE(text.find("规范性检查和计算性检查均未发现问题"), std::string::npos) << text;
  EXPECT_NE(text.find(fmt::format("合计 {:.2f}，PDF中有此金额", bid.total)), std::string::npos) << text;
}

// The declared total is the project's, as in the check window: an old row in a sub-project's own
// basic information is no declaration, and a wrong declaration is what the basic-information
// run of the checks finds.
TEST_F(PricedPreflight, DeclaredTotalIsCheckedAgainstTheProjectsBasicInformationOnly) {
  // The own row claims 1.00, far from the real total, yet the report passes, so that row is not
  // read as the declaration.
  const PricedBid bid = pricedBid(std::nullopt, "1.00");
  const auto report = preflightDocument(ctx, bid.document);
  EXPECT_TRUE(report.passed()) << preflightText(report);
}

TEST_F(PricedPreflight, WrongDeclaredTotalIsAFindingOfTheBasicInformationRun) {
  // A declared total of 1.0 gives one finding of the basic-information run, whose text carries the
  // computed sample total.
  const PricedBid bid = pricedBid(1.0);
  const auto report = preflightDocument(ctx, bid.document);
  ASSERT_EQ(report.points.size(), 5u) << preflightText(report);
  const PreflightPoint& checks = report.points.back();
  EXPECT_FALSE(checks.passed);
  ASSERT_EQ(checks.details.size(), 1u) << preflightText(report);
  EXPECT_EQ(checks.details[0].rfind("基本信息计算性检查发现1个问题；JBXXTBZZJ", 0), 0u) << checks.details[0];
  EXPECT_NE(checks.details[0].find(fmt::format("计算值{}", formatGeneral(bid.total))), std::string::npos)
      << checks.details[0];
}

TEST_F(Preflight, TotalMissingFromThePdfFailsWithTheFigures) {
  // The PDF prints 999.00 while 1234.50 is declared, so the amount point fails and names both.
  pdfLines = {"Document", "Total 999.00"};
  const auto report = preflightDocument(ctx, bidDocument(), noChecks());
  EXPECT_FALSE(report.passed());
  const std::string text = preflightText(report);
  EXPECT_NE(text.find("[未通过] 金额一致"), std::string::npos) << text;
  EXPECT_NE(text.find("合计 1234.50，PDF中没有此金额"), std::string::npos) << text;
}

TEST_F(Preflight, DeclaredBidTotalMustEqualTheSubProjects) {
  const fs::path document = bidDocument();
  // The declared total is changed and the document regenerated over the same path, while the
  // sub-projects still add up to 1234.50.
  setBasicInfo("YSST_GCHZ_HJ", "1000");
  ASSERT_TRUE(generate(document).produced);
  const auto text = preflightText(preflightDocument(ctx, document, noChecks()));
  EXPECT_NE(text.find("投标总价 1000，各单项工程合计 1234.50"), std::string::npos) << text;
}

TEST_F(Preflight, UnopenableDocumentsAreFailedPointsNotCrashes) {
  const fs::path document = bidDocument();
  // One damaged file and one real document cut to half its length; each must give a failed first
  // point, not an exception.
  const std::pair<std::string, std::string> cases[] = {
      {"damaged", std::string("PK\x03\x04 not an archive")},
      {"truncated", readBytes(document).substr(0, readBytes(document).size() / 2)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const fs::path bad = home / (name + ".tbs");
    writeBytes(bad, bytes);
    const auto report = preflightDocument(ctx, bad, noChecks());
    EXPECT_FALSE(report.passed());
    ASSERT_FALSE(report.points.empty());
    EXPECT_FALSE(report.points.front().passed);
  }
  // Another password than the installation's.
  IniFile config(ctx.folders.exeDir / "Config.ini");
  config.writeString("Archive", "DocumentPassword", "another");
  config.save();
  const auto report = preflightDocument(ctx, document, noChecks());
  ASSERT_EQ(report.points.size(), 1u);
  EXPECT_FALSE(report.points[0].passed);
  EXPECT_NE(report.points[0].details.at(0).find("无法打开"), std::string::npos);
}

}  // namespace
}  // namespace varnok::test
