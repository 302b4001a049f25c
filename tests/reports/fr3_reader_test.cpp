/*
 * Feeds hand-built .fr3 report templates to readTemplate and checks the resulting ReportTemplate.
 * The checks cover mixed text encodings, gzip packing, datasets and variables stored in either the
 * root PropData blob or child elements, defaults for unwritten attributes, enums and colours,
 * binary picture and rich-text payloads, warnings for unsupported features, and TemplateError for
 * malformed input. The anonymous-namespace helpers wrap XML fragments into a full report, gzip it
 * with zlib, and hand-encode property streams (prop, lstring, binary) that are then hex-encoded
 * into PropData attributes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "reports/fr3_reader.h"
#include "shell/encoding.h"

using namespace varnok::reports;

namespace {

// rootAttrs is appended directly after the Version attribute, so it must begin with a space.
std::string wrapReport(const std::string& inner, const std::string& rootAttrs = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\"" + rootAttrs + ">\n" + inner +
         "\n</TfrxReport>\n";
}

// pageAttrs must also begin with a space. The bands are placed inside the single page named Page1.
std::string onePage(const std::string& bands, const std::string& pageAttrs = "") {
  return wrapReport("<TfrxReportPage Name=\"Page1\"" + pageAttrs + ">\n" + bands + "\n</TfrxReportPage>");
}

// windowBits of 16 + MAX_WBITS makes deflate write a gzip header and trailer instead of a zlib
// wrapper.
std::string gzip(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized from deflateBound plus 32 spare bytes so that the single Z_FINISH call
  // below can complete the stream.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Trims the buffer to the bytes deflate actually wrote.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Encodes each byte as two uppercase hex digits, high nibble first; byte 0x0A becomes "0A". This
// matches how PropData attributes are written.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A Delphi property stream: ShortString name, then the value bytes.
std::string prop(const std::string& name, const std::string& value) {
  return std::string(1, static_cast<char>(name.size())) + name + value;
}
// Writes tag byte 0x0C, then the length as a 32-bit little-endian number, then the bytes. "ab"
// becomes 0C 02 00 00 00 'a' 'b'.
std::string lstring(const std::string& s) {
  const auto n = static_cast<std::uint32_t>(s.size());
  return std::string("\x0C", 1) + std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                                              static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)} + s;
}
// Same layout as lstring, but with tag byte 0x0A.
std::string binary(const std::string& s) {
  std::string v = lstring(s);
  v[0] = 0x0A;
  return v;
}

// `at` throws if the page, band or object is missing, so a bad parse fails the test instead of
// reading out of range.
const Band& firstBand(const ReportTemplate& t) { return t.pages.at(0).bands.at(0); }
const ReportObject& firstObject(const ReportTemplate& t) { return firstBand(t).objects.at(0); }

}  // namespace

// The font name is passed in as CP936 bytes and the memo text as UTF-8, and both must come back as
// UTF-8. &#13;&#10; becomes CRLF, and &#34; and &quot; both become a double quote. Font.Height -16
// is expected to report 12 points.
TEST(Fr3Reader, MixedEncodingsOfNonUnicodeSavers) {
  // Saved by a non-Unicode program on a Chinese PC: memo text UTF-8, font name CP936.
  const std::string gbkFont = varnok::utf8ToGbk("宋体");
  const std::string tpl = onePage("<TfrxMasterData Name=\"B\" Height=\"20\" Top=\"10\">"
                                  "<TfrxMemoView Name=\"M\" Left=\"1\" Top=\"2\" Width=\"100\" Height=\"18,5\" "
                                  "ParentFont=\"False\" Font.Name=\"" + gbkFont + "\" Font.Height=\"-16\" "
                                  "Text=\"工程&#13;&#10;名称 &#34;A&#34; &amp; &lt;B&gt; &quot;C&quot;\"/>"
                                  "</TfrxMasterData>");
  const ReportTemplate t = readTemplate(tpl);
  const ReportObject& m = firstObject(t);
  EXPECT_EQ(m.font.name, "宋体");
  EXPECT_DOUBLE_EQ(m.font.pointSize(), 12.0);
  EXPECT_EQ(m.text, "工程\r\n名称 \"A\" & <B> \"C\"");
  EXPECT_DOUBLE_EQ(m.height, 18.5);  // decimal comma
}

// The reader must recognise gzip-packed bytes and build the same model as from the plain XML.
TEST(Fr3Reader, GzipAndPlainGiveTheSameModel) {
  const std::string tpl = onePage("<TfrxPageHeader Name=\"PH\" Height=\"30\" Top=\"0\"><TfrxMemoView Name=\"T\" "
                                  "Width=\"50\" Height=\"10\" Text=\"[Page#]\"/></TfrxPageHeader>");
  const ReportTemplate plain = readTemplate(tpl);
  const ReportTemplate packed = readTemplate(gzip(tpl));
  ASSERT_EQ(packed.pages.size(), 1u);
  EXPECT_EQ(firstObject(packed).text, firstObject(plain).text);
  EXPECT_EQ(firstBand(packed).kind, BandKind::PageHeader);
}

TEST(Fr3Reader, DataSetsAndVariablesInBothPlaces) {
  // 4.x: the root's PropData blob; 5.x and later: child elements.
  const std::string gbkName = varnok::utf8ToGbk("清单");
  // Each property value starts with a 0x01 byte, then one lstring per item and a zero byte that
  // closes the list. The final zero byte ends the property stream.
  const std::string blob = prop("Datasets", "\x01" + lstring(" DataSet=\"ReportData.DS\" DataSetName=\"Dataset\"") +
                                                std::string(1, '\0')) +
                           prop("Variables", "\x01" + lstring(" Name=\" 类别\" Value=\"\"") +
                                                 lstring(" Name=\"Title\" Value=\"&#39;" + gbkName + "&#39;\"") +
                                                 std::string(1, '\0')) +
                           std::string(1, '\0');
  // In this form the blob travels hex-encoded in the root element's PropData attribute.
  const ReportTemplate old = readTemplate(wrapReport("", " PropData=\"" + hex(blob) + "\""));
  ASSERT_EQ(old.dataSets.size(), 1u);
  EXPECT_EQ(old.dataSets[0].dataSetName, "Dataset");
  ASSERT_EQ(old.variables.size(), 1u) << "the category heading is skipped";
  EXPECT_EQ(old.variables[0].name, "Title");
  // The GBK-encoded value inside &#39; quotes must come back as UTF-8 with its quotes kept.
  EXPECT_EQ(old.variables[0].value, "'清单'");

  // In the child-element form, a name starting with a space (" Group") is also a category heading
  // and is dropped.
  const ReportTemplate modern = readTemplate(wrapReport(
      "<Datasets><item DataSet=\"d\" DataSetName=\"frxDatasetDehl\"/></Datasets>"
      "<Variables><item Name=\" Group\" Value=\"\"/><item Name=\"UserName\" Value=\"'Nancy'\"/></Variables>"));
  ASSERT_EQ(modern.dataSets.size(), 1u);
  EXPECT_EQ(modern.dataSets[0].dataSetName, "frxDatasetDehl");
  ASSERT_EQ(modern.variables.size(), 1u);
  EXPECT_EQ(modern.variables[0].value, "'Nancy'");
}

// Only paper size and left margin are written here. Every other value checked below is the
// reader's default. The memo has no font attributes, so it inherits the band's font.
TEST(Fr3Reader, DefaultsOfUnwrittenAttributes) {
  const ReportTemplate t = readTemplate(onePage(
      "<TfrxMasterData Name=\"B\" Height=\"20\" Top=\"10\" ParentFont=\"False\" Font.Name=\"黑体\" Font.Height=\"-12\">"
      "<TfrxMemoView Name=\"M\" Width=\"10\" Height=\"10\"/></TfrxMasterData>",
      " PaperWidth=\"297\" PaperHeight=\"210\" LeftMargin=\"20\""));
  const ReportPage& p = t.pages[0];
  EXPECT_DOUBLE_EQ(p.paperWidth, 297);
  EXPECT_DOUBLE_EQ(p.leftMargin, 20);
  EXPECT_TRUE(p.titleBeforeHeader);
  const Band& b = firstBand(t);
  EXPECT_FALSE(b.printIfDetailEmpty);
  const ReportObject& m = firstObject(t);
  EXPECT_TRUE(m.wordWrap);
  EXPECT_TRUE(m.clipped);
  EXPECT_DOUBLE_EQ(m.gapX, 2);
  EXPECT_DOUBLE_EQ(m.gapY, 1);
  EXPECT_DOUBLE_EQ(m.lineSpacing, 2);
  EXPECT_EQ(m.shiftMode, ShiftMode::Always);
  EXPECT_EQ(m.font.name, "黑体") << "a memo with ParentFont takes its band's font";
  EXPECT_EQ(m.font.height, -12);
}

// Enums are accepted by identifier ("haCenter") or by number (VAlign="2"). Colours are stored
// blue-green-red, so 255 becomes RGB 0xFF0000 and clBlue becomes 0x0000FF. Font.Style keeps its
// raw bit value 3.
TEST(Fr3Reader, EnumsColoursAndFrames) {
  const ReportTemplate t = readTemplate(onePage(
      "<TfrxMasterData Name=\"B\" Height=\"20\">"
      "<TfrxMemoView Name=\"M\" HAlign=\"haCenter\" VAlign=\"2\" StretchMode=\"smMaxHeight\" Color=\"255\" "
      "Frame.Typ=\"11\" Frame.Width=\"2\" Frame.Color=\"clBlue\" Frame.Style=\"fsDash\" "
      "ParentFont=\"False\" Font.Color=\"-16777208\" Font.Style=\"3\"/>"
      "<TfrxShapeView Name=\"S\" Shape=\"skEllipse\" Color=\"536870911\"/>"
      "<TfrxLineView Name=\"L\" Diagonal=\"True\"/></TfrxMasterData>"));
  const auto& objs = firstBand(t).objects;
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[0].hAlign, HAlign::Center);
  EXPECT_EQ(objs[0].vAlign, VAlign::Center);
  EXPECT_EQ(objs[0].stretchMode, StretchMode::MaxHeight);
  EXPECT_EQ(objs[0].fill, std::optional<Rgb>(0xFF0000)) << "TColor is BGR";
  EXPECT_EQ(objs[0].frame.typ, 11);
  EXPECT_EQ(objs[0].frame.color, 0x0000FFu);
  EXPECT_EQ(objs[0].frame.style, LineStyle::Dash);
  EXPECT_EQ(objs[0].font.color, 0u);
  EXPECT_EQ(objs[0].font.style, 3);
  EXPECT_EQ(objs[1].shape, ShapeKind::Ellipse);
  EXPECT_FALSE(objs[1].fill.has_value()) << "clNone is transparent";
  EXPECT_TRUE(objs[2].diagonal);
}

TEST(Fr3Reader, PictureAndRichTextPayloads) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-image";
  // The payload is a class-name short string (0x0A is the length of the 10-character name)
  // followed by the image bytes. objs[0].image must equal the image bytes alone.
  const std::string picture = prop("Data", binary(std::string("\x0ATPngObject", 11) + png)) + std::string(1, '\0');
  const std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 SimSun;}}\\f0 \\'b9\\'a4\\'b3\\'cc[Page#]\\par "
                          "\\u27700?\\u21033?}";
  const std::string rich = prop("RichEdit", binary(rtf)) + std::string(1, '\0');
  const ReportTemplate t = readTemplate(onePage("<TfrxReportTitle Name=\"RT\" Height=\"50\">"
                                                "<TfrxPictureView Name=\"Picture1\" Picture.PropData=\"" + hex(picture) +
                                                "\"/><TfrxRichView Name=\"Rich1\" PropData=\"" + hex(rich) +
                                                "\"/></TfrxReportTitle>"));
  const auto& objs = firstBand(t).objects;
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].image, png);
  EXPECT_EQ(objs[1].kind, ObjectKind::Rich);
  EXPECT_EQ(objs[1].text, "工程[Page#]\r\n水利");
}

struct WarningCase {
  const char* name;
  std::string xml;
  // The expected fragment includes the full-width parentheses around the class name.
  const char* expected;  // part of the warning, which names the object
};

class Fr3ReaderWarnings : public testing::TestWithParam<WarningCase> {};

// All warnings are joined with newlines and searched for the fragment, so neither their order nor
// their number matters.
TEST_P(Fr3ReaderWarnings, NameWhatIsLeftOut) {
  const ReportTemplate t = readTemplate(GetParam().xml);
  std::string all;
  for (const auto& w : t.warnings) all += w + "\n";
  EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

// Each feature that is left out must be named: a dialog page, a barcode, a chart, a two-column
// page, an overlay band, a script handler whose body has a statement, and a rotated memo.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fr3ReaderWarnings,
    testing::Values(
        WarningCase{"DialogPage", wrapReport("<TfrxDialogPage Name=\"Dialog1\"/>"), "Dialog1（TfrxDialogPage）"},
        WarningCase{"Barcode", onePage("<TfrxMasterData Name=\"B\"><TfrxBarCodeView Name=\"Code1\"/></TfrxMasterData>"),
                    "Code1（TfrxBarCodeView）"},
        WarningCase{"Chart", onePage("<TfrxMasterData Name=\"B\"><TfrxChartView Name=\"Chart1\"/></TfrxMasterData>"),
                    "Chart1"},
        WarningCase{"Columns", onePage("", " Columns=\"2\""), "多栏"},
        WarningCase{"Overlay", onePage("<TfrxOverlay Name=\"Ov\"/>"), "Ov（TfrxOverlay）"},
        WarningCase{"Script",
                    wrapReport("<TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"B\" OnBeforePrint=\"BOnBeforePrint\"/>"
                               "</TfrxReportPage>",
                               " ScriptText.Text=\"procedure BOnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;"
                               "  Memo1.Visible := False;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\""),
                    "BOnBeforePrint"},
        WarningCase{"Rotation", onePage("<TfrxMasterData Name=\"B\"><TfrxMemoView Name=\"Rot\" Rotation=\"90\"/></TfrxMasterData>"),
                    "Rot（TfrxMemoView）"}),
    [](const auto& p) { return std::string(p.param.name); });

// The script's procedure body is empty, unlike the Script warning case, so no warning at all is
// expected.
TEST(Fr3Reader, EmptyScriptIsNotReported) {
  const ReportTemplate t = readTemplate(wrapReport(
      "", " ScriptText.Text=\"procedure X(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\""));
  EXPECT_TRUE(t.warnings.empty());
}

struct BadCase {
  const char* name;
  std::string bytes;
};

class Fr3ReaderErrors : public testing::TestWithParam<BadCase> {};

// Every case below must end in TemplateError; none may end in some other exception or a partial
// model.
TEST_P(Fr3ReaderErrors, RaiseTemplateError) { EXPECT_THROW(readTemplate(GetParam().bytes), TemplateError); }

// The cases are: no bytes, the case named Encrypted, a wrong root element, an unclosed element, a
// mismatched end tag, an unquoted attribute value, the first 20 bytes of a gzip stream, and 200
// nested unknown elements that are never closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fr3ReaderErrors,
    testing::Values(BadCase{"Empty", ""}, BadCase{"Encrypted", std::string("rij\x01\x02\x03", 6)},
                    BadCase{"WrongRoot", "<TfrxDataPage/>"},
                    BadCase{"Unclosed", "<TfrxReport><TfrxReportPage Name=\"P\">"},
                    BadCase{"Mismatch", "<TfrxReport><TfrxReportPage></TfrxReport>"},
                    BadCase{"UnquotedAttribute", "<TfrxReport Version=4/>"},
                    BadCase{"TruncatedGzip", gzip(onePage("")).substr(0, 20)},
                    BadCase{"DeepNesting", "<TfrxReport>" + [] {
                      std::string s;
                      for (int i = 0; i < 200; ++i) s += "<a>";
                      return s;
                    }()}),
    [](const auto& p) { return std::string(p.param.name); });

// Valid UTF-8 passes through unchanged, and other bytes are decoded as CP936. Numeric character
// references are decoded (&#9; becomes a tab), while an unknown named entity is left as written.
TEST(Fr3Reader, DecodeValueFallsBackToCodePage) {
  EXPECT_EQ(fr3::decodeValue("abc"), "abc");
  EXPECT_EQ(fr3::decodeValue("\xE5\xB7\xA5"), "工");
  EXPECT_EQ(fr3::decodeValue(varnok::utf8ToGbk("工程量")), "工程量");
  EXPECT_EQ(fr3::decodeValue("&#60;x&#62;&#9;&bogus;"), "<x>\t&bogus;");
}
