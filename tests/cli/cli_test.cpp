// Runs varnok-cli as a user would, over a throw-away installation.
#include <gtest/gtest.h>

#include <cstdio>

#include "data/records.h"
#include "data/vn_database.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using test::TempDir;

using CliRun = test::ShellRun;

// Runs the command line through the shell without quoting args, so each test quotes its own
// arguments; the status and output come back in the result.
CliRun cli(const std::string& args) { return test::runShell(std::string(VARNOK_CLI) + " " + args); }

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Setting.ini is written with CRLF lines and MustFix=1, which info reports as true; Config.ini is
// never written, so TimeOut=10000 and the bid mode are defaults.
TEST(Cli, InfoShowsModeFoldersAndSettings) {
  TempDir home;
  test::writeBytes(home / "Setting.ini", "[Set]\r\nMustFix=1\r\n");
  // The home path is passed unquoted, so the temporary folder's path must hold no spaces.
  const CliRun r = cli("--home " + home.path().string() + " info");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "mode: bid (投标)")) << r.out;
  EXPECT_TRUE(contains(r.out, "title: varnok\n"));
  EXPECT_TRUE(contains(r.out, "WorkDir: " + (home / "我的工程" / "Temp").string()));
  EXPECT_TRUE(contains(r.out, "Setting.ini [Set] MustFix=true"));
  EXPECT_TRUE(contains(r.out, "Config.ini [Other] TimeOut=10000"));
}

// Reads the installation folder that comes with the build rather than a temporary one.
TEST(Cli, InfoOnTheBundledInstallation) {
  const CliRun r = cli(std::string("--home ") + VARNOK_HOME_DIR + " info");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "title: 水利工程量清单投标编制系统-水利.01-1.0.0.1")) << r.out;
}

// Each case compares the whole output, newline included, so any extra output fails it.
TEST(Cli, MoneyCommands) {
  struct Case {
    const char* args;
    const char* out;
  } cases[] = {
      {"rmb 100000001", "壹亿零壹元整\n"},
      {"rmb -- -3", "负叁元整\n"},
      {"rmb2 12.30", "壹拾贰元叁角\n"},
      {"rmb2 ''", "\n"},
      {"roundto 12345 2", "12300.00\n"},
      {"roundto 1.2 -2", "1.20\n"},
  };
  // "--" ends the options so that -3 is read as an amount; '' passes an empty argument, which
  // prints an empty line; roundto 12345 2 gives 12300.00, and 1.2 -2 gives 1.20.
  for (const auto& c : cases) {
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // A word that is not a number fails with a non-zero status and a message.
  const CliRun bad = cli("rmb abc");
  EXPECT_NE(bad.status, 0);
  EXPECT_TRUE(contains(bad.out, "不是有效的浮点数")) << bad.out;
}

// Each test gets a fresh t.dat: one bill with a fixed UID, a name with quotes, a quantity of 1e15,
// Mainflag set and one fee line, plus one sporadic-work row.
class DumpTables : public ::testing::Test {
 protected:
  void SetUp() override {
    TVnDataBase db(dir / "t.dat");
    auto& jz = db.billItems(TableId::JZGC);
    auto& b = jz.billItem(jz.add());
    b.setGuid(fbfx::UID, stringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    b.setText(fbfx::Name, "土方\"开挖\"");
    b.setDouble(fbfx::Quantity, 1e15);
    b.setBool(fbfx::Mainflag, true);
    auto& fee = b.feeLines().item(b.feeLines().add());
    fee.setDouble(deqf::Rate, 0.05);
    auto& lx = db.list(TableId::LXXM);
    // Only Code is set here; the JSON test expects it under the name Spe.
    lx.item(lx.add()).setText(oounit::Code, "规格");
    db.saveAll();
  }
  TempDir dir;
};

TEST_F(DumpTables, TextListsFieldsWithChildrenNested) {
  const CliRun r = cli("dump-tables " + (dir / "t.dat").string() + " --table JZGC");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "[JZGC] 建筑工程: 1 条记录\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "    UID = {00112233-4455-6677-8899-AABBCCDDEEFF}\n"));
  EXPECT_TRUE(contains(r.out, "    Quantity = 1E15\n"));
  // The bill's Rate is never set, and the dump is expected to print -2147483648 for it.
  EXPECT_TRUE(contains(r.out, "    Rate = -2147483648\n"));
  EXPECT_TRUE(contains(r.out, "    Mainflag = True\n"));
  EXPECT_TRUE(contains(r.out, "    ZMQF: 1 条记录\n      #1\n"));
  EXPECT_TRUE(contains(r.out, "        Rate = 0.05\n"));
  // With --table, only the named table is printed.
  EXPECT_FALSE(contains(r.out, "[JBXX]"));
}

TEST_F(DumpTables, JsonIsOneObjectKeyedByTableCode) {
  const CliRun r = cli("dump-tables " + (dir / "t.dat").string() + " --json");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.front(), '{');
  // Without --table, every table appears, even an empty one as [].
  EXPECT_TRUE(contains(r.out, "\"JBXX\": []"));
  EXPECT_TRUE(contains(r.out, "\"Name\": \"土方\\\"开挖\\\"\""));
  EXPECT_TRUE(contains(r.out, "\"Quantity\": 1E15"));
  EXPECT_TRUE(contains(r.out, "\"Mainflag\": true"));
  EXPECT_TRUE(contains(r.out, "\"ZMQF\": ["));
  EXPECT_TRUE(contains(r.out, "\"Spe\": \"规格\"")) << "sporadic work exchanges Code as Spe";
  // A JSON parser agrees (python3 is on every build machine).
  test::writeBytes(dir / "out.json", r.out);
  EXPECT_EQ(std::system(("python3 -c 'import json,sys; json.load(open(sys.argv[1]))' " + (dir / "out.json").string()).c_str()), 0);
}

TEST_F(DumpTables, BadInputIsReportedNotCrashed) {
  // A file whose opening bytes do not mark a table file must fail with a message, not crash.
  test::writeBytes(dir / "bad.dat", "\x05QXVnX");
  const CliRun bad = cli("dump-tables " + (dir / "bad.dat").string());
  EXPECT_NE(bad.status, 0);
  EXPECT_TRUE(contains(bad.out, "文件标示不对！")) << bad.out;
  const CliRun missing = cli("dump-tables " + (dir / "none.dat").string());
  EXPECT_NE(missing.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.dat")) << "a dump never creates files";
  // An unknown table code also fails.
  const CliRun table = cli("dump-tables " + (dir / "t.dat").string() + " --table XYZ");
  EXPECT_NE(table.status, 0);
}

}  // namespace
}  // namespace varnok
