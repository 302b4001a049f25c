/*
 * Checks the PDF tools on tiny generated PDFs in a temporary directory. JoinedPdf appends inputs,
 * takes an outline and document info, and writes the joined file. PdfDocument opens either a file
 * or bytes already in memory, and mergePdfs builds a two-page input. Page text and document info
 * are read back through the pdftotext and pdfinfo command-line tools. Outline entries are a title,
 * a 1-based page and nested children.
 */
#include <gtest/gtest.h>

#include "reports/pdf_tools.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"
#include "support/tiny_pdf.h"

namespace varnok::reports {
namespace {

namespace fs = std::filesystem;

// Extracts the text of one 1-based page: -f and -l set the first and last page, and "-" sends the
// text to standard output.
std::string pageText(const fs::path& pdf, int page) {
  const std::string p = std::to_string(page);
  return test::runShell("pdftotext -f " + p + " -l " + p + " '" + pdf.string() + "' -").out;
}

// a.pdf has one page reading ALPHA. b.pdf is merged from two one-page files, so it holds BETA ONE
// and then BETA TWO.
struct Inputs {
  test::TempDir dir;
  fs::path a = dir / "a.pdf", b = dir / "b.pdf";
  Inputs() {
    test::writeBytes(a, test::tinyPdf({"ALPHA"}));
    test::writeBytes(dir / "b1.pdf", test::tinyPdf({"BETA ONE"}));
    test::writeBytes(dir / "b2.pdf", test::tinyPdf({"BETA TWO"}));
    mergePdfs({dir / "b1.pdf", dir / "b2.pdf"}, b);
  }
};

TEST(JoinedPdf, WritesTheJoinWithItsOutlineAndInformationOnce) {
  Inputs in;
  // The same join is written to two files so the outputs can be compared byte for byte.
  const auto join = [&](const fs::path& out) {
    JoinedPdf joined;
    EXPECT_EQ(joined.append(in.a), 1);
    EXPECT_EQ(joined.append(in.b), 2);
    EXPECT_EQ(joined.pageCount(), 3);
    // "乙标段" points at page 2, the first page taken from b, and its child points at page 3.
    joined.setOutline({{"甲表", 1, {}}, {"乙标段", 2, {{"乙表", 3, {}}}}});
    joined.setInfo("青龙河工程", "江河建设有限公司", "D:20240101000000Z");
    joined.write(out);
  };
  join(in.dir / "one.pdf");
  join(in.dir / "two.pdf");
  const fs::path one = in.dir / "one.pdf";

  EXPECT_EQ(pdfPageCount(one), 3);
  for (const auto& [page, text] : std::vector<std::pair<int, std::string>>{{1, "ALPHA"}, {2, "BETA ONE"}, {3, "BETA TWO"}})
    EXPECT_NE(pageText(one, page).find(text), std::string::npos) << page;
  const auto outline = readOutline(one);
  ASSERT_EQ(outline.size(), 2u);
  EXPECT_EQ(outline[0].title, "甲表");
  EXPECT_EQ(outline[0].page, 1);
  EXPECT_EQ(outline[1].page, 2);
  ASSERT_EQ(outline[1].children.size(), 1u);
  EXPECT_EQ(outline[1].children[0].title, "乙表");
  EXPECT_EQ(outline[1].children[0].page, 3);
  const std::string info = test::runShell("pdfinfo '" + one.string() + "'").out;
  EXPECT_NE(info.find("青龙河工程"), std::string::npos) << info;
  EXPECT_NE(info.find("江河建设有限公司"), std::string::npos) << info;
  // Two joins of the same inputs with the same outline and info must produce identical bytes.
  EXPECT_TRUE(test::readBytes(one) == test::readBytes(in.dir / "two.pdf")) << "equal joins differ";
  // Nothing is left beside the output.
  EXPECT_FALSE(fs::exists(in.dir / "one.pdf.tmp"));
}

// A PDF read out of a document archive is looked at where it lies in memory: the same pages and
// outline as from its file, and damaged bytes are a PdfToolError naming it.
TEST(PdfDocument, BytesInMemoryReadAsTheFile) {
  Inputs in;
  JoinedPdf joined;
  joined.append(in.a);
  joined.append(in.b);
  joined.setOutline({{"甲表", 1, {}}, {"乙标段", 2, {{"乙表", 3, {}}}}});
  joined.write(in.dir / "doc.pdf");
  const PdfDocument file(in.dir / "doc.pdf");
  // The second argument names the document in error messages, as the damaged case below checks.
  const PdfDocument memory(test::readBytes(in.dir / "doc.pdf"), "doc.pdf");
  EXPECT_EQ(memory.pageCount(), file.pageCount());
  const auto outline = memory.outline();
  ASSERT_EQ(outline.size(), 2u);
  EXPECT_EQ(outline[1].children.at(0).title, "乙表");
  EXPECT_EQ(outline[1].children.at(0).page, 3);
  // writePages keeps the requested order, so output page 1 is input page 3.
  memory.writePages({3, 1}, in.dir / "pages.pdf");
  EXPECT_NE(pageText(in.dir / "pages.pdf", 1).find("BETA TWO"), std::string::npos);
  EXPECT_NE(pageText(in.dir / "pages.pdf", 2).find("ALPHA"), std::string::npos);
  try {
    PdfDocument damaged(std::string("%PDF-1.4 nothing else"), "坏.pdf");
    ADD_FAILURE() << "damaged bytes were read";
  } catch (const PdfToolError& e) {
    EXPECT_NE(std::string(e.what()).find("坏.pdf"), std::string::npos) << e.what();
  }
}

TEST(JoinedPdf, RefusesToOverwriteAnInputAndNamesAnUnreadableOne) {
  Inputs in;
  const std::string before = test::readBytes(in.a);
  {
    JoinedPdf joined;
    joined.append(in.a);
    joined.append(in.b);
    // Writing over one of the inputs throws; the next check confirms the input's bytes are
    // unchanged.
    EXPECT_THROW(joined.write(in.a), PdfToolError);
  }
  EXPECT_EQ(test::readBytes(in.a), before);

  test::writeBytes(in.dir / "broken.pdf", "%PDF-1.4 not a document");
  JoinedPdf joined;
  try {
    joined.append(in.dir / "broken.pdf");
    ADD_FAILURE() << "a damaged file was joined";
  } catch (const PdfToolError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.pdf"), std::string::npos) << e.what();
  }
  // A join with no inputs cannot be written, and no output file is left behind.
  EXPECT_THROW(JoinedPdf().write(in.dir / "empty.pdf"), PdfToolError);
  EXPECT_FALSE(fs::exists(in.dir / "empty.pdf"));
}

}  // namespace
}  // namespace varnok::reports
