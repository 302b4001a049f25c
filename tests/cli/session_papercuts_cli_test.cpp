// What a new user of varnok-cli trips over: exit statuses, messages and leftovers of the session
// commands, documents opened as the main frame opens them, and one command at a time per
// installation.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "cli_installation.h"
#include "package/archive.h"
#include "shell/archive_passwords.h"
#include "shell/startup.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Installation;

// Every path below the installation, so a failed command can be shown to leave nothing behind.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename() != kInstanceLockName) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// A tender project with the basic information a save needs, saved with save --as out/NAME.
void saveTenderProject(const Installation& inst, const std::string& name) {
  // Creates the project with a name, a company and two passwords; the five rows after it are
  // filled before the save, each with the same placeholder text.
  inst.ok("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
  for (const char* row : {"JBXX_ZB_ZBR", "JBXX_GCSX_HTBH", "JBXX_ZB_JSDD", "JBXX_ZB_JHGQ", "JBXX_ZB_ZLYQ"})
    inst.ok(std::string("set-basic-info ") + row + " 已填");
  // The single quotes keep the whole path one argument when the command line is split, since home
  // paths and names here hold spaces or non-ASCII characters.
  const auto r = inst.ok("save --as '" + (inst.home() / "out" / name).string() + "'");
  EXPECT_TRUE(r.has("工程保存成功！")) << r.out;
}

TEST(SessionPapercuts, CloseAnsweredCancelFailsAndSaveAddsThePackageExtension) {
  Installation inst("tender");
  // The name is given without an extension, so the checks below show save appending .QX and
  // writing no bare file of that name.
  saveTenderProject(inst, "引水");
  EXPECT_TRUE(fs::is_regular_file(inst.home() / "out" / "引水.QX"));
  EXPECT_FALSE(fs::exists(inst.home() / "out" / "引水"));
  // A name with an extension of its own keeps it.
  inst.ok("save --as '" + (inst.home() / "out" / "二.QX").string() + "'");
  EXPECT_TRUE(fs::is_regular_file(inst.home() / "out" / "二.QX"));
  EXPECT_FALSE(fs::exists(inst.home() / "out" / "二.QX.QX"));

  // Changing a row leaves the project with unsaved edits, which is what makes close ask a question
  // at all.
  inst.ok("set-basic-info JBXX_ZB_ZBR 某水利局");
  // Without --answer the question is answered with cancel, so close must exit non-zero, say the
  // project was not closed and keep the working folder.
  auto r = inst.cli("close");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("[取消]")) << r.out;
  EXPECT_TRUE(r.has("工程未关闭")) << r.out;
  EXPECT_TRUE(fs::exists(inst.work()));
  // Answering no declines the save and lets the close go through.
  r = inst.ok("--answer no close");
  EXPECT_TRUE(r.has("工程已关闭")) << r.out;
}

TEST(SessionPapercuts, NewWithAMissingOrEmptyTenderFileSaysSoOnceAndLeavesNothing) {
  Installation inst("bid");
  // Running a first command before the snapshot puts whatever files the installation creates on
  // first use into withFile, so they are not counted as leftovers of the failed new.
  inst.ok("info");
  // A file that exists but whose bytes are not a tender file, for the second case.
  test::writeBytes(inst.home() / "空.招标文件", "not a tender file");
  const auto withFile = tree(inst.home());

  const fs::path missing = inst.home() / "没有.招标文件";
  auto r = inst.cli("new --tender-file '" + missing.string() + "'");
  EXPECT_NE(r.status, 0);
  // Exact equality proves the message is printed once and nothing else is printed with it.
  EXPECT_EQ(r.out, "招标文件 " + missing.string() + " 不存在。\n");
  EXPECT_EQ(tree(inst.home()), withFile);

  r = inst.cli("new --tender-file '" + (inst.home() / "空.招标文件").string() + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(tree(inst.home()), withFile) << r.out;
}

TEST(SessionPapercuts, SubProjectCommandsInBidModeAskForTenderMode) {
  Installation inst("bid");
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"add-subproject 二标段", "投标状态下不能新建单项工程，请在招标状态下操作。\n"},
      {"rename-subproject 1 二标段", "投标状态下不能重命名单项工程，请在招标状态下操作。\n"},
  };
  // Each command must fail and print exactly its own message, nothing more.
  for (const auto& c : cases) {
    const auto r = inst.cli(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.message) << c.args;
  }
}

TEST(SessionPapercuts, NamesWithCharactersGbkCannotHoldAreRefusedNamingTheCharacter) {
  Installation inst("tender");
  // The emoji cannot be encoded in GBK, so the new must fail before any project file is written.
  auto r = inst.cli("new --name 水库😀工程 --company 水利局 --password p1 --lock-password p2");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("工程名称中的字符“😀”无法保存")) << r.out;
  EXPECT_FALSE(fs::exists(inst.work() / "Project.xml"));

  inst.ok("new --name 水库工程 --company 水利局 --password p1 --lock-password p2");
  const struct {
    const char* args;
    const char* character;
  } cases[] = {{"add-subproject 二标段한", "한"}, {"rename-subproject 1 𠮷标段", "𠮷"}};
  for (const auto& c : cases) {
    r = inst.cli(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_TRUE(r.has(std::string("单项工程名称中的字符“") + c.character + "”无法保存")) << r.out;
  }
  r = inst.ok("add-subproject 二标段");
  // A valid name still succeeds afterwards, and the listing numbers both sub-projects from 1.
  EXPECT_TRUE(r.has("1. 水库工程\n2. 二标段\n")) << r.out;
}

TEST(SessionPapercuts, OpenTakesATenderDocumentAsTheMainFrameDoes) {
  Installation inst("tender");
  // The name already ends in .QX, so the saved file is 引水.QX and no doubled extension is added.
  saveTenderProject(inst, "引水.QX");
  const fs::path package = inst.home() / "out" / "引水.QX";
  // Closing without saving leaves no open project, so open starts from nothing.
  inst.ok("--answer no close");

  const fs::path busConf = inst.home() / "BusConf.xml";
  // BusConf.xml lists one .QX file under the name the package is given inside the document below.
  test::writeBytes(busConf,
                   "<?xml version=\"1.0\"?><bus><files count=\"1\"><file name=\"引水工程.QX\" type=\".QX\"/>"
                   "</files></bus>");
  ZipWriteOptions options;
  // The zip password comes from documentPassword for this installation home, so the CLI can unpack
  // the document it is given.
  options.password = documentPassword(inst.home());
  const fs::path document = inst.home() / "out" / "引水.zbs";
  ASSERT_TRUE(packFiles(document, {{busConf, "BusConf.xml"}, {package, "引水工程.QX"}}, options).ok);
  // In tender mode a bid document is not one of Open's files.
  fs::copy_file(document, inst.home() / "out" / "引水.tbs");
  // The .tbs copy has the same bytes as the .zbs, so only its extension makes open refuse it here.
  auto r = inst.cli("open '" + (inst.home() / "out" / "引水.tbs").string() + "' --password p1");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.has("不能打开此文件！")) << r.out;

  // The .zbs opens with the project password; the output names the project and its one
  // sub-project.
  r = inst.ok("open '" + document.string() + "' --password p1");
  EXPECT_TRUE(r.has("工程: 引水工程\n1. 引水工程\n")) << r.out;
  // An edit after open succeeding shows the opened project is usable, not merely listed.
  inst.ok("set-basic-info JBXX_ZB_ZBR 某水利局");
}

TEST(SessionPapercuts, ASecondCommandWaitsForTheFirstOrSaysTheInstallationIsBusy) {
  Installation inst("tender");
  // Each run starts the CLI through the shell with VARNOK_LOCK_WAIT set, so the test chooses how
  // many seconds a command waits for the instance lock.
  const auto run = [&](int waitSeconds) {
    return test::runShell("VARNOK_LOCK_WAIT=" + std::to_string(waitSeconds) + " " + VARNOK_CLI + " --home '" +
                          inst.home().string() + "' info");
  };
  {
    // The test holds the lock itself; it is released when held goes out of scope at the end of
    // this block.
    const auto held = InstanceLock::acquire(inst.home());
    ASSERT_TRUE(held);
    // With a one-second wait the command gives up, prints the busy message and never reaches
    // info's own output.
    const auto r = run(1);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.has("正被另一个程序使用，请稍后再试。")) << r.out;
    EXPECT_FALSE(r.has("mode:")) << r.out;
  }
  auto held = InstanceLock::acquire(inst.home());
  ASSERT_TRUE(held);
  const auto started = std::chrono::steady_clock::now();
  // The second command waits up to 60 seconds on another thread while the main thread keeps the
  // lock for 1.5 seconds.
  auto second = std::async(std::launch::async, [&] { return run(60); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  held.reset();
  const auto r = second.get();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.has("mode: tender")) << r.out;
  // The elapsed time of at least 1.5 seconds shows the command waited for the release instead of
  // running alongside the held lock.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

TEST(SessionPapercuts, ErrorsFollowWhatWasPrintedBeforeThem) {
  Installation inst("tender");
  // 10^400 is beyond the range of a double, so the evaluation prints its result 0 first and the
  // error line after it, in that order.
  const auto r = inst.cli("eval '10^400'");
  EXPECT_EQ(r.out, "0\n运算出错，结果按 0 计。\n");
}

}  // namespace
}  // namespace varnok
