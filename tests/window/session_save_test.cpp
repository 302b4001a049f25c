// Saving the working folder into its package, and closing with the three answers.
#include "package/archive.h"
#include "package/attribute_file.h"
#include "package/working_folder.h"
#include "package/zip_reader.h"
#include "session_test_support.h"
#include "shell/rich_text.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

// Lists the entry names of a zip archive in the reader's order.
std::vector<std::string> entryNames(const fs::path& archive) {
  std::vector<std::string> out;
  const ZipReader reader(archive);
  for (const auto& e : reader.entries()) out.push_back(e.name);
  return out;
}
// Linear search, used to check package entries by name.
bool has(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Separators, colons, wildcards, quotes, angle brackets, pipes and tabs each become an underscore,
// then ".QX" is appended. "a/b\\c:d" (one backslash) gives "a_b_c_d.QX", and ".." gives "...QX",
// which holds no separator.
TEST(PackageFileName, StaysInTheDocumentFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"引水工程", "引水工程.QX"}, {"a/b\\c:d", "a_b_c_d.QX"}, {"..", "...QX"}, {"x*?\"<>|\t", "x_______.QX"}};
  for (const auto& [name, file] : cases) {
    EXPECT_EQ(packageFileName(name), file) << name;
    EXPECT_TRUE(isPlainFileName(packageFileName(name))) << name;
  }
}

// The save writes each working-folder file from the window's state: XML, descriptions, rate
// choices, attributes, Info.ini, the copied PDF and Version.ini. It then packs them with the
// sub-project's .dat file into ATemp.vip in the project folder.
TEST_F(SessionTest, SaveWorkingFolderWritesEveryFileAndPacksThem) {
  auto& s = openNew(true, "引水工程");
  fillRequired();
  setBasicInfo("JBXX_GCSX_GCMC", "新的工程名");
  s.rateOptions().nature = "枢纽工程";
  s.rateOptions().area = "一类地区";
  // One paragraph with one run, written as RTF, becomes the bid description saved as ATemp.tb.
  RichText bid;
  bid.paragraphs.resize(1);
  bid.paragraphs[0].runs.resize(1);
  bid.paragraphs[0].runs[0].text = "投标的说明";
  s.setBidDescription(writeRtf(bid));
  writeBytes(ctx.folders.projectDir / "招标说明.pdf", "%PDF-1.4 a");
  writeBytes(ctx.folders.projectDir / "投标说明.pdf", "%PDF-1.4 b");  // tender mode: not taken
  ctx.prjAttri->ProjectPassword = "pw";
  ctx.prjAttri->ProjectGuid = "{44444444-4444-4444-4444-444444444444}";

  ASSERT_TRUE(s.saveWorkingFolder());
  EXPECT_TRUE(ui.messages().empty());
  const auto& work = ctx.folders.workDir;
  // The name row renamed the project, its node and its attributes, not the window caption.
  EXPECT_EQ(ctx.prjAttri->ProjectName, "新的工程名");
  EXPECT_EQ(s.tree().projectNode()->text, "新的工程名");
  EXPECT_EQ(s.caption(), "引水工程");
  const auto entries = readSubProjectList(work / kProjectXmlName);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].sprjguid, s.subProject(0).guid());
  TJBXXXmlDataList saved;
  ASSERT_TRUE(saved.loadFromXml(work / kProjectXmlName));
  // The template's basic information has 23 rows.
  EXPECT_EQ(saved.count(), 23);
  EXPECT_EQ(parseRtf(readBytes(work / "ATemp.tb")).plainText(), "投标的说明");
  EXPECT_EQ(readBytes(work / "ATemp.zb"), s.GetTenderStatement(false));
  const IniFile choices(work / "FLSZ.ini");
  EXPECT_EQ(choices.readString("费率设置", "工程性质"), "枢纽工程");
  EXPECT_EQ(choices.readString("费率设置", "施工地区"), "一类地区");
  TPrjAttri back;
  ASSERT_TRUE(readAttributeFile(work / "ATemp.arr", back));
  EXPECT_EQ(back.ProjectName, "新的工程名");
  EXPECT_EQ(back.ProjectPassword, "pw");
  EXPECT_EQ(back.MachineStamp, "");  // tender mode
  // The GUID is not in ATemp.arr; readInfoIni fills it from Info.ini.
  readInfoIni(work, back);
  EXPECT_EQ(back.ProjectGuid, "{44444444-4444-4444-4444-444444444444}");
  EXPECT_TRUE(fs::exists(work / "招标说明.pdf"));
  EXPECT_FALSE(fs::exists(work / "投标说明.pdf"));
  EXPECT_EQ(readBytes(work / "Version.ini"), readBytes(home / "Version.ini"));
  // The sub-project's table file holds the committed grids.
  TVnDataBase table(s.subProject(0).fileName());
  table.loadAll();
  EXPECT_EQ(table.basicInfo().count(), 23);

  const auto names = entryNames(ctx.folders.projectDir / "ATemp.vip");
  for (const char* n : {"ATemp.zb", "ATemp.tb", "FLSZ.ini", "ATemp.arr", "Version.ini", "ATemp.xml", "Info.ini"})
    EXPECT_TRUE(has(names, n)) << n;
  EXPECT_TRUE(has(names, s.subProject(0).guid() + ".dat"));
}

// In bid mode the stamp is the pricing software code followed by the four machine sources, joined
// with ";".
TEST_F(SessionTest, BidSaveRecordsTheComputerIdentification) {
  install(false);
  SessionHooks h = hooks();
  h.machineSources = {[] { return std::string("CPU"); }, [] { return std::string("BOARD"); },
                      [] { return std::string("DISK"); }, [] { return std::string("MAC"); }};
  auto attri = attributes("投标工程");
  attri.PricingSoftwareCode = "P01";
  w = TfrmChild::open(ctx, ui, {attri, "", true}, false, frame.link(), h);
  fillRequired();
  writeBytes(ctx.folders.projectDir / "投标函附录.pdf", "%PDF-1.4");
  ASSERT_TRUE(w->saveWorkingFolder());
  TPrjAttri back;
  ASSERT_TRUE(readAttributeFile(ctx.folders.workDir / "ATemp.arr", back));
  // The stamp here is "P01;CPU;BOARD;DISK;MAC".
  EXPECT_EQ(back.MachineStamp, "P01;CPU;BOARD;DISK;MAC");
  EXPECT_TRUE(fs::exists(ctx.folders.workDir / "投标函附录.pdf"));
}

// The second write removes the cleared description from the working folder, even though the file
// is still in the project folder.
TEST_F(SessionTest, ClearedAttachmentDoesNotComeBackWithThePackage) {
  openNew(false, "投标工程");
  for (const char* name : {"招标说明.pdf", "投标说明.pdf", "投标函附录.pdf"})
    writeBytes(ctx.folders.projectDir / name, "%PDF-1.4");
  w->writeWorkingFolder();
  w->attachments().clear(Attachment::BidDescription);
  w->writeWorkingFolder();
  const auto& work = ctx.folders.workDir;
  EXPECT_TRUE(fs::exists(work / "招标说明.pdf"));
  EXPECT_FALSE(fs::exists(work / "投标说明.pdf"));
  EXPECT_TRUE(fs::exists(work / "投标函附录.pdf"));
}

// The check runs before any file is written, so neither the attributes nor the package exist
// afterwards.
TEST_F(SessionTest, MissingRequiredInformationStopsTheSave) {
  auto& s = openNew(true, "引水工程");
  EXPECT_FALSE(s.saveWorkingFolder());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"必须填写[招标编号]！"});
  EXPECT_FALSE(fs::exists(ctx.folders.projectDir / "ATemp.vip"));
  EXPECT_FALSE(fs::exists(ctx.folders.workDir / "ATemp.arr"));
}

// Cancelling keeps the window and its working folder, and the frame is not told the window is
// closing.
TEST_F(SessionTest, CloseCancelKeepsTheWindow) {
  auto& s = openNew(true, "引水工程");
  ui.answerYesNoCancel(DialogResult::Cancel);
  EXPECT_FALSE(s.close());
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"是否保存 [引水工程] 工程？"});
  EXPECT_FALSE(s.closed());
  EXPECT_FALSE(frame.has("500:0,0"));
  EXPECT_TRUE(fs::exists(ctx.folders.workDir / kProjectXmlName));
}

// Answering No sends 500:0,1 (also the last raw message, 0x500 with 0 and 1), then "closed". It
// empties the project folder, removes the scratch folder and writes no package.
TEST_F(SessionTest, CloseNoLeavesWithoutWritingThePackage) {
  auto& s = openNew(false, "引水工程");
  fs::create_directories(ctx.folders.scratchDir);
  ui.answerYesNoCancel(DialogResult::No);
  ASSERT_TRUE(s.close());
  EXPECT_TRUE(frame.has("500:0,1"));
  EXPECT_EQ(frame.raw.back(), (std::array<int, 3>{0x500, 0, 1}));
  EXPECT_EQ(frame.events.back(), "closed");
  EXPECT_TRUE(fs::is_empty(ctx.folders.projectDir));
  EXPECT_FALSE(fs::exists(ctx.folders.scratchDir));
  EXPECT_FALSE(fs::exists(ctx.folders.bidFilesDir / "引水工程.QX"));
  // Destroying the window clears the shared project attributes.
  w.reset();
  EXPECT_FALSE(ctx.prjAttri.has_value());
}

// The first Yes fails on a missing required row and the window stays open. After the rows are
// filled, the package is written to the tender files folder under the sanitized name, and the
// project folder is emptied.
TEST_F(SessionTest, CloseYesSavesIntoTheDocumentFolderOrStays) {
  auto& s = openNew(true, "引水/工程");
  // Required information missing: the message, and the window stays.
  ui.answerYesNoCancel(DialogResult::Yes);
  EXPECT_FALSE(s.close());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"必须填写[招标编号]！"});
  EXPECT_FALSE(s.closed());

  ui.clear();
  fillRequired();
  ui.answerYesNoCancel(DialogResult::Yes);
  ASSERT_TRUE(s.close());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"工程保存成功！"});
  // A project name is no path: the package stays in the document folder.
  const fs::path package = ctx.folders.tenderFilesDir / "引水_工程.QX";
  ASSERT_TRUE(fs::exists(package));
  EXPECT_TRUE(frame.has("500:0,0"));
  EXPECT_TRUE(fs::is_empty(ctx.folders.projectDir));

  // The package opens again with its data.
  TempDir out;
  // The package is unpacked with an empty password, and the first basic-information row keeps the
  // slash that the file name lost.
  ASSERT_TRUE(unpackPackage(package, out.path(), ""));
  TJBXXXmlDataList info;
  ASSERT_TRUE(info.loadFromXml(out / kProjectXmlName));
  EXPECT_EQ(info.item(0).getText(jbxx::Content), "引水/工程");
}

}  // namespace
}  // namespace varnok::test
