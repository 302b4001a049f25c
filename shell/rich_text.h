#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// The formatted text of the two description editors, as a plain model both the editor and the
// report engine can use. Texts are UTF-8.
struct RichRun {
  std::string text;            // "\n" is a line break inside the paragraph, "\t" a tab
  std::string font = "宋体";
  double sizePt = 10.5;        // RTF stores half points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::uint32_t color = 0;     // 0xRRGGBB
  bool operator==(const RichRun&) const = default;
};

enum class ParagraphAlignment { Left, Center, Right, Justify };

struct RichParagraph {
  ParagraphAlignment alignment = ParagraphAlignment::Left;
  std::vector<RichRun> runs;
  bool operator==(const RichParagraph&) const = default;
};

struct RichText {
  std::vector<RichParagraph> paragraphs;
  bool operator==(const RichText&) const = default;
  // Paragraphs joined by CRLF, as the editor's plain text reads.
  std::string plainText() const;
  // Runs of one paragraph with the same format are joined.
  void normalise();
};

// Reads RTF as word processors write it: font and colour tables, \'hh bytes in the document's
// code page (936 unless told otherwise), \uN with its fallback skipped, paragraph alignment, bold,
// italic, underline, font, size and colour. Unknown destinations are skipped, unknown control words
// ignored. Raises VarnokError when the text is not RTF or its groups do not close.
RichText parseRtf(std::string_view rtf);

// Writes RTF with code page 936: Chinese text as \'hh GBK bytes, characters outside GBK as \uN.
std::string writeRtf(const RichText& text);

}  // namespace varnok
