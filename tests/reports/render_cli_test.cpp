// End to end: varnok-cli renders the fixture templates; outside tools check the PDFs.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/shell_run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using varnok::test::TempDir;

namespace {

// Exit status and captured output of one shell command, the only two things these tests compare.
struct Shell {
  int code;
  std::string out;
};

// Wraps runShell so each test reads just the status and the output, moving the output out of the
// result.
Shell sh(const std::string& command) {
  auto r = varnok::test::runShell(command);
  return {r.status, std::move(r.out)};
}

// Single quotes make the shell take a path with spaces or CJK characters as one word.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
// Each fixture is a template NAME.fr3 with its data NAME.json beside it in this folder.
const fs::path kFixtures = fs::path(VARNOK_FIXTURES) / "reports";
// Every CLI call here starts with this prefix: the environment for a headless Qt run, the leak
// suppressions from the fixtures, then the CLI binary.
const std::string kCli = "XDG_RUNTIME_DIR=/tmp QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=" +
                         (kFixtures / "lsan.supp").string() + " " + VARNOK_CLI;

// Renders NAME.fr3 with NAME.json into DIR/NAME.pdf. EXTRA is appended unquoted so that a caller
// can pass several flags. A non-zero exit is recorded with the CLI's output, and the path is still
// returned, so the caller's later checks fail too.
std::string render(const TempDir& dir, const std::string& name, const std::string& extra = "") {
  const fs::path out = dir / (name + ".pdf");
  const Shell r = sh(kCli + " render " + q(kFixtures / (name + ".fr3")) + " --data " + q(kFixtures / (name + ".json")) +
                   " --out " + q(out) + " " + extra);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
  // void.
  EXPECT_EQ(r.code, 0) << r.out;
  return out.string();
}

// pdftotext writes to standard output ("-"). The -layout option keeps the cells of a table row on
// one line, in column order.
std::string text(const std::string& pdf, const std::string& opts = "-layout") {
  return sh("pdftotext " + opts + " '" + pdf + "' -").out;
}

// Takes the number after "Pages:" in pdfinfo's output and returns -1 if the label or its digits
// are missing. For "Pages:          3\n", stoi reads from the 3 and stops at the newline, giving
// 3.
int pages(const std::string& pdf) {
  const std::string info = sh("pdfinfo '" + pdf + "'").out;
  // No std::regex: GCC 12 warns inside it under the sanitizers, and warnings are errors.
  const size_t at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  const size_t digits = info.find_first_of("0123456789", at);
  if (digits == std::string::npos) return -1;
  return std::stoi(info.substr(digits));
}

// Only a zero exit of qpdf --check counts as a well-formed file.
bool qpdfCheck(const std::string& pdf) { return sh("qpdf --check '" + pdf + "'").code == 0; }

// Positions of needles in haystack, which must appear in this order.
void expectInOrder(const std::string& hay, const std::vector<std::string>& needles) {
  // Each search resumes just past the previous match, so every needle must start after the
  // previous one ends. Needles {"a","b"} in "ab" match at 0 and then 1; {"b","a"} fail on "a".
  size_t at = 0;
  for (const auto& n : needles) {
    const size_t f = hay.find(n, at);
    // In this void helper, ASSERT returns only from the helper; the failure is still recorded
    // against the calling test.
    ASSERT_NE(f, std::string::npos) << "missing or out of order: " << n << "\n" << hay;
    at = f + n.size();
  }
}

}  // namespace

// Three pages: each page gets a page footer with its number and its own subtotal, and the grand
// total comes on the last page.
TEST(RenderCli, BillListPagesFootersAndTotals) {
  TempDir dir;
  const std::string pdf = render(dir, "bill_list");
  EXPECT_TRUE(qpdfCheck(pdf));
  EXPECT_EQ(pages(pdf), 3);
  const std::string t = text(pdf);
  expectInOrder(t, {"示例标段 分类分项工程量清单", "序号", "项目名称", "1 ", "土方开挖 第1段", "18.75", "第 1 页 共 3 页",
                    "本页小计 13,500.00", "示例标段", "第 2 页 共 3 页", "合计", "54,000.00", "第 3 页 共 3 页"});
  // a stretched row keeps its second line inside the row
  expectInOrder(t, {"土方开挖 第7段，含运输、回填及压实，运距五公", "里以内", "8 "});
  // HideZeros leaves the price of every tenth row empty
  EXPECT_NE(t.find("15.00                  0.00"), std::string::npos) << t;
}

// The master row 无定额的清单 has no detail rows, so nothing of it may print. Each of the other two
// masters prints its details followed by their subtotal.
TEST(RenderCli, MasterDetailSkipsTheRowWithoutDetails) {
  TempDir dir;
  const std::string pdf = render(dir, "master_detail");
  EXPECT_TRUE(qpdfCheck(pdf));
  const std::string t = text(pdf);
  expectInOrder(t, {"引水渠道工程 单价分析表", "壹仟贰佰叁拾肆元伍角整", "清单：土方开挖", "1m3挖掘机挖土", "1.500",
                    "自卸汽车运土", "2.250", "定额数量小计 3.750", "清单：石方开挖", "风钻钻孔爆破", "4.000",
                    "定额数量小计 4.000"});
  EXPECT_EQ(t.find("无定额的清单"), std::string::npos);
}

// Group footers print a subtotal and a count per group. The summary line checks the sum, the mean
// of the four rows (3750.50 / 4 = 937.625, printed 937.63) and the maximum.
TEST(RenderCli, GroupsWithFootersAndVariablesFromTheCommandLine) {
  TempDir dir;
  const std::string pdf = render(dir, "groups");
  const std::string t = text(pdf);
  expectInOrder(t, {"分部：土方工程", "土方开挖", "1,000.00", "土方回填", "500.50", "土方工程小计 1,500.50 共 2 项",
                    "分部：混凝土工程", "C25混凝土衬砌", "2,000.00", "混凝土工程小计 2,250.00 共 2 项",
                    "总计 3,750.50 平均 937.63 最大 2000"});
  // The values are double-quoted for the shell, so the single quotes of the first value reach the
  // CLI and must appear unchanged in the title. The ":=" form has its value computed: 100+0.5
  // yields the amount in words checked below.
  const std::string withVar = render(dir, "master_detail", "--var \"JBXX_GCMC=渠道'二期'\" --var \"ZJ:=100+0.5\"");
  const std::string t2 = text(withVar);
  EXPECT_NE(t2.find("渠道'二期' 单价分析表"), std::string::npos) << t2;
  EXPECT_NE(t2.find("壹佰元伍角整"), std::string::npos) << t2;
}

// Two renders with the same fixed date must be byte-identical. The first file is renamed away
// because render always writes NAME.pdf. cmp exits 0 only for equal files, and pdfinfo must show
// the fixed year.
TEST(RenderCli, SameInputSameBytesWithAFixedDate) {
  TempDir dir;
  const std::string a = render(dir, "groups", "--fixed-date D:20240101000000Z");
  fs::rename(a, dir / "first.pdf");
  const std::string b = render(dir, "groups", "--fixed-date D:20240101000000Z");
  EXPECT_EQ(sh("cmp " + q(dir / "first.pdf") + " '" + b + "'").code, 0);
  EXPECT_NE(sh("pdfinfo '" + b + "'").out.find("2024"), std::string::npos);
}

// An unclosed template and data whose Dataset is a number must both end in an error. The template
// error must also leave no output file behind.
TEST(RenderCli, BadInputEndsWithAnErrorAndNoFile) {
  TempDir dir;
  {
    varnok::test::writeBytes(dir / "bad.fr3", "<TfrxReport><TfrxReportPage>");
    const Shell r = sh(kCli + " render " + q(dir / "bad.fr3") + " --out " + q(dir / "bad.pdf"));
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("报表模板格式错误"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
  }
  varnok::test::writeBytes(dir / "bad.json", "{\"Dataset\": 5}");
  const Shell r = sh(kCli + " render " + q(kFixtures / "groups.fr3") + " --data " + q(dir / "bad.json") + " --out " +
                   q(dir / "x.pdf"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("Dataset"), std::string::npos) << r.out;
}

// Merging the 3-page and 1-page renders gives 4 pages. In the outline file, each line starts with
// a page number, and two spaces of indentation make the entry a child of the line above.
TEST(PdfCli, MergeCountsOutlinesAndStamps) {
  TempDir dir;
  const std::string a = render(dir, "bill_list");
  const std::string b = render(dir, "master_detail");
  varnok::test::writeBytes(dir / "outline.txt", "1 第一章 分类分项\n  2 第一节 土方\n  3 第二节 汇总\n4 第二章 单价分析\n");
  const fs::path merged = dir / "merged.pdf";
  Shell r = sh(kCli + " pdf merge " + q(merged) + " '" + a + "' '" + b + "' --outline " + q(dir / "outline.txt"));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(qpdfCheck(merged.string()));
  EXPECT_EQ(pages(merged.string()), 4);
  EXPECT_EQ(sh(kCli + " pdf pages " + q(merged)).out, "4\n");
  expectInOrder(text(merged.string()), {"示例标段", "第 3 页 共 3 页", "引水渠道工程"});

  // In qpdf's JSON, a chapter's page number comes before its children and its title after them.
  // That is why 第一章's title follows both sections.
  const std::string json = sh("qpdf --json --json-key=outlines " + q(merged)).out;
  expectInOrder(json, {"\"destpageposfrom1\": 1", "\"destpageposfrom1\": 2", "\"title\": \"第一节 土方\"",
                       "\"destpageposfrom1\": 3", "\"title\": \"第二节 汇总\"", "\"title\": \"第一章 分类分项\"",
                       "\"destpageposfrom1\": 4", "\"title\": \"第二章 单价分析\""});
  // The outline reads back in exactly the format it was given.
  EXPECT_EQ(sh(kCli + " pdf outline " + q(merged)).out,
            "1 第一章 分类分项\n  2 第一节 土方\n  3 第二节 汇总\n4 第二章 单价分析\n");

  r = sh(kCli + " pdf watermark " + q(merged) + " 仅供评审使用");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(qpdfCheck(merged.string()));
  EXPECT_EQ(pages(merged.string()), 4);
  // rotated text comes out one character a line
  std::string raw = text(merged.string(), "-raw");
  // Removing newlines and spaces joins the one-character lines back into the stamp text.
  std::erase_if(raw, [](char c) { return c == '\n' || c == ' '; });
  size_t count = 0;
  for (size_t at = 0; (at = raw.find("仅供评审使用", at)) != std::string::npos; at += 1) ++count;
  // At least one stamp per page of the four.
  EXPECT_GE(count, 4u);
  EXPECT_FALSE(fs::exists(dir / "merged.pdf.stamp.pdf"));
  EXPECT_EQ(sh(kCli + " pdf outline " + q(merged)).out.substr(0, 2), "1 ") << "the outline survives stamping";
}

// --outline-files gives one top-level entry per input, named after the file stem, at the page
// where that input starts. Here each input is one page, so the entries are at pages 1 and 2.
TEST(PdfCli, OutlinePerInputAndErrors) {
  TempDir dir;
  const std::string a = render(dir, "groups");
  const fs::path merged = dir / "m.pdf";
  Shell r = sh(kCli + " pdf merge " + q(merged) + " '" + a + "' '" + a + "' --outline-files");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(sh(kCli + " pdf outline " + q(merged)).out, "1 groups\n2 groups\n");
  // A missing input fails with a message and leaves no output file.
  r = sh(kCli + " pdf merge " + q(dir / "n.pdf") + " " + q(dir / "missing.pdf"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("不存在"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "n.pdf"));
  r = sh(kCli + " pdf merge " + q(merged) + " " + q(merged));
  EXPECT_NE(r.code, 0) << "the output may not be one of the inputs";
}
