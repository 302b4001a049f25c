// varnok-cli's sign-in, aptitudes, managers and set-basic-info --from-service against the peer.
#include <gtest/gtest.h>

#include <map>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/table_dump.h"
#include "package/tender_file.h"
#include "package/tender_support.h"
#include "peer.h"
#include "shell/encoding.h"
#include "shell/folders.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::Peer;

// An installation of the given mode whose Setting.ini names the peer.
class Installation {
 public:
  // Copies the default installation fixture found two levels above VARNOK_FIXTURES, makes its
  // setinfo in the given mode, and points Setting.ini at the peer. The right password and a wrong
  // one go into files, so no password ever appears on a command line.
  explicit Installation(const char* mode) {
    EXPECT_TRUE(copyFolderTree(fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default",
                               home_.path()));
    ok(std::string("make-setinfo '") + (home_ / "setinfo").string() + "' --mode " + mode);
    test::writeServiceSettings(home_.path(), Peer::get().settings());
    test::writeBytes(home_ / "pw", std::string(test::kPeerPassword) + "\n");
    test::writeBytes(home_ / "bad-pw", "not-it\n");
  }
  const fs::path& home() const { return home_.path(); }
  // Every command runs with --home set to this installation; cli leaves the exit status to the
  // caller, while ok expects 0 and prints the arguments and output when it is not.
  test::ShellRun cli(const std::string& args) const {
    return test::runShell(std::string(VARNOK_CLI) + " --home '" + home_.path().string() + "' " + args);
  }
  test::ShellRun ok(const std::string& args) const {
    auto r = cli(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    return r;
  }
  // The leading space lets the result be appended straight after the other arguments.
  std::string pw(const char* name = "pw") const { return " --password-file '" + (home_ / name).string() + "'"; }

 private:
  test::TempDir home_;
};

TEST(ServiceCli, SignInAndTheListsAsThePickersShowThem) {
  REQUIRE_PEER();
  const Installation bid("bid");
  auto r = bid.ok("sign-in --user alice" + bid.pw());
  EXPECT_EQ(r.out, "alice\n");
  r = bid.cli("sign-in --user alice" + bid.pw("bad-pw"));
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("用户名或密码错误，请联系<管理员> & 重试！")) << r.out;
  // The echo user's fault repeats the password, yet the output shows only the generic failure
  // text. Log.txt is GBK, so the expected text is converted before searching, and the log is
  // converted back only to print it on failure; the password shows there as ***.
  r = bid.cli("sign-in --user echo" + bid.pw());
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("登陆企业库失败！")) << r.out;
  EXPECT_FALSE(r.has(test::kPeerPassword)) << r.out;
  const auto log = test::readBytes(bid.home() / "Log.txt");
  EXPECT_NE(log.find(utf8ToGbk("口令 *** 不对")), std::string::npos) << gbkToUtf8(log);
  EXPECT_EQ(log.find(test::kPeerPassword), std::string::npos) << gbkToUtf8(log);

  // The lists as the pickers show them.
  r = bid.ok("aptitudes --user alice");
  // Plain output is tab-separated with a header row, the nameless second qualification keeps an
  // empty cell, and --json gives the same rows with the number unquoted.
  EXPECT_EQ(r.out, "序号\t资质名称\n1\t水利水电工程施工总承包一级\n2\t\n3\t河湖整治工程专业承包二级\n");
  r = bid.ok("aptitudes --user alice --json");
  EXPECT_EQ(r.out,
            "[{\"序号\":1,\"资质名称\":\"水利水电工程施工总承包一级\"},{\"序号\":2,\"资质名称\":\"\"},"
            "{\"序号\":3,\"资质名称\":\"河湖整治工程专业承包二级\"}]\n");
  // --check-construction adds the 在建工程 column; a manager's qualifications are joined with the
  // full-width semicolon, and only the third manager is marked 有.
  r = bid.ok("managers --user alice --check-construction");
  EXPECT_EQ(r.out,
            "序号\t名称\t身份证号\t资质名称\t在建工程\n"
            "1\t张三\t110101198001010011\t一级建造师（水利水电）；安全生产考核B证；高级工程师\t无\n"
            "2\t李四\t110101198502020022\t\t无\n"
            "3\t王五\t110101197503030033\t二级建造师（水利水电）\t有\n");
  r = bid.ok("managers --user alice --json");
  // In JSON the qualifications form an array, which is empty for the second manager.
  EXPECT_TRUE(r.has("{\"序号\":2,\"名称\":\"李四\",\"身份证号\":\"110101198502020022\",\"资质名称\":[]}")) << r.out;
  r = bid.cli("managers --user nobody");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("该企业没有登记项目经理")) << r.out;
  r = bid.cli("aptitudes --user fault");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("连接超时！")) << r.out;
}

TEST(ServiceCli, SetBasicInfoFromTheRegisters) {
  REQUIRE_PEER();
  // A tender project issued in a tender file, taken in by the bid installation.
  const Installation tender("tender");
  tender.ok("new --name 青龙河工程 --company 青龙河管理处 --password p1 --lock-password p2");
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    tender.ok(std::string("set-basic-info ") + row + " 已填");
  const fs::path package = tender.home() / "青龙河.QX";
  tender.ok("save --as '" + package.string() + "'");
  tender.ok("--answer no close");
  // The tender installation refuses look-ups from the service.
  EXPECT_NE(tender.cli("set-basic-info --from-service aptitude --pick 1 --user alice" + tender.pw()).status, 0);

  const Installation bid("bid");
  const fs::path tenderFile = bid.home() / "青龙河.招标文件";
  // The tender file packs a zip holding Configuration.xml and the saved package, and new takes it
  // in with the same project password p1.
  test::writeBytes(tenderFile,
                   buildPackedTenderFile(2, test::makeArchive("zip", {{"Configuration.xml", test::configurationXml("青龙河.QX")},
                                                                     {"青龙河.QX", test::readBytes(package)}})));
  bid.ok("new --tender-file '" + tenderFile.string() + "' --password p1");

  // --pick is the 1-based row of the list; for managers --aptitude picks a drop-down entry, where
  // 0 is the "\r" entry, so 3 is the first manager's third qualification, 高级工程师.
  auto r = bid.ok("set-basic-info --from-service aptitude --pick 3 --user alice" + bid.pw());
  EXPECT_TRUE(r.has("JBXX_TB_QYZZ = 河湖整治工程专业承包二级\n")) << r.out;
  r = bid.ok("set-basic-info --from-service manager --pick 1 --aptitude 3 --user alice" + bid.pw());
  EXPECT_TRUE(r.has("JBXX_TB_XMJL = 张三\nJBXX_TB_XMJLZZ = 高级工程师\n")) << r.out;
  // A manager without a qualification chosen, an unknown row, a refused sign-in: nothing changes.
  struct Refusal {
    std::string args;
    const char* message;
  } refusals[] = {
      {"--from-service manager --pick 2 --user alice" + bid.pw(), "未选择已选项目经理的资质！"},
      {"--from-service aptitude --pick 9 --user alice" + bid.pw(), "未选中任何企业资质！"},
      {"--from-service aptitude --pick 1 --user alice" + bid.pw("bad-pw"), "用户名或密码错误"},
  };
  // An unknown row 9 is reported as nothing ticked, and a second manager without --aptitude has no
  // qualification chosen.
  for (const auto& f : refusals) {
    r = bid.cli("set-basic-info " + f.args);
    EXPECT_NE(r.status, 0) << f.args;
    EXPECT_TRUE(r.has(f.message)) << r.out;
  }
  // The carriage-return entry counts as a qualification.
  r = bid.ok("set-basic-info --from-service manager --pick 2 --aptitude 0 --user alice" + bid.pw());
  // --aptitude 0 picks the carriage-return entry of a manager who has no qualifications, and it is
  // accepted.
  EXPECT_TRUE(r.has("JBXX_TB_XMJL = 李四\nJBXX_TB_XMJLZZ = \n")) << r.out;
  // The values are in the project's working folder for the next command.
  TJBXXXmlDataList info;
  // The manager look-up that ran last replaced the first manager, so the saved XML holds the
  // second one.
  info.loadFromXml(bid.home() / "我的工程" / "Temp" / kProjectXmlName);
  std::map<std::string, std::string> content;
  for (int i = 0; i < info.count(); ++i)
    content[fieldText(info.item(i), jbxx::Variable)] = fieldText(info.item(i), jbxx::Content);
  EXPECT_EQ(content["JBXX_TB_QYZZ"], "河湖整治工程专业承包二级");
  EXPECT_EQ(content["JBXX_TB_XMJL"], "李四");
}

}  // namespace
}  // namespace varnok
