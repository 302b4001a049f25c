// The project window's page actions driven through varnok-cli: grid templates, the PDF attachment
// pages, the other-specialty items with their PDFs and the rate option boxes, each command on the
// working folder the previous one left.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_installation.h"
#include "support/temp_dir.h"
#include "support/tiny_pdf.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using test::Installation;

// One command that must fail and a piece of text its output must contain; args is built by string
// concatenation, and message can stay a literal.
struct Refusal {
  std::string args;
  const char* message;
};

// Uses cli rather than ok, so a nonzero exit is the expected outcome and is not itself reported;
// both the exit status and the message are checked, and the command and full output are printed on
// failure.
void expectRefused(const Installation& inst, const Refusal& c) {
  const auto r = inst.cli(c.args);
  EXPECT_NE(r.status, 0) << c.args << "\n" << r.out;
  EXPECT_TRUE(r.has(c.message)) << c.args << "\n" << r.out;
}

void newTenderProject(const Installation& inst) {
  inst.ok("new --name 引水工程 --company 水利局 --password p1 --lock-password p2");
}

// The attachment pages show only when the settings show them.
void showAttachmentPages(const Installation& inst) {
  // Writes BZSM and TBHFL as "1" under [Set] in the installation's Setting.ini and saves. Until
  // this runs, every attachment command fails with "未显示".
  IniFile setting(inst.home() / "Setting.ini");
  setting.writeString("Set", "BZSM", "1");
  setting.writeString("Set", "TBHFL", "1");
  setting.save();
}

TEST(PageCli, GridTemplatesGoOutAndComeBackWithTheirQuestionsAndMessages) {
  const Installation inst("tender");
  newTenderProject(inst);
  // Ends in a slash so file names can be appended by plain concatenation; it is created first
  // because the export writes into it.
  const std::string out = inst.home().string() + "/out/";
  fs::create_directories(out);
  const std::string shown = inst.ok("show FLSZ").out;
  // More than one newline means at least one data row under the header, and every later comparison
  // against shown depends on that row being there.
  ASSERT_GT(std::count(shown.begin(), shown.end(), '\n'), 1) << "the new project's rates come from their template";

  // Given without an extension; the check below expects the .FL extension to be added.
  auto r = inst.ok("template export FLSZ " + out + "费率");
  EXPECT_TRUE(r.has("导出模板成功！")) << r.out;
  EXPECT_TRUE(fs::is_regular_file(out + "费率.FL"));
  // Gives the refusal cases a template that belongs to another grid.
  inst.ok("template export JBXX " + out + "基本.JBXX");

  // The extra row makes the table differ, so the import below can be seen to restore it exactly.
  inst.ok("row add FLSZ");
  EXPECT_NE(inst.ok("show FLSZ").out, shown);
  r = inst.ok("template import FLSZ " + out + "费率.FL");
  EXPECT_TRUE(r.has("模板导入成功")) << r.out;
  EXPECT_EQ(inst.ok("show FLSZ").out, shown);

  // Each case must exit nonzero and leave FLSZ as shown. The first is refused because 费率.FL
  // already exists and, without --answer, the overwrite question takes its default 否.
  const Refusal refused[] = {
      {"template export FLSZ " + out + "费率", "文件已存在，要覆盖吗？ [否]"},
      {"template import FLSZ " + out + "基本.JBXX", "模板导入失败"},  // another grid's template
      {"template import FLSZ " + out + "没有.FL", "模板导入失败"},
      {"template import GCHZ " + out + "费率.FL", "表 GCHZ 现在不能导入汇总。"},  // not editable in tender mode
      {"template import JZBF " + out + "费率.FL", "表 JZBF 现在不能导入模板。"},  // no template buttons
  };
  for (const auto& c : refused) expectRefused(inst, c);
  EXPECT_EQ(inst.ok("show FLSZ").out, shown);
  // With --answer yes the same overwrite goes through.
  EXPECT_TRUE(inst.ok("--answer yes template export FLSZ " + out + "费率").has("导出模板成功！"));

  inst.ok("--answer yes row delete-all FLSZ");
  // With no rows left, the export is refused and no file is written.
  expectRefused(inst, {"template export FLSZ " + out + "空", "表 FLSZ 现在不能导出费率。"});
  EXPECT_FALSE(fs::exists(out + "空.FL"));
}

TEST(PageCli, TenderDescriptionAttachmentIsImportedAndCleared) {
  const Installation inst("tender");
  newTenderProject(inst);
  const std::string h = inst.home().string() + "/";
  const fs::path pdf = h + "说明.pdf";
  test::writeBytes(pdf, test::tinyPdf({"tender description"}));
  test::writeBytes(h + "说明.txt", "text");
  // The page is still hidden here, because showAttachmentPages has not run yet.
  expectRefused(inst, {"attachment set 招标说明 " + h + "说明.pdf", "附件页 招标说明 未显示。"});

  showAttachmentPages(inst);
  auto r = inst.ok("attachment set 招标说明 " + h + "说明.pdf");
  EXPECT_TRUE(r.has("招标说明.pdf: ")) << r.out;
  // The stored copy in the working folder is byte for byte the source PDF.
  EXPECT_EQ(test::readBytes(inst.work() / "招标说明.pdf"), test::readBytes(pdf));

  const Refusal refused[] = {
      // Config.ini shows the bid pages in bid mode only.
      {"attachment set 投标说明 " + h + "说明.pdf", "附件页 投标说明 未显示。"},
      {"attachment set 投标函附录 " + h + "说明.pdf", "附件页 投标函附录 未显示。"},
      {"attachment set 招标说明 " + h + "没有.pdf", "不存在"},
      {"attachment set 招标说明 " + h + "说明.txt", "不支持的文件格式，请导入PDF文件"},
      {"attachment set 附录 " + h + "说明.pdf", "没有附件页 附录"},
      {"attachment set 招标说明", "set 需要 PDF 文件。"},
      {"attachment clear 投标说明", "附件页 投标说明 未显示。"},
  };
  for (const auto& c : refused) expectRefused(inst, c);
  // None of the refused commands touched the stored attachment.
  EXPECT_EQ(test::readBytes(inst.work() / "招标说明.pdf"), test::readBytes(pdf));

  EXPECT_TRUE(inst.ok("attachment clear 招标说明").has("招标说明.pdf: 已清除"));
  EXPECT_FALSE(fs::exists(inst.work() / "招标说明.pdf"));
  // A second clear is not an error: it exits zero and reports that nothing is attached.
  EXPECT_TRUE(inst.ok("attachment clear 招标说明").has("招标说明.pdf: 没有附件"));
}

TEST(PageCli, RateOptionsListTheFileAndChoicesFillTheRateColumns) {
  const Installation inst("tender");
  newTenderProject(inst);
  auto r = inst.ok("rate-options list");
  // In a fresh project nothing is chosen yet, so nothing follows the colon.
  EXPECT_TRUE(r.has("工程性质: \n  选项: 枢纽工程，引水工程，河道工程\n")) << r.out;
  EXPECT_TRUE(r.has("计税施工地区: \n  选项: 市区，县城镇，其他地区\n")) << r.out;

  const Refusal refused[] = {
      {"rate-options choose", "choose 需要 --nature、--category 或 --area。"},
      {"rate-options choose --nature 水库工程", "工程性质没有选项 水库工程。"},
      {"rate-options choose --nature 引水工程 --area 月球", "计税施工地区没有选项 月球。"},
  };
  for (const auto& c : refused) expectRefused(inst, c);
  // The third case named a valid nature together with a bad area, and the whole choice was
  // refused, so the nature is still empty.
  EXPECT_TRUE(inst.ok("rate-options list").has("工程性质: \n")) << "a refused choice changes nothing";

  // One choose can set all three boxes at once.
  r = inst.ok("rate-options choose --nature 引水工程 --category 中型 --area 市区");
  EXPECT_TRUE(r.has("工程性质: 引水工程\n")) << r.out;
  r = inst.ok("rate-options list");
  EXPECT_TRUE(r.has("工程性质: 引水工程\n")) << r.out;
  EXPECT_TRUE(r.has("工程类别: 中型\n")) << r.out;
  EXPECT_TRUE(r.has("计税施工地区: 市区\n")) << r.out;
  // 措施费上限 and 措施费下限 from [引水工程(上)] and [引水工程(下)], 税金 from [市区], by 费率ID.
  r = inst.ok("show FLSZ --json");
  // Both rows fix the whole leading run of columns, so a value taken from the wrong section or the
  // wrong 费率ID shows up as a mismatch.
  EXPECT_TRUE(r.has("[\"1\",\"土方工程\",\"7\",\"5.3\",\"8.5\",\"1.2\",\"7\",\"9\",")) << r.out;
  EXPECT_TRUE(r.has("[\"10\",\"机电、金属结构设备安装工程\",\"8\",\"6\",\"75\",\"8\",\"7\",\"9\",")) << r.out;
}

TEST(PageCli, SpecialtyItemsCarryTheirPdfsInBidMode) {
  const Installation tender("tender");
  newTenderProject(tender);
  // Both specialty commands are refused while the project is in tender mode.
  expectRefused(tender, {"specialty add 桥梁.pdf", "招标状态不能导入其他专业项目。"});
  expectRefused(tender, {"specialty list", "其他专业项目页未显示。"});
  const Installation bid("bid");
  test::issueToBidder(tender, bid, "引水");
  const std::string h = bid.home().string() + "/";
  const fs::path pdf = h + "桥梁.pdf";
  test::writeBytes(pdf, test::tinyPdf({"bridge"}));

  auto r = bid.ok("specialty add " + h + "桥梁.pdf");
  EXPECT_TRUE(r.has("导入成功!")) << r.out;
  EXPECT_TRUE(r.has("其他专业项目 行数: 0 → 1")) << r.out;
  std::vector<fs::path> stored;
  // Only files with the upper-case .PDF extension are counted, so the stored copy is told apart
  // from other files in the working folder.
  for (const auto& e : fs::directory_iterator(bid.work()))
    if (e.path().extension() == ".PDF") stored.push_back(e.path());
  ASSERT_EQ(stored.size(), 1u);
  // 38 is 32 hex digits, 4 hyphens and 2 braces; the stored name is that GUID plus ".PDF".
  EXPECT_EQ(stored[0].filename().string().size(), 38u + 4u) << "a GUID in braces and .PDF";
  EXPECT_EQ(test::readBytes(stored[0]), test::readBytes(pdf));

  r = bid.ok("specialty set 1 内容 钢结构桥");
  EXPECT_TRUE(r.has("其他专业项目 第 1 行 内容 = 钢结构桥")) << r.out;
  // The name column shows the source file's stem, not the GUID the file is stored under.
  EXPECT_EQ(bid.ok("specialty list").out, "行\t名称\t内容\n1\t桥梁\t钢结构桥\n");

  // The remove case gets the default answer 取消, so the stored PDF must survive, which is checked
  // right below.
  const Refusal refused[] = {
      {"specialty add " + h + "没有.pdf", "文件不存在,不能导入!"},
      {"specialty set 2 内容 x", "行号 2 无效：表中有 1 行。"},
      {"specialty set 1 文件名 x.pdf", "表中没有显示列 文件名。"},
      {"specialty remove 1", "您确认要删除 [桥梁] 吗？ [取消]"},
      {"specialty remove", "specialty remove 需要 1 个参数。"},
  };
  for (const auto& c : refused) expectRefused(bid, c);
  EXPECT_TRUE(fs::exists(stored[0]));

  // --answer ok confirms the removal, and removing the row also deletes its stored PDF.
  EXPECT_TRUE(bid.ok("--answer ok specialty remove 1").has("其他专业项目 行数: 1 → 0"));
  EXPECT_FALSE(fs::exists(stored[0]));
  EXPECT_EQ(bid.ok("specialty list").out, "行\t名称\t内容\n");

  // The bid attachments, upper-case extension included; the tender description is the tender's.
  showAttachmentPages(bid);
  // The source has an upper-case extension, while the stored copy is named with a lower-case .pdf.
  test::writeBytes(h + "附录.PDF", test::tinyPdf({"appendix"}));
  bid.ok("attachment set 投标函附录 " + h + "附录.PDF");
  EXPECT_EQ(test::readBytes(bid.work() / "投标函附录.pdf"), test::readBytes(h + "附录.PDF"));
  const Refusal bidRefused[] = {
      {"attachment set 招标说明 " + h + "附录.PDF", "非招标状态不能导入招标说明"},
      {"attachment clear 招标说明", "招标说明 现在不能清除。"},
  };
  // In bid mode, both setting and clearing the tender description are refused.
  for (const auto& c : bidRefused) expectRefused(bid, c);
  EXPECT_TRUE(bid.ok("attachment clear 投标函附录").has("投标函附录.pdf: 已清除"));
  EXPECT_FALSE(fs::exists(bid.work() / "投标函附录.pdf"));
}

}  // namespace
}  // namespace varnok
