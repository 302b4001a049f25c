/*
 * Drives tender-file intake from end to end. Packed tender files are built in memory and checked
 * by the structure parser. They are then imported through TenderIntake into a fresh installation.
 * The tests compare the log, the tender info and the extracted package with the values
 * configurationXml puts in, along with the BusConf.xml and Version.ini that confirm writes. EDF
 * tender files go through a plug-in copied into the installation; tests that skip the copy see the
 * reader missing. Further tests read Configuration.xml in each encoding the platform writes,
 * unpack zips whose names carry no UTF-8 flag, check the default BusConf content and run the
 * command-line tool on a temporary home.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "package/bus_conf.h"
#include "package/payload_archive.h"
#include "package/tender_file.h"
#include "package/tender_config.h"
#include "package/tender_intake.h"
#include "package/tender_support.h"
#include "package/zip_support.h"
#include "package/zip_writer.h"
#include "shell/encoding.h"
#include "shell/ini_file.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {
namespace fs = std::filesystem;
using test::configurationXml;
using test::makeArchive;
using test::readBytes;
using test::ScriptedUi;
using test::TempDir;
using test::writeBytes;

// Builds a complete packed tender file around a payload archive holding Configuration.xml, the
// package it names and an attachment in a subfolder, so an import has something to extract at each
// level.
std::string tenderFile(std::int16_t version = 2, const char* format = "7zip") {
  const std::string payload =
      makeArchive(format, {{"Configuration.xml", configurationXml()}, {"工程.QX", "the package"}, {"附件/a.pdf", "%PDF"}});
  // "second" and "third" fill the two other sections; only the payload is read by the intake
  // tests.
  return buildPackedTenderFile(version, payload, "second", "third");
}

TEST(TenderFile, PackedStructureIsVerified) {
  // The value -1 is included so that a signed 16-bit version is shown to round-trip as well as the
  // positive ones.
  for (const std::int16_t v : {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}, std::int16_t{-1}}) {
    SCOPED_TRACE(v);
    // Only the second and third sections are given, so each version is built with the same payload
    // and the offsets reported back can be cut out of the file directly.
    const std::string file = buildPackedTenderFile(v, "PAYLOAD", "s2", "s3");
    const auto parsed = parsePackedTenderFile(file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version, v);
    EXPECT_EQ(file.substr(static_cast<size_t>(parsed->payload.offset), static_cast<size_t>(parsed->payload.size)),
              "PAYLOAD");
    EXPECT_EQ(file.substr(static_cast<size_t>(parsed->third.offset), static_cast<size_t>(parsed->third.size)), "s3");
    // The section table sits where the version puts it.
    const std::size_t table = 9 + ((v == 1 || v == 2) ? 47 : 40);
    // "PAYLOAD" is 7 bytes, so the byte at table + 8, which the section-outside case below treats
    // as the payload size, reads 7.
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(file[table + 8])), 7u);
  }
  const std::string good = buildPackedTenderFile(1, "PAYLOAD");
  std::string badCrc = good;
  // Flipping only the final byte gives the CRC-mismatch case.
  badCrc.back() = static_cast<char>(badCrc.back() ^ 1);
  std::string badData = good;
  // A data byte a few places before the end is changed instead, apart from the flipped final byte.
  badData[good.size() - 6] = 'X';
  std::string sectionOutside = good;
  sectionOutside[9 + 47 + 8] = '\x7f';  // payload size far beyond the file
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"marker only", std::string(kTenderFileMarker)},
      {"other marker", "%QXS-3.0%" + good.substr(9)},
      {"CRC mismatch", badCrc},
      {"byte changed", badData},
      {"truncated", good.substr(0, good.size() - 1)},
      {"header cut", good.substr(0, 60)},
      {"section outside", sectionOutside},
  };
  // Every malformed input, from the empty string to a section pointing past the end, must give an
  // empty result rather than a partial parse.
  for (const auto& [what, bytes] : bad) EXPECT_FALSE(parsePackedTenderFile(bytes)) << what;
}

// A fresh installation per test in its own temporary folder; prepare runs in the constructor so
// the folders exist before any intake touches them.
struct Installation {
  TempDir dir;
  Folders folders = Folders::under(dir / "inst");
  ScriptedUi ui;
  Installation() { folders.prepare(); }
  // The folder packages and attachments are extracted into, as the path checks in the tests show.
  fs::path bidDir() const { return folders.projectDir / "投标文件"; }
  // Copies the EDF reader built for the tests into exeDir; tests that skip this call get the
  // "error" message and no package.
  void addEdfPlugin() const { fs::copy_file(VARNOK_EDF_PLUGIN, folders.exeDir / "Tolva.DataBase.Operate.so"); }
};

// Log lines carry a prefix before " : "; only the text after it is kept, so expectations do not
// depend on that prefix.
std::vector<std::string> logTexts(const TenderIntake& intake) {
  std::vector<std::string> out;
  for (const auto& line : intake.log()) {
    const auto at = line.find(" : ");
    // A line without the separator is reported as a failure here so a changed log format shows at
    // once.
    EXPECT_NE(at, std::string::npos) << line;
    out.push_back(line.substr(at + 3));
  }
  return out;
}

TEST(TenderIntake, PackedTenderFileGoesThroughToThePackage) {
  // Both archive formats and both accepted extensions must lead to the same result.
  for (const char* format : {"7zip", "zip"}) {
    for (const char* ext : {".招标文件", ".补充文件"}) {
      SCOPED_TRACE(std::string(format) + ext);
      Installation inst;
      const fs::path file = inst.dir / (std::string("水库") + ext);
      writeBytes(file, tenderFile(2, format));
      TenderIntake intake(inst.folders, inst.ui);
      intake.importFile(file);
      // Four steps are logged in order: verify, decrypt, unpack and done.
      EXPECT_EQ(logTexts(intake), (std::vector<std::string>{"正在验证招标文件...", "正在解密招标文件...",
                                                              "正在解压文件...", "招标文件解析完成"}));
      EXPECT_EQ(intake.info().projectName, "某水库除险加固工程");
      EXPECT_EQ(intake.info().projectCode, "SL-2026-01");
      EXPECT_EQ(intake.info().tenderee, "某水利局");
      EXPECT_EQ(intake.info().version, "3");
      EXPECT_EQ(intake.info().identifier, "{TENDER-ID}");
      ASSERT_TRUE(intake.packagePath());
      EXPECT_EQ(*intake.packagePath(), inst.bidDir() / "工程.QX");
      // The attachment keeps its subfolder under the bid folder.
      EXPECT_EQ(readBytes(inst.bidDir() / "附件" / "a.pdf"), "%PDF");
      EXPECT_TRUE(intake.okEnabled());
      EXPECT_TRUE(intake.importEnabled());
      // A successful import shows no message box; everything is in the log.
      EXPECT_TRUE(inst.ui.messages().empty());

      TPrjAttri attri;
      // Confirm copies name and identifier into the project attributes and writes BusConf.xml and
      // Version.ini into exeDir.
      ASSERT_TRUE(intake.confirm(attri));
      EXPECT_EQ(attri.ProjectName, "某水库除险加固工程");
      EXPECT_EQ(attri.ProjectGuid, "{TENDER-ID}");
      pugi::xml_document bus;
      ASSERT_TRUE(bus.load_file((inst.folders.exeDir / "BusConf.xml").c_str()));
      const auto root = bus.document_element();
      EXPECT_STREQ(root.attribute("prjversion").value(), "3");
      EXPECT_STREQ(root.attribute("prjid").value(), "{TENDER-ID}");
      EXPECT_STREQ(root.attribute("prjname").value(), "某水库除险加固工程");
      EXPECT_STREQ(root.child("files").attribute("count").value(), "2");
      const IniFile version(inst.folders.exeDir / "Version.ini");
      EXPECT_EQ(version.readString("ZBFileInfo", "Version"), "3");
      EXPECT_EQ(version.readString("ZBFileInfo", "ProjectID"), "{TENDER-ID}");
      EXPECT_EQ(version.readString("ZBFileInfo", "ProjectName"), "某水库除险加固工程");
      // After a confirm, tenderPath reads back empty.
      EXPECT_TRUE(intake.tenderPath().empty());
    }
  }
}

TEST(TenderIntake, FailuresEndUpInTheLogOnly) {
  std::string bytes = tenderFile();
  std::string badCrc = bytes;
  badCrc.back() = static_cast<char>(badCrc.back() ^ 1);
  // Each case names the log lines it must end with and the message boxes it may raise; earlier log
  // lines are not compared.
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> lastLines;
    std::vector<std::string> messages;
  } cases[] = {
      {"CRC mismatch: taken as EDF, no reader", badCrc, {"正在解密招标文件...", "无效招标文件"}, {"error"}},
      {"payload not an archive", buildPackedTenderFile(1, "not an archive"), {"文件解压失败"}, {}},
      {"payload leaving its folder",
       buildPackedTenderFile(1, makeArchive("zip", {{"../escape.txt", "x"}, {"Configuration.xml", configurationXml()}})),
       {"文件解压失败"},
       {}},
      {"broken Configuration.xml", buildPackedTenderFile(2, makeArchive("7zip", {{"Configuration.xml", "<Configuration"}})),
       {"招标文件解析失败"},
       {}},
      {"package name leaving its folder",
       buildPackedTenderFile(2, makeArchive("7zip", {{"Configuration.xml", configurationXml("../x.QX")}})),
       {"招标文件解析失败"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    writeBytes(inst.dir / "t.招标文件", c.file);
    TenderIntake intake(inst.folders, inst.ui);
    intake.importFile(inst.dir / "t.招标文件");
    const auto log = logTexts(intake);
    ASSERT_GE(log.size(), c.lastLines.size());
    // The tail of the log is compared by stepping back lastLines.size() from the end; the cast
    // gives the iterator a signed difference.
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(c.lastLines.size()), log.end()), c.lastLines);
    EXPECT_EQ(inst.ui.messages(), c.messages);
    EXPECT_FALSE(intake.packagePath());
    // Checked for every case, not only the escaping one, so no failure path writes outside the bid
    // folder.
    EXPECT_FALSE(fs::exists(inst.folders.projectDir / "escape.txt"));
    EXPECT_TRUE(intake.okEnabled());
    // The path field was filled: confirming is possible and opens nothing.
    TPrjAttri attri;
    EXPECT_TRUE(intake.confirm(attri));
    EXPECT_FALSE(intake.packagePath());
  }
}

TEST(TenderIntake, NothingImportedAndImportingTwice) {
  Installation inst;
  TenderIntake intake(inst.folders, inst.ui);
  TPrjAttri attri;
  // Confirm before any import refuses, shows one message and writes no BusConf.xml.
  EXPECT_FALSE(intake.confirm(attri));
  EXPECT_EQ(inst.ui.messages(), std::vector<std::string>{"招标文件未导入,请先导入招标文件！"});
  EXPECT_FALSE(fs::exists(inst.folders.exeDir / "BusConf.xml"));

  // An empty answer stands for a cancelled dialog: browse must then log nothing and leave the OK
  // button as it was.
  inst.ui.answerOpenFile("");  // the user cancels the file dialog
  intake.browse();
  EXPECT_TRUE(intake.log().empty());
  EXPECT_TRUE(intake.okEnabled());

  writeBytes(inst.dir / "a.招标文件", tenderFile(1));
  inst.ui.answerOpenFile((inst.dir / "a.招标文件").string());
  intake.browse();
  ASSERT_TRUE(intake.packagePath());
  // The leftover file proves the bid folder is emptied at the start of the next import.
  writeBytes(inst.bidDir() / "leftover.txt", "x");
  // A tender file lying in the folder that is emptied first is not lost.
  writeBytes(inst.bidDir() / "b.招标文件", tenderFile(2));
  intake.importFile(inst.bidDir() / "b.招标文件");
  EXPECT_FALSE(fs::exists(inst.bidDir() / "leftover.txt"));
  EXPECT_TRUE(intake.packagePath());
  ASSERT_EQ(inst.ui.events(ScriptedUi::Kind::ChooseOpenFile).size(), 2u);
  // Both dialogs counted here were opened with the intake's file filter as caption; only the first
  // caption is compared.
  EXPECT_EQ(inst.ui.events(ScriptedUi::Kind::ChooseOpenFile)[0].caption, TenderIntake::kFilter);
}

// Fields are separated by '|': a marker, an XML list of MarkCode/Content items, the package bytes,
// two version values and an identifier; the test plug-in is what reads them.
std::string edfFile(const std::string& qx = "QX-BYTES") {
  return "EDF|<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><i MarkCode=\"Prj_ProjectName\" Content=\"EDF工程\"/>"
         "<i MarkCode=\"Prj_TendereeNo\" Content=\"E-01\"/><i MarkCode=\"Prj_BuildCompany\" Content=\"建设单位\"/></root>|" +
         qx + "|V7|AV8|{EDF-ID}";
}

TEST(TenderIntake, EdfTenderFileThroughThePlugin) {
  Installation inst;
  inst.addEdfPlugin();
  writeBytes(inst.dir / "edf.招标文件", edfFile());
  TenderIntake intake(inst.folders, inst.ui);
  intake.importFile(inst.dir / "edf.招标文件");
  // Unlike a packed file, an EDF file logs no unpacking step.
  EXPECT_EQ(logTexts(intake), (std::vector<std::string>{"正在验证招标文件...", "正在解密招标文件...", "招标文件解析完成"}));
  EXPECT_EQ(intake.info().projectName, "EDF工程");
  EXPECT_EQ(intake.info().projectCode, "E-01");
  EXPECT_EQ(intake.info().tenderee, "建设单位");
  EXPECT_EQ(intake.info().version, "V7");
  EXPECT_EQ(intake.info().identifier, "{EDF-ID}");
  ASSERT_TRUE(intake.packagePath());
  // The package is named after the tender file's stem with the .QX extension: edf.招标文件 gives
  // edf.QX.
  EXPECT_EQ(*intake.packagePath(), inst.bidDir() / "edf.QX");
  EXPECT_EQ(readBytes(*intake.packagePath()), "QX-BYTES");
  EXPECT_TRUE(inst.ui.messages().empty());

  // A document the plug-in refuses, and one without a package stream.
  writeBytes(inst.dir / "bad.招标文件", "not edf");
  intake.importFile(inst.dir / "bad.招标文件");
  EXPECT_EQ(logTexts(intake).back(), "无效招标文件");
  EXPECT_EQ(inst.ui.messages(), std::vector<std::string>{"打开EDF文件出错！"});
  // "-" in the package field yields no package stream: the package name reads as a failure text
  // and packagePath stays empty.
  writeBytes(inst.dir / "nopkg.招标文件", edfFile("-"));
  intake.importFile(inst.dir / "nopkg.招标文件");
  EXPECT_EQ(intake.info().packageFileName, "读取失败");
  EXPECT_FALSE(intake.packagePath());
}

TEST(TenderIntake, MainFrameOpensEdfTenderFiles) {
  Installation inst;
  inst.addEdfPlugin();
  writeBytes(inst.dir / "x.招标文件", edfFile());
  writeBytes(inst.bidDir() / "old.txt", "old");
  // openTenderFile empties the bid folder, extracts the package and writes BusConf.xml in one
  // call.
  const auto opened = openTenderFile(inst.folders, inst.ui, inst.dir / "x.招标文件");
  EXPECT_FALSE(fs::exists(inst.bidDir() / "old.txt"));
  ASSERT_TRUE(opened.packagePath);
  EXPECT_EQ(*opened.packagePath, inst.bidDir() / "x.QX");
  pugi::xml_document bus;
  ASSERT_TRUE(bus.load_file((inst.folders.exeDir / "BusConf.xml").c_str()));
  // Here prjversion takes the second version field of the EDF file, "AV8", while
  // intake.info().version above read the first.
  EXPECT_STREQ(bus.document_element().attribute("prjversion").value(), "AV8");
  EXPECT_STREQ(bus.document_element().attribute("prjid").value(), "{EDF-ID}");
  EXPECT_STREQ(bus.document_element().attribute("prjname").value(), "EDF工程");

  Installation bare;  // no reader: "error", no package
  writeBytes(bare.dir / "x.招标文件", edfFile());
  // Without the plug-in the same file yields no package and exactly one "error" message.
  EXPECT_FALSE(openTenderFile(bare.folders, bare.ui, bare.dir / "x.招标文件").packagePath);
  EXPECT_EQ(bare.ui.messages(), std::vector<std::string>{"error"});
}

// UTF-16 code units of a UTF-8 text (the tests' texts are all in the basic plane).
std::string utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  // The lead byte sets the sequence length: below 0x80 one byte, below 0xE0 two, otherwise three.
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : (c & 0x0Fu);
    // Worked example: 某 is E6 9F 90; the lead gives 6, then (6 << 6 | 0x1F) << 6 | 0x10 = 0x67D0.
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    i += n;
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    // Each code point becomes two bytes in the chosen order: 0x67D0 gives D0 67 little-endian and
    // 67 D0 big-endian.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(TenderConfiguration, ReadInEveryEncodingTheTenderPlatformWrites) {
  const std::string full = configurationXml();
  // body is everything after the XML declaration; declared() puts a declaration naming another
  // encoding in front of it.
  const std::string body = full.substr(full.find("?>") + 2);
  auto declared = [&](const char* encoding) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" + body;
  };
  const std::pair<const char*, std::string> files[] = {
      {"UTF-8", full},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + full},
      {"UTF-8 undeclared", body},
      {"UTF-16LE with BOM", "\xFF\xFE" + utf16(declared("UTF-16"), false)},
      {"UTF-16BE with BOM", "\xFE\xFF" + utf16(declared("UTF-16"), true)},
      {"UTF-16LE without BOM", utf16(declared("UTF-16"), false)},
      {"GB2312 declared", utf8ToGbk(declared("gb2312"))},
      {"GBK undeclared", utf8ToGbk(body)},
      {"GBK declared as UTF-8", utf8ToGbk(declared("utf-8"))},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    TempDir dir;
    writeBytes(dir / "Configuration.xml", bytes);
    // Every variant must yield the same four fields as the UTF-8 original.
    const auto info = readTenderConfiguration(dir / "Configuration.xml");
    EXPECT_EQ(info.projectName, "某水库除险加固工程");
    EXPECT_EQ(info.tenderee, "某水利局");
    EXPECT_EQ(info.packageFileName, "工程.QX");
    EXPECT_EQ(info.identifier, "{TENDER-ID}");
  }
}

TEST(TenderIntake, UndeclaredGbkConfigurationGoesIntoBusConfAsUtf8) {
  const std::string full = configurationXml();
  const std::string payload = makeArchive(
      "zip", {{"Configuration.xml", utf8ToGbk(full.substr(full.find("?>") + 2))}, {"工程.QX", "the package"}});
  Installation inst;
  const fs::path file = inst.dir / "水库.招标文件";
  writeBytes(file, buildPackedTenderFile(2, payload, "second", "third"));
  TenderIntake intake(inst.folders, inst.ui);
  intake.importFile(file);
  TPrjAttri attri;
  ASSERT_TRUE(intake.confirm(attri));
  EXPECT_EQ(attri.ProjectName, "某水库除险加固工程");
  const std::string bus = readBytes(inst.folders.exeDir / "BusConf.xml");
  // BusConf.xml must hold the name as UTF-8 even though the source file held GBK bytes.
  EXPECT_TRUE(isValidUtf8(bus));
  EXPECT_NE(bus.find("prjname=\"某水库除险加固工程\""), std::string::npos) << bus;
}

// A stored zip whose names are exactly the given bytes, without the UTF-8 flag.
std::string zipWithRawNames(const std::vector<std::pair<std::string, std::string>>& files) {
  // Appends v as its lowest `bytes` bytes, least significant first, as zip fields are stored.
  auto le = [](std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string zip, central;
  for (const auto& [name, data] : files) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<std::uint32_t>(zip.size());
    // Local header: version 20, no flags (so no UTF-8 bit), method 0 (stored), DOS time 0 and DOS
    // date 0x21, then CRC and equal sizes, since stored data is not compressed.
    le(zip, 0x04034b50, 4);
    le(zip, 20, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0x21, 2);
    le(zip, crc, 4), le(zip, static_cast<std::uint32_t>(data.size()), 4), le(zip, static_cast<std::uint32_t>(data.size()), 4);
    le(zip, static_cast<std::uint32_t>(name.size()), 2), le(zip, 0, 2);
    zip += name + data;
    // The central record repeats the local fields, adds disk, attribute and comment fields left at
    // zero, and ends with the local header's offset.
    le(central, 0x02014b50, 4);
    le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0x21, 2);
    le(central, crc, 4), le(central, static_cast<std::uint32_t>(data.size()), 4);
    le(central, static_cast<std::uint32_t>(data.size()), 4);
    le(central, static_cast<std::uint32_t>(name.size()), 2), le(central, 0, 2), le(central, 0, 2);
    le(central, 0, 2), le(central, 0, 2), le(central, 0, 4), le(central, offset, 4);
    central += name;
  }
  const auto centralOffset = static_cast<std::uint32_t>(zip.size());
  zip += central;
  // End record: disk numbers 0, the entry count twice, the directory size and its offset, and no
  // comment.
  le(zip, 0x06054b50, 4);
  le(zip, 0, 2), le(zip, 0, 2);
  le(zip, static_cast<std::uint32_t>(files.size()), 2), le(zip, static_cast<std::uint32_t>(files.size()), 2);
  le(zip, static_cast<std::uint32_t>(central.size()), 4), le(zip, centralOffset, 4), le(zip, 0, 2);
  return zip;
}

TEST(PayloadArchive, UnflaggedNamesAreUtf8WhenValidAndGbkOtherwise) {
  TempDir dir;
  writeBytes(dir / "p.zip", zipWithRawNames({{"说明/utf8名称.pdf", "A"}, {utf8ToGbk("附件/国标名称.pdf"), "B"},
                                             {"plain.txt", "C"}}));
  std::string error;
  // The UTF-8 name is kept as is and the GBK name is converted, both to UTF-8 paths, and ASCII is
  // unchanged.
  ASSERT_TRUE(unpackPayload(dir / "p.zip", dir / "out", &error)) << error;
  EXPECT_EQ(readBytes(dir / "out" / "说明" / "utf8名称.pdf"), "A");
  EXPECT_EQ(readBytes(dir / "out" / "附件" / "国标名称.pdf"), "B");
  EXPECT_EQ(readBytes(dir / "out" / "plain.txt"), "C");
}

TEST(BusConf, DefaultContentAndIdentity) {
  TempDir dir;
  writeBytes(dir / "Config.ini", "[Other]\r\nprjjjgf=1&2\r\n");
  pugi::xml_document doc;
  // A quote in the argument must come back parsed as a quote, so it is escaped when written.
  ASSERT_TRUE(doc.load_string(defaultBusConf("a\"b").c_str()));
  std::vector<std::string> attrs;
  for (auto a : doc.document_element().attributes()) attrs.emplace_back(a.name());
  // Attribute order is fixed and compared as a whole.
  EXPECT_EQ(attrs, (std::vector<std::string>{"prjversion", "prjname", "companyname", "prjid", "version", "prjlawer",
                                             "prjzjy", "prjjjgf"}));
  EXPECT_STREQ(doc.document_element().attribute("prjjjgf").value(), "a\"b");
  EXPECT_STREQ(doc.document_element().child("files").last_child().attribute("type").value(), ".pdf");

  // Writing the identity takes prjjjgf from Config.ini in the same folder: "1&2" must survive the
  // XML escaping of '&'.
  writeBusConfIdentity(dir.path(), "1", "{I}", "名");
  ASSERT_TRUE(doc.load_file((dir / "BusConf.xml").c_str()));
  EXPECT_STREQ(doc.document_element().attribute("prjjjgf").value(), "1&2");
  EXPECT_STREQ(doc.document_element().attribute("prjname").value(), "名");
  // rfind with start 0 only matches at the very beginning, so the file must open with this
  // declaration.
  EXPECT_EQ(readBytes(dir / "BusConf.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

// The command line takes a tender file in like OK does.
TEST(TenderIntake, CommandLine) {
  TempDir home;
  writeBytes(home / "t.招标文件", tenderFile(2));
  std::string out;
  // --home makes the temporary folder the installation: BusConf.xml and Version.ini land directly
  // in it and the project under 我的工程.
  ASSERT_EQ(test::run(std::string(VARNOK_CLI) + " --home " + home.path().string() + " intake " + (home / "t.招标文件").string(),
                      &out),
            0)
      << out;
  EXPECT_NE(out.find("项目名称: 某水库除险加固工程"), std::string::npos) << out;
  EXPECT_NE(out.find("identifier: {TENDER-ID}"), std::string::npos) << out;
  EXPECT_NE(out.find("package: " + (home / "我的工程" / "投标文件" / "工程.QX").string()), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(home / "BusConf.xml"));
  EXPECT_EQ(IniFile(home / "Version.ini").readString("ZBFileInfo", "ProjectID"), "{TENDER-ID}");

  out.clear();
  writeBytes(home / "bad.招标文件", "garbage");
  EXPECT_NE(test::run(std::string(VARNOK_CLI) + " --home " + home.path().string() + " intake " + (home / "bad.招标文件").string(),
                      &out),
            0);
  EXPECT_NE(out.find("无效招标文件"), std::string::npos) << out;
}

}  // namespace
}  // namespace varnok
