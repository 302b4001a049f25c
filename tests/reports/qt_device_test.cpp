/*
 * Checks the Qt rendering device. A small template with a framed memo and an ellipse is laid out
 * with the device's own measurer and written as PDF twice; the two files must match byte for byte
 * once fixedDate is set. A second test reads the PNG header that makeWatermarkPicture returns.
 */
#include <gtest/gtest.h>

#include "reports/fr3_reader.h"
#include "reports/pdf_tools.h"
#include "reports/render/qt_report_device.h"
#include "support/temp_dir.h"

using namespace varnok::reports;
namespace fs = std::filesystem;

TEST(QtReportDevice, FixedDateGivesEqualFiles) {
  varnok::test::TempDir dir;
  render::QtReportDevice device;
  // The date is fixed so that both writes carry the same date.
  device.fixedDate = "D:20240101000000Z";
  const ReportTemplate t = readTemplate(
      "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"40\"><TfrxMemoView Name=\"X\" "
      "Width=\"300\" Height=\"30\" Frame.Typ=\"15\" Text=\"水利工程 [1+1]\"/><TfrxShapeView Name=\"S\" Top=\"30\" "
      "Width=\"50\" Height=\"10\" Shape=\"skEllipse\" Color=\"255\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>");
  // Layout uses device.measurer() so text is measured the same way the device draws it.
  const LayoutResult layout = layoutReport(t, ReportData(), device.measurer());
  device.writePdf(layout, dir / "a.pdf");
  device.writePdf(layout, dir / "b.pdf");
  EXPECT_EQ(varnok::test::readBytes(dir / "a.pdf"), varnok::test::readBytes(dir / "b.pdf"));
  EXPECT_EQ(pdfPageCount(dir / "a.pdf"), 1);
}

TEST(QtReportDevice, WatermarkPictureIsAnImageOfThePageSize) {
  // Both pictures are 200×100 px in the same colour; only the text differs.
  const std::string blank = render::makeWatermarkPicture("", 0xFF0000, 200, 100);
  const std::string marked = render::makeWatermarkPicture("样本", 0xFF0000, 200, 100);
  ASSERT_GE(blank.size(), 24u);
  // Bytes 1–3 of the PNG signature spell "PNG".
  EXPECT_EQ(blank.substr(1, 3), "PNG");
  // Reads an unsigned 32-bit big-endian integer starting at offset at.
  auto be32 = [](const std::string& s, size_t at) {
    return (static_cast<unsigned char>(s[at]) << 24) | (static_cast<unsigned char>(s[at + 1]) << 16) |
           (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
  };
  // In the PNG format, the IHDR width sits at offset 16 and the height at offset 20, after the
  // 8-byte signature and the chunk's length and type fields.
  EXPECT_EQ(be32(blank, 16), 200u);  // IHDR width and height
  EXPECT_EQ(be32(blank, 20), 100u);
  EXPECT_NE(blank, marked) << "the text is drawn";
}
