/*
 * Tests the RTF writer and reader in rich_text. One test writes a document and reads it back to an
 * equal value, one reads output shaped like a word processor's, and one checks that malformed
 * input throws. PrintTo makes gtest print failing documents paragraph by paragraph, showing each
 * run's text, font, size, style flags and colour in hex.
 */
#include "shell/rich_text.h"

#include <gtest/gtest.h>

#include "shell/errors.h"

namespace varnok {

// Readable failure output.
void PrintTo(const RichText& doc, std::ostream* os) {
  for (const auto& p : doc.paragraphs) {
    *os << "\n  paragraph " << static_cast<int>(p.alignment) << ":";
    for (const auto& r : p.runs)
      *os << " [" << r.text << "|" << r.font << "|" << r.sizePt << (r.bold ? "|b" : "") << (r.italic ? "|i" : "")
          << (r.underline ? "|u" : "") << "|" << std::hex << r.color << std::dec << "]";
  }
}

namespace {

// Runs default to 宋体 at 10.5 pt, so tests set only what differs.
RichRun run(std::string text, std::string font = "宋体", double size = 10.5) {
  RichRun r;
  r.text = std::move(text);
  r.font = std::move(font);
  r.sizePt = size;
  return r;
}

// The document mixes alignments, an empty paragraph, tabs, braces, a backslash, a newline and
// characters outside GBK, so every escape path must survive the round trip.
TEST(RichText, WriteThenReadGivesTheSameDocument) {
  RichText doc;
  RichParagraph title;
  title.alignment = ParagraphAlignment::Center;
  RichRun heading = run("招标说明", "黑体", 16);
  heading.bold = true;
  title.runs.push_back(heading);
  RichParagraph body;
  body.alignment = ParagraphAlignment::Justify;
  body.runs.push_back(run("一、工程概况：\t本工程位于{河道}左岸\\右岸，"));
  RichRun red = run("工期180天", "宋体", 12);
  red.color = 0xFF0000;
  red.underline = true;
  red.italic = true;
  body.runs.push_back(red);
  body.runs.push_back(run("。\n第二行 Ünïcode 😀 ok"));
  RichParagraph empty;
  RichParagraph right;
  right.alignment = ParagraphAlignment::Right;
  right.runs.push_back(run("招标人（盖章）", "Times New Roman", 9));
  doc.paragraphs = {title, body, empty, right};

  const std::string rtf = writeRtf(doc);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg936", 0), 0u);
  EXPECT_NE(rtf.find("\\'d5\\'d0\\'b1\\'ea"), std::string::npos) << "招标 as GBK bytes";
  EXPECT_NE(rtf.find("\\u-10179?\\u-8704?"), std::string::npos) << "a character outside GBK";
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80) << "RTF is 7-bit";
  EXPECT_EQ(parseRtf(rtf), doc);
}

TEST(RichText, ReadsWhatWordProcessorsWrite) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\nouicompat\\deflang1033\\deflangfe2052"
      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial{\\*\\falt Helvetica};}}\r\n"
      "{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
      "{\\*\\generator Riched20 10.0.19041}{\\stylesheet{\\s0 Normal;}}{\\info{\\title x}}\\viewkind4\\uc1 \r\n"
      "\\pard\\qc\\f0\\fs32\\b \\'b9\\'a4\\'b3\\'cc\\b0\\par\r\n"
      "\\pard\\f1\\fs20\\cf1 Total \\u8364\\'80 5\\~000\\cf0\\line next{\\i  it}\\par\r\n"
      "}";
  const RichText doc = parseRtf(rtf);
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  const auto& p0 = doc.paragraphs[0];
  EXPECT_EQ(p0.alignment, ParagraphAlignment::Center);
  ASSERT_EQ(p0.runs.size(), 1u);
  EXPECT_EQ(p0.runs[0].text, "工程");
  EXPECT_EQ(p0.runs[0].font, "宋体");
  EXPECT_EQ(p0.runs[0].sizePt, 16);
  EXPECT_TRUE(p0.runs[0].bold);

  const auto& p1 = doc.paragraphs[1];
  EXPECT_EQ(p1.alignment, ParagraphAlignment::Left);
  ASSERT_EQ(p1.runs.size(), 3u);
  EXPECT_EQ(p1.runs[0].text, "Total € 5 000");  // the \'80 fallback of \u8364 is skipped
  EXPECT_EQ(p1.runs[0].font, "Arial");
  EXPECT_EQ(p1.runs[0].color, 0x0000FFu);
  // \line becomes "\n" inside the text; the run breaks there because \cf0 changed the colour.
  EXPECT_EQ(p1.runs[1].text, "\nnext");
  EXPECT_EQ(p1.runs[1].color, 0u);
  EXPECT_TRUE(p1.runs[2].italic);
  EXPECT_FALSE(p1.runs[1].italic);
  // plainText joins paragraphs with CRLF.
  EXPECT_EQ(doc.plainText(), "工程\r\nTotal € 5 000\r\nnext it");
}

TEST(RichText, RefusesWhatIsNotRtf) {
  // Empty input, text without an RTF group, an unclosed group and a stray closing brace all throw;
  // the minimal "{\rtf1}" is accepted and has no paragraphs.
  for (const char* bad : {"", "plain text", "{\\rtf1 unclosed {group}", "}{\\rtf1 x}"}) {
    EXPECT_THROW(parseRtf(bad), VarnokError) << bad;
  }
  EXPECT_NO_THROW(parseRtf("{\\rtf1}"));
  EXPECT_TRUE(parseRtf("{\\rtf1}").paragraphs.empty());
}

}  // namespace
}  // namespace varnok
