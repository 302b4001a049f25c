#include <gtest/gtest.h>

#include "spreadsheet/xml_scan.h"

namespace varnok::test {
namespace {

// Writes every event as a line, text only inside elements named "t" or "v".
class Log : public XmlHandler {
 public:
  void start(std::string_view name, const std::vector<XmlAttribute>& attributes) override {
    out += "<" + std::string(name);
    for (const auto& a : attributes) out += " " + std::string(a.name) + "=" + std::string(a.value);
    out += ">";
    wantsText = name == "t" || name == "v";
  }
  void end(std::string_view name) override {
    out += "</" + std::string(name) + ">";
    wantsText = false;
  }
  void text(std::string_view data) override { out += "[" + std::string(data) + "]"; }
  std::string out;
};

// The events of a document fed in pieces of the given size (0: whole). Texts may come in
// several calls, so adjacent text marks are joined before comparing.
std::string scan(std::string_view doc, std::size_t piece = 0) {
  Log log;
  XmlScanner scanner(log);
  if (piece == 0) piece = doc.size() + 1;
  for (std::size_t i = 0; i < doc.size(); i += piece) scanner.feed(doc.substr(i, piece));
  scanner.finish();
  std::string joined;
  for (std::size_t i = 0; i < log.out.size(); ++i) {
    if (log.out.compare(i, 2, "][") == 0) {
      ++i;
      continue;
    }
    joined += log.out[i];
  }
  return joined;
}

TEST(XmlScan, EventsAreTheSameWhereverThePiecesAreCut) {
  struct Case {
    std::string_view doc, events;
  } const cases[] = {
      {R"(<?xml version="1.0"?><x:a xmlns:x="u"><x:t r="A1" s = '2'>甲&amp;乙&#x4E2D;&#20013;&lt;&bogus;</x:t><b/></x:a>)",
       "<a x=u><t r=A1 s=2>[甲&乙中中<&bogus;]</t><b></b></a>"},
      {"<a><!-- <t>no</t> --><t>行1\r\n行2\r行3</t><t><![CDATA[<原样>&amp;]]></t></a>",
       "<a><t>[行1\n行2\n行3]</t><t>[<原样>&amp;]</t></a>"},
      {"<!DOCTYPE a [<!ENTITY e \"x>\">]><a><v k=\"1 &gt; 0\">3.5</v>  <u>skipped</u></a>",
       "<a><v k=1 > 0>[3.5]</v><u></u></a>"},
      // Long values and texts are searched differently from short ones.
      {"<a><v k=\"一个很长的属性值 > 其中有大于号 &amp; 与号\">长文本：这一段文字超过三十二个字节，&lt;引用&gt;在中间\r\n然后换行</v></a>",
       "<a><v k=一个很长的属性值 > 其中有大于号 & 与号>[长文本：这一段文字超过三十二个字节，<引用>在中间\n然后换行]</v></a>"},
  };
  for (const auto& c : cases)
    for (const std::size_t piece : {0, 1, 2, 3, 7, 64}) EXPECT_EQ(scan(c.doc, piece), c.events) << c.doc << " in pieces of " << piece;
}

TEST(XmlScan, DocumentsThatAreNotWellFormedAreRefused) {
  const std::string_view bad[] = {
      "<a><b></a>",            // end tag of another element
      "<a><b>",                // elements left open
      "",                      // no element at all
      "<a x=1/>",              // value without quotes
      "<a x='1'y='2'/>",       // attributes run together
      "<a><b x='1' <c/></a>",  // a tag inside a tag
      "<a><!-- open",          // comment never closed
      "</a>",                  // end tag first
  };
  std::string deep, crowded = "<a";
  for (int i = 0; i < 300; ++i) deep.insert(0, "<a>"), deep += "</a>";  // well-formed, but too deep
  for (int i = 0; i < 2000; ++i) crowded.append(" k").append(std::to_string(i)).append("=''");
  crowded += "/>";  // well-formed, but too many attributes
  for (const std::string_view doc : {std::string_view(deep), std::string_view(crowded)}) EXPECT_THROW(scan(doc), XmlScanError);
  for (const auto doc : bad)
    for (const std::size_t piece : {0, 1}) EXPECT_THROW(scan(doc, piece), XmlScanError) << doc;
}

TEST(XmlScan, WorkbookEscapes) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"a_x000D_b", "a\rb"},
      {"_x005F_x0041_", "_x0041_"},
      {"_x4E2D_文", "中文"},
      {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
      {"_xD83D_ alone", "_xD83D_ alone"},
      {"_x12G4_ _x12", "_x12G4_ _x12"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    decodeWorkbookEscapes(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

}  // namespace
}  // namespace varnok::test
