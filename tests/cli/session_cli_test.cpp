// A tender project made, filled, saved, closed and reopened through varnok-cli, one command at a
// time, over a throw-away tender installation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "data/project_xml.h"
#include "data/records.h"
#include "data/vn_database.h"
#include "shell/folders.h"
#include "shell/ini_file.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using CliResult = test::ShellRun;

// Each test gets a fresh temporary home holding a copy of the default installation, set to tender
// mode. Every command starts the built CLI anew against that home, so state passes from one
// command to the next only through the files it leaves behind.
class SessionCli : public ::testing::Test {
 protected:
  TempDir home;
  // Members are initialised in declaration order, so home must stay declared before work, which is
  // built from it.
  fs::path work = home / "我的工程" / "Temp";

  void SetUp() override {
    // The default installation is found two directory levels above the fixtures folder. An ASSERT
    // failure in SetUp stops the test before its body runs.
    ASSERT_TRUE(copyFolderTree(fs::path(VARNOK_FIXTURES).parent_path().parent_path() / "installation" / "default",
                               home.path()));
    const auto r = cli("make-setinfo " + (home / "setinfo").string() + " --mode tender");
    ASSERT_EQ(r.status, 0) << r.out;
  }

  CliResult cli(const std::string& args) {
    // The home path is single-quoted, but args goes in unchanged, so callers must quote their own
    // paths.
    return test::runShell(std::string(VARNOK_CLI) + " --home '" + home.path().string() + "' " + args);
  }
  // Runs a command that must succeed.
  CliResult ok(const std::string& args) {
    auto r = cli(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    return r;
  }

  // Reads the project XML in the working folder directly, without going through the CLI. The first
  // row whose Variable matches gives the answer; "(none)" means no such row exists.
  std::string basicInfo(const std::string& reference) {
    TJBXXXmlDataList info;
    info.loadFromXml(work / kProjectXmlName);
    for (int i = 0; i < info.count(); ++i)
      if (info.item(i).getText(jbxx::Variable) == reference) return info.item(i).getText(jbxx::Content);
    return "(none)";
  }
  // The delivered interface files are for this area; the exchange library comes from the build.
  void useExchangeLibrary() {
    // Area 3201 goes under [Other] in Config.ini.
    IniFile config(home / "Config.ini");
    config.writeString("Other", "Area", "3201");
    config.save();
    // The library must already be built into VARNOK_HOME_DIR. Each test has a fresh home, so the
    // copy never finds an existing target.
    ASSERT_TRUE(fs::exists(fs::path(VARNOK_HOME_DIR) / "VARNOK.so")) << "build the VARNOK target first";
    fs::copy_file(fs::path(VARNOK_HOME_DIR) / "VARNOK.so", home / "VARNOK.so");
  }
  fs::path deliveredTenderList() {
    const fs::path delivered = home / "青龙河.招标清单";
    fs::copy_file(fs::path(VARNOK_FIXTURES) / "exchange" / "import_tender.xml", delivered);
    return delivered;
  }
  std::vector<std::string> subProjectNames() {
    std::vector<std::string> out;
    // Names come in the order the project XML lists the sub-projects.
    for (const auto& e : readSubProjectList(work / kProjectXmlName)) out.push_back(e.sprjname);
    return out;
  }
};

TEST_F(SessionCli, TenderProjectSurvivesSaveCloseAndOpen) {
  auto r = ok("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
  EXPECT_TRUE(r.has("工程: 引水工程")) << r.out;
  // A second new is refused while a project is open.
  r = cli("new --name 另一个 --company 水利局 --password p1 --lock-password p2");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("只能对一个工程进行操作！")) << r.out;

  ok("add-subproject 二标段");
  r = ok("add-subproject 三标段");
  EXPECT_TRUE(r.has("1. 引水工程\n2. 二标段\n3. 三标段\n")) << r.out;
  ok("rename-subproject 3 三号标段");
  EXPECT_EQ(subProjectNames(), (std::vector<std::string>{"引水工程", "二标段", "三号标段"}));

  // Not confirmed: nothing is deleted.
  r = ok("delete-subproject 2");
  EXPECT_TRUE(r.has("您确认要删除单项工程[二标段]吗？ [取消]")) << r.out;
  EXPECT_EQ(subProjectNames().size(), 3u);

  ok("set-basic-info JBXX_ZB_ZBR 某水利局");
  EXPECT_EQ(basicInfo("JBXX_ZB_ZBR"), "某水利局");
  r = cli("set-basic-info NO_SUCH_ROW x");
  EXPECT_NE(r.status, 0);

  const fs::path package = home / "out" / "引水.QX";
  // JBXX_ZB_ZBR was already set above, but 招标编号 is still empty, so the save is refused and no
  // package is written.
  r = cli("save --as '" + package.string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("必须填写[招标编号]！")) << r.out;
  EXPECT_FALSE(fs::exists(package));
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    ok(std::string("set-basic-info ") + row + " 已填");
  r = ok("save --as '" + package.string() + "'");
  EXPECT_TRUE(r.has("工程保存成功！耗时:")) << r.out;
  ASSERT_TRUE(fs::exists(package));

  // Closing without saving leaves the package as saved and empties the working area.
  r = cli("close");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("工程未关闭")) << r.out;
  // Answering no discards the changes: the working area is emptied, and nothing is saved into the
  // tender folder.
  r = ok("--answer no close");
  EXPECT_TRUE(r.has("工程已关闭")) << r.out;
  EXPECT_FALSE(fs::exists(work / kProjectXmlName));
  EXPECT_FALSE(fs::exists(home / "招标文件" / "引水工程.QX"));

  r = cli("open '" + package.string() + "' --password wrong");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("请输入正确的密码！")) << r.out;
  r = ok("open '" + package.string() + "' --password p1");
  EXPECT_TRUE(r.has("3. 三号标段")) << r.out;
  EXPECT_EQ(subProjectNames(), (std::vector<std::string>{"引水工程", "二标段", "三号标段"}));
  EXPECT_EQ(basicInfo("JBXX_ZB_ZBR"), "某水利局");
  // The project name given to new shows up in JBXX_GCSX_GCMC after reopening.
  EXPECT_EQ(basicInfo("JBXX_GCSX_GCMC"), "引水工程");
  // Every sub-project file the project XML lists was unpacked into the working folder.
  for (const auto& e : readSubProjectList(work / kProjectXmlName)) EXPECT_TRUE(fs::exists(work / e.sprjfilename));

  // Confirmed now; then closing with Yes saves into the tender folder under the project's name.
  r = ok("--answer ok delete-subproject 2");
  EXPECT_EQ(subProjectNames(), (std::vector<std::string>{"引水工程", "三号标段"}));
  // Answering yes saves into 招标文件 under the project's name, separately from the package written
  // earlier with --as.
  r = ok("--answer yes close");
  EXPECT_TRUE(r.has("工程保存成功！")) << r.out;
  EXPECT_TRUE(fs::exists(home / "招标文件" / "引水工程.QX"));
  r = cli("save");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("没有打开的工程")) << r.out;
}

TEST_F(SessionCli, InterfaceFilesGoIntoAndOutOfAPackage) {
  useExchangeLibrary();
  const fs::path delivered = deliveredTenderList();

  // A command given no package path needs an open project, and none is open here.
  auto r = cli("import-interface '" + delivered.string() + "' --subproject 1");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("没有打开的工程")) << r.out;

  ok("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
  ok("add-subproject 二标段");
  for (const char* row : {"JBXX_GCSX_HTBH", "JBXX_ZB_ZBR", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    ok(std::string("set-basic-info ") + row + " 已填");
  const fs::path package = home / "引水.QX";
  ok("save --as '" + package.string() + "'");
  ok("--answer no close");

  // With a package path first, the import works on that closed package, but the sub-project must
  // exist in it.
  r = cli("import-interface '" + package.string() + "' '" + delivered.string() + "' --subproject 3");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("没有第 3 个单项工程。")) << r.out;
  r = ok("import-interface '" + package.string() + "' '" + delivered.string() + "' --subproject 2");
  // Of the 7 rows read, 6 are used; the row count checked after unpacking is 6.
  EXPECT_TRUE(r.has("JZGC：读入 7 行，采用 6 行，未采用 1 行")) << r.out;

  // The package now holds the bill in the second sub-project, under the file's identity.
  const fs::path unpacked = home / "unpacked";
  ok("unpack '" + package.string() + "' '" + unpacked.string() + "'");
  const auto entries = readSubProjectList(unpacked / kProjectXmlName);
  ASSERT_EQ(entries.size(), 2u);
  // Only the sub-project that received the import carries the fixture's identity; the first one's
  // stays empty.
  EXPECT_EQ(entries[0].qdguid, "");
  EXPECT_EQ(entries[1].qdguid, "{11111111-2222-4333-8444-555555555555}");
  TVnDataBase second(unpacked / entries[1].sprjfilename);
  second.loadAll();
  EXPECT_EQ(second.list(TableId::JZGC).count(), 6);
  EXPECT_TRUE(fs::exists(unpacked / "ZB.xml"));

  // Export is a bid-side command: refused in tender mode, one file per sub-project in bid mode.
  const fs::path out = home / "exported";
  // Without --bid this is refused in tender mode. With --bid, one file is written per sub-project,
  // named by its number and name.
  r = cli("export-interface '" + package.string() + "' --out '" + out.string() + "'");
  EXPECT_NE(r.status, 0);
  r = ok("export-interface '" + package.string() + "' --out '" + out.string() + "' --bid");
  EXPECT_TRUE(fs::exists(out / "1-引水工程.XML"));
  EXPECT_TRUE(fs::exists(out / "2-二标段.XML"));
}

// The problems a check run reports, from its JSON.
int problems(const CliResult& r) {
  const auto at = r.out.find("\"problems\":");
  return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 11);
}

TEST_F(SessionCli, OpenProjectIsCheckedEvaluatedAndOpenedForDesign) {
  useExchangeLibrary();
  // No project is open yet, so the check fails.
  EXPECT_NE(cli("check --mode 0").status, 0);
  ok("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
  ok("import-interface '" + deliveredTenderList().string() + "' --subproject 1");

  // Design mode opens the bidder's rows to the tender side, and only with the access code.
  auto r = cli("set-basic-info JBXX_TB_TBR 某投标人");
  EXPECT_NE(r.status, 0);
  // The code is read from [Design] in Config.ini; it must be at least two characters so that
  // dropping the last one still leaves a wrong code that is not empty.
  const std::string code = IniFile(home / "Config.ini").readString("Design", "AccessCode", "");
  ASSERT_GE(code.size(), 2u);
  r = cli("design-mode on --code '" + code.substr(0, code.size() - 1) + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("设计模式未改变。")) << r.out;
  EXPECT_NE(cli("set-basic-info JBXX_TB_TBR 某投标人").status, 0);
  r = ok("design-mode on --code '" + code + "'");
  EXPECT_TRUE(r.has("设计模式：开")) << r.out;
  ok("set-basic-info JBXX_TB_TBR 某投标人");
  EXPECT_EQ(basicInfo("JBXX_TB_TBR"), "某投标人");
  ok("design-mode off --code '" + code + "'");
  // After design mode is switched off, the bidder row is refused again and keeps the value written
  // while it was on.
  EXPECT_NE(cli("set-basic-info JBXX_TB_TBR 另一个").status, 0);
  EXPECT_EQ(basicInfo("JBXX_TB_TBR"), "某投标人");

  // Evaluation marks go into the sub-project's bill; a bad item changes nothing.
  const auto marks = [this] {
    const auto entries = readSubProjectList(work / kProjectXmlName);
    TVnDataBase first(work / entries.at(0).sprjfilename);
    first.loadAll();
    std::string out;
    const auto& bill = first.list(TableId::JZGC);
    for (int i = 0; i < bill.count(); ++i)
      if (bill.item(i).getBool(fbfx::Mainflag)) out += bill.item(i).getText(fbfx::Code) + " ";
    return out;
  };
  r = ok("evaluate --subproject 1");
  EXPECT_TRUE(r.has("[√] 1. 500101001001 土方开挖")) << r.out;
  EXPECT_EQ(marks(), "500101001001 ");
  // A valid --set combined with an unknown --unset refuses the whole command, so 500101002001 does
  // not get marked either.
  r = cli("evaluate --subproject 1 --set 500101002001 --unset 500101009999");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("建筑工程中没有编号或 UID 为 500101009999 的项目。")) << r.out;
  EXPECT_EQ(marks(), "500101001001 ");
  r = ok("evaluate --subproject 1 --set 500101002001 --unset 500101001001");
  EXPECT_TRUE(r.has("[ ] 1. 500101001001") && r.has("[√] 2. 500101002001")) << r.out;
  EXPECT_EQ(marks(), "500101002001 ");

  // The checks run over the open project; a repair is kept in it.
  const int before = problems(ok("check --mode 0 --json"));
  // The fixture's bill must have problems to start with, or the repair cannot be shown to reduce
  // them.
  EXPECT_GT(before, 0);
  r = ok("check --mode 0 --repair");
  EXPECT_TRUE(r.has("修正完成，请重新检查!")) << r.out;
  const int after = problems(ok("check --mode 0 --json"));
  // A result of -1 would mean the JSON had no problems key, so this also checks that the output
  // was parsed.
  EXPECT_GE(after, 0);
  EXPECT_LT(after, before);
  EXPECT_NE(cli("check --mode 0 --area 3201").status, 0);
}

}  // namespace
}  // namespace varnok
