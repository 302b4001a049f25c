/*
 * Builds minimal .xlsx packages for tests by writing XML parts straight into a zip, so readers can
 * be fed layouts that spreadsheet programs do not produce. sheetXml wraps row markup in a
 * worksheet element. writeCraftedXlsx starts from default parts that form a one-sheet workbook
 * with two shared strings, lets the caller's parts replace any of them by name, then writes every
 * part through ZipWriter with the standard signatures.
 */
#pragma once
// Workbooks built part by part for the cases no spreadsheet program writes on purpose.
#include <filesystem>
#include <map>
#include <string>

#include "package/zip_writer.h"

namespace varnok::test {

// before is placed between the worksheet start tag and sheetData, for elements that must precede
// the rows in a worksheet.
inline std::string sheetXml(const std::string& rows, const std::string& before = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
         before + "<sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook with one sheet "Sheet1" and the parts given (they replace the defaults by name).
inline void writeCraftedXlsx(const std::filesystem::path& file, std::map<std::string, std::string> parts, int level = 6) {
  // The defaults name the shared-strings part by an absolute target and split the second string
  // into two runs plus a phonetic rPh block. Any test that keeps these defaults meets those cases.
  // The default sheet puts shared string 0 in A1.
  std::map<std::string, std::string> all = {
      {"[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml",
       R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/></Relationships>)"},
      {"xl/sharedStrings.xml",
       R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>甲</t></si><si><r><t>乙</t></r><r><t xml:space="preserve"> 丙</t></r><rPh sb="0" eb="1"><t>ヨミ</t></rPh></si></sst>)"},
      {"xl/worksheets/sheet1.xml", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")},
  };
  // Caller parts overwrite defaults of the same name, and parts with new names are added. parts is
  // taken by value so its texts can be moved rather than copied.
  for (auto& [name, text] : parts) all[name] = std::move(text);
  ZipWriteOptions options;
  options.signatures = kStandardZipSignatures;
  options.level = level;
  ZipWriter zip(file, options);
  // std::map iterates in key order, so entries are written sorted by name. That puts
  // [Content_Types].xml first, since '[' sorts before '_' and 'x'.
  for (const auto& [name, text] : all) zip.addBytes(name, text);
  // level arrives through options and sets the compression of every entry; finish closes the
  // archive after the last part.
  zip.finish();
}

}  // namespace varnok::test
