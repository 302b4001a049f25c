// The import command around the import proper: file choice, decryption, the identity check, the
// window's commit and refresh, the copies kept in tender mode and the staging file's removal.
#include <gtest/gtest.h>

#include "data/records.h"
#include "exchange/interface_commands.h"
#include "exchange/interface_import.h"
#include "fake_host.h"
#include "shell/encoding.h"

namespace varnok::test {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUi::Kind;

// The identity carried by import_tender.xml. After a tender import the sub-project stores it, and
// bid hosts are seeded with it so that the identity check accepts import_bid.xml.
constexpr const char* kTenderGuid = "{11111111-2222-4333-8444-555555555555}";
// These are the recorder calls expected once the command has gone past its early refusals. A
// missing file, an undecryptable file, an identity mismatch and a removed library record none.
const std::vector<std::string> kCommitAndRefresh{"CommitGrids(save)", "RefreshGrids"};

// Renders type, name, rate, total and lock, so a before-and-after comparison shows any row that
// was added, removed or repriced.
std::vector<std::string> bill(TVnDataBase& db) {
  return render(db.list(TableId::JZGC), {&fbfx::Type, &fbfx::Name, &fbfx::Rate, &fbfx::Total, &fbfx::Flaglock});
}

// The error_code overload makes a path that cannot be inspected count as absent instead of
// throwing inside an expectation.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Nothing reached the sub-project, the window or the working folder.
void expectUntouched(FakeHost& host, const std::vector<std::string>& billBefore) {
  EXPECT_EQ(bill(host.database()), billBefore);
  // Neither copy of the file, the decrypted file nor the staging file may be left behind by a
  // command that failed.
  EXPECT_FALSE(present(host.workDir() / "ZB.xml"));
  EXPECT_FALSE(present(host.workDir() / kDecryptedFileName));
  EXPECT_FALSE(present(host.home().stagingFile()));
}

TEST(ImportCommand, TenderImportStoresTheIdentityAndKeepsTheDeliveredFile) {
  // The second sub-project starts with a stale identity "{OLD}". With current = 1, only that one
  // may take the file's identity and rows, and the first keeps an empty identity and an empty
  // bill.
  FakeHost host(true, {{"一标段", ""}, {"二标段", "{OLD}"}});
  host.current = 1;
  const auto file = deliveredFile(host, "import_tender.xml", "青龙河.招标清单");
  host.scripted().answerOpenFile(file.string());

  const auto report = runImportCommand(host);
  ASSERT_TRUE(report);
  const auto dialogs = host.scripted().events(Kind::ChooseOpenFile);
  ASSERT_EQ(dialogs.size(), 1u);
  // The host was built in tender mode (true), so the single dialog filters for the tender
  // extension.
  EXPECT_EQ(dialogs[0].caption, "招标文件(*.招标清单)|*.招标清单");
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"导入成功!"});
  EXPECT_EQ(host.recorder().calls, kCommitAndRefresh);

  EXPECT_EQ(host.subProject(1).billGuid(), kTenderGuid);
  // Stored identities are listed by sub-project index, so {"", tender} shows that only index 1 was
  // written.
  EXPECT_EQ(host.storedBillGuids(), (std::vector<std::string>{"", kTenderGuid}));
  EXPECT_EQ(host.subProject(0).database().list(TableId::JZGC).count(), 0);
  // Six rows are applied, while the log below reports seven read and one left out.
  EXPECT_EQ(host.database(1).list(TableId::JZGC).count(), 6);

  // Tender mode keeps two byte-identical copies: ZB.xml in the working folder and one under 招标清单
  // that keeps the delivered file's name.
  EXPECT_EQ(readBytes(host.workDir() / "ZB.xml"), readBytes(file));
  EXPECT_EQ(readBytes(host.workDir() / "招标清单" / "青龙河.招标清单"), readBytes(file));
  EXPECT_FALSE(present(host.home().stagingFile()));
  EXPECT_FALSE(present(host.workDir() / kDecryptedFileName));
  EXPECT_EQ(report->direction, "导入");
  EXPECT_EQ(report->file, file.string());

  // The accounting goes to the log, line by line.
  const std::string log = gbkToUtf8(readBytes(host.home().path() / "Log.txt"));
  // The log is written in GBK and converted before it is searched.
  EXPECT_NE(log.find("  : 导入：" + file.string()), std::string::npos) << log;
  EXPECT_NE(log.find("  : JZGC：读入 7 行，采用 6 行，未采用 1 行"), std::string::npos) << log;
}

TEST(ImportCommand, TenderListPickedFromTheProjectsOwnFolderIsImportedAgain) {
  FakeHost host(true);
  host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "a.招标清单").string());
  ASSERT_TRUE(runImportCommand(host));
  // The kept copy is picked as the source, so the copy into 招标清单 has the same file as source and
  // destination, and its bytes must survive that.
  const auto kept = host.workDir() / "招标清单" / "a.招标清单";
  const std::string bytes = readBytes(kept);
  host.scripted().clear();
  host.scripted().answerOpenFile(kept.string());
  ASSERT_TRUE(runImportCommand(host));
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"导入成功!"});
  EXPECT_EQ(readBytes(kept), bytes);
  EXPECT_EQ(readBytes(host.workDir() / "ZB.xml"), bytes);
}

// The list and the interface data share one file on disk; a later tender replaces the interface
// data and must leave the earlier list as it was delivered.
TEST(ImportCommand, ASecondTenderLeavesTheFirstListAsItWas) {
  FakeHost host(true);
  const auto first = deliveredFile(host, "import_tender.xml", "a.招标清单");
  host.scripted().answerOpenFile(first.string());
  ASSERT_TRUE(runImportCommand(host));
  const std::string firstBytes = readBytes(first);
  // Built from the same template with 土方工程 replaced by 土石方工程, so its bytes differ (asserted next)
  // and an overwrite of a.招标清单 would show.
  const auto second = deliveredFile(host, "import_tender.xml", "b.招标清单", "土方工程", "土石方工程");
  ASSERT_NE(readBytes(second), firstBytes);
  host.scripted().clear();
  host.scripted().answerOpenFile(second.string());
  ASSERT_TRUE(runImportCommand(host));
  EXPECT_EQ(readBytes(host.workDir() / "招标清单" / "a.招标清单"), firstBytes);
  EXPECT_EQ(readBytes(host.workDir() / "招标清单" / "b.招标清单"), readBytes(second));
  EXPECT_EQ(readBytes(host.workDir() / "ZB.xml"), readBytes(second));
}

TEST(ImportCommand, BusyWindowCaptionsFollowTheSteps) {
  FakeHost host(true);
  host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "a.招标清单").string());
  ASSERT_TRUE(runImportCommand(host));
  std::vector<std::string> busy;
  // Busy-window events and info messages are flattened into one ordered list. The 分部分项 caption
  // repeats four times, and the success message comes before the close.
  for (const auto& e : host.scripted().events()) {
    if (e.kind == Kind::BusyShow) busy.push_back("show " + e.text + " " + std::to_string(e.number));
    if (e.kind == Kind::BusySetTitle) busy.push_back(e.text);
    if (e.kind == Kind::BusyStep) busy.push_back("step " + std::to_string(e.number));
    if (e.kind == Kind::Info) busy.push_back("info " + e.text);
    if (e.kind == Kind::BusyClose) busy.push_back("close");
  }
  EXPECT_EQ(busy, (std::vector<std::string>{
                      "show 正在查询接口..... 100", "正在准备数据.......", "step 5", "准备导入数据......",
                      "正在导入基本信息.....", "正在导入分部分项.....", "正在导入分部分项.....",
                      "正在导入分部分项.....", "正在导入分部分项.....", "正在导入其他项目.....",
                      "正在导入零星项目.....", "正在导入工程汇总.....", "正在导入主要材料.....",
                      "正在导入甲供材料.....", "正在导入甲供机械.....", "正在导入配合比.....",
                      "正在导入配合比材料.....", "正在导入机械台班.....", "正在导入机械台班材料.....",
                      "info 导入成功!", "close"}));
  EXPECT_FALSE(host.scripted().busyVisible());
}

TEST(ImportCommand, BidFileOfAnotherTenderIsRefusedBeforeAnythingChanges) {
  // Bid mode (false). The file's identity is replaced by a guid that differs from the
  // sub-project's, so the command must refuse before any busy window, commit or refresh.
  FakeHost host(false, {{"一标段", kTenderGuid}});
  const auto before = bill(host.database());
  host.scripted().answerOpenFile(deliveredFile(host, "import_bid.xml", "a.组价文件", kTenderGuid,
                                               "{99999999-2222-4333-8444-555555555555}")
                                     .string());
  EXPECT_FALSE(runImportCommand(host));
  EXPECT_EQ(host.scripted().events(Kind::ChooseOpenFile).at(0).caption, "投标文件(*.组价文件)|*.组价文件");
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"投标组价文件与招标xml的唯一标识不匹配，不能导入!"});
  EXPECT_TRUE(host.recorder().calls.empty());
  EXPECT_TRUE(host.scripted().events(Kind::BusyShow).empty());
  expectUntouched(host, before);
}

TEST(ImportCommand, BidIdentityCheck) {
  struct Case {
    const char* name;
    std::string billGuid;     // the sub-project's
    std::string from, to;     // change to the file's identity
    bool imported;
  };
  // The cases show which identities the check accepts. Case differs: the sub-project has
  // {AAAAAAAA-…} and the file {aaaaaaaa-…}, and the import is accepted. A file with no Guid
  // attribute, or one holding only blanks, is accepted. A GUID attribute name in upper case is
  // accepted. A sub-project without an identity is refused even though the file has one.
  const Case cases[] = {
      {"same", kTenderGuid, "", "", true},
      {"file_in_lower_case", "{AAAAAAAA-2222-4333-8444-555555555555}", "{11111111", "{aaaaaaaa", true},
      {"file_without_identity", "{AAAAAAAA-2222-4333-8444-555555555555}",
       " Guid=\"{11111111-2222-4333-8444-555555555555}\"", "", true},
      {"identity_only_blanks", "{AAAAAAAA-2222-4333-8444-555555555555}", kTenderGuid, "  ", true},
      {"name_in_upper_case", kTenderGuid, " Guid=", " GUID=", true},
      {"sub_project_without_identity", "", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(false, {{"一标段", c.billGuid}});
    host.scripted().answerOpenFile(deliveredFile(host, "import_bid.xml", "a.组价文件", c.from, c.to).string());
    EXPECT_EQ(runImportCommand(host).has_value(), c.imported);
    EXPECT_EQ(host.scripted().messages(),
              std::vector<std::string>{c.imported ? "导入成功!" : "投标组价文件与招标xml的唯一标识不匹配，不能导入!"});
    EXPECT_EQ(host.subProject(0).billGuid(), c.billGuid);  // a bid import never changes it
  }
}

TEST(ImportCommand, RegionMismatchIsShownAndLeavesTheSubProjectAsItWas) {
  // The third argument gives a region the tender file does not match. The refusal comes after
  // commit and refresh, and its caption is 提示.
  FakeHost host(true, {{"一标段", ""}}, "3202");
  TDataList& list = host.database().list(TableId::JZGC);
  // A row that already exists shows that the refused import left the list as it was, not cleared.
  list.item(list.add()).setText(fbfx::Name, "原有清单");
  const auto before = bill(host.database());
  host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "a.招标清单").string());

  EXPECT_FALSE(runImportCommand(host));
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"请使用对应地区的文件导入！"});
  EXPECT_EQ(host.scripted().events(Kind::Info).at(0).caption, "提示");
  EXPECT_EQ(host.recorder().calls, kCommitAndRefresh);
  EXPECT_EQ(host.subProject(0).billGuid(), "");  // a refused file is not the sub-project's bill
  EXPECT_EQ(host.storedBillGuids(), std::vector<std::string>{""});
  EXPECT_FALSE(host.scripted().busyVisible());
  expectUntouched(host, before);
}

TEST(ImportCommand, OtherFailuresGoOnAfterTheGridsAreRefreshed) {
  FakeHost host(true);
  // The file is built with its ConstructionTable tag renamed. The import throws VarnokError, which
  // the command lets through after commit and refresh, with the busy window closed and no message
  // shown.
  host.scripted().answerOpenFile(
      deliveredFile(host, "import_tender.xml", "a.招标清单", "ConstructionTable>", "Elsewhere>").string());
  EXPECT_THROW(runImportCommand(host), VarnokError);
  EXPECT_EQ(host.recorder().calls, kCommitAndRefresh);
  EXPECT_FALSE(host.scripted().busyVisible());
  EXPECT_TRUE(host.scripted().messages().empty());
  expectUntouched(host, {});
}

TEST(ImportCommand, EndsQuietlyWithoutAFileOrALibrary) {
  {
    FakeHost host(true);
    host.scripted().answerOpenFile("");
    EXPECT_FALSE(runImportCommand(host));
    EXPECT_TRUE(host.scripted().messages().empty());
  }
  {
    FakeHost host(true);
    host.scripted().answerOpenFile((host.home().path() / "missing.招标清单").string());
    EXPECT_FALSE(runImportCommand(host));
    EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"文件不存在,不能导入!"});
    EXPECT_TRUE(host.recorder().calls.empty());
  }
  {
    FakeHost host(true);
    fs::remove(host.home().path() / ExchangeLibrary::kFileName);
    host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "a.招标清单").string());
    EXPECT_FALSE(runImportCommand(host));
    EXPECT_TRUE(host.scripted().messages().empty());
    EXPECT_TRUE(host.recorder().calls.empty());
    expectUntouched(host, {});
  }
  {
    FakeHost host(true);
    host.current = -1;
    EXPECT_FALSE(runImportCommand(host));
    EXPECT_TRUE(host.scripted().events().empty());
  }
}

TEST(ImportCommand, LibraryWithoutTheEntryPointOnlyOpensAndClosesTheBusyWindow) {
  FakeHost host(true);
  const auto library = host.home().path() / ExchangeLibrary::kFileName;
  fs::remove(library);
  // The library is replaced by a symlink to a build that lacks the entry point. Only the busy
  // window opens and closes, and the grids are still committed and refreshed.
  fs::create_symlink(fs::path(VARNOK_NO_ENTRY_DIR) / ExchangeLibrary::kFileName, library);
  host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "a.招标清单").string());
  EXPECT_FALSE(runImportCommand(host));
  std::vector<Kind> kinds;
  for (const auto& e : host.scripted().events())
    if (e.kind != Kind::ChooseOpenFile) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::BusyShow, Kind::BusyClose}));
  EXPECT_EQ(host.recorder().calls, kCommitAndRefresh);
  expectUntouched(host, {});
}

TEST(ImportCommand, FileThatCannotBeDecryptedIsRefused) {
  FakeHost host(true);
  // These bytes are neither plain XML nor anything the plug-in can decrypt.
  writeBytes(host.home().path() / "a.招标清单", "\x01\x02 not xml");
  host.scripted().answerOpenFile((host.home().path() / "a.招标清单").string());
  EXPECT_FALSE(runImportCommand(host));
  EXPECT_EQ(host.scripted().messages(), std::vector<std::string>{"文件无法解密,不能导入!"});
  EXPECT_TRUE(host.recorder().calls.empty());
}

TEST(ImportCommand, DecryptionPassesPlainXmlAndAsksThePlugInForTheRest) {
  const fs::path plugins(VARNOK_TEST_PLUGINS);
  // Plain text passes through unchanged, after an optional UTF-8 BOM and leading blanks or line
  // breaks. Empty text, a BOM alone, blanks alone or a leading non-'<' character are not plain.
  // The test plug-in answers "plain:" plus the reversed input, and a folder without a plug-in
  // gives an empty result.
  for (const std::string xml : {"<Project/>", "\xEF\xBB\xBF<?xml version=\"1.0\"?><Project/>", "\r\n  <Project/>"}) {
    EXPECT_EQ(decryptInterfaceFile(plugins, xml), xml);
    EXPECT_TRUE(isPlainInterfaceText(xml));
  }
  for (const std::string other : {"ABC", "", "\xEF\xBB\xBF", " \r\n", "x<Project/>"}) EXPECT_FALSE(isPlainInterfaceText(other));
  EXPECT_EQ(decryptInterfaceFile(plugins, "ABC"), "plain:CBA");
  EXPECT_EQ(decryptInterfaceFile(plugins / "none", "ABC"), "");
}

TEST(ImportCommand, ProjectBasicInformationTakesTheSubProjectsWhenAsked) {
  // With IsImportJBXX 0 the project-level basic information keeps its own row and is not
  // refreshed. With 1 its rows are replaced by the sub-project's variable and the file's content,
  // and it is refreshed exactly once.
  for (int setting : {0, 1}) {
    SCOPED_TRACE(setting);
    FakeHost host(true);
    host.context().settings.IsImportJBXX = setting;
    addInfo(host.database(), "JBXX_GCSX_GCMC", "旧名称", 1);
    host.projectXml().basicInfo().item(host.projectXml().basicInfo().add()).setText(jbxx::Name, "项目级");
    host.scripted().answerOpenFile(deliveredFile(host, "import_tender.xml", "a.招标清单").string());
    ASSERT_TRUE(runImportCommand(host));
    const auto project = render(host.projectXml().basicInfo(), {&jbxx::Name, &jbxx::Content, &jbxx::Variable});
    if (setting == 0) {
      EXPECT_EQ(project, std::vector<std::string>{"项目级||"});
      EXPECT_EQ(host.basicInfoRefreshes, 0);
    } else {
      EXPECT_EQ(project, std::vector<std::string>{"|青龙河堤防加固工程|JBXX_GCSX_GCMC"});
      EXPECT_EQ(host.basicInfoRefreshes, 1);
    }
  }
}

TEST(ImportCommand, IdentityIsReadFromTheFirstAttributeItem) {
  TempDir dir;
  const struct {
    const char* xml;
    const char* identity;
  } cases[] = {
      {"<Project><AttributeTable><AttributeItem GUID=\" {A} \" Guid=\"{B}\"/></AttributeTable></Project>", "{A}"},
      {"<Project><AttributeTable><AttributeItem Guid=\"{B}\"/><AttributeItem GUID=\"{C}\"/></AttributeTable></Project>",
       "{B}"},
      {"<Project><AttributeTable><AttributeItem guid=\"{D}\"/></AttributeTable></Project>", "{D}"},
      {"<Project><AttributeTable><!-- x --><AttributeItem Guid=\"{E}\"/></AttributeTable></Project>", "{E}"},
      {"<Project><AttributeTable/></Project>", ""},
      {"<Project><AttributeTable>", ""},
  };
  for (const auto& c : cases) {
    writeBytes(dir / "f.xml", c.xml);
    EXPECT_EQ(interfaceFileIdentity(dir / "f.xml"), c.identity) << c.xml;
  }
}

}  // namespace
}  // namespace varnok::test
