// The project window's tables driven through varnok-cli: shown, located, typed into and given or
// rid of rows, each command on the working folder the previous one left, with the mode's rights.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_installation.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Installation;

constexpr const char* kBillHeader = "行\t序号\t项目编码\t项目名称\t项目特征\t单位\t数量\t建安单价";

TEST(GridCli, TenderBillRowsAreAddedTypedInsertedLocatedAndDeleted) {
  const Installation inst("tender");
  inst.ok("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
  auto r = inst.ok("show JZBF");
  EXPECT_EQ(r.out.rfind(kBillHeader, 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

  EXPECT_TRUE(inst.ok("row add JZBF").has("JZBF 行数: 0 → 1"));
  EXPECT_TRUE(inst.ok("row add JZBF").has("JZBF 行数: 1 → 2"));
  r = inst.ok("set-cell JZBF 2 项目名称 土方开挖");
  EXPECT_TRUE(r.has("JZBF 第 2 行 项目名称 = 土方开挖")) << r.out;
  // Insert goes before the row given, so the typed row moves down.
  EXPECT_TRUE(inst.ok("row insert JZBF 1").has("JZBF 行数: 2 → 3"));
  r = inst.ok("show JZBF");
  EXPECT_TRUE(r.has("\n3\t\t\t土方开挖\t")) << r.out;
  r = inst.ok("show JZBF --json");
  EXPECT_EQ(r.out.rfind("{\"grid\":\"DataViewJZGC\",\"columns\":[\"序号\",\"项目编码\",\"项目名称\",", 0), 0u) << r.out;
  EXPECT_TRUE(r.has(",[\"\",\"\",\"土方开挖\",")) << r.out;
  EXPECT_EQ(inst.ok("locate JZBF 3").out, "页: CxTSfbfx\n表格: DataViewJZGC\n行: 3\n");

  const struct {
    const char* args;
    const char* message;
  } refused[] = {
      {"show NOPE", "没有表 NOPE。"},
      {"show JZBF --subproject 2", "没有第 2 个单项工程。"},
      {"set-cell JZBF 4 项目名称 x", "行号 4 无效：表中有 3 行。"},
      {"set-cell JZBF 1 没有的列 x", "表中没有显示列 没有的列。"},
      {"row delete JZBF", "delete 需要行号。"},
      {"row delete JZBF 3", "确定删除选择行吗？ [否]"},  // not confirmed: nothing deleted
  };
  for (const auto& c : refused) {
    r = inst.cli(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_TRUE(r.has(c.message)) << c.args << "\n" << r.out;
  }
  EXPECT_TRUE(inst.ok("--answer yes row delete JZBF 3").has("JZBF 行数: 3 → 2"));
  EXPECT_FALSE(inst.ok("show JZBF").has("土方开挖"));

  // The basic information is the project's table when no sub-project is named.
  r = inst.ok("set-cell JBXX 2 内容 ZB-001");
  EXPECT_TRUE(inst.ok("show JBXX").has("\n2\t2\t招标编号\tZB-001\t")) << r.out;
}

TEST(GridCli, BidModeKeepsTheTenderBillAsIssued) {
  const Installation tender("tender");
  tender.ok("new --name 青龙河工程 --company 青龙河管理处 --password p1 --lock-password p2");
  tender.ok("row add JZBF");
  tender.ok("set-cell JZBF 1 项目名称 土方开挖");
  const Installation bid("bid");
  test::issueToBidder(tender, bid, "青龙河");
  EXPECT_TRUE(bid.ok("show JZBF").has("\n1\t\t\t土方开挖\t"));
  for (const char* args : {"row add JZBF", "set-cell JZBF 1 项目名称 换名"}) {
    const auto r = bid.cli(args);
    EXPECT_NE(r.status, 0) << args << "\n" << r.out;
  }
  EXPECT_TRUE(bid.ok("show JZBF").has("\n1\t\t\t土方开挖\t"));
}

}  // namespace
}  // namespace varnok
