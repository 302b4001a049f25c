/*
 * Assembles a one-page PDF as text. The lines become a content stream, and six numbered objects
 * are appended in order while each one's byte offset is recorded. The cross-reference table and
 * trailer are built from those offsets, so the layout must stay in step with the object list.
 */
#include "support/tiny_pdf.h"

#include <random>
#include <string>

namespace varnok::test {

std::string tinyPdf(const std::vector<std::string>& lines, std::size_t padding) {
  // Text starts at (72, 760) in 12-point F1 with 14-point leading. Each T* moves the next line
  // down by that leading.
  std::string content = "BT /F1 12 Tf 72 760 Td 14 TL\n";
  for (const auto& l : lines) {
    std::string escaped;
    for (char c : l) {
      // Parentheses and backslashes are escaped so they cannot end or break the PDF string
      // literal.
      if (c == '(' || c == ')' || c == '\\') escaped += '\\';
      escaped += c;
    }
    content += "(" + escaped + ") Tj T*\n";
  }
  content += "ET\n";
  std::string pad;
  // The fixed seed 7 makes the padding bytes the same on every run, so files of a given size are
  // reproducible.
  std::mt19937 gen(7);
  for (std::size_t i = 0; i < padding; ++i) pad += static_cast<char>(gen() & 0xFF);

  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(pad.size()) + " >>\nstream\n" + pad + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count is objects plus one because entry 0 is the required free entry. Six objects give "0
  // 7".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto o : offsets) {
    std::string n = std::to_string(o);
    // Offsets are zero-padded to ten digits; for example, an offset of 9 is written as 0000000009.
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  // /Size repeats the entry count, and startxref points at the byte where the xref keyword begins.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace varnok::test
